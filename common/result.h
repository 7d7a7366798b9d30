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

// What kind of fault a message reports, for callers that act on the kind
// (the text is for people and may change).
enum class Fault : uint8_t {
  kNone,        // not one of these
  kNotFound,    // the file is not there
  kNotRegular,  // a folder, FIFO, device or socket where a file was meant
  kReadOnly,    // the file may not be written by this user
  kChanged,     // the file changed while it was worked on
  kDiskFull,    // a write did not get all its bytes to the disk
  kTooLarge,    // past a format's limit
  kDamaged,     // the data is not what its format says
  kCancelled,   // the user called the work off
  kNoMemory,    // out of memory
};

struct Message {
  Grade grade = Grade::kOk;
  std::string text;   // the whole sentence as shown; it names the file and the place
  std::string file;   // the file it is about
  std::string place;  // where in it (a record, a row, an entry), or empty
  Fault fault = Fault::kNone;
};

// Why one file operation failed: its words and its kind.
struct Why {
  Fault fault = Fault::kNone;
  std::string text;
  bool empty() const { return text.empty(); }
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

  void Add(Grade grade, std::string text, std::string file = {}, std::string place = {}, Fault fault = Fault::kNone);
  void Warn(std::string text, std::string file = {}, std::string place = {}) {
    Add(Grade::kWarning, std::move(text), std::move(file), std::move(place));
  }
  void Fail(std::string text, std::string file = {}, std::string place = {}) {
    Add(Grade::kFailed, std::move(text), std::move(file), std::move(place));
  }
  void Stop(std::string text, std::string file = {}, std::string place = {}) {
    Add(Grade::kFatal, std::move(text), std::move(file), std::move(place));
  }
  void Stop(Fault fault, std::string text, std::string file = {}, std::string place = {}) {
    Add(Grade::kFatal, std::move(text), std::move(file), std::move(place), fault);
  }
  // The user called the work off: it stopped there (fatal, with `text`
  // saying how far it got), as he asked.
  void Cancel(std::string text, std::string file = {}) {
    Stop(Fault::kCancelled, std::move(text), std::move(file));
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
  // The kind of the first fatal message (kNone when there is none).
  Fault FatalFault() const;
  // Why `inner` went wrong, as this result's fatal message: its first fatal
  // message (else its first failure) between `prefix` and `suffix`, with the
  // kind it named.
  void StopWith(const Result& inner, std::string file = {}, const std::string& prefix = {},
                const std::string& suffix = {});

 private:
  Grade grade_ = Grade::kOk;
  std::vector<Message> messages_;
  uint64_t not_kept_ = 0;
  bool cancelled_ = false;
};

// The exit status of a command that ends with this grade: 0 ok or warning, 1 failed, 2 fatal.
constexpr int ExitStatus(Grade g) { return g == Grade::kFatal ? 2 : g == Grade::kFailed ? 1 : 0; }

}  // namespace vantrel
