// SPDX-License-Identifier: GPL-3.0-or-later
// The game's 8-bit text: the two Windows code pages its data is written in.
#include "gametext.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "text.h"

namespace vantrel {

namespace {

// Upper halves (0x80..0xFF) of the two code pages.
constexpr char16_t k1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};
// Indexed by byte - 0x80, like k1252. A byte the page leaves undefined holds its own number, as
// 0x98 does here; Utf8ToGame recognises undefined bytes by that.
constexpr char16_t k1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// One UTF-8 character at `i`; false when the bytes there are not one.
bool NextChar(std::string_view s, size_t& i, char32_t& c) {
  // The cast matters where char is signed: a byte such as 0xE2 would be negative and pass the
  // ASCII test below. The caller must ensure i < s.size(), since the lead byte is read unchecked.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  size_t n = 0;
  if (lead < 0x80) {
    c = lead;
    ++i;
    return true;
  }
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead < 0xE0) {
    n = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    n = 2;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    n = 3;
    c = lead & 0x07;
  } else {
    return false;
  }
  for (size_t k = 1; k <= n; ++k) {
    // The length is tested before the byte is read, so a character cut off by the end of the text
    // is refused and not read past.
    if (i + k >= s.size() || (b(i + k) & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82, then 0x20AC,
    // the euro sign.
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if ((n == 2 && c < 0x800) || (n == 3 && c < 0x10000) || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
  // `i` moves only once the whole character is accepted; on failure it still points at the lead
  // byte.
  i += n + 1;
  return true;
}

}  // namespace

std::optional<CodePage> ParseCodePage(std::string_view number) {
  if (number == "1252") return CodePage::Windows1252;
  if (number == "1251") return CodePage::Windows1251;
  return std::nullopt;
}

const char16_t* UpperHalf(CodePage page) { return page == CodePage::Windows1251 ? k1251 : k1252; }

// ASCII is the same in both pages; anything else is searched for in the upper half. U+20AC is
// found at index 0 in 1252, giving 0x80, and at index 8 in 1251, giving 0x88.
std::optional<unsigned char> GameByte(char32_t c, CodePage page) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  const char16_t* high = UpperHalf(page);
  for (int i = 0; i < 128; ++i) {
    if (high[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// Stops at the first character that cannot be written. `bad` is then its byte offset in `utf8`,
// and `out` holds only the text before it, so use `out` only after true. A bad_char of 0 is
// unambiguous, because a real U+0000 converts like other ASCII.
bool Utf8ToGame(std::string_view utf8, CodePage page, std::string& out, size_t& bad, char32_t& bad_char,
                bool private_use_bytes) {
  out.clear();
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t at = i;
    char32_t c = 0;
    if (!NextChar(utf8, i, c)) {
      bad = at;
      bad_char = 0;  // no character: the bytes are not UTF-8
      return false;
    }
    auto byte = GameByte(c, page);
    // LibreOffice saves a byte the page leaves undefined as U+F100 + the byte.
    // (Undefined bytes read as the C1 control of their number: 0x80..0x9F only.)
    if (!byte && private_use_bytes && c >= 0xF180 && c <= 0xF19F && UpperHalf(page)[c - 0xF180] == c - 0xF100)
      byte = static_cast<unsigned char>(c - 0xF100);
    // With private_use_bytes, U+F198 has become byte 0x98 in 1251, whose entry there is 0x0098; in
    // 1252 that entry is 0x02DC, so the character is refused here.
    if (!byte) {
      bad = at;
      bad_char = c;
      return false;
    }
    out += static_cast<char>(*byte);
  }
  return true;
}

// Cannot fail: both tables have an entry for each upper byte, and undefined bytes become control
// characters that GameByte turns back into the same bytes.
std::string GameToUtf8(std::string_view bytes, CodePage page) {
  const char16_t* high = UpperHalf(page);
  std::u16string units;
  units.reserve(bytes.size());
  for (unsigned char b : bytes) units += b < 0x80 ? char16_t(b) : high[b - 0x80];
  return Utf16ToUtf8(units);
}

const char* CodePageNumber(CodePage page) { return page == CodePage::Windows1251 ? "1251" : "1252"; }

// `why` may be null, and it is written only on failure.
std::optional<std::string> GameName(std::string_view utf8_name, CodePage page, std::string* why) {
  std::string out;
  size_t bad = 0;
  char32_t c = 0;
  if (Utf8ToGame(utf8_name, page, out, bad, c)) return out;
  if (why) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
    *why = c == 0 ? "the name is not UTF-8 text"
                  : "the name's character " + std::string(code) + " has no place in code page " + CodePageNumber(page);
  }
  return std::nullopt;
}

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// An INI value: quoted parts as they are, blanks outside them dropped at
// either end, a ';' outside quotes starting a comment.
std::string IniValue(std::string_view raw) {
  std::string out;
  bool quoted = false;
  for (char c : raw) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      break;
    } else {
      out += c;
    }
  }
  // For example, ` "1251" ; Cyrillic` loses its quotes and its comment, leaving ` 1251 `, and is
  // trimmed to `1251`, the exact text ParseCodePage wants.
  return std::string(Trimmed(out));
}

}  // namespace

// A page is returned in every case, 1252 being the fallback, so `warning` is the only sign that a
// setting was ignored. It may be null; otherwise it is cleared first, and empty afterwards means
// nothing to report.
CodePage WorkspaceCodePage(const std::string& workspace, std::string* warning) {
  if (warning) warning->clear();
  std::string path = workspace;
  // An empty workspace gets no slash, which would turn the name into a path at the root instead of
  // the current folder.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += "vantrel.ini";
  std::string note;
  uint64_t size = 0;
  FilePtr f(OpenInputFile(path, note, &size));
  // The size is tested before the buffer below is allocated from it.
  if (!f || size > kMaxSettingsFile) {
    // Not there is the common case: the default, without a word.
    std::error_code ec;
    if (f)
      note = " (" + std::to_string(size) + " bytes: larger than any settings file)";
    else if (note.empty() && std::filesystem::exists(ToPath(path), ec))
      note = " (it cannot be opened)";
    if (warning && !note.empty()) *warning = path + note + " was not read; the code page is 1252";
    return CodePage::Windows1252;
  }
  std::string text(size_t(size), '\0');
  // Cuts the buffer to what was really read, so a short read leaves no zero bytes to be parsed.
  text.resize(std::fread(text.data(), 1, text.size(), f.get()));
  std::string_view rest = text;
  // With the byte order mark left on, a section header on the first line would not begin with '['
  // and would be missed.
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  bool in_section = false;
  std::optional<std::string> value;  // the last CodePage of [TablesEditor]
  while (!rest.empty()) {
    // With no line break left, find_first_of gives npos and the minimum takes the rest as the last
    // line. Only one break character is removed each time, so CR LF yields an extra empty line,
    // which is skipped.
    const size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
    const std::string_view line = Trimmed(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // The match is exact, case included, and any other header ends the section.
      in_section = line == "[TablesEditor]";
      continue;
    }
    const size_t eq = line.find('=');
    if (in_section && eq != std::string_view::npos && Trimmed(line.substr(0, eq)) == "CodePage")
      value = IniValue(line.substr(eq + 1));
  }
  // A missing key is silent, but a key with an empty value goes on to the warning, since
  // ParseCodePage does not accept it.
  if (!value) return CodePage::Windows1252;
  if (const auto page = ParseCodePage(*value)) return *page;
  if (warning) {
    // No control character reaches a terminal.
    const std::string shown = TerminalSafe(value->substr(0, 40) + (value->size() > 40 ? "..." : ""), true);
    *warning = path + ": CodePage=" + shown +
               " is not a code page this program knows (1252 Western or 1251 Cyrillic); 1252 is used";
  }
  return CodePage::Windows1252;
}

}  // namespace vantrel
