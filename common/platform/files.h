// Files and folders: opening C streams by path, sizes, the platform's error texts,
// scratch names and safe replacement of a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace vantrel {

// The platform's exceptions: their text is what the error box shows.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
PlatformError CannotOpenFile(const std::string& path);    // "Cannot open file %s"
PlatformError CannotCreateFile(const std::string& path);  // "Cannot create file %s"
PlatformError NotAValidInteger(const std::string& text);  // "'%s' is not a valid integer value"

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// fopen for a path held as native 8-bit text (UTF-8 on Windows).
std::FILE* OpenFile(const std::string& path, const char* mode);

// Native path text <-> std::filesystem::path.
std::filesystem::path ToPath(const std::string& text);
std::string PathText(const std::filesystem::path& p);

// Size of a regular file, or nothing.
std::optional<uint64_t> FileSizeOf(const std::string& path);

// A new, empty scratch file with a unique name in `folder` (created with
// exclusive access, so it never takes the name of an existing file). The
// returned path is removed by ScratchFile's destructor unless released.
class ScratchFile {
 public:
  explicit ScratchFile(const std::filesystem::path& folder, const std::string& hint = "vantrel");
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  void Release() { path_.clear(); }  // keep the file (it was renamed away)

 private:
  std::string path_;
};

// Cuts an open file back to `size` bytes (after flushing it).
bool TruncateFile(std::FILE* f, uint64_t size);

// The file that a save to `path` chosen by the user replaces: the end of its
// chain of symbolic links (the links themselves stay), or `path` itself.
std::string SaveTarget(const std::string& path);

// Saves `bytes` under a path the user chose: written to a scratch file beside
// the real file (see SaveTarget) and renamed into place, so a failure leaves
// the earlier file whole; a device or pipe is written directly.
bool SaveWholeFile(const std::string& path, const std::string& bytes, const std::string& hint);

// Moves `from` over `to` in one step (rename), replacing `to`.
bool ReplaceFile(const std::string& from, const std::string& to);

}  // namespace vantrel
