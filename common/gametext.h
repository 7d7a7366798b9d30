// SPDX-License-Identifier: GPL-3.0-or-later
// The game's 8-bit text: the two Windows code pages its data is written in,
// as tables, and conversion between game bytes and UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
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
// With `private_use_bytes`, U+F180..U+F19F stand for the bytes 0x80..0x9F
// that the page leaves undefined (as LibreOffice saves them in UTF-8).
bool Utf8ToGame(std::string_view utf8, CodePage page, std::string& out, size_t& bad, char32_t& bad_char,
                bool private_use_bytes = false);

// Game bytes -> UTF-8 (never fails: every byte has a character).
std::string GameToUtf8(std::string_view bytes, CodePage page);

// Object names are 8-bit text in the game's code page; on disk a name is
// text in the platform's own form (UTF-8 here, UTF-16 through it on
// Windows). A name read from disk back into game bytes: nothing, with `why`
// ("the name ... is not UTF-8 text", "... has no place in code page 1252"),
// when it cannot be, so a name is never guessed.
std::optional<std::string> GameName(std::string_view utf8_name, CodePage page, std::string* why = nullptr);

// "1252" or "1251".
const char* CodePageNumber(CodePage page);

// The code page chosen for a workspace: the table editor's setting in its
// vantrel.ini ("[TablesEditor]" "CodePage=1251"), Western 1252 otherwise.
// `workspace` is the folder, with or without a trailing separator. The file
// is read as an INI file is (the rules Qt's settings follow): a UTF-8
// byte-order mark, blanks around sections, keys and values, a quoted value,
// a ';' comment after it, the last of a repeated key. Only a regular file
// of at most kMaxSettingsFile bytes is read (a FIFO or a device never blocks,
// a huge file is not taken in); `warning`, when the file is there and cannot
// be read, or names a page this program does not know, says so (and 1252 is
// used), else "".
inline constexpr uint64_t kMaxSettingsFile = 1u << 20;
CodePage WorkspaceCodePage(const std::string& workspace, std::string* warning = nullptr);

}  // namespace vantrel
