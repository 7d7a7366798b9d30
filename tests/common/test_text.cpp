// SPDX-License-Identifier: GPL-3.0-or-later
// NthField and the decimal helpers.
#include <gtest/gtest.h>

#include "binio.h"
#include "text.h"

using vantrel::NthField;

// Checks text and byte helpers against fixed inputs and results: picking the n-th separated field,
// strict decimal conversion in both directions, and little-endian storage. Fields count from 1,
// and a number past the end gives the last field, which may be empty, as in "a." with n=3. The
// tests share no state and can run in any order.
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
  // 4294967296 is 2^32, one past the largest value, so the parser has to refuse it instead of
  // wrapping to 0.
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
  // The explicit length 4 is needed because the literal starts with a NUL; built from the pointer
  // alone, the string would be empty.
  EXPECT_EQ(s, std::string("\0\0\0\x80", 4));
}
