// SPDX-License-Identifier: GPL-3.0-or-later
// Files and folders: opening C streams by path, sizes, the platform's error texts,
// scratch files (held by the descriptor that created them) and safe replacement
// of a file.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vantrel {

namespace fs = std::filesystem;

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
  const std::string_view m(mode);
  if (m.find_first_of("wa+") == std::string_view::npos) {
    // Reading shares delete, as a POSIX reader does not stand in the way of
    // a rename: an archive being read (or held locked by update) can still
    // be replaced by its successor in one step.
    HANDLE h = CreateFileW(ToPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      return nullptr;
    }
    std::FILE* f = _fdopen(fd, "rb");
    if (!f) _close(fd);
    return f;
  }
  std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(ToPath(path).c_str(), wmode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

namespace {
// What a path that is not a regular file is, for messages.
const char* KindOfSpecial(const fs::file_status& st) {
  switch (st.type()) {
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a FIFO (named pipe)";
    case fs::file_type::character:
    case fs::file_type::block: return "a device";
    case fs::file_type::socket: return "a socket";
    default: return "not a regular file";
  }
}
}  // namespace

std::FILE* OpenRegularFile(const std::string& path, std::string& why, uint64_t* size) {
  std::error_code ec;
  const fs::file_status st = fs::status(ToPath(path), ec);
  if (ec || !fs::exists(st)) {
    why = "cannot open " + path + (ec ? ": " + ec.message() : ": no such file");
    return nullptr;
  }
  if (!fs::is_regular_file(st)) {
    why = path + " is " + KindOfSpecial(st) + ", not a file that can be packed";
    return nullptr;
  }
#ifdef _WIN32
  std::FILE* f = OpenFile(path, "rb");
  if (!f) {
    why = "cannot open " + path;
    return nullptr;
  }
  if (size) *size = FileSizeOf(path).value_or(0);
  return f;
#else
  // O_NONBLOCK: should the path have become a FIFO since the check, the open
  // returns at once instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat s {};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    ::close(fd);
    why = path + " is not a regular file";
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    why = "cannot open " + path + ": out of memory";
    return nullptr;
  }
  if (size) *size = uint64_t(s.st_size);
  return f;
#endif
}

std::FILE* OpenInputFile(const std::string& path, std::string& note, uint64_t* size) {
  note.clear();
  std::error_code ec;
  const fs::file_status st = fs::status(ToPath(path), ec);
  if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
    note = std::string(" (it is ") + KindOfSpecial(st) + ")";
    return nullptr;
  }
  std::string why;
  std::FILE* f = OpenRegularFile(path, why, size);
  if (!f && why.ends_with("not a regular file")) note = " (it is not a regular file)";
  return f;
}

bool TryLockForUpdate(std::FILE* f) {
#ifdef _WIN32
  // Windows locks are mandatory for the bytes they cover: one byte far past
  // any archive's end is locked, so readers of the archive are not stopped.
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  OVERLAPPED far_byte{};
  far_byte.Offset = MAXDWORD - 1;
  far_byte.OffsetHigh = MAXDWORD >> 1;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far_byte) != 0;
#else
  return ::flock(fileno(f), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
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

std::optional<FileIdentity> IdentityOf(std::FILE* f) {
  if (!f) return std::nullopt;
#ifdef _WIN32
  struct _stat64 s {};
  if (_fstat64(_fileno(f), &s) != 0) return std::nullopt;
  return FileIdentity{uint64_t(s.st_dev), uint64_t(s.st_ino), uint64_t(s.st_size), int64_t(s.st_mtime) * 1000000000};
#else
  struct stat s {};
  if (::fstat(fileno(f), &s) != 0) return std::nullopt;
  return FileIdentity{uint64_t(s.st_dev), uint64_t(s.st_ino), uint64_t(s.st_size),
                      int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec};
#endif
}

bool IsReadOnlyForUser(const std::string& path) {
#ifdef _WIN32
  struct _stat64 s {};
  if (_wstat64(ToPath(path).c_str(), &s) != 0) return false;
  return (s.st_mode & _S_IWRITE) == 0;
#else
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
  // The superuser may write anything; a file without any write bit was still
  // marked read-only by someone, and stays as it is.
  if (::geteuid() == 0) return (s.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
#endif
}

std::optional<FileOwnership> OwnershipOf(const std::string& path) {
#ifdef _WIN32
  struct _stat64 s {};
  if (_wstat64(ToPath(path).c_str(), &s) != 0) return std::nullopt;
  return FileOwnership{uint32_t(s.st_mode & 07777), 0, 0};
#else
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return std::nullopt;
  return FileOwnership{uint32_t(s.st_mode & 07777), uint32_t(s.st_uid), uint32_t(s.st_gid)};
#endif
}

#ifndef _WIN32
namespace {
// Gives a file whose status is `now` the owner, group and mode `o`: owner and
// group only where the process may set them (else the group alone, where it
// may); chown first, as it clears set-id bits, which the mode then restores.
// `chown` and `chmod` act on the file, by name or by descriptor.
template <class Chown, class Chmod>
void SetOwnership(const struct stat& now, const FileOwnership& o, Chown chown, Chmod chmod) {
  if (now.st_uid != o.uid || now.st_gid != o.gid) {
    if (chown(uid_t(o.uid), gid_t(o.gid)) != 0) (void)!chown(uid_t(-1), gid_t(o.gid));
  }
  chmod(mode_t(o.mode));
}
}  // namespace
#endif

void ApplyOwnership(const std::string& path, const FileOwnership& o) {
#ifdef _WIN32
  _wchmod(ToPath(path).c_str(), (o.mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD);
#else
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return;
  SetOwnership(
      now, o, [&](uid_t u, gid_t g) { return ::chown(path.c_str(), u, g); },
      [&](mode_t m) { return ::chmod(path.c_str(), m); });
#endif
}

// ---- scratch files ---------------------------------------------------------

namespace {

constexpr std::string_view kScratchSuffix = ".vtmp";
constexpr int kRandomDigits = 12;

long ProcessId() {
#ifdef _WIN32
  return long(_getpid());
#else
  return long(::getpid());
#endif
}

bool ProcessGone(long pid) {
#ifdef _WIN32
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool gone = GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
  CloseHandle(h);
  return gone;
#else
  return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#endif
}

// The process id in a scratch name, or -1 when the name is not one.
long ScratchOwner(std::string_view name) {
  if (name.size() < 1 + kScratchSuffix.size() || name.front() != '~' || !name.ends_with(kScratchSuffix)) return -1;
  name.remove_suffix(kScratchSuffix.size());
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot - 1 != size_t(kRandomDigits)) return -1;
  for (char c : name.substr(dot + 1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
  name = name.substr(0, dot);
  const size_t pid_dot = name.rfind('.');
  if (pid_dot == std::string_view::npos || pid_dot < 1) return -1;
  const std::string_view digits = name.substr(pid_dot + 1);
  if (digits.empty() || digits.size() > 9) return -1;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// The open scratch files of this process, for the signal handler: fixed
// slots, so that the handler touches no allocator and takes no lock.
constexpr int kSlots = 256;
constexpr size_t kSlotPath = 4096;
struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 live
  char path[kSlotPath];
};
Slot g_slots[kSlots];

int Register(const std::string& path) {
  if (path.size() >= kSlotPath) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
      g_slots[i].state.store(2);
      return i;
    }
  }
  return -1;  // too many at once: a later run still removes it as stale
}

void Unregister(int slot) {
  if (slot >= 0) g_slots[slot].state.store(0);
}

// A file moved aside while its replacement is written (the gzip tool's
// in-place runs): on a signal it goes back under its name over the partial
// replacement. One at a time, filled before it is marked live.
struct PutBack {
  std::atomic<int> state{0};  // 0 none, 2 live
  char from[kSlotPath];
  char to[kSlotPath];
  char note[2 * kSlotPath + 96];  // said when the file cannot go back
  size_t note_size = 0;
};
PutBack g_put_back;

#ifndef _WIN32
extern "C" void RemoveScratchAndExit(int sig) {
  for (Slot& s : g_slots)
    if (s.state.load() == 2) ::unlink(s.path);
  if (g_put_back.state.load() == 2 && ::rename(g_put_back.from, g_put_back.to) != 0) {
    ssize_t ignored = ::write(2, g_put_back.note, g_put_back.note_size);
    (void)ignored;
  }
  ::_exit(128 + sig);
}
#else
// Ctrl+C, Ctrl+Break or the console closing: the scratch files go, and the
// exit status is the one a shell gives for SIGINT (130) or SIGTERM (143).
BOOL WINAPI RemoveScratchAndExit(DWORD event) {
  for (Slot& s : g_slots)
    if (s.state.load() == 2) DeleteFileW(ToPath(s.path).wstring().c_str());
  if (g_put_back.state.load() == 2 &&
      !MoveFileExW(ToPath(g_put_back.from).wstring().c_str(), ToPath(g_put_back.to).wstring().c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), g_put_back.note, DWORD(g_put_back.note_size), &written, nullptr);
  }
  ExitProcess(event == CTRL_C_EVENT ? 130 : 143);
  return TRUE;
}
#endif

std::atomic<void (*)(const std::string&)> g_created_hook{nullptr};
std::atomic<void (*)(const std::string&)> g_commit_hook{nullptr};

std::mutex g_cleaned_mutex;
std::map<std::string, std::chrono::steady_clock::time_point> g_cleaned;  // folder -> when its stale files went

// Removes the stale scratch files of a folder at most every few seconds: a
// run writing thousands of files into one folder lists it once, and a
// long-running window still cleans up after a command killed meanwhile.
void RemoveStaleOnce(const fs::path& folder) {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(g_cleaned_mutex);
    auto [it, added] = g_cleaned.try_emplace(PathText(folder), now);
    if (!added) {
      if (now - it->second < std::chrono::seconds(10)) return;
      it->second = now;
    }
  }
  RemoveStaleScratch(folder);
}

}  // namespace

bool IsScratchName(std::string_view file_name) { return ScratchOwner(file_name) >= 0; }

void RemoveStaleScratch(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = PathText(it->path().filename());
    const long pid = ScratchOwner(name);
    if (pid < 0 || pid == ProcessId() || !ProcessGone(pid)) continue;
    std::error_code rm;
    if (!it->is_symlink(rm) && !it->is_regular_file(rm)) continue;
    fs::remove(it->path(), rm);
  }
}

void RemoveScratchOnSignals() {
#ifndef _WIN32
  struct sigaction sa {};
  sa.sa_handler = RemoveScratchAndExit;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
#else
  SetConsoleCtrlHandler(RemoveScratchAndExit, TRUE);
#endif
}

PutBackOnSignals::PutBackOnSignals(const std::string& from, const std::string& to) {
  const std::string note = "Interrupted: the original could not be put back; it is in " + from + "\n";
  if (from.size() >= kSlotPath || to.size() >= kSlotPath || note.size() > sizeof g_put_back.note) return;
  int expected = 0;
  if (g_put_back.state.load() != 0) return;
  std::memcpy(g_put_back.from, from.c_str(), from.size() + 1);
  std::memcpy(g_put_back.to, to.c_str(), to.size() + 1);
  std::memcpy(g_put_back.note, note.data(), note.size());
  g_put_back.note_size = note.size();
  live_ = g_put_back.state.compare_exchange_strong(expected, 2);
}

PutBackOnSignals::~PutBackOnSignals() { Release(); }

void PutBackOnSignals::Release() {
  if (live_) g_put_back.state.store(0);
  live_ = false;
}

void ScratchFile::SetCreatedHook(void (*hook)(const std::string&)) { g_created_hook.store(hook); }
void ScratchFile::SetCommitHook(void (*hook)(const std::string&)) { g_commit_hook.store(hook); }

ScratchFile::ScratchFile(const fs::path& folder, const std::string& hint) {
  RemoveStaleOnce(folder);
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%ld.%08x%04x.vtmp", ProcessId(), unsigned(rd()), unsigned(counter++ & 0xFFFF));
    const std::string candidate = PathText(folder / ("~" + hint + tail));
#ifdef _WIN32
    const int fd = _wopen(ToPath(candidate).c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    // Exclusive create, never through a link: the descriptor is the file's
    // only handle from here on.
    const int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666);
#endif
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error_ = std::strerror(errno);
      return;
    }
    path_ = candidate;
    slot_ = Register(path_);
#ifdef _WIN32
    file_ = _fdopen(fd, "w+b");
#else
    file_ = ::fdopen(fd, "w+b");
#endif
    if (!file_) {
#ifdef _WIN32
      _close(fd);
#else
      ::close(fd);
#endif
      error_ = "out of memory";
      Discard();
      return;
    }
    if (auto hook = g_created_hook.load()) hook(path_);
    return;
  }
  error_ = "no free name";
}

void ScratchFile::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!path_.empty()) {
    std::error_code ec;
    fs::remove(ToPath(path_), ec);
  }
  Unregister(slot_);
  slot_ = -1;
}

ScratchFile::~ScratchFile() { Discard(); }

namespace {
// The target, when it exists, must be a regular file: renaming over a device
// or a FIFO would put a plain file where the node was.
bool TargetIsReplaceable(const std::string& target, std::string& why) {
  std::error_code ec;
  const fs::file_status st = fs::status(ToPath(target), ec);
  if (ec || !fs::exists(st) || fs::is_regular_file(st)) return true;
  why = "Cannot create file " + target + " (it is " + KindOfSpecial(st) + ")";
  return false;
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  FilePtr f(OpenFile(path, "rb"));
  return f ? IdentityOf(f.get()) : std::nullopt;
}
}  // namespace

bool ScratchFile::CommitTo(const std::string& target, std::string& why, const FileIdentity* expected) {
  if (!file_) {
    why = "the work file is not open";
    return false;
  }
  if (std::fflush(file_) != 0 || std::ferror(file_)) {
    why = "cannot write the work file beside " + target + " (disk full?)";
    Discard();
    return false;
  }
  if (!TargetIsReplaceable(target, why)) {
    Discard();
    return false;
  }
#ifndef _WIN32
  const int fd = fileno(file_);
  struct stat mine {};
  if (::fstat(fd, &mine) != 0) {
    why = "cannot check the work file beside " + target;
    Discard();
    return false;
  }
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (IsReadOnlyForUser(target)) {
      why = "Cannot create file " + target + kReadOnlyNote;
      Discard();
      return false;
    }
    // The new file is the old one's successor: same owner, group and mode.
    SetOwnership(
        mine, FileOwnership{uint32_t(old.st_mode & 07777), uint32_t(old.st_uid), uint32_t(old.st_gid)},
        [&](uid_t u, gid_t g) { return ::fchown(fd, u, g); }, [&](mode_t m) { return ::fchmod(fd, m); });
  }
#else
  if (IsReadOnlyForUser(target)) {
    why = "Cannot create file " + target + kReadOnlyNote;
    Discard();
    return false;
  }
#endif
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) {
    why = "cannot write the work file beside " + target + " (disk full?)";
    Discard();
    return false;
  }
#ifndef _WIN32
  // The name must still hold the file written through the descriptor: had
  // another process swapped it for a link, the rename would move its link.
  struct stat now {};
  if (::lstat(path_.c_str(), &now) != 0 || now.st_dev != mine.st_dev || now.st_ino != mine.st_ino) {
    why = "the work file " + path_ + " was replaced by another process; " + target + " was not written";
    Unregister(slot_);
    slot_ = -1;
    path_.clear();  // not ours any more: left alone
    return false;
  }
#endif
  std::error_code ec;
#ifdef _WIN32
  // Replacing in one step, as rename does on POSIX; the old file's hidden,
  // system and archive attributes go to its successor.
  if (auto hook = g_commit_hook.load()) hook(target);
  if (expected) {
    const std::optional<FileIdentity> now = IdentityOfPath(target);
    if (!now || !(*now == *expected)) {
      why = target + " changed while it was being updated";
      Discard();
      return false;
    }
  }
  const std::wstring wide_target = ToPath(target).wstring();
  const DWORD old_attributes = GetFileAttributesW(wide_target.c_str());
  if (!MoveFileExW(ToPath(path_).wstring().c_str(), wide_target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ec = std::error_code(int(GetLastError()), std::system_category());
  } else if (old_attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(wide_target.c_str(),
                       old_attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  }
#else
  if (auto hook = g_commit_hook.load()) hook(target);
  bool swapped = false;
  if (expected) {
    // Swap in one step, then look at what was swapped out: the version that
    // was read, or one changed meanwhile, which goes back under its name.
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
      swapped = true;
      const std::optional<FileIdentity> was = IdentityOfPath(path_);
      if (!was || !(*was == *expected)) {
        ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
        why = target + " changed while it was being updated";
        Discard();
        return false;
      }
      ::unlink(path_.c_str());
    } else {
      const std::optional<FileIdentity> now = IdentityOfPath(target);
      if (!now || !(*now == *expected)) {
        why = target + " changed while it was being updated";
        Discard();
        return false;
      }
    }
  }
  if (!swapped) fs::rename(ToPath(path_), ToPath(target), ec);
#endif
  if (ec) {
    why = ec == std::errc::filename_too_long ? target + ": name too long"
                                             : "cannot replace " + target + ": " + ec.message();
    Discard();
    return false;
  }
  Unregister(slot_);
  slot_ = -1;
  path_.clear();
  return true;
}

// ---- saving ----------------------------------------------------------------

std::string SaveTarget(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = ToPath(path);
  if (!std::filesystem::is_symlink(p, ec)) return path;
  const std::filesystem::path real = std::filesystem::weakly_canonical(p, ec);
  return ec ? path : PathText(real);
}

bool SaveWholeFile(const std::string& path, const std::string& bytes, const std::string& hint, std::string* why) {
  std::string reason;
  const std::string target = SaveTarget(path);
  const std::filesystem::path t = ToPath(target);
  std::error_code ec;
  const auto status = std::filesystem::status(t, ec);
  bool ok = false;
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A device or a pipe: there is nothing to replace, only to write.
    if (std::filesystem::is_directory(status)) {
      reason = target + " is a folder";
    } else {
      FilePtr f(OpenFile(target, "wb"));
      ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
      ok = (f && std::fclose(f.release()) == 0) && ok;
      if (!ok) reason = "cannot write " + target;
    }
  } else {
    const std::filesystem::path folder = t.has_parent_path() ? t.parent_path() : std::filesystem::current_path(ec);
    ScratchFile scratch(folder, hint);
    if (!scratch.ok()) {
      reason = "cannot create a work file in " + PathText(folder) + ": " + scratch.error();
    } else if (std::fwrite(bytes.data(), 1, bytes.size(), scratch.file()) != bytes.size()) {
      reason = "cannot write the work file beside " + target + " (disk full?)";
    } else {
      ok = scratch.CommitTo(target, reason);
    }
  }
  if (!ok && why) *why = reason;
  return ok;
}

std::string SaveFailure(const std::string& message_and_path, const std::string& why) {
  return why.ends_with(kReadOnlyNote) ? message_and_path + kReadOnlyNote : message_and_path;
}

bool TruncateFile(std::FILE* f, uint64_t size) {
  if (std::fflush(f) != 0) return false;
#ifdef _WIN32
  return _chsize_s(_fileno(f), static_cast<__int64>(size)) == 0;
#else
  return ftruncate(fileno(f), off_t(size)) == 0;
#endif
}

int64_t ReadAt(std::FILE* f, uint64_t offset, void* to, size_t n) {
#ifdef _WIN32
  // A positioned ReadFile on a handle opened without FILE_FLAG_OVERLAPPED
  // moves the handle's file pointer, which the stream's own reads use. Under
  // the stream's lock (which fread takes too) the pointer is put back.
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  _lock_file(f);
  LARGE_INTEGER zero{}, kept{};
  const bool have_pointer = SetFilePointerEx(h, zero, &kept, FILE_CURRENT);
  struct Restore {
    std::FILE* f;
    HANDLE h;
    bool have;
    LARGE_INTEGER at;
    ~Restore() {
      if (have) SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
      _unlock_file(f);
    }
  } restore{f, h, have_pointer, kept};
  size_t done = 0;
  while (done < n) {
    OVERLAPPED at{};
    const uint64_t where = offset + done;
    at.Offset = DWORD(where);
    at.OffsetHigh = DWORD(where >> 32);
    DWORD got = 0;
    const DWORD want = DWORD(std::min<size_t>(n - done, 1u << 30));
    if (!ReadFile(h, static_cast<char*>(to) + done, want, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return int64_t(done);
#else
  size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fileno(f), static_cast<char*>(to) + done, n - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += size_t(got);
  }
  return int64_t(done);
#endif
}

CopyEnd CopyRange(std::FILE* from, uint64_t offset, uint64_t length, std::FILE* to) {
  if (std::fflush(to) != 0) return CopyEnd::kWriteFailed;
#ifdef __linux__
  {
    const off_t start = ftello(to);
    if (start < 0) return CopyEnd::kWriteFailed;
    loff_t in = loff_t(offset), out = loff_t(start);
    while (length > 0) {
      const size_t want = size_t(std::min<uint64_t>(length, uint64_t(1) << 30));
      const ssize_t n = copy_file_range(fileno(from), &in, fileno(to), &out, want, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Not possible between these two files (other file systems, an old
        // kernel, a pipe): the rest goes through a buffer.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF ||
            errno == EPERM)
          break;
        if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) {
          fseeko(to, off_t(out), SEEK_SET);
          return CopyEnd::kWriteFailed;
        }
        fseeko(to, off_t(out), SEEK_SET);
        return CopyEnd::kReadFailed;
      }
      if (fseeko(to, off_t(out), SEEK_SET) != 0) return CopyEnd::kWriteFailed;
      if (n == 0) return CopyEnd::kShortSource;
      length -= uint64_t(n);
    }
    if (length == 0) return CopyEnd::kDone;
    offset = uint64_t(in);
    if (fseeko(to, off_t(out), SEEK_SET) != 0) return CopyEnd::kWriteFailed;
  }
#endif
  constexpr size_t kBuffer = 1 << 18;
  std::unique_ptr<char[]> buf(new char[kBuffer]);
  while (length > 0) {
    const size_t want = size_t(std::min<uint64_t>(length, kBuffer));
    const int64_t got = ReadAt(from, offset, buf.get(), want);
    if (got < 0) return CopyEnd::kReadFailed;
    if (got > 0 && std::fwrite(buf.get(), 1, size_t(got), to) != size_t(got)) return CopyEnd::kWriteFailed;
    if (size_t(got) < want) return CopyEnd::kShortSource;
    offset += uint64_t(got);
    length -= uint64_t(got);
  }
  return CopyEnd::kDone;
}

}  // namespace vantrel
