// Files and folders: opening C streams by path, sizes, the platform's error texts,
// scratch names and safe replacement of a file.
#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vantrel {

PlatformError CannotOpenFile(const std::string& path) { return PlatformError("Cannot open file " + path); }
PlatformError CannotCreateFile(const std::string& path) { return PlatformError("Cannot create file " + path); }
PlatformError NotAValidInteger(const std::string& text) {
  return PlatformError("'" + text + "' is not a valid integer value");
}

std::filesystem::path ToPath(const std::string& text) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
  return std::filesystem::path(text);
#endif
}

std::string PathText(const std::filesystem::path& p) {
#ifdef _WIN32
  auto u = p.u8string();
  return std::string(u.begin(), u.end());
#else
  return p.string();
#endif
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
#ifdef _WIN32
  std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(ToPath(path).c_str(), wmode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

std::optional<uint64_t> FileSizeOf(const std::string& path) {
  std::error_code ec;
  const auto p = ToPath(path);
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(p, ec);
  if (ec) return std::nullopt;
  return size;
}

ScratchFile::ScratchFile(const std::filesystem::path& folder, const std::string& hint) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%08x%04x.vtmp", unsigned(rd()), unsigned(counter++ & 0xFFFF));
    const std::string candidate = PathText(folder / ("~" + hint + tail));
#ifdef _WIN32
    int fd = _wopen(ToPath(candidate).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      _close(fd);
#else
    int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
#endif
      path_ = candidate;
      return;
    }
    if (errno != EEXIST) return;
  }
}

ScratchFile::~ScratchFile() {
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove(ToPath(path_), ec);
  }
}

std::string SaveTarget(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = ToPath(path);
  if (!std::filesystem::is_symlink(p, ec)) return path;
  const std::filesystem::path real = std::filesystem::weakly_canonical(p, ec);
  return ec ? path : PathText(real);
}

bool SaveWholeFile(const std::string& path, const std::string& bytes, const std::string& hint) {
  const std::string target = SaveTarget(path);
  const std::filesystem::path t = ToPath(target);
  std::error_code ec;
  const auto status = std::filesystem::status(t, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A device or a pipe: there is nothing to replace, only to write.
    if (std::filesystem::is_directory(status)) return false;
    FilePtr f(OpenFile(target, "wb"));
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    return (f && std::fclose(f.release()) == 0) && ok;
  }
  const std::filesystem::path folder = t.has_parent_path() ? t.parent_path() : std::filesystem::current_path(ec);
  ScratchFile scratch(folder, hint);
  FilePtr f(scratch.ok() ? OpenFile(scratch.path(), "wb") : nullptr);
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
  ok = (f && std::fclose(f.release()) == 0) && ok;
  if (!ok || !ReplaceFile(scratch.path(), target)) return false;
  scratch.Release();
  return true;
}

bool TruncateFile(std::FILE* f, uint64_t size) {
  if (std::fflush(f) != 0) return false;
#ifdef _WIN32
  return _chsize_s(_fileno(f), __int64(size)) == 0;
#else
  return ftruncate(fileno(f), off_t(size)) == 0;
#endif
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::rename(ToPath(from), ToPath(to), ec);
  return !ec;
}

}  // namespace vantrel
