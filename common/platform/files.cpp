// SPDX-License-Identifier: GPL-3.0-or-later
// Files and folders: opening C streams by path, sizes, the platform's error texts,
// scratch files (held by the descriptor that created them) and safe replacement
// of a file. What differs between the systems is in files_posix.cpp and
// files_windows.cpp.
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>

#include "platform/files_internal.h"

namespace vantrel {

namespace fs = std::filesystem;
using namespace files_detail;

// Checks a path's type before reading it, and puts new contents in place by filling a scratch file
// and renaming it over the target. SaveWholeFile resolves links, creates a ScratchFile in the
// target's folder, writes to its stream and calls CommitTo; if any step fails, the scratch file is
// dropped and the old file stays. Paths of open scratch files sit in the shared g_slots table,
// where signal handling can find them, so a slot is taken before a file is created and freed after
// it is renamed or removed. Failures come back as a Why, which the SaveFailure functions turn into
// a message.
std::string CannotOpen(const std::string& path, const std::string& after) { return "Cannot open file " + path + after; }
std::string CannotCreate(const std::string& path, const std::string& after) {
  return "Cannot create file " + path + after;
}
std::string CannotWrite(const std::string& what, bool capital) {
  return (capital ? "Cannot write " : "cannot write ") + what + " (disk full?)";
}
std::string NotAValidInteger(const std::string& text) { return "'" + text + "' is not a valid integer value"; }

namespace files_detail {

// Returns a phrase with its article, ready to follow "is" or "it is". The default also covers
// regular and missing files, so callers rule those out first.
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

// A slot's state is 0 when free, 1 while its path is being copied in, and 2 once the path is
// complete.
Slot g_slots[kSlots];
PutBack g_put_back;
// Works as a pair with g_creating: a creator raises g_creating before it reads g_stopping, and the
// stopper sets g_stopping before it reads g_creating. Whatever the interleaving, at least one of
// them sees the other; swapping either order would let a file appear unnoticed during the stop.
std::atomic<int> g_stopping{0};
std::atomic<int> g_creating{0};

void StopCreatingScratch() {
  g_stopping.store(1);
  // A creation under way on another thread ends within microseconds; one on
  // this very thread (the signal arrived during it) never will: bounded.
  for (int i = 0; i < 100 && g_creating.load() > 0; ++i) SleepBriefly();
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  FilePtr f(OpenFile(path, "rb"));
  return f ? IdentityOf(f.get()) : std::nullopt;
}

}  // namespace files_detail

std::optional<FileIdentity> IdentityOfFile(const std::string& path) { return files_detail::IdentityOfPath(path); }

std::FILE* OpenRegularFile(const std::string& path, Why& why, uint64_t* size) {
  std::error_code ec;
  const fs::file_status st = fs::status(ToPath(path), ec);
  if (ec || !fs::exists(st)) {
    // Only a path that is really absent counts as kNotFound; another error, such as a folder that
    // may not be searched, gets kNone with the system's text.
    why = {ec && ec != std::errc::no_such_file_or_directory ? Fault::kNone : Fault::kNotFound,
           "cannot open " + path + (ec ? ": " + ec.message() : ": no such file")};
    return nullptr;
  }
  if (!fs::is_regular_file(st)) {
    why = {Fault::kNotRegular, path + " is " + KindOfSpecial(st) + ", not a file that can be packed"};
    return nullptr;
  }
  return OpenCheckedRegular(path, why, size);
}

std::FILE* OpenInputFile(const std::string& path, std::string& note, uint64_t* size) {
  note.clear();
  std::error_code ec;
  const fs::file_status st = fs::status(ToPath(path), ec);
  // The type is looked at here first because the note needs the kind of file. When the status
  // cannot be read, the note stays empty and OpenRegularFile below fails or succeeds by itself.
  if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
    note = std::string(" (it is ") + KindOfSpecial(st) + ")";
    return nullptr;
  }
  Why why;
  std::FILE* f = OpenRegularFile(path, why, size);
  // Reached with kNotRegular only when the path turned into something else after the check above,
  // so its kind is no longer known here.
  if (!f && why.fault == Fault::kNotRegular) note = " (it is not a regular file)";
  return f;
}

std::optional<uint64_t> FileSizeOf(const std::string& path) {
  std::error_code ec;
  const auto p = ToPath(path);
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(p, ec);
  // The file can vanish between the type check and the size query, so the second call needs its
  // own check.
  if (ec) return std::nullopt;
  return size;
}

// ---- scratch files ---------------------------------------------------------

namespace {

// The constructor's name format spells out the same suffix and 12 digits (8 random, 4 from a
// counter). If the two drift apart, ScratchOwner no longer recognises the names and stale files
// are left behind.
constexpr std::string_view kScratchSuffix = ".vtmp";
constexpr int kRandomDigits = 12;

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
  // Nine digits at most keep the value below 1,000,000,000, so it cannot overflow even a 32-bit
  // long.
  if (digits.empty() || digits.size() > 9) return -1;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Claims a free slot without a lock: the exchange from 0 to 1 lets one thread win it, and state 2
// is stored only after the path is whole. Returns -1 when the path and its terminator do not fit
// or no slot is free; the scratch file is then created all the same, just unregistered.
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
      // With calls at 0, 4 and 11 seconds, the folder is cleaned at 0 and 11. The time is noted
      // before the listing starts, so other threads skip the folder meanwhile, and the lock is not
      // held during the slow part.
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
    // Files of this process are skipped, since other threads may still be writing them.
    if (pid < 0 || pid == ProcessId() || !ProcessGone(pid)) continue;
    // Kept apart from ec, which steers the loop: one file that cannot be removed must not end the
    // cleaning.
    std::error_code rm;
    if (!it->is_symlink(rm) && !it->is_regular_file(rm)) continue;
    fs::remove(it->path(), rm);
  }
}

PutBackOnSignals::PutBackOnSignals(const std::string& from, const std::string& to) {
  // Composed now, because building a string in a signal handler could allocate memory, which is
  // not permitted there.
  const std::string note = "Interrupted: the original could not be put back; it is in " + from + "\n";
  // The paths need room for a terminating NUL, the note does not, as its length is stored. If
  // something does not fit, or the single record is already in use, the object stays inactive and
  // protects nothing.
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
  // Only the object that filled the record clears it; an inactive one must leave another's record
  // alone.
  if (live_) g_put_back.state.store(0);
  live_ = false;
}

void ScratchFile::SetCreatedHook(void (*hook)(const std::string&)) { g_created_hook.store(hook); }
void ScratchFile::SetCommitHook(void (*hook)(const std::string&)) { g_commit_hook.store(hook); }

ScratchFile::ScratchFile(const fs::path& folder, const std::string& hint) {
  RemoveStaleOnce(folder);
  static std::atomic<unsigned> counter{0};
  // Seeded once a thread from the system's random source (a run makes
  // thousands of these names); O_EXCL settles a clash.
  thread_local std::mt19937 random_names(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[64];
    // Masking the counter keeps it to four hex digits, so the random part is always 12 long. The
    // counter also separates names when two threads draw the same random number.
    std::snprintf(tail, sizeof tail, ".%ld.%08x%04x.vtmp", ProcessId(), unsigned(random_names()),
                  unsigned(counter++ & 0xFFFF));
    const std::string candidate = PathText(folder / ("~" + hint + tail));
    // Registered first, so a signal at any moment of the creation removes it.
    slot_ = Register(candidate);
    g_creating.fetch_add(1);
    if (g_stopping.load()) {
      g_creating.fetch_sub(1);
      Unregister(slot_);
      slot_ = -1;
      error_ = "the run is stopping";
      return;
    }
    // The stream is the file's only handle from here on.
    file_ = CreateExclusive(candidate);
    // Saved at once, since the calls that follow may change errno.
    const int created_errno = errno;
    g_creating.fetch_sub(1);
    if (!file_) {
      Unregister(slot_);
      slot_ = -1;
      // Only a name clash is worth another attempt; any other error would most likely repeat, so
      // it is reported.
      if (created_errno == EEXIST) continue;
      error_ = created_errno == ENOMEM ? "out of memory" : std::strerror(created_errno);
      return;
    }
    path_ = candidate;
    if (auto hook = g_created_hook.load()) hook(path_);
    return;
  }
  error_ = "no free name";
}

// The slot is freed last, so a signal arriving before the removal still finds the path. After a
// successful commit the stream, path and slot are all cleared and this does nothing.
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
bool TargetIsReplaceable(const std::string& target, Why& why) {
  std::error_code ec;
  const fs::file_status st = fs::status(ToPath(target), ec);
  // An unreadable status counts as replaceable: the later steps of the commit then meet the real
  // error and report it.
  if (ec || !fs::exists(st) || fs::is_regular_file(st)) return true;
  why = {Fault::kNotRegular, CannotCreate(target, std::string(" (it is ") + KindOfSpecial(st) + ")")};
  return false;
}
}  // namespace

// The order matters: flush, check the target, prepare while the stream is still open, close,
// confirm that the name still holds this file, then rename. Nothing touches the target's contents
// before the rename, so an earlier failure leaves it as it was.
bool ScratchFile::CommitTo(const std::string& target, Why& why, const FileIdentity* expected) {
  if (!file_) {
    why = {Fault::kNone, "the work file is not open"};
    return false;
  }
  const Why cannot_write{Fault::kDiskFull, CannotWrite("the work file beside " + target, false)};
  ScratchId mine;
  // ferror is sticky, so a write that failed earlier is caught here even if the caller ignored it
  // and the last flush succeeded.
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  if (!flushed) why = cannot_write;
  // Short-circuiting keeps the first failure's reason in `why`; later checks do not run and cannot
  // overwrite it.
  if (!flushed || !TargetIsReplaceable(target, why) || !PrepareCommit(file_, target, mine, why)) {
    Discard();
    return false;
  }
  const bool closed = std::fclose(file_) == 0;
  // Cleared even when fclose failed, because the stream is gone either way and Discard would close
  // it a second time.
  file_ = nullptr;
  if (!closed) {
    why = cannot_write;
    Discard();
    return false;
  }
  if (!StillOurs(path_, mine)) {
    // Another process swapped the name for something else: had we renamed
    // it, its link would have moved. Not ours any more: left alone.
    why = {Fault::kNone, "the work file " + path_ + " was replaced by another process; " + target + " was not written"};
    Unregister(slot_);
    slot_ = -1;
    path_.clear();
    return false;
  }
  if (auto hook = g_commit_hook.load()) hook(target);
  std::error_code ec;
  const Replaced replaced = ReplaceWith(path_, target, expected, ec);
  if (replaced != Replaced::kDone) {
    if (replaced == Replaced::kChanged)
      why = {Fault::kChanged, target + " changed while it was being updated"};
    else if (ec == std::errc::filename_too_long)
      why = {Fault::kNone, target + ": name too long"};
    else
      why = {Fault::kNone, "cannot replace " + target + ": " + ec.message()};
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
  // Renaming over a link would replace the link itself with a plain file, so the save is aimed at
  // what it points to. If that cannot be resolved, the path is used as given.
  if (!std::filesystem::is_symlink(p, ec)) return path;
  const std::filesystem::path real = std::filesystem::weakly_canonical(p, ec);
  return ec ? path : PathText(real);
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(ToPath(a), ToPath(b), ec) && !ec;
}

bool SaveWholeFile(const std::string& path, const std::string& bytes, const std::string& hint, Why* why) {
  Why reason;
  const std::string target = SaveTarget(path);
  const std::filesystem::path t = ToPath(target);
  std::error_code ec;
  const auto status = std::filesystem::status(t, ec);
  bool ok = false;
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    // A device or a pipe: there is nothing to replace, only to write.
    if (std::filesystem::is_directory(status)) {
      reason = {Fault::kNotRegular, target + " is a folder"};
    } else {
      FilePtr f(OpenFile(target, "wb"));
      ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
      // fclose stands before `ok` so that it runs even after a short write, and its own failure
      // counts too. release() keeps FilePtr from closing the stream again.
      ok = (f && std::fclose(f.release()) == 0) && ok;
      if (!ok) reason = {Fault::kNone, "cannot write " + target};
    }
  } else {
    // A bare name such as "out.bin" has no parent, so the current folder is used. The scratch file
    // must share the target's folder for the rename to stay within one file system.
    const std::filesystem::path folder = t.has_parent_path() ? t.parent_path() : std::filesystem::current_path(ec);
    ScratchFile scratch(folder, hint);
    if (!scratch.ok()) {
      reason = {Fault::kNone, "cannot create a work file in " + PathText(folder) + ": " + scratch.error()};
    } else if (std::fwrite(bytes.data(), 1, bytes.size(), scratch.file()) != bytes.size()) {
      reason = {Fault::kDiskFull, CannotWrite("the work file beside " + target, false)};
    } else {
      ok = scratch.CommitTo(target, reason);
    }
  }
  if (!ok && why) *why = reason;
  return ok;
}

std::string SaveFailure(const std::string& message_and_path, const Why& why) {
  return why.fault == Fault::kReadOnly ? message_and_path + kReadOnlyNote : message_and_path;
}

// A read-only target gets the fixed note instead of why.text, and an empty reason adds nothing, so
// no message ends in a bare colon.
std::string SaveFailureWithReason(const std::string& message_and_path, const Why& why) {
  if (why.empty() || why.fault == Fault::kReadOnly) return SaveFailure(message_and_path, why);
  return message_and_path + ": " + why.text;
}

CopyEnd CopyRange(std::FILE* from, uint64_t offset, uint64_t length, std::FILE* to) {
  // Bytes still in the stream's buffer must reach the file first, or a copy made below the stream
  // would land ahead of them.
  if (std::fflush(to) != 0) return CopyEnd::kWriteFailed;
  // No value means that the kernel copy was not possible, and the loop below does the whole range.
  if (const std::optional<CopyEnd> end = CopyInKernel(from, offset, length, to)) return *end;
  constexpr size_t kBuffer = 1 << 18;
  std::unique_ptr<char[]> buf(new char[kBuffer]);
  while (length > 0) {
    // A length of 600000 is copied as 262144, 262144 and 75712 bytes.
    const size_t want = size_t(std::min<uint64_t>(length, kBuffer));
    const int64_t got = ReadAt(from, offset, buf.get(), want);
    if (got < 0) return CopyEnd::kReadFailed;
    // A short read is still written before kShortSource is returned, so the target holds whatever
    // the source had. The last bytes may remain in the stream's buffer, so the caller's later
    // flush or close can still fail.
    if (got > 0 && std::fwrite(buf.get(), 1, size_t(got), to) != size_t(got)) return CopyEnd::kWriteFailed;
    if (size_t(got) < want) return CopyEnd::kShortSource;
    offset += uint64_t(got);
    length -= uint64_t(got);
  }
  return CopyEnd::kDone;
}

}  // namespace vantrel
