// SPDX-License-Identifier: GPL-3.0-or-later
// NthField, the decimal helpers, and the game's two code pages.
#include <gtest/gtest.h>

#include <cstdio>

#include "binio.h"
#include "gametext.h"
#include "testsupport.h"
#include "text.h"

using vantrel::NthField;

TEST(NthField, FollowsItsPassRules) {
  struct Case {
    const char* text;
    char sep;
    int n;
    const char* want;
  } cases[] = {
      {"sound.abc.mp3", '.', 1, "sound"},
      {"sound.abc.mp3", '.', 2, "abc"},
      {"sound.abc.mp3", '.', 3, "mp3"},
      {"sound.abc.mp3", '.', 4, "mp3"},  // past the end: the last field again
      {"sound.abc.mp3", '.', 9, "mp3"},
      {".hidden", '.', 1, ""},  // leading separator: empty first field
      {".hidden", '.', 2, "hidden"},
      {"a..b", '.', 2, ""},  // empty field between two separators
      {"a..b", '.', 3, "b"},
      {"readme", '.', 1, "readme"},  // no separator: whole text every time
      {"readme", '.', 5, "readme"},
      {"", '.', 1, ""},
      {"a.", '.', 1, "a"},
      {"a.", '.', 2, ""},
      {"a.", '.', 3, ""},
      {"..", '.', 2, ""},
      {"x,y,z", ',', 2, "y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NthField(c.text, c.sep, c.n), c.want) << '"' << c.text << "\" n=" << c.n;
  }
}

TEST(Decimal, ParsesStrictly) {
  EXPECT_EQ(vantrel::ParseU32("4294967295"), 4294967295u);
  EXPECT_EQ(vantrel::ParseU32("0"), 0u);
  EXPECT_FALSE(vantrel::ParseU32("4294967296"));
  EXPECT_FALSE(vantrel::ParseU32("-1"));
  EXPECT_FALSE(vantrel::ParseU32(""));
  EXPECT_FALSE(vantrel::ParseU32("12a"));
  EXPECT_FALSE(vantrel::ParseU32(" 1"));
  EXPECT_EQ(vantrel::ParseI32("-2147483648"), INT32_MIN);
  EXPECT_FALSE(vantrel::ParseI32("2147483648"));
  EXPECT_EQ(vantrel::U32ToText(4294967295u), "4294967295");
}

TEST(BinIo, LittleEndianRoundTrip) {
  unsigned char b[4];
  vantrel::PutLE32(b, 0x12345678u);
  EXPECT_EQ(b[0], 0x78);
  EXPECT_EQ(b[3], 0x12);
  EXPECT_EQ(vantrel::GetLE32(b), 0x12345678u);
  vantrel::PutLE16(b, 0xBEEF);
  EXPECT_EQ(vantrel::GetLE16(b), 0xBEEF);
  std::string s;
  vantrel::AppendLE32(s, 0x80000000u);
  EXPECT_EQ(s, std::string("\0\0\0\x80", 4));
}

// Every upper byte of both pages against python3's own codecs; a byte Python
// leaves undefined is the C1 control of the same number, as the tables say.
TEST(CodePages, EveryUpperByteAsPython3DecodesIt) {
  using namespace vantrel::test;
  if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  const struct {
    vantrel::CodePage page;
    const char* codec;
  } pages[] = {{vantrel::CodePage::Windows1252, "cp1252"}, {vantrel::CodePage::Windows1251, "cp1251"}};
  for (const auto& p : pages) {
    const RunResult py = Shell(std::string("python3 -c \"import sys\n"
                                           "for b in range(128, 256):\n"
                                           "  try: c = bytes([b]).decode('") +
                               p.codec +
                               "')\n"
                               "  except UnicodeDecodeError: c = chr(b)\n"
                               "  print('%04X' % ord(c))\"");
    ASSERT_EQ(py.status, 0) << py.err;
    std::string ours;
    const char16_t* upper = vantrel::UpperHalf(p.page);
    for (int i = 0; i < 128; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X\n", unsigned(upper[i]));
      ours += hex;
      EXPECT_EQ(vantrel::GameByte(upper[i], p.page), 0x80 + i) << p.codec << " byte " << 0x80 + i;
    }
    EXPECT_EQ(ours, py.out) << p.codec;
  }
}
