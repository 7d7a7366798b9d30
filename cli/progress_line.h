// SPDX-License-Identifier: GPL-3.0-or-later
// Progress of a long run on the terminal: one line on stderr, kept up to
// date ("extract: 120 of 240 entries, 50 %, 12.5 entries/s, 9.6 s left"),
// redrawn at most five times a second and cleared at the end. Nothing at all
// when stderr is not a terminal (scripts and tests read what they read
// before) or when --quiet was given.
#pragma once

#include <chrono>
#include <string>

#include "platform/sinks.h"

namespace vantrel::cli {

class ProgressLine final : public ProgressSink {
 public:
  // `what` names the run ("extract"), `unit` its steps ("entries").
  ProgressLine(std::string what, std::string unit, bool quiet);
  ~ProgressLine() override;
  void Start(int64_t maximum) override;
  void Step() override;
  void Finish() override;
  bool Shown() const { return on_; }

 private:
  void Draw();
  std::string what_, unit_;
  bool on_;
  bool drawn_ = false;
  int64_t max_ = 0, done_ = 0;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace vantrel::cli
