// SPDX-License-Identifier: GPL-3.0-or-later
// The one shape in which every core reports how a piece of work went: a grade
// and the messages behind it, each naming the file and the place.
//
//   ok       everything was done
//   warning  everything was done; a message says what to look at
//   failed   some items (rows, entries, frames) could not be done and are
//            named; the others were done
//   fatal    the work could not go on (the input cannot be opened or read any
//            further, the output cannot be created, the disk is full, the
//            archive changed); what was done before stays done
//
// Callers read it one way: a window shows an error box when the work was
// fatal or nothing was done, else its summary; a command prints the messages
// and exits 0 (ok, warning), 1 (failed) or 2 (fatal).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

enum class Grade : uint8_t { kOk, kWarning, kFailed, kFatal };

struct Message {
  Grade grade = Grade::kOk;
  std::string text;   // the whole sentence as shown; it names the file and the place
  std::string file;   // the file it is about
  std::string place;  // where in it (a record, a row, an entry), or empty
};

class Result {
 public:
  // At most this many messages are kept; the others are counted.
  static constexpr size_t kMaxKept = 100;

  Grade grade() const { return grade_; }
  bool Ok() const { return grade_ == Grade::kOk; }
  bool Fatal() const { return grade_ == Grade::kFatal; }
  // Nothing failed: ok or warning.
  bool Succeeded() const { return grade_ <= Grade::kWarning; }

  void Add(Grade grade, std::string text, std::string file = {}, std::string place = {});
  void Warn(std::string text, std::string file = {}, std::string place = {}) {
    Add(Grade::kWarning, std::move(text), std::move(file), std::move(place));
  }
  void Fail(std::string text, std::string file = {}, std::string place = {}) {
    Add(Grade::kFailed, std::move(text), std::move(file), std::move(place));
  }
  void Stop(std::string text, std::string file = {}, std::string place = {}) {
    Add(Grade::kFatal, std::move(text), std::move(file), std::move(place));
  }
  // The user called the work off: it stopped there (fatal, with `text`
  // saying how far it got), as he asked.
  void Cancel(std::string text, std::string file = {}) {
    Stop(std::move(text), std::move(file));
    cancelled_ = true;
  }
  bool Cancelled() const { return cancelled_; }
  // Takes over another result's messages (and its count of those not kept).
  void Merge(const Result& other);
  const std::vector<Message>& messages() const { return messages_; }
  uint64_t not_kept() const { return not_kept_; }
  // The texts of the kept messages, of one grade or of all.
  std::vector<std::string> Texts() const;
  std::vector<std::string> Texts(Grade only) const;
  // The first kept text of a grade, or "".
  std::string First(Grade only) const;

 private:
  Grade grade_ = Grade::kOk;
  std::vector<Message> messages_;
  uint64_t not_kept_ = 0;
  bool cancelled_ = false;
};

// The exit status of a command that ends with this grade: 0 ok or warning, 1 failed, 2 fatal.
constexpr int ExitStatus(Grade g) { return g == Grade::kFatal ? 2 : g == Grade::kFailed ? 1 : 0; }

}  // namespace vantrel
