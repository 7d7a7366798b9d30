// SPDX-License-Identifier: GPL-3.0-or-later
// Progress of a long run on the terminal.
#include "progress_line.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define VANTREL_ISATTY(fd) _isatty(fd)
#else
#include <sys/ioctl.h>
#include <unistd.h>
#define VANTREL_ISATTY(fd) ::isatty(fd)
#endif

namespace vantrel::cli {

namespace {
constexpr auto kRedraw = std::chrono::milliseconds(200);

// The terminal's width in columns now (it may have been resized since the
// last line), or 80 where it cannot be asked.
int TerminalColumns() {
#ifndef _WIN32
  winsize size{};
  if (::ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  return 80;
}
}  // namespace

ProgressLine::ProgressLine(std::string what, std::string unit, bool quiet)
    : what_(std::move(what)), unit_(std::move(unit)), on_(!quiet && VANTREL_ISATTY(2)) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Start(int64_t maximum) {
  max_ = maximum;
  done_ = 0;
  start_ = last_ = std::chrono::steady_clock::now();
}

void ProgressLine::Step() {
  ++done_;
  if (!on_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < kRedraw && done_ < max_) return;
  last_ = now;
  Draw();
}

void ProgressLine::Draw() {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0 ? double(done_) / seconds : 0;
  char line[160];
  int n = std::snprintf(line, sizeof line, "\r%s: %lld of %lld %s", what_.c_str(), static_cast<long long>(done_),
                        static_cast<long long>(max_), unit_.c_str());
  if (max_ > 0 && n > 0 && size_t(n) < sizeof line)
    n += std::snprintf(line + n, sizeof line - size_t(n), ", %d %%", int(100 * done_ / max_));
  if (rate > 0 && n > 0 && size_t(n) < sizeof line)
    n += std::snprintf(line + n, sizeof line - size_t(n), ", %.1f %s/s, %.1f s left", rate, unit_.c_str(),
                       double(max_ - done_) / rate);
  // Never wider than the terminal: a line that wrapped would leave its first
  // rows behind at every redraw. "\r" takes no column; the last one stays free.
  const int room = std::max(1, TerminalColumns() - 1);
  const int length = std::min(n, int(sizeof line) - 1);
  if (length - 1 > room) line[room + 1] = '\0';
  std::fputs(line, stderr);
  std::fputs("\x1b[K", stderr);  // the rest of an earlier, longer line
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressLine::Finish() {
  if (!drawn_) return;
  std::fputs("\r\x1b[K", stderr);  // the line goes: the summary takes its place
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace vantrel::cli
