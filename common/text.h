// SPDX-License-Identifier: GPL-3.0-or-later
// NthField and the small text helpers shared by the explorer and the plug-ins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The n-th field (n >= 1) of `text` split at `sep`. A leading separator gives
// an empty field; asking past the last field returns the last field again;
// text without a separator is returned whole for every n.
std::string NthField(std::string_view text, char sep, int n);

// Text from an archive, a list or a settings file as a terminal may be shown
// it: every control byte (below 0x20 but tab and line feed, and DEL) written
// as "\xHH", so no name can move the cursor, retitle or clear the terminal.
// With `fields`, a backslash, tab, CR and LF become "\\", "\t", "\r", "\n"
// too (one line of tab-separated fields).
std::string TerminalSafe(std::string_view text, bool fields = false);

// `path` with its extension (from the last dot of the last component) replaced
// by `ext`, or `ext` appended when it has none.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// UTF-16 code units (surrogate pairs joined; a lone surrogate is encoded as
// it stands) as UTF-8.
std::string Utf16ToUtf8(std::u16string_view units);

// A long list in a message: the first `shown` lines, each after a line
// break, then "\n... and N more" for the rest (`not_kept` lines that were
// counted but never kept are part of the rest).
std::string FirstAndMore(const std::vector<std::string>& lines, size_t shown, uint64_t not_kept = 0);
inline constexpr size_t kFailuresShown = 15;  // failed rows in a run's summary
inline constexpr size_t kFaultsShown = 10;    // damage found in an archive's index

// Decimal text of an unsigned 32-bit number, no separators or leading zeros.
std::string U32ToText(uint32_t v);

// Strict decimal parse of an unsigned 32-bit number: digits only, no sign,
// no blanks, no overflow. Empty or anything else gives nothing.
std::optional<uint32_t> ParseU32(std::string_view text);

// Strict decimal parse of a signed 32-bit number (optional leading '-' or '+').
std::optional<int32_t> ParseI32(std::string_view text);

// The same for a signed 64-bit number (file sizes).
std::optional<int64_t> ParseI64(std::string_view text);

// ASCII upper case to lower case; other bytes as they are (names compared
// without regard to case, the grid's sort and the name search).
inline unsigned char AsciiFold(unsigned char c) { return unsigned(c - 'A') < 26u ? c + ('a' - 'A') : c; }

}  // namespace vantrel
