// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed inputs of every fuzz target, made by code from the test
// fixtures: make_seeds DIR writes DIR/<target>/<name>.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "imagefiles.h"

using namespace vantrel::test;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact; text mode on Windows would turn each \n into \r\n and spoil
// archives and gzip data.
void Put(const fs::path& dir, const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir / target);
  std::ofstream(dir / target / name, std::ios::binary) << bytes;
}

// Low byte first: 0x0102 gives 02 01. The braces build a string of exactly two chars, so a zero
// byte is kept.
std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
// The low half goes first, so 5 gives 05 00 00 00; the cast to uint16_t drops the upper half.
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 64;
  const fs::path dir = argv[1];
  const std::string text = "dragon castle gold hero spell army\r\n mana griffin crystal ";

  // Archives: every row form and payload kind, for the index reader and extraction.
  const std::string mixed = ArchiveBuilder()
                                .Data("sound.theme.h4d", SoundPayload("ID3 fake mp3 frames"), 38, "D:\\h4\\sound\\")
                                .Data("bink.intro.h4d", "BIKi video bytes", 16, "", 1)
                                .Data("game_maps.camp.h4d", MapPayload("campaign"), 24, "", 1)
                                .Data("table.names.h4d", GzipBytes(text, "table.names"), uint32_t(text.size()))
                                .Data(".hidden.h4d", GzipBytes("h"), 1)
                                .Extra("adv_object.tree.h4d", "adv_object.base.h4d", 9)
                                .Data("abcd", GzipBytes("four"), 4)
                                .Build();
  // Both targets take a whole archive as input, so they share these seeds. The parent-folder step
  // in "names" exercises fuzz_extract's check that nothing lands outside extracted/.
  for (const char* t : {"index", "extract"}) {
    Put(dir, t, "mixed", mixed);
    Put(dir, t, "empty", ArchiveBuilder().Build());
    Put(dir, t, "names", ArchiveBuilder().Data("table/../x.h4d", GzipBytes("x"), 1).Data("..h4d", "", 0).Build());
  }
  // Gzip files.
  Put(dir, "gunzip", "member", GzipBytes(text + text, "a.txt"));
  // Two gzip members back to back, then bytes that start no member.
  Put(dir, "gunzip", "joined", GzipBytes("one") + GzipBytes(text) + "trailing");
  Put(dir, "gunzip", "plain", "not gzip");
  std::string fields = GzipBytes(text);
  // Byte 3 of a gzip header holds the flags; 0x1E is 2 + 4 + 8 + 16, one bit for each of the four
  // fields.
  fields[3] = 0x1E;  // FEXTRA FNAME FCOMMENT FHCRC over the fields inserted below
  // Offset 10 is where the fixed header ends. The order is set by the format: extra length 2 and
  // its bytes, name, comment, header checksum. The explicit length 4 keeps both terminating zeros,
  // and "hc" fills the checksum's two bytes without being computed.
  fields.insert(10, Le16(2) + "XY" + std::string("n\0c\0", 4) + "hc");
  Put(dir, "gunzip", "fields", fields);
  // Preset lists.
  Put(dir, "preset", "one",
      "4,2\r\ncw 0,60\r\ncw 1,220\r\ncw 2,65\r\ncw 3,220\r\n0,0,Object type\r\n1,0,Object name\r\n2,0,Size\r\n"
      "3,0,Path\r\n0,1,sound\r\n1,1,sound.abc\r\n2,1,1000\r\n3,1,D:\\mods\\extracted\\sound\\\r\n");
  // The text of cell 1,1 holds a tab and a backspace byte, and the width line names column 9
  // although the list has four.
  Put(dir, "preset", "breaks", "4,3\r\n1,1,two\x09\x08lines\r\ncw 9,1\r\n");
  // Tables.
  Put(dir, "table", "example", TableFile({{"abc", ""}}));
  // Rows of two, zero and three cells, with a line break inside one cell.
  Put(dir, "table", "ragged", TableFile({{"a", "b\nc"}, {}, {"x", "y", "z"}}));
  // Four zero bytes and nothing more. When a load reports no rows, fuzz_table skips its save and
  // CSV comparisons and only runs the exports.
  Put(dir, "table", "none", Le32(0));
  // CSV as the table export writes it and as spreadsheets save it again.
  Put(dir, "csv", "export", "2,a,\"b\r\nc\"\r\n0,\"\"\r\n3,x,y,\"say \"\"hi\"\"\"\r\n");
  // The byte order mark is a literal of its own because a hex escape takes every hex digit after
  // it: joined to the next line, \xBF would swallow the 2.
  Put(dir, "csv", "semicolons",
      "\xEF\xBB\xBF"
      "2;a;b\n1;\"c;d\"\n\n");
  // The other seeds start each row with a number; here the second row has x in that place.
  Put(dir, "csv", "refused", "2,a\r\nx,b\r\n");
  // Images.
  FrameSpec alpha = SolidFrame("al", 4, 2, 1);
  alpha.type = 4;
  // Four alpha bytes for 4 by 2 = 8 pixels, half a byte for each.
  alpha.alpha = std::string("\x3c\xf0\x0f\xff", 4);
  alpha.trailing = std::string(3, '\0');
  FrameSpec box = SolidFrame("box", 3, 3, 1);
  // The right and bottom edges are exclusive: 5 - 2 and 4 - 1 give the frame's 3 by 3.
  box.left = 2;
  box.top = 1;
  box.right = 5;
  box.bottom = 4;
  // The sheet list below repeats these names, sizes and edges in this order, so a change here must
  // be made there too.
  const std::vector<FrameSpec> frames = {SolidFrame("a", 3, 2), alpha, box, SolidFrame("z", 2, 2, 7)};
  Put(dir, "creature", "frames", CreatureFile(frames));
  Put(dir, "creature", "variant3", CreatureFile(frames, 3));
  Put(dir, "layer", "frames", LayerFile(frames));
  Put(dir, "layer", "one", LayerFile({SolidFrame("f1", 2, 1)}));
  // Re-skins: a kind byte, the file's length, the file, then the edits.
  const auto reskin = [](char kind, const std::string& file, const std::string& edits) {
    // The length must be exact, since fuzz_reskin takes whatever follows that many bytes as edits
    // or as the list.
    return std::string(1, kind) + Le32(uint32_t(file.size())) + file + edits;
  };
  // The number of edit bytes also sets an option in fuzz_reskin: these three leave flatten off,
  // while the two of the next seed turn it on.
  Put(dir, "reskin", "creature", reskin(0, CreatureFile(frames), "\x11\x80\xff"));
  Put(dir, "reskin", "layer", reskin(1, LayerFile(frames), "\x05\x42"));
  // With no edit bytes the pixels stay as decoded, and as zero is even, flatten is on.
  Put(dir, "reskin", "unchanged", reskin(0, CreatureFile(frames, 3), ""));
  // Kind 3: a Layer file and a sheet's list of its frames, as the export writes it.
  Put(dir, "reskin", "sheet-list",
      reskin(3, LayerFile(frames),
             "{\n  \"image\": \"sheet.png\",\n  \"width\": 16,\n  \"height\": 3,\n  \"kind\": \"layer\",\n"
             "  \"frames\": [\n"
             "    {\"name\": \"a\", \"x\": 0, \"y\": 0, \"width\": 3, \"height\": 2, \"left\": 0, \"top\": 0, "
             "\"right\": 3, \"bottom\": 2},\n"
             "    {\"name\": \"al\", \"x\": 4, \"y\": 0, \"width\": 4, \"height\": 2, \"left\": 0, \"top\": 0, "
             "\"right\": 4, \"bottom\": 2},\n"
             "    {\"name\": \"b\\u006fx\", \"x\": 8, \"y\": 0, \"width\": 3, \"height\": 3, \"left\": 2, "
             "\"top\": 1, \"right\": 5, \"bottom\": 4},\n"
             "    {\"name\": \"z\", \"x\": 12, \"y\": 0, \"width\": 2, \"height\": 2, \"left\": 0, \"top\": 0, "
             "\"right\": 2, \"bottom\": 2}\n  ]\n}\n"));
  // Executables and registries.
  Put(dir, "peversion", "pe32", PeImage({0x040904B0}, {{"040904B0", "1.0.0.1"}}));
  // Each string key spells one of the translation values in hex, as 041904E3 does for 0x041904E3.
  Put(dir, "peversion", "pe32plus", PeImage({0x041904E3, 0x040904B0}, {{"041904E3", "3.0"}, {"040904B0", "x"}}, true));
  // Four backslashes here are two in the file, which is how a Wine registry writes one. The
  // section A\B with its value x is what fuzz_winereg's second lookup asks for, and \xe9 is a lone
  // byte that is not valid UTF-8.
  const std::string reg =
      "WINE REGISTRY Version 2\n\n[Software\\\\New World Computing\\\\Heroes of Might and Magic IV\\\\1.0] 1\n"
      "\"AppPath\"=\"C:\\\\Games\\\\H4\\\\ caf\\xe9\"\n\"Other\"=str(2):\"%x%\"\n[A\\\\B]\n\"x\"=\"\\\"q\\\"\"\n";
  Put(dir, "winereg", "system.reg", reg);
  return 0;
}
