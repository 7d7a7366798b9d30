// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows half of files.h: UTF-8 paths as wide names, handles that share
// delete, LockFileEx, positioned ReadFile, MoveFileEx, the console's Ctrl+C.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace vantrel {

namespace fs = std::filesystem;
using namespace files_detail;

std::filesystem::path ToPath(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathText(const std::filesystem::path& p) {
  auto u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::string FileNameKey(std::string_view name) {
  std::wstring wide = ToPath(std::string(name)).wstring();
  while (!wide.empty() && (wide.back() == L'.' || wide.back() == L' ')) wide.pop_back();
  if (wide.empty()) return {};
  // The invariant upper case, not a language's: what the file system's own
  // table of upper-case letters gives.
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), int(wide.size()), nullptr, 0,
                              nullptr, nullptr, 0);
  if (n > 0) {
    std::wstring upper(size_t(n), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), int(wide.size()), upper.data(), n, nullptr,
                      nullptr, 0) == n)
      wide = std::move(upper);
  }
  return PathText(std::filesystem::path(wide));
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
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
}

bool TryLockForUpdate(std::FILE* f) {
  // Windows locks are mandatory for the bytes they cover: one byte far past
  // any archive's end is locked, so readers of the archive are not stopped.
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  OVERLAPPED far_byte{};
  far_byte.Offset = MAXDWORD - 1;
  far_byte.OffsetHigh = MAXDWORD >> 1;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far_byte) != 0;
}

std::optional<FileIdentity> IdentityOf(std::FILE* f) {
  if (!f) return std::nullopt;
  struct _stat64 s {};
  if (_fstat64(_fileno(f), &s) != 0) return std::nullopt;
  FileIdentity id{uint64_t(s.st_dev),  uint64_t(s.st_ino), uint64_t(s.st_size), int64_t(s.st_mtime) * 1000000000, 0,
                  uint64_t(s.st_nlink)};
  // The times at full precision, the change time among them (no user sets it back).
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(HANDLE(_get_osfhandle(_fileno(f))), FileBasicInfo, &basic, sizeof basic)) {
    id.mtime_ns = basic.LastWriteTime.QuadPart * 100;
    id.ctime_ns = basic.ChangeTime.QuadPart * 100;
  }
  return id;
}

bool IsReadOnlyForUser(const std::string& path) {
  struct _stat64 s {};
  if (_wstat64(ToPath(path).c_str(), &s) != 0) return false;
  return (s.st_mode & _S_IWRITE) == 0;
}

std::optional<FileOwnership> OwnershipOf(const std::string& path) {
  struct _stat64 s {};
  if (_wstat64(ToPath(path).c_str(), &s) != 0) return std::nullopt;
  return FileOwnership{uint32_t(s.st_mode & 07777), 0, 0};
}

void ApplyOwnership(const std::string& path, const FileOwnership& o) {
  _wchmod(ToPath(path).c_str(), (o.mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD);
}

void files_detail::SleepBriefly() { Sleep(1); }

namespace {
// Ctrl+C, Ctrl+Break or the console closing: the scratch files go, and the
// exit status is the one a shell gives for SIGINT (130) or SIGTERM (143).
BOOL WINAPI RemoveScratchAndExit(DWORD event) {
  StopCreatingScratch();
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
}  // namespace

void RemoveScratchOnSignals() { SetConsoleCtrlHandler(RemoveScratchAndExit, TRUE); }

bool TruncateFile(std::FILE* f, uint64_t size) {
  if (std::fflush(f) != 0) return false;
  return _chsize_s(_fileno(f), static_cast<__int64>(size)) == 0;
}

int64_t ReadAt(std::FILE* f, uint64_t offset, void* to, size_t n) {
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
}

namespace files_detail {

long ProcessId() { return long(_getpid()); }

bool ProcessGone(long pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool gone = GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
  CloseHandle(h);
  return gone;
}

std::FILE* OpenCheckedRegular(const std::string& path, Why& why, uint64_t* size) {
  std::FILE* f = OpenFile(path, "rb");
  if (!f) {
    why = {errno == ENOENT ? Fault::kNotFound : Fault::kNone, "cannot open " + path};
    return nullptr;
  }
  if (size) *size = FileSizeOf(path).value_or(0);
  return f;
}

std::FILE* CreateExclusive(const std::string& path) {
  const int fd = _wopen(ToPath(path).c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* f = _fdopen(fd, "w+b");
  if (!f) {
    _close(fd);
    DeleteFileW(ToPath(path).wstring().c_str());
    errno = ENOMEM;
  }
  return f;
}

bool PrepareCommit(std::FILE*, const std::string& target, ScratchId&, Why& why) {
  if (!IsReadOnlyForUser(target)) return true;
  why = {Fault::kReadOnly, CannotCreate(target, kReadOnlyNote)};
  return false;
}

// The name is not checked again here: the rename below acts on the name.
bool StillOurs(const std::string&, const ScratchId&) { return true; }

Replaced ReplaceWith(const std::string& scratch_path, const std::string& target, const FileIdentity* expected,
                     std::error_code& ec) {
  if (expected) {
    const std::optional<FileIdentity> now = IdentityOfPath(target);
    if (!now || !(*now == *expected)) return Replaced::kChanged;
  }
  // Replacing in one step, as rename does on POSIX; the old file's hidden,
  // system and archive attributes go to its successor.
  const std::wstring wide_target = ToPath(target).wstring();
  const DWORD old_attributes = GetFileAttributesW(wide_target.c_str());
  if (!MoveFileExW(ToPath(scratch_path).wstring().c_str(), wide_target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ec = std::error_code(int(GetLastError()), std::system_category());
    return Replaced::kFailed;
  }
  if (old_attributes != INVALID_FILE_ATTRIBUTES)
    SetFileAttributesW(wide_target.c_str(),
                       old_attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  return Replaced::kDone;
}

std::optional<CopyEnd> CopyInKernel(std::FILE*, uint64_t&, uint64_t&, std::FILE*) { return std::nullopt; }

}  // namespace files_detail

}  // namespace vantrel
