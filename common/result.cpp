// SPDX-License-Identifier: GPL-3.0-or-later
#include "result.h"

#include <algorithm>

namespace vantrel {

// Collects graded messages and tracks the worst grade among them. Add stores a message while fewer
// than kMaxKept are held and afterwards only counts it, but raises the grade either way. The
// lookups by grade therefore see kept messages only, in the order added.
void Result::Add(Grade grade, std::string text, std::string file, std::string place, Fault fault) {
  grade_ = std::max(grade_, grade);
  if (messages_.size() < kMaxKept)
    messages_.push_back({grade, std::move(text), std::move(file), std::move(place), fault});
  else
    ++not_kept_;
}

void Result::Merge(const Result& other) {
  for (const Message& m : other.messages_) Add(m.grade, m.text, m.file, m.place, m.fault);
  // Needed besides the loop: the message that set the other's grade may be among those it did not
  // keep.
  grade_ = std::max(grade_, other.grade_);
  not_kept_ += other.not_kept_;
}

std::vector<std::string> Result::Texts() const {
  std::vector<std::string> out;
  for (const Message& m : messages_) out.push_back(m.text);
  return out;
}

std::vector<std::string> Result::Texts(Grade only) const {
  std::vector<std::string> out;
  for (const Message& m : messages_)
    if (m.grade == only) out.push_back(m.text);
  return out;
}

std::string Result::First(Grade only) const {
  for (const Message& m : messages_)
    if (m.grade == only) return m.text;
  return {};
}

void Result::StopWith(const Result& inner, std::string file, const std::string& prefix, const std::string& suffix) {
  const Grade worst = inner.Fatal() ? Grade::kFatal : Grade::kFailed;
  // The first kept message of the worst grade supplies fault and text; without one, prefix and
  // suffix alone form the message.
  for (const Message& m : inner.messages_)
    if (m.grade == worst) return Stop(m.fault, prefix + m.text + suffix, std::move(file));
  Stop(prefix + suffix, std::move(file));
}

Fault Result::FatalFault() const {
  for (const Message& m : messages_)
    if (m.grade == Grade::kFatal) return m.fault;
  return Fault::kNone;
}

}  // namespace vantrel
