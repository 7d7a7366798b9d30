// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the fuzz targets: a private scratch folder and file for the input.
#pragma once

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

// A folder of this process, made once and removed at exit.
inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-fuzz-XXXXXX").string();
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

// Writes the input to a file of the scratch folder and returns its path.
inline std::string InputFile(const uint8_t* data, size_t size, const char* name = "input") {
  const std::string path = (Scratch() / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

// A finding that is not a crash: stop with a message so the fuzzer keeps the input.
[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "FINDING: %s\n", what);
  std::abort();
}

}  // namespace vantrel::fuzz
