// SPDX-License-Identifier: GPL-3.0-or-later
// What files.cpp shares with its two platform halves, files_posix.cpp and
// files_windows.cpp: the scratch files' fixed slots (read by the signal
// handlers) and the few steps that differ between the systems.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace vantrel::files_detail {

// What a path that is not a regular file is, for messages.
const char* KindOfSpecial(const std::filesystem::file_status& st);

// The open scratch files of this process, for the signal handler: fixed
// slots, so that the handler touches no allocator and takes no lock.
inline constexpr int kSlots = 256;
inline constexpr size_t kSlotPath = 4096;
struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 live
  char path[kSlotPath];
};
extern Slot g_slots[kSlots];

// A scratch file is registered before it is created, and its creation is
// counted: the handler first says the run is stopping (no file is created
// after that), waits a moment for creations under way, then removes every
// registered file. So a file made by any thread at any moment is removed.
extern std::atomic<int> g_stopping;
extern std::atomic<int> g_creating;
// The handler's first steps: mark the run stopping and let creations under way end.
void StopCreatingScratch();
// A pause of about a millisecond that a signal handler may take.
void SleepBriefly();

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
extern PutBack g_put_back;

long ProcessId();
bool ProcessGone(long pid);

// Opens a regular file for reading once the caller has seen that `path` is one
// (it may have changed since); null with `why` set when it cannot.
std::FILE* OpenCheckedRegular(const std::string& path, Why& why, uint64_t* size);

// Creates `path` exclusively (never through a link) for reading and writing;
// null with errno set when it cannot (EEXIST: the name is taken).
std::FILE* CreateExclusive(const std::string& path);

// The scratch file as it was created, to see at commit time that its name
// still holds it.
struct ScratchId {
  uint64_t device = 0, inode = 0;
};

// Before the scratch file is closed: refuses a read-only target (`why`), and
// gives the scratch file the owner, group and mode of the file it replaces.
bool PrepareCommit(std::FILE* scratch, const std::string& target, ScratchId& mine, Why& why);

// After it is closed: the name still holds the file written.
bool StillOurs(const std::string& scratch_path, const ScratchId& mine);

// Moves the scratch file over the target in one step. With `expected`, only
// when the target is still that version of the file (else kChanged, and the
// target is as it was).
enum class Replaced { kDone, kChanged, kFailed };
Replaced ReplaceWith(const std::string& scratch_path, const std::string& target, const FileIdentity* expected,
                     std::error_code& ec);

// The target's identity by path (for the version check), or none.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// Copies through the kernel where the system can; updates `offset` and
// `length` by what was copied. A result ends the copy; none leaves the rest to
// a buffer.
std::optional<CopyEnd> CopyInKernel(std::FILE* from, uint64_t& offset, uint64_t& length, std::FILE* to);

}  // namespace vantrel::files_detail
