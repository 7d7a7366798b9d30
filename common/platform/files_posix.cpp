// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX half of files.h: paths as bytes, descriptors, flock, pread,
// rename and renameat2, signals, copy_file_range on Linux.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace vantrel {

namespace fs = std::filesystem;
using namespace files_detail;

std::filesystem::path ToPath(const std::string& text) { return std::filesystem::path(text); }

std::string PathText(const std::filesystem::path& p) { return p.string(); }

std::string FileNameKey(std::string_view name) { return std::string(name); }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
  return std::fopen(path.c_str(), mode);
}

bool TryLockForUpdate(std::FILE* f) { return ::flock(fileno(f), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

std::optional<FileIdentity> IdentityOf(std::FILE* f) {
  if (!f) return std::nullopt;
  struct stat s {};
  if (::fstat(fileno(f), &s) != 0) return std::nullopt;
  return FileIdentity{uint64_t(s.st_dev),
                      uint64_t(s.st_ino),
                      uint64_t(s.st_size),
                      int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec,
                      int64_t(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec,
                      uint64_t(s.st_nlink)};
}

bool IsReadOnlyForUser(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
  // The superuser may write anything; a file without any write bit was still
  // marked read-only by someone, and stays as it is.
  if (::geteuid() == 0) return (s.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::optional<FileOwnership> OwnershipOf(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return std::nullopt;
  return FileOwnership{uint32_t(s.st_mode & 07777), uint32_t(s.st_uid), uint32_t(s.st_gid)};
}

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

void files_detail::SleepBriefly() {
  struct timespec pause {
    0, 1000000
  };
  ::nanosleep(&pause, nullptr);
}

namespace {
extern "C" void RemoveScratchAndExit(int sig) {
  StopCreatingScratch();
  for (Slot& s : g_slots)
    if (s.state.load() == 2) ::unlink(s.path);
  if (g_put_back.state.load() == 2 && ::rename(g_put_back.from, g_put_back.to) != 0) {
    ssize_t ignored = ::write(2, g_put_back.note, g_put_back.note_size);
    (void)ignored;
  }
  ::_exit(128 + sig);
}
}  // namespace

void ApplyOwnership(const std::string& path, const FileOwnership& o) {
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return;
  SetOwnership(
      now, o, [&](uid_t u, gid_t g) { return ::chown(path.c_str(), u, g); },
      [&](mode_t m) { return ::chmod(path.c_str(), m); });
}

void RemoveScratchOnSignals() {
  struct sigaction sa {};
  sa.sa_handler = RemoveScratchAndExit;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool TruncateFile(std::FILE* f, uint64_t size) {
  if (std::fflush(f) != 0) return false;
  return ftruncate(fileno(f), off_t(size)) == 0;
}

int64_t ReadAt(std::FILE* f, uint64_t offset, void* to, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fileno(f), static_cast<char*>(to) + done, n - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += size_t(got);
  }
  return int64_t(done);
}

namespace files_detail {

long ProcessId() { return long(::getpid()); }

bool ProcessGone(long pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

std::FILE* OpenCheckedRegular(const std::string& path, Why& why, uint64_t* size) {
  // O_NONBLOCK: should the path have become a FIFO since the check, the open
  // returns at once instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    why = {error == ENOENT ? Fault::kNotFound : Fault::kNone, "cannot open " + path + ": " + std::strerror(error)};
    return nullptr;
  }
  struct stat s {};
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    ::close(fd);
    why = {Fault::kNotRegular, path + " is not a regular file"};
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    why = {Fault::kNoMemory, "cannot open " + path + ": out of memory"};
    return nullptr;
  }
  if (size) *size = uint64_t(s.st_size);
  return f;
}

std::FILE* CreateExclusive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "w+b");
  if (!f) {
    ::close(fd);
    ::unlink(path.c_str());
    errno = ENOMEM;
  }
  return f;
}

bool PrepareCommit(std::FILE* scratch, const std::string& target, ScratchId& mine, Why& why) {
  const int fd = fileno(scratch);
  struct stat own {};
  if (::fstat(fd, &own) != 0) {
    why = {Fault::kNone, "cannot check the work file beside " + target};
    return false;
  }
  mine = {uint64_t(own.st_dev), uint64_t(own.st_ino)};
  struct stat old {};
  if (::lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return true;
  if (IsReadOnlyForUser(target)) {
    why = {Fault::kReadOnly, CannotCreate(target, kReadOnlyNote)};
    return false;
  }
  // The new file is the old one's successor: same owner, group and mode.
  SetOwnership(
      own, FileOwnership{uint32_t(old.st_mode & 07777), uint32_t(old.st_uid), uint32_t(old.st_gid)},
      [&](uid_t u, gid_t g) { return ::fchown(fd, u, g); }, [&](mode_t m) { return ::fchmod(fd, m); });
  return true;
}

bool StillOurs(const std::string& scratch_path, const ScratchId& mine) {
  struct stat now {};
  return ::lstat(scratch_path.c_str(), &now) == 0 && uint64_t(now.st_dev) == mine.device &&
         uint64_t(now.st_ino) == mine.inode;
}

Replaced ReplaceWith(const std::string& scratch_path, const std::string& target, const FileIdentity* expected,
                     std::error_code& ec) {
  if (expected) {
    // Still the version read, with its change time (a rewrite in place with
    // its times set back shows there), up to the moment of the swap ...
    const std::optional<FileIdentity> before = IdentityOfPath(target);
    if (before && !(*before == *expected)) return Replaced::kChanged;
    // ... then swapped in one step, and what was swapped out looked at: the
    // version that was read, or one changed meanwhile, which goes back.
    if (::renameat2(AT_FDCWD, scratch_path.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
      // The exchange itself set its change time: compared without it.
      const std::optional<FileIdentity> was = IdentityOfPath(scratch_path);
      if (!was || !was->SameExceptChangeTime(*expected)) {
        ::renameat2(AT_FDCWD, scratch_path.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
        return Replaced::kChanged;
      }
      ::unlink(scratch_path.c_str());
      return Replaced::kDone;
    }
    const std::optional<FileIdentity> now = IdentityOfPath(target);
    if (!now || !(*now == *expected)) return Replaced::kChanged;
  }
  fs::rename(ToPath(scratch_path), ToPath(target), ec);
  return ec ? Replaced::kFailed : Replaced::kDone;
}

std::optional<CopyEnd> CopyInKernel(std::FILE* from, uint64_t& offset, uint64_t& length, std::FILE* to) {
#ifdef __linux__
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
      const bool full = errno == ENOSPC || errno == EFBIG || errno == EDQUOT;
      fseeko(to, off_t(out), SEEK_SET);
      return full ? CopyEnd::kWriteFailed : CopyEnd::kReadFailed;
    }
    if (fseeko(to, off_t(out), SEEK_SET) != 0) return CopyEnd::kWriteFailed;
    if (n == 0) return CopyEnd::kShortSource;
    length -= uint64_t(n);
  }
  if (length == 0) return CopyEnd::kDone;
  offset = uint64_t(in);
  if (fseeko(to, off_t(out), SEEK_SET) != 0) return CopyEnd::kWriteFailed;
#else
  (void)from, (void)offset, (void)length, (void)to;
#endif
  return std::nullopt;
}

}  // namespace files_detail

}  // namespace vantrel
