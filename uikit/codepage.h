// 8-bit game text <-> display text through one code page setting
// (Windows-1252 by default, Windows-1251 for Cyrillic game data), and paths.
#pragma once

#include <QString>
#include <string>

namespace vantrel::ui {

enum class CodePage { Windows1252, Windows1251 };

// The code page used for game text in this process's windows.
CodePage CurrentCodePage();
void SetCodePage(CodePage cp);

QString FromGame(const std::string& bytes);  // game bytes -> display text
std::string ToGame(const QString& text);     // display text -> game bytes ('?' where the page has no character)

// A message built by a core from names and paths: UTF-8 when it is valid
// UTF-8 (paths, plain ASCII names), else game text.
QString FromMessage(const std::string& bytes);

// File-system paths: native bytes <-> display text.
QString FromPath(const std::string& path);
std::string ToPathText(const QString& path);

}  // namespace vantrel::ui
