// SPDX-License-Identifier: GPL-3.0-or-later
// 8-bit game text <-> display text through one code page setting
// (Windows-1252 by default, Windows-1251 for Cyrillic game data), and paths.
#pragma once

#include <QString>
#include <string>

#include "gametext.h"

namespace vantrel::ui {

using CodePage = vantrel::CodePage;

// The code page used for game text by the windows of this library: the
// explorer and each plug-in link their own copy, so each keeps its own setting.
CodePage CurrentCodePage();
void SetCodePage(CodePage cp);

// Game bytes -> display text; every byte value has its own character (bytes
// the page leaves unassigned become the C1 controls U+0080..U+009F), so
// ToGame(FromGame(b)) == b for every b.
QString FromGame(const std::string& bytes);
// Display text -> game bytes: '?' where the page has no character;
// `unstored`, when given, receives the position of the first such character (-1: none).
std::string ToGame(const QString& text, int* unstored = nullptr);

// A message built by a core from names and paths: UTF-8 when it is valid
// UTF-8 (paths, plain ASCII names), else game text.
QString FromMessage(const std::string& bytes);

// File-system paths: native bytes <-> display text.
QString FromPath(const std::string& path);
std::string ToPathText(const QString& path);

}  // namespace vantrel::ui
