// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the tests: scratch folders, whole-file I/O, running peers
// (gzip, python3) and vantrel-cli, a message sink that records what it is told.
#include "testsupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

// Gives the tests scratch files, repeatable data and child processes. Shell, and HaveProgram
// through it, end in RunProgram, which spawns a child with this process's environment, moves its
// three streams through pipes and collects exit status and peak memory. TempDir and DiskFull
// change something for a scope and undo it in their destructors. ReadAll and WriteAll throw on
// failure, while a child that cannot start is reported in its RunResult.
extern char** environ;

namespace vantrel::test {

TempDir::TempDir() {
  // mkdtemp replaces the X's in this very string, so it must be writable and path_ can be taken
  // only after the call.
  std::string tmpl = (fs::temp_directory_path() / "vantrel-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

// Uses the error_code overloads, so a failed cleanup does not throw out of a destructor.
TempDir::~TempDir() {
  std::error_code ec;
  // Make read-only folders left by fault tests removable again.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("short write " + path);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Appends words until at least n bytes are there, then cuts the last one short. The longest word
// has 12 bytes, so the reserve of n + 16 covers the overshoot. The same n and seed give the same
// bytes, which lets a test regenerate its expected data.
std::string TextBytes(size_t n, uint32_t seed) {
  static const char* words[] = {"dragon ",  "castle ",      "gold ",    "hero ", "spell ", "army\r\n",
                                "mana ",    "necromancer ", "12345 ",   "the ",  "of ",    "and ",
                                "griffin ", "crystal ",     "sulfur\n", "wood "};
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(n + 16);
  while (s.size() < n) s += words[rng() % 16];
  s.resize(n);
  return s;
}

std::string NoiseBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = char(rng() & 0xFF);
  return s;
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  // These run in the child after the dup2 actions. Without them it would keep its own copy of
  // stdin's write end and never see end of input.
  for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
    posix_spawn_file_actions_addclose(&fa, fd);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent drops the child's ends; an output write end left open here would keep the reads
  // below from reaching end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult r;
  if (rc != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    r.status = 127;
    return r;
  }
  // Feed stdin and read both outputs without deadlocking.
  size_t fed = 0;
  // With no input the child sees end of file on stdin at once.
  if (input.empty()) close(in_pipe[1]);
  bool in_open = !input.empty(), out_open = true, err_open = true;
  // Runs until both outputs have ended; finishing the input alone does not stop it.
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
    if (in_open) fds[n++] = {in_pipe[1], POLLOUT, 0};
    if (poll(fds, nfds_t(n), -1) < 0) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_pipe[1]) {
        ssize_t w = write(in_pipe[1], input.data() + fed, std::min<size_t>(65536, input.size() - fed));
        if (w > 0) fed += size_t(w);
        // A failed write ends the feeding just as the last byte does, and closing the pipe signals
        // end of input.
        if (w <= 0 || fed == input.size()) {
          close(in_pipe[1]);
          in_open = false;
        }
        continue;
      }
      char buf[65536];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      std::string& to = fds[i].fd == out_pipe[0] ? r.out : r.err;
      // Zero is end of file and negative an error; either retires this stream from the poll set.
      if (got > 0) {
        to.append(buf, size_t(got));
      } else {
        (fds[i].fd == out_pipe[0] ? out_open : err_open) = false;
      }
    }
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  rusage ru{};
  // Reaps the child once its outputs are drained; wait4 also delivers its resource usage.
  wait4(pid, &status, 0, &ru);
  r.peak_rss_kib = ru.ru_maxrss;
  // A child killed by signal 9 gives 128 + 9 = 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

RunResult Shell(const std::string& command) { return RunProgram({"/bin/sh", "-c", command}); }

bool HaveProgram(const std::string& name) { return Shell("command -v " + name + " >/dev/null 2>&1").status == 0; }

std::string Cli() { return VANTREL_CLI; }

// Keys are relative to `root`, so snapshots of two folders with equal content compare equal.
// Directories themselves leave no entry.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = ReadAll(e.path().string());
  return out;
}

DiskFull::DiskFull(uint64_t bytes) {
  // The default action of SIGXFSZ ends the process; ignored, the write returns EFBIG instead.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit lim{};
  getrlimit(RLIMIT_FSIZE, &lim);
  saved_cur_ = lim.rlim_cur;
  // Only the soft limit is lowered, because an unprivileged process could not raise a lowered hard
  // limit again.
  lim.rlim_cur = rlim_t(bytes);
  setrlimit(RLIMIT_FSIZE, &lim);
}

DiskFull::~DiskFull() {
  rlimit lim{};
  getrlimit(RLIMIT_FSIZE, &lim);
  lim.rlim_cur = rlim_t(saved_cur_);
  setrlimit(RLIMIT_FSIZE, &lim);
}

std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bytes) {
    if (!s.empty()) s += ' ';
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// Pairs digits through `nib`, which is -1 while no high digit waits: "1F" stores 1, then appends 1
// * 16 + 15 = 31. Other characters are skipped, even between two digits of a pair, and an unpaired
// last digit is dropped.
std::string Unhex(const std::string& hex) {
  std::string out;
  int nib = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (nib < 0)
      nib = v;
    else {
      out.push_back(char(nib * 16 + v));
      nib = -1;
    }
  }
  return out;
}

}  // namespace vantrel::test
