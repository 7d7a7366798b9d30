// SPDX-License-Identifier: GPL-3.0-or-later
// Edits of one cell that keep its bytes.
#include "table/cell_edit.h"

namespace vantrel::table {

namespace {
// Where each shown character starts in the bytes, and the end of the bytes last.
std::vector<size_t> CharStarts(std::string_view bytes) {
  std::vector<size_t> starts;
  starts.reserve(bytes.size() + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    starts.push_back(i);
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  starts.push_back(bytes.size());
  return starts;
}
}  // namespace

size_t ShownLength(std::string_view bytes) { return CharStarts(bytes).size() - 1; }

std::optional<std::string> SpliceTyped(std::string_view bytes, size_t shown, size_t head, size_t tail,
                                       std::string_view typed) {
  const std::vector<size_t> starts = CharStarts(bytes);
  if (starts.size() != shown + 1 || head + tail > shown) return std::nullopt;
  std::string out(bytes.substr(0, starts[head]));
  out += typed;
  out += bytes.substr(starts[shown - tail]);
  return out;
}

std::string ReplaceAt(std::string_view bytes, const std::vector<size_t>& places, size_t length, std::string_view with) {
  std::string out;
  size_t from = 0;
  for (size_t at : places) {
    if (at < from || at + length > bytes.size()) continue;  // overlapping or past the end: not a place
    out.append(bytes.substr(from, at - from)).append(with);
    from = at + length;
  }
  return out.append(bytes.substr(from));
}

}  // namespace vantrel::table
