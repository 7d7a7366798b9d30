// SPDX-License-Identifier: GPL-3.0-or-later
// The game's 8-bit text: the two Windows code pages its data is written in,
// as tables, and conversion between game bytes and UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

enum class CodePage { Windows1252, Windows1251 };

// "1252" or "1251" -> the page; anything else gives nothing.
std::optional<CodePage> ParseCodePage(std::string_view number);

// The characters of bytes 0x80..0xFF. A byte the page leaves unassigned maps
// to the C1 control character of the same number, as Windows' own
// conversion does, so every byte value has a character of its own.
const char16_t* UpperHalf(CodePage page);

// The byte for one character, or nothing when the page has no place for it.
std::optional<unsigned char> GameByte(char32_t c, CodePage page);

// UTF-8 -> game bytes. False, with `bad` at the byte offset of the first
// character, when a character has no place in the page or the text is not
// valid UTF-8 (then `bad_char` is 0, which every page holds).
bool Utf8ToGame(std::string_view utf8, CodePage page, std::string& out, size_t& bad, char32_t& bad_char);

// Game bytes -> UTF-8 (never fails: every byte has a character).
std::string GameToUtf8(std::string_view bytes, CodePage page);

}  // namespace vantrel
