// SPDX-License-Identifier: GPL-3.0-or-later
// Files and folders: opening C streams by path, sizes, the platform's error texts,
// scratch files (held by the descriptor that created them) and safe replacement
// of a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace vantrel {

// The platform's texts for a file that cannot be opened or created, every
// tool's words for it: "Cannot open file <path>", "Cannot create file <path>",
// then `after` (a note such as " (it is a folder)", or ": <the reason>").
std::string CannotOpen(const std::string& path, const std::string& after = "");
std::string CannotCreate(const std::string& path, const std::string& after = "");
// The one text of a write that did not get all its bytes to the disk:
// "Cannot write <what> (disk full?)", or "cannot write ..." inside a sentence.
std::string CannotWrite(const std::string& what, bool capital = true);
std::string NotAValidInteger(const std::string& text);  // "'<text>' is not a valid integer value"

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// fopen for a path held as native 8-bit text (UTF-8 on Windows).
std::FILE* OpenFile(const std::string& path, const char* mode);

// Opens a regular file for reading. FIFOs, devices, sockets and folders are
// refused before anything can block on them (the type is checked before the
// open, and again on the open descriptor); `why` says what the path is.
// `size`, when given, receives the size of the file that was opened.
std::FILE* OpenRegularFile(const std::string& path, Why& why, uint64_t* size = nullptr);

// Opens an input file for reading the way OpenRegularFile does, so a FIFO or
// a device never blocks a reader. On failure `note` is empty when the path
// simply cannot be opened, else it says what the path is, ready to follow a
// message: " (it is a FIFO (named pipe))". `size`, when given, receives the
// size of the file that was opened.
std::FILE* OpenInputFile(const std::string& path, std::string& note, uint64_t* size = nullptr);

// Takes an advisory lock for updating on an open file (flock on POSIX,
// LockFileEx on Windows), held until the file is closed. False when another
// process holds it: the file is being updated by another program.
bool TryLockForUpdate(std::FILE* f);

// Native path text <-> std::filesystem::path.
std::filesystem::path ToPath(const std::string& text);
std::string PathText(const std::filesystem::path& p);

// The file system's own key for a name of one path component (native text):
// two names with one key are one file. On Windows a name is found whatever
// its case, and trailing dots and spaces are dropped from it ("Table.A. " is
// "table.a"), so the key is the name without them, in upper case; elsewhere
// names are compared byte for byte and the key is the name itself. Empty for
// a name that Windows reduces to nothing ("...", " ").
std::string FileNameKey(std::string_view name);
// Whether FileNameKey folds names together (false: the key is the name).
#ifdef _WIN32
inline constexpr bool kFileNamesFold = true;
#else
inline constexpr bool kFileNamesFold = false;
#endif

// Size of a regular file, or nothing.
std::optional<uint64_t> FileSizeOf(const std::string& path);

// What tells one version of a file from another: a file replaced by a rename
// has another inode, one rewritten in place another size or modification time.
struct FileIdentity {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t mtime_ns = 0;
  // The inode's change time (POSIX st_ctime, Windows ChangeTime): a file
  // rewritten in place with its length kept and its modification time set
  // back still differs here, since no user can set it.
  int64_t ctime_ns = 0;
  uint64_t links = 0;  // its hard links: a change of them sets the change time too
  // An archive's index as it was listed (set by the index reader, else 0):
  // where it lies and the CRC-32 of its bytes, looked at again before the
  // payloads it names are trusted. Not part of the comparison below.
  uint64_t index_at = 0, index_end = 0;
  uint32_t index_crc = 0;
  // The same file with the same bytes: a changed change time counts, except
  // where the file's links changed with it (renamed over or linked anew while
  // open, its bytes as they were).
  bool operator==(const FileIdentity& o) const {
    return SameExceptChangeTime(o) && (ctime_ns == o.ctime_ns || links != o.links);
  }
  // The same file with the same bytes as far as a rename can tell: a rename
  // sets the change time, so a file swapped by our own rename is compared so.
  bool SameExceptChangeTime(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && mtime_ns == o.mtime_ns;
  }
};
std::optional<FileIdentity> IdentityOf(std::FILE* f);
// The identity of the file a path names (opened to read it), or none.
std::optional<FileIdentity> IdentityOfFile(const std::string& path);

// True when `path` names an existing file that this user may not write: one
// without the write permission of the user's class (for the superuser, one
// without any write bit). Such a file is never replaced.
bool IsReadOnlyForUser(const std::string& path);

// Permissions, owner and group of a file, to give its successor the same.
struct FileOwnership {
  uint32_t mode = 0;  // permission bits (07777)
  uint32_t uid = 0, gid = 0;
};
std::optional<FileOwnership> OwnershipOf(const std::string& path);
// Sets the mode, and the owner and group where the process may (silently kept otherwise).
void ApplyOwnership(const std::string& path, const FileOwnership& o);

// ---- scratch files -------------------------------------------------------
// A scratch file is named "~<hint>.<process id>.<12 hex digits>.vtmp" in the
// folder of the file it becomes. The process id tells a later run whether the
// file's maker is gone; the name is never one a user or the game would give.

// While alive (and not released), a signal that ends the process (see
// RemoveScratchOnSignals) renames `from` back to `to`, over whatever partial
// file stands there, or, when that fails, says on stderr where `from` is. For
// a file moved aside while its replacement is written.
class PutBackOnSignals {
 public:
  PutBackOnSignals(const std::string& from, const std::string& to);
  ~PutBackOnSignals();
  PutBackOnSignals(const PutBackOnSignals&) = delete;
  PutBackOnSignals& operator=(const PutBackOnSignals&) = delete;
  void Release();  // the file is no longer to be put back

 private:
  bool live_ = false;
};

// Whether a file name has the form of a scratch file.
bool IsScratchName(std::string_view file_name);

// Removes the scratch files in `folder` whose process is gone (left by a run
// that was killed). Scratch files of running processes stay.
void RemoveStaleScratch(const std::filesystem::path& folder);

// Installs SIGINT/SIGTERM handlers that remove this process's open scratch
// files and exit with 128 + the signal number (130, 143).
void RemoveScratchOnSignals();

// A new, empty scratch file with a unique name in `folder`, created with
// exclusive access and kept open: all writing goes through file(), never
// through a second open of the name. The file is removed by the destructor
// unless committed. Creating the first scratch file in a folder removes the
// stale ones there (see RemoveStaleScratch).
class ScratchFile {
 public:
  explicit ScratchFile(const std::filesystem::path& folder, const std::string& hint = "vantrel");
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  bool ok() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  std::FILE* file() const { return file_; }            // open for reading and writing
  const std::string& error() const { return error_; }  // why creating it failed

  // Finishes the file and renames it over `target`: an existing regular
  // target that is read-only for the user is refused ("Cannot create file
  // <target> ..."); otherwise the new file takes the old one's permissions
  // (and owner and group where the process may set them). The rename is
  // refused when the scratch name no longer holds this file (another process
  // replaced it), and when the target exists but is not a regular file (a
  // device, a FIFO, a folder). With `expected`, the target must still be that
  // version of the file: it is swapped with the new one in one step and
  // checked after the swap, and swapped back when it changed meanwhile (where
  // the file system cannot swap, it is checked just before the rename).
  // False with `why` on failure; the scratch file is removed then.
  bool CommitTo(const std::string& target, Why& why, const FileIdentity* expected = nullptr);

  // Test hook: called with the path of every scratch file just created.
  static void SetCreatedHook(void (*hook)(const std::string& path));
  // Test hook: called with the target just before a commit replaces it.
  static void SetCommitHook(void (*hook)(const std::string& target));

 private:
  void Discard();
  std::string path_;
  std::string error_;
  std::FILE* file_ = nullptr;
  int slot_ = -1;  // entry in the signal handler's list
};

// Cuts an open file back to `size` bytes (after flushing it).
bool TruncateFile(std::FILE* f, uint64_t size);

// Reads up to `n` bytes of `f` at `offset`, by position: the stream's own
// position is neither used nor moved, so threads may share one open file.
// The count read (0 at the end), or -1 on a read error.
int64_t ReadAt(std::FILE* f, uint64_t offset, void* to, size_t n);

// How a range copy ended.
enum class CopyEnd { kDone, kShortSource, kReadFailed, kWriteFailed };

// Copies `length` bytes of `from` starting at `offset` to the current
// position of `to` (whose position then follows them), in the kernel where it
// can (copy_file_range), else through a buffer. `from`'s own position is not
// used or moved (bytes written through it must have been flushed).
// kShortSource when `from` ends first (what was there is copied).
CopyEnd CopyRange(std::FILE* from, uint64_t offset, uint64_t length, std::FILE* to);

// The file that a save to `path` chosen by the user replaces: the end of its
// chain of symbolic links (the links themselves stay), or `path` itself.
std::string SaveTarget(const std::string& path);

// Whether two paths name one existing file (the same device and inode, links
// followed; any spelling, a hard link): an output that is an input would be
// destroyed by writing it.
bool SameExistingFile(const std::string& a, const std::string& b);

// Saves `bytes` under a path the user chose: written to a scratch file beside
// the real file (see SaveTarget) and renamed into place (ScratchFile::CommitTo:
// permissions kept, read-only files refused), so a failure leaves the earlier
// file whole; a device or pipe is written directly. `why`, when given,
// receives the reason of a failure.
bool SaveWholeFile(const std::string& path, const std::string& bytes, const std::string& hint, Why* why = nullptr);

// What a refused read-only target adds to the platform's "Cannot create file <path>".
inline constexpr const char* kReadOnlyNote = " (the file is read-only)";
// The save failure as `message_and_path` says it, with kReadOnlyNote when that was the reason.
std::string SaveFailure(const std::string& message_and_path, const Why& why);
// As SaveFailure, any other reason given after a colon (a missing folder, a full disk).
std::string SaveFailureWithReason(const std::string& message_and_path, const Why& why);

}  // namespace vantrel
