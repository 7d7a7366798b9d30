// SPDX-License-Identifier: GPL-3.0-or-later
// Preset lists: the file format byte for byte, loading rules, hostile files,
// and the pack/preset verbs of vantrel-cli.
#include <gtest/gtest.h>

#include "plugins/sabrel/core/pack_rows.h"
#include "plugins/sabrel/core/preset_list.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::sabrel;
using namespace vantrel::test;

namespace {
// The column widths written when PresetFromRows is given none, one "cw column,width" line for each
// of the four columns. Lines end in CR LF, and the byte comparisons below include those endings.
const std::string kWidths = "cw 0,60\r\ncw 1,220\r\ncw 2,65\r\ncw 3,220\r\n";
// Titles are ordinary cells of row 0, written as "column,row,text", so data rows start at 1.
const std::string kTitles = "0,0,Object type\r\n1,0,Object name\r\n2,0,Size\r\n3,0,Path\r\n";

// Loads through a fresh grid, so no cell of an earlier list can show up in the result. EXPECT is
// used because ASSERT cannot appear in a function that returns a value; after a failed load the
// caller still gets the rows of whatever the grid holds.
std::vector<PackRow> Load(const std::string& path, std::string* error = nullptr) {
  PresetGrid g;
  std::string e;
  EXPECT_TRUE(Succeeded(LoadPresetList(path, g), e)) << e;
  if (error) *error = e;
  return RowsFromPreset(g);
}

}  // namespace

TEST(Presets, ThirteenLineExampleByteForByte) {
  TempDir d;
  const std::vector<PackRow> rows = {{"sound", "sound.abc", "1000", "D:\\mods\\extracted\\sound\\"}};
  std::string error;
  ASSERT_TRUE(Succeeded(WritePresetList(d / "one.set", PresetFromRows(rows)), error));
  // "4,2" means four columns and two rows, the title row included. Cells follow row by row with
  // the column number first, so "3,1," starts the path of the first data row. The path's last
  // backslash is written singly, directly before the line ending.
  const std::string want =
      "4,2\r\n" + kWidths + kTitles + "0,1,sound\r\n1,1,sound.abc\r\n2,1,1000\r\n3,1,D:\\mods\\extracted\\sound\\\r\n";
  EXPECT_EQ(ReadAll(d / "one.set"), want);
  EXPECT_TRUE(Load(d / "one.set") == rows);
}

TEST(Presets, EmptyListAndLineBreaksInCells) {
  TempDir d;
  std::string error;
  ASSERT_TRUE(Succeeded(WritePresetList(d / "empty.set", PresetFromRows({})), error));
  // An empty list still declares two rows: the titles and one data row that has no cell lines.
  // Loading must not turn that blank row into a PackRow.
  EXPECT_EQ(ReadAll(d / "empty.set"), "4,2\r\n" + kWidths + kTitles);
  EXPECT_TRUE(Load(d / "empty.set").empty());

  // One cell holds CR LF and the other a lone LF. Both must come back as they were, so the writer
  // has to keep the two kinds of break apart.
  const std::vector<PackRow> rows = {{"table", "two\r\nlines", "1", "/x/"}, {"table", "lf\nonly", "2", "/y/"}};
  PresetGrid g = PresetFromRows(rows, {10, 20, 30, 40});
  ASSERT_TRUE(Succeeded(WritePresetList(d / "br.set", g), error));
  const std::string text = ReadAll(d / "br.set");
  // The format is read line by line, so a real break inside a cell would split it into two lines.
  // CR LF is stored as the bytes 09 08 instead, which keeps the cell on one line.
  EXPECT_NE(text.find("1,1,two\x09\x08lines\r\n"), std::string::npos);
  EXPECT_NE(text.find("cw 3,40\r\n"), std::string::npos);
  PresetGrid back;
  ASSERT_TRUE(Succeeded(LoadPresetList(d / "br.set", back), error));
  EXPECT_TRUE(RowsFromPreset(back) == rows);
  EXPECT_EQ(back.widths, (std::vector<int>{10, 20, 30, 40}));
}

TEST(Presets, BadFirstLinesAreRefused) {
  TempDir d;
  // The cases cover an empty line, zero columns, zero rows, text in place of numbers, a missing
  // row count, counts that are too large, a negative count and control bytes.
  for (const std::string& first :
       {std::string(""), std::string("0,5"), std::string("4,0"), std::string("x,y"), std::string("4"),
        std::string("4,999999999"), std::string("99999,3"), std::string("-1,3"), std::string("\x01\x02\x03")}) {
    // The rest of the file is well formed, so a refusal can come only from the first line.
    WriteAll(d / "bad.set", first + "\r\n" + kWidths + kTitles);
    PresetGrid g;
    std::string error;
    EXPECT_FALSE(Succeeded(LoadPresetList(d / "bad.set", g), error)) << first;
    EXPECT_EQ(error, "File contains no data or corrupt file " + (d / "bad.set")) << first;
  }
  PresetGrid g;
  std::string error;
  EXPECT_FALSE(Succeeded(LoadPresetList(d / "missing.set", g), error));
  // A file that cannot be opened has its own message, so a user can tell a wrong path from a
  // damaged list.
  EXPECT_EQ(error, "Cannot open file " + (d / "missing.set"));
}

TEST(Presets, OddLinesAreSkippedAndCountsBounded) {
  TempDir d;
  // Three declared rows leave rows 1 and 2 for data. The first line ends in a bare LF and the
  // others in CR LF, so both endings must be accepted in one file. In "3,1,C:\a,b\" only the first
  // two commas separate fields; the third belongs to the path.
  WriteAll(d / "odd.set",
           "4,3\n" + kWidths +
               "cw 9,100\r\ncw x,5\r\ncw\r\ngarbage\r\na,b,c\r\n5,1,out of columns\r\n0,9,out of rows\r\n"
               "-1,1,negative\r\n0,1,table\r\n1,1,table.a\r\n2,1,3\r\n3,1,C:\\a,b\\\r\n"
               "0,2,table\r\n1,2,table.b\r\n0,1,\r\n");
  const std::vector<PackRow> rows = Load(d / "odd.set");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0] == (PackRow{"", "table.a", "3", "C:\\a,b\\"}));  // the last "0,1," line emptied the cell
  // Row 2 has lines for columns 0 and 1 only; cells without a line read as empty text.
  EXPECT_TRUE(rows[1] == (PackRow{"table", "table.b", "", ""}));
  // As an entry list (the packer window, pack --preset) a first row without an
  // object type makes the list empty: nothing in it could be packed.
  PresetGrid odd;
  std::string odd_error;
  ASSERT_TRUE(Succeeded(LoadPresetList(d / "odd.set", odd), odd_error));
  EXPECT_TRUE(EntriesOfPreset(odd).empty());
  // The cell key is row first, then column, the reverse of the order in the file. Filling this one
  // cell brings back both rows, so the rule looks at the first row's type and does not drop rows
  // one by one.
  odd.cells[{1, kPackObjectType}] = "table";
  EXPECT_EQ(EntriesOfPreset(odd).size(), 2u);
  // A large declared count with no lines behind it: bounded, quick, no rows of data invented.
  WriteAll(d / "big.set", "4,200000\r\n0,1,table\r\n");
  PresetGrid g;
  std::string error;
  ASSERT_TRUE(Succeeded(LoadPresetList(d / "big.set", g), error));
  // 200000 rows are accepted, while the 999999999 of the refused first lines is not. The declared
  // count is kept as it stands, but cells holds just the one line that was present, so memory
  // follows the content and not the count.
  EXPECT_EQ(g.rows, 200000);
  EXPECT_EQ(g.cells.size(), 1u);
  // A preset of five entries replaces a longer list.
  std::vector<PackRow> five;
  for (int i = 0; i < 5; ++i) five.push_back({"table", "table." + std::to_string(i), "1", "/f/"});
  ASSERT_TRUE(Succeeded(WritePresetList(d / "five.set", PresetFromRows(five)), error));
  EXPECT_EQ(Load(d / "five.set").size(), 5u);
}

TEST(Presets, FailedWriteKeepsTheEarlierFile) {
  TempDir d;
  std::string error;
  // The writer does not create missing folders; it fails and names the full path.
  EXPECT_FALSE(Succeeded(WritePresetList(d / "nofolder/x.set", PresetFromRows({})), error));
  EXPECT_EQ(error, "Cannot Create " + (d / "nofolder/x.set"));
  fs::create_directory(d.path() / "ro");
  WriteAll(d / "ro/list.set", "earlier list");
  // The folder loses its write permission but list.set keeps its own. Overwriting the file in
  // place would still work, so the failure expected here depends on the writer needing to create
  // or rename a file in the folder.
  fs::permissions(d.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() != 0) {  // root writes anywhere
    EXPECT_FALSE(Succeeded(WritePresetList(d / "ro/list.set", PresetFromRows({})), error));
    EXPECT_EQ(ReadAll(d / "ro/list.set"), "earlier list");
  }
  // Write permission is given back because the file could not be removed from the folder without
  // it.
  fs::permissions(d.path() / "ro", fs::perms::owner_all);
}

TEST(PackCli, PackAndPresetVerbs) {
  TempDir d;
  fs::create_directories(d.path() / "src");
  WriteAll(d / "src/table.a", "AAA");
  WriteAll(d / "src/sound.s.mp3", "MP3");
  // The first path is the output and the rest are inputs. The extension given for the output is
  // replaced, so mod.set produces mod.h4r.
  RunResult packed = RunProgram({Cli(), "pack", d / "mod.set", d / "src/table.a", d / "src/sound.s.mp3"});
  EXPECT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.err, "All files sucesfully packed.\n");
  RunResult listed = RunProgram({Cli(), "list", d / "mod.h4r"});
  EXPECT_EQ(listed.status, 0);
  // No folder of this machine in the mod: outside the workspace (here the
  // current folder), each entry records its kind's folder; inside it, the
  // folder below it in the game's form; --developer-path sets it (list
  // escapes each backslash).
  EXPECT_NE(listed.out.find("\ttable\ttable.a\ttable\\\\\n"), std::string::npos) << listed.out;
  // 22 is the unpacked size: the 19-byte sound header plus the 3 bytes of "MP3". The ".mp3" suffix
  // is gone from the object name.
  EXPECT_NE(listed.out.find("\t22\tsound\tsound.s\tsound\\\\\n"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find(d.path().string()), std::string::npos);
  fs::create_directories(d.path() / "src/deep er");
  WriteAll(d / "src/deep er/table.b", "BBB");
  packed =
      RunProgram({Cli(), "pack", d / "ws.h4r", d / "src/table.a", d / "src/deep er/table.b", "--workspace", d / ""});
  EXPECT_EQ(packed.status, 0) << packed.err;
  listed = RunProgram({Cli(), "list", d / "ws.h4r"});
  EXPECT_NE(listed.out.find("\ttable\ttable.a\tsrc\\\\\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\ttable\ttable.b\tsrc\\\\deep er\\\\\n"), std::string::npos) << listed.out;
  // Updating with an entry that is already in the archive replaces its recorded folder too, here
  // with the text given on the command line.
  ASSERT_EQ(RunProgram({Cli(), "update", d / "ws.h4r", d / "src/table.a", "--developer-path", "mods\\mine\\"}).status,
            0);
  listed = RunProgram({Cli(), "list", d / "ws.h4r"});
  EXPECT_NE(listed.out.find("\ttable\ttable.a\tmods\\\\mine\\\\\n"), std::string::npos) << listed.out;

  // The same extension rule holds for presets: list.txt is saved as list.set.
  EXPECT_EQ(RunProgram({Cli(), "preset", "save", d / "list.txt", d / "src/table.a", d / "src/sound.s.mp3"}).status, 0);
  RunResult shown = RunProgram({Cli(), "preset", "show", d / "list.set"});
  EXPECT_EQ(shown.status, 0);
  // A preset describes source files, so the sound's size is the 3 bytes on disk and not 22, and
  // the folder is the real one on this machine, which the archive listing above must not contain.
  EXPECT_EQ(shown.out, "table\ttable.a\t3\t" + (d / "src/") + "\nsound\tsound.s\t3\t" + (d / "src/") + "\n");
  EXPECT_EQ(RunProgram({Cli(), "pack", d / "again", "--preset", d / "list.set"}).status, 0);
  // Packing through a preset and packing the same files directly must give identical bytes.
  EXPECT_TRUE(ReadAll(d / "again.h4r") == ReadAll(d / "mod.h4r"));

  WriteAll(d / "src/table.b", "B");
  RunResult partial = RunProgram({Cli(), "pack", d / "p", d / "src/table.b", d / "src/missing"});
  // Exit status 1 means an archive was written without some of its files; status 2, checked at the
  // end, means the command produced nothing.
  EXPECT_EQ(partial.status, 1);
  // The summary says what was left out, never the success text.
  EXPECT_NE(partial.err.find("1 of 2 files could not be packed and were left out of " + (d / "p.h4r")),
            std::string::npos)
      << partial.err;
  // Rows in messages are counted from 1, so the second input is row 2.
  EXPECT_NE(partial.err.find("row 2 (missing): cannot open " + (d / "src/missing")), std::string::npos);
  EXPECT_EQ(partial.err.find("sucesfully"), std::string::npos);
  EXPECT_EQ(RunProgram({Cli(), "pack", d / "nofolder/p", d / "src/table.b"}).status, 2);
  EXPECT_EQ(RunProgram({Cli(), "preset", "show", d / "nothing.set"}).status, 2);
}
