// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the tests: scratch folders, whole-file I/O, running peers
// (gzip, python3) and vantrel-cli, a message sink that records what it is told.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/sinks.h"
#include "result.h"

namespace vantrel::test {

namespace fs = std::filesystem;

// A core's result in the form many tests assert on: true when it succeeded
// (ok or warning), `text` its first message ("" when it has none).
inline std::string TextOf(const Result& r) { return r.messages().empty() ? std::string() : r.messages().front().text; }
inline bool Succeeded(const Result& r, std::string& text) {
  text = TextOf(r);
  return r.Succeeded();
}

// A fresh folder under the system's temp folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// Deterministic test data: compressible text and incompressible noise.
std::string TextBytes(size_t n, uint32_t seed = 1);
std::string NoiseBytes(size_t n, uint32_t seed = 1);

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
  long peak_rss_kib = 0;
};
// Runs argv[0] with the arguments (no shell), feeding `input` on stdin.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input = "");
// Runs a shell command line (for peers with pipes).
RunResult Shell(const std::string& command);
bool HaveProgram(const std::string& name);

std::string Cli();  // path of the vantrel-cli under test

class RecordingSink final : public MessageSink {
 public:
  void Error(const std::string& text) override { errors.push_back(text); }
  void Notice(const std::string& text) override { notices.push_back(text); }
  std::vector<std::string> errors, notices;
};

// A machine without the game.
class NoGame final : public GameRegistry {
 public:
  std::optional<std::filesystem::path> InstallFolder() override { return std::nullopt; }
};

// Every regular file below `root` (relative path -> bytes).
std::map<std::string, std::string> Snapshot(const fs::path& root);

// While alive, no file of this process may grow past `bytes`: writes beyond
// fail with EFBIG, as on a full disk.
class DiskFull {
 public:
  explicit DiskFull(uint64_t bytes);
  ~DiskFull();
  DiskFull(const DiskFull&) = delete;
  DiskFull& operator=(const DiskFull&) = delete;

 private:
  uint64_t saved_cur_ = 0;
};

std::string Hex(const std::string& bytes);
std::string Unhex(const std::string& hex);  // blanks ignored

}  // namespace vantrel::test
