// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the fuzz targets: a private scratch folder and file for the input.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vantrel::fuzz {

// The scratch folder's name for the exit handler, in storage that static
// destructors do not free (they run before a handler registered while the
// folder's own static was being made).
inline char g_scratch_dir[4096];

// A folder of this process, made once and removed at exit: in memory
// (/dev/shm) where the system has it, so a loaded disk never slows a run.
inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "vantrel-fuzz-XXXXXX").string();
    if (tmpl.size() >= sizeof g_scratch_dir || !mkdtemp(tmpl.data())) std::abort();
    std::snprintf(g_scratch_dir, sizeof g_scratch_dir, "%s", tmpl.c_str());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::path(g_scratch_dir), ec);
    });
    return std::filesystem::path(tmpl);
  }();
  return dir;
}

// Puts the input into a file of the scratch folder and returns its path.
// Each name's file is made once and rewritten in place through the
// descriptor that made it: a run costs no file creation, only the code under
// test is timed.
inline std::string InputFile(const uint8_t* data, size_t size, const char* name = "input") {
  struct Kept {
    std::string name, path;
    int fd;
  };
  static Kept kept[8];
  static int used = 0;
  Kept* k = nullptr;
  for (int i = 0; i < used && !k; ++i)
    if (kept[i].name == name) k = &kept[i];
  if (!k) {
    if (used == 8) std::abort();
    kept[used] = {name, (Scratch() / name).string(), -1};
    k = &kept[used++];
  }
  // A run that removed or replaced the file (a Delete source, say): made anew.
  struct stat mine = {};
  struct stat there = {};
  if (k->fd >= 0 && (::fstat(k->fd, &mine) != 0 || ::stat(k->path.c_str(), &there) != 0 ||
                     mine.st_ino != there.st_ino || mine.st_dev != there.st_dev)) {
    ::close(k->fd);
    k->fd = -1;
  }
  if (k->fd < 0) {
    k->fd = ::open(k->path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (k->fd < 0) std::abort();
  }
  if (::ftruncate(k->fd, 0) != 0) std::abort();
  for (size_t at = 0; at < size;) {
    const ssize_t n = ::pwrite(k->fd, data + at, size - at, off_t(at));
    if (n <= 0) std::abort();
    at += size_t(n);
  }
  return k->path;
}

// A finding that is not a crash: stop with a message so the fuzzer keeps the input.
[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::abort();
}

}  // namespace vantrel::fuzz
