// SPDX-License-Identifier: GPL-3.0-or-later
// Edits of one cell that keep its bytes: a text view of a cell shows CR LF,
// a lone CR and a lone LF each as one line break and every other byte as one
// character, so the user's change can be put back between the bytes around
// it, leaving CR LF, non-breaking spaces and bytes the code page leaves
// unassigned as the table had them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::table {

// How many characters a text view of the cell shows.
size_t ShownLength(std::string_view bytes);

// The cell after an edit in such a view that kept the first `head` and the
// last `tail` of the `shown` characters and typed `typed` (game bytes)
// between them. None when the view did not show `shown` characters for
// these bytes: the caller then takes the typed text whole.
std::optional<std::string> SpliceTyped(std::string_view bytes, size_t shown, size_t head, size_t tail,
                                       std::string_view typed);

// The cell with `length` bytes at each of `places` (ascending, apart) replaced by `with`.
std::string ReplaceAt(std::string_view bytes, const std::vector<size_t>& places, size_t length, std::string_view with);

}  // namespace vantrel::table
