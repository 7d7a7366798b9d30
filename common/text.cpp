// SPDX-License-Identifier: GPL-3.0-or-later
// NthField and the small text helpers shared by the explorer and the plug-ins.
#include "text.h"

#include <algorithm>
#include <charconv>

namespace vantrel {

// One predicate, `plain`, drives both the quick return and the loop, so the two can't disagree
// about which bytes need escaping. Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences
// whole.
std::string TerminalSafe(std::string_view text, bool fields) {
  const auto plain = [fields](unsigned char c) {
    if (fields && (c == '\\' || c == '\t' || c == '\r' || c == '\n')) return false;
    // Tab and line feed get here only without `fields`; a CR then fails the test and comes out as
    // "\x0d".
    return c >= 0x20 ? c != 0x7F : c == '\t' || c == '\n';
  };
  if (std::all_of(text.begin(), text.end(), [&](char c) { return plain((unsigned char)c); })) return std::string(text);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 8);
  for (const char ch : text) {
    const auto c = (unsigned char)ch;
    if (plain(c)) {
      out += ch;
    } else if (fields && c == '\\') {
      out += "\\\\";
    } else if (fields && c == '\t') {
      out += "\\t";
    } else if (fields && c == '\r') {
      out += "\\r";
    } else if (fields && c == '\n') {
      out += "\\n";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Each pass cuts one field off the front of `rest`. For "a,b" and n = 3: pass 1 gives "a" and
// leaves "b", pass 2 finds no separator and gives "b", pass 3 gives "b" again. With n below 1 no
// pass runs and the result is empty.
std::string NthField(std::string_view text, char sep, int n) {
  std::string_view rest = text;
  std::string_view field;
  for (int pass = 1; pass <= n; ++pass) {
    if (!rest.empty() && rest.front() == sep) {
      rest.remove_prefix(1);
      field = {};
      continue;
    }
    const size_t p = rest.find(sep);
    if (p == std::string_view::npos) {
      field = rest;  // nothing removed: later passes give the same field
    } else {
      field = rest.substr(0, p);
      rest.remove_prefix(p + 1);
    }
  }
  return std::string(field);
}

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t cp = units[i];
    // The bound on i + 1 must be tested before the next unit is read: a high surrogate may be the
    // last unit.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // A lone surrogate lands here too: D800 becomes ED A0 80, which strict UTF-8 decoders
      // reject.
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string FirstAndMore(const std::vector<std::string>& lines, size_t shown, uint64_t not_kept) {
  std::string out;
  for (size_t i = 0; i < lines.size() && i < shown; ++i) out += "\n" + lines[i];
  // The sizes are unsigned, so the comparison keeps a short list from wrapping round. 20 lines
  // with 15 shown and 3 not kept give 8 more.
  const uint64_t more = (lines.size() > shown ? lines.size() - shown : 0) + not_kept;
  if (more) out += "\n... and " + std::to_string(more) + " more";
  return out;
}

std::string U32ToText(uint32_t v) { return std::to_string(v); }

std::optional<uint32_t> ParseU32(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  uint32_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Overflow (4294967296) sets `ec`; trailing text ("12a") leaves `ptr` short of the end.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

namespace {
template <typename T>
std::optional<T> ParseSigned(std::string_view text) {
  // from_chars takes a leading '-' but not a '+', so the plus is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  T v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}
}  // namespace

std::optional<int32_t> ParseI32(std::string_view text) { return ParseSigned<int32_t>(text); }
std::optional<int64_t> ParseI64(std::string_view text) { return ParseSigned<int64_t>(text); }

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t last_sep = path.find_last_of("/\\:");
  const size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder: "a.b/c" with ".csv" becomes "a.b/c.csv",
  // not "a.csv". `ext` brings its own dot.
  if (dot != std::string::npos && (last_sep == std::string::npos || dot > last_sep)) return path.substr(0, dot) + ext;
  return path + ext;
}

}  // namespace vantrel
