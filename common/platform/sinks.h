// SPDX-License-Identifier: GPL-3.0-or-later
// Reporting interfaces that the cores call and each front end implements:
// messages (error boxes / stderr) and progress (progress bar / nothing).
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // An error shown to the user (the windows: caption "Error", one "Abort" button).
  virtual void Error(const std::string& text) = 0;
  // A plain notice with one OK button.
  virtual void Notice(const std::string& text) { (void)text; }
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void Start(int64_t maximum) = 0;  // shown, position 0
  virtual void Step() = 0;                  // one step further
  virtual void Finish() = 0;                // hidden again
  // True once the user has asked to stop; the work asks between its steps
  // and ends cleanly (what is done stays, nothing half-written is left).
  virtual bool Cancelled() { return false; }
};

// Sinks that drop everything, for callers that want no reports.
class NullProgress final : public ProgressSink {
 public:
  void Start(int64_t) override {}
  void Step() override {}
  void Finish() override {}
};

}  // namespace vantrel
