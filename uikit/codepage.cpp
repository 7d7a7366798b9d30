// SPDX-License-Identifier: GPL-3.0-or-later
// 8-bit game text <-> display text through one code page setting
// (Windows-1252 by default, Windows-1251 for Cyrillic game data), and paths.
#include "codepage.h"

#include <QFile>
#include <QStringDecoder>
#include <atomic>

namespace vantrel::ui {

namespace {

std::atomic<CodePage> g_page{CodePage::Windows1252};

const char16_t* Table() { return UpperHalf(g_page.load()); }

}  // namespace

CodePage CurrentCodePage() { return g_page.load(); }
void SetCodePage(CodePage cp) { g_page.store(cp); }

// The tables of common/gametext.h rather than QStringDecoder: they are the same
// on every Qt build (with or without ICU) and keep the conversion a plain lookup.
QString FromGame(const std::string& bytes) {
  const char16_t* high = Table();
  QString out(qsizetype(bytes.size()), Qt::Uninitialized);
  QChar* p = out.data();
  for (unsigned char c : bytes) *p++ = c < 0x80 ? QChar(c) : QChar(high[c - 0x80]);
  return out;
}

std::string ToGame(const QString& text, int* unstored) {
  const CodePage page = g_page.load();
  std::string out;
  out.reserve(size_t(text.size()));
  if (unstored) *unstored = -1;
  for (qsizetype k = 0; k < text.size(); ++k) {
    const char16_t u = text[k].unicode();
    if (u < 0x80) {
      out += char(u);
      continue;
    }
    const auto b = GameByte(u, page);
    if (!b && unstored && *unstored < 0) *unstored = int(k);
    out += b ? char(*b) : '?';
  }
  return out;
}

QString FromMessage(const std::string& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArray::fromStdString(bytes));
  return utf8.hasError() ? FromGame(bytes) : text;
}

QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPathText(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace vantrel::ui
