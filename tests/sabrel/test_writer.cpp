// SPDX-License-Identifier: GPL-3.0-or-later
// The archive writer: exact layout, headers, failing rows left out, round trips
// through the explorer's reader and extraction, sources only read.
#include <gtest/gtest.h>
#include <zlib.h>

#include "explorer/core/extract.h"
#include "explorer/core/inspect.h"
#include "explorer/core/listing.h"
#include "fixtures.h"
#include "gzip/codec.h"
#include "platform/files.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "testsupport.h"
#include "text.h"

using namespace vantrel;
using namespace vantrel::sabrel;
using namespace vantrel::test;

namespace {

// Packs with default options and ignores progress. The result is returned unchecked because
// several tests expect a failure.
PackResult Make(const std::vector<PackRow>& rows, const std::string& out) {
  NullProgress p;
  return MakeArchive(rows, out, p);
}

// Reads the archive back through the explorer's own reader, so the writer is checked against code
// that does not share its assumptions. The first message is fetched only when the read failed,
// since a good report may have none.
std::vector<EntryRow> ListRows(const std::string& archive) {
  RowList list;
  NullProgress p;
  const IndexReport r = ReadArchiveIndex(archive, "", list, p);
  EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.messages().front().text);
  return list.rows;
}

// Creates the folder with its parents and returns it with a trailing slash. Source folders and
// file names are joined by plain concatenation, so without the slash the two would run together.
std::string Folder(const TempDir& d, const std::string& sub) {
  fs::create_directories(d.path() / sub);
  return (d.path() / sub).string() + "/";
}

// Every file below `root` with its bytes.
}  // namespace

TEST(Writer, HeadersFollowTheirRules) {
  // The expected values of byte 12 fit size / 780000 rounded to the nearest whole number, halves
  // going to the even one, with only the low eight bits kept. 390000 is 0.5 and gives 0, 1170000
  // is 1.5 and gives 2, 1950000 is 2.5 and also gives 2, 2730000 is 3.5 and gives 4. A quotient of
  // 256 wraps to 0.
  struct Case {
    uint32_t size;
    int byte12;
  } cases[] = {{390000, 0}, {780000, 1}, {1170000, 2}, {1950000, 2}, {256u * 780000u, 0}, {2730000, 4}, {0, 0}};
  for (const Case& c : cases) {
    const std::string h = SoundHeader(c.size);
    ASSERT_EQ(h.size(), 19u);
    EXPECT_EQ(uint8_t(h[12]), c.byte12) << c.size;
    EXPECT_EQ(Hex(h.substr(0, 12)), "01 00 00 10 02 44 AC 00 00 00 00 00");
    EXPECT_EQ(Hex(h.substr(13, 2)), "01 00");
    // The header ends with the size in little-endian order. It is compared with the integer's own
    // memory, which assumes a little-endian host.
    EXPECT_EQ(h.substr(15), std::string(reinterpret_cast<const char*>(&c.size), 4));
  }
  // Four little-endian 32-bit values: 1, 1, 10000 (10 27 00 00) and the campaign size 5000 (88 13
  // 00 00).
  EXPECT_EQ(Hex(MapHeader(5000)), "01 00 00 00 01 00 00 00 10 27 00 00 88 13 00 00");
}

// The payload offset is 12 bytes of archive header, 26 fixed bytes of the record, 12 for the name
// "table.ab.h4d" and 20 for the folder text: 12 + 26 + 12 + 20 = 70, or 46 in hex.
TEST(Writer, OffsetSeventyExample) {
  TempDir d;
  const fs::path old_cwd = fs::current_path();
  // The folder text must be exactly 20 characters long, which a relative path guarantees and the
  // temporary folder's absolute path would not.
  fs::current_path(d.path());
  // A 20-character folder text and a name of 12 characters with ".h4d".
  fs::create_directory("abcdefghijklmnopqrs");
  WriteAll("abcdefghijklmnopqrs/table.ab", "table text");
  PackRow row{"table", "table.ab", "10", "abcdefghijklmnopqrs/"};
  // A developer path set on the row is stored as given. Left empty, the entry would record its
  // kind's folder, "table\", and the offset would no longer be 70.
  row.developer_path = row.source_folder;  // as given: the example's 20 characters
  ASSERT_EQ(row.source_folder.size(), 20u);
  const PackResult r = Make({row}, "out");
  // The working folder is process-wide, so it is restored before the archive is checked: a failing
  // ASSERT returns at once and would leave later tests running in here.
  fs::current_path(old_cwd);
  ASSERT_TRUE(r.written) << r.First(Grade::kFatal);
  EXPECT_EQ(r.output_path, "out.h4r");
  const std::string a = ReadAll(d / "out.h4r");
  EXPECT_EQ(Hex(a.substr(0, 16)), "48 34 52 05 08 00 00 00 01 00 00 00 46 00 00 00");
  // 1F 8B marks a gzip member, the first 08 is the deflate method and the second 08 is the flag
  // for a stored file name.
  EXPECT_EQ(Hex(a.substr(70, 4)), "1F 8B 08 08");
  // The member is the codec's own Compress of a file named like the object.
  TempDir e;
  // The reference file has the object's name because gzip stores the file name in the header;
  // another name would change the bytes.
  WriteAll(e / "table.ab", "table text");
  TGzip gz;
  gz.FileSource = e / "table.ab";
  gz.FileDestination = e / "ref.gz";
  ASSERT_EQ(gz.Compress().code, 0);
  // The comparison runs to the end of the archive, so it also shows that nothing follows the last
  // payload.
  EXPECT_TRUE(a.substr(70) == ReadAll(e / "ref.gz"));
  EXPECT_EQ(PackMessage(r), "All files sucesfully packed.");
}

TEST(Writer, EveryKindOfRow) {
  TempDir d;
  const std::string f = Folder(d, "src");
  const std::string mp3 = NoiseBytes(1000, 1), bik = NoiseBytes(777, 2), h4c = NoiseBytes(5000, 3);
  WriteAll(f + "sound.abc.mp3", mp3);
  WriteAll(f + "bink.intro.bik", bik);
  WriteAll(f + "game_maps.c.h4c", h4c);
  WriteAll(f + ".hidden", "hidden text");
  WriteAll(f + "Sound.big", "capital S");
  WriteAll(f + "table.t", TextBytes(3000));
  std::vector<PackRow> rows;
  // The order matters, since the checks below address rows by position. table.t is listed twice on
  // purpose, and Sound.big differs from the sound kind by its capital letter.
  for (const char* name :
       {"sound.abc.mp3", "bink.intro.bik", "game_maps.c.h4c", ".hidden", "Sound.big", "table.t", "table.t"})
    rows.push_back(MakeRowFromFile(f, name));
  EXPECT_EQ(rows[0].object_name, "sound.abc");
  // The type is the text before the first dot, which is empty for ".hidden". Such a row is still
  // packed.
  EXPECT_EQ(rows[3].object_type, "");
  const PackResult r = Make(rows, d / "packed.set");
  ASSERT_TRUE(r.written) << r.First(Grade::kFatal);
  EXPECT_EQ(r.output_path, d / "packed.h4r");
  EXPECT_EQ(r.packed, 7);
  const std::string a = ReadAll(r.output_path);
  const std::vector<EntryRow> listed = ListRows(r.output_path);
  ASSERT_EQ(listed.size(), 7u);
  // Payloads follow the index back to back, in index order.
  uint32_t expect_offset = 12;
  // Each records its kind's folder, never the folder of this machine the file was in.
  for (const PackRow& row : rows)
    expect_offset += 26 + uint32_t(row.object_name.size() + 4 + row.object_type.size() + 1);
  // expect_offset now stands just past the index. A record takes 26 fixed bytes, the name with
  // ".h4d", and the type with a backslash: 26 + 9 + 4 + 5 + 1 = 45 for sound.abc. For ".hidden"
  // the type is empty, so its folder is a lone backslash: 26 + 7 + 4 + 0 + 1 = 38.
  for (const EntryRow& e : listed) {
    EXPECT_EQ(e.offset, expect_offset) << e.object_name;
    expect_offset += e.stored_size;
    EXPECT_EQ(e.developer_path, e.object_type + "\\");
  }
  // After the last payload the running offset must equal the file size, so there are neither gaps
  // nor trailing bytes.
  EXPECT_EQ(expect_offset, a.size());
  // The unpacked size counts the 19-byte sound header in front of the 1000 bytes of MP3.
  EXPECT_EQ(listed[0].unpacked_size, 1019u);
  EXPECT_EQ(listed[1].stored_size, 777u);
  EXPECT_TRUE(a.substr(listed[1].offset, 777) == bik);
  // A map is stored uncompressed behind its 16-byte header, so stored and unpacked size are both
  // 5016.
  EXPECT_EQ(listed[2].stored_size, 5016u);
  EXPECT_EQ(listed[2].unpacked_size, 5016u);
  EXPECT_TRUE(a.substr(listed[2].offset, 5016) == Unhex("01 00 00 00 01 00 00 00 10 27 00 00 88 13 00 00") + h4c);
  EXPECT_EQ(listed[3].object_name, ".hidden");
  EXPECT_EQ(listed[5].object_name, listed[6].object_name);  // the same file twice: two records
  EXPECT_NE(listed[5].offset, listed[6].offset);
  // Storage codes: 3 for gzip members, 1 for bink and game_maps.
  size_t pos = 12;
  std::vector<uint32_t> codes;
  // Walks the index by hand to reach each storage code. From the start of a record, 16 bytes of
  // numbers are skipped, then two texts that each follow a 16-bit length.
  for (int i = 0; i < 7; ++i) {
    pos += 16;
    const uint16_t l1 = uint8_t(a[pos]) | uint8_t(a[pos + 1]) << 8;
    pos += 2 + l1;
    const uint16_t l2 = uint8_t(a[pos]) | uint8_t(a[pos + 1]) << 8;
    // The last 2 bytes skipped are the length of the third text. It is empty in these records;
    // with a link present the walk would lose its place.
    pos += 2 + l2 + 2;
    // Only the low byte of the 32-bit code is read, which is enough for the values 1 and 3.
    codes.push_back(uint8_t(a[pos]));
    pos += 4;
  }
  EXPECT_EQ(codes, (std::vector<uint32_t>{3, 1, 1, 3, 3, 3, 3}));
  // The sound member: stored name = object name, unpacks to header + MP3, passes gzip -t.
  const std::string member = a.substr(listed[0].offset, listed[0].stored_size);
  // The fixed gzip header is 10 bytes and the stored name follows, ended by a zero byte. The
  // explicit length keeps that zero in the expected string.
  EXPECT_EQ(member.substr(10, 10), std::string("sound.abc\0", 10));
  WriteAll(d / "m.gz", member);
  TGzip gz;
  gz.FileSource = d / "m.gz";
  gz.FileDestination = d / "m.out";
  ASSERT_EQ(gz.Decompress().code, 0);
  EXPECT_TRUE(ReadAll(d / "m.out") == SoundHeader(1000) + mp3);
  // An independent check by the system's gzip, skipped where the program is not installed.
  if (HaveProgram("gzip")) {
    EXPECT_EQ(Shell("gzip -t < '" + (d / "m.gz") + "'").status, 0);
  }
}

TEST(Writer, FailingRowsAreLeftOutAndTheArchiveStaysConsistent) {
  TempDir d;
  const std::string f = Folder(d, "src");
  WriteAll(f + "table.a", "AAA");
  WriteAll(f + "sound.abc.MP3", "not found under the name the row expects");
  WriteAll(f + "table.c", "CCC");
  // Rows 1 and 6 are good. Row 2 names a file that does not exist, row 3 a missing table, row 4
  // has a size that is not a number although its file exists, row 5 is blank, and row 7 gets a
  // folder text that is too long.
  std::vector<PackRow> rows = {MakeRowFromFile(f, "table.a"),
                               MakeRowFromFile(f, "sound.abc.MP3"),
                               {"table", "table.gone", "5", f},
                               {"table", "table.c", "abc", f},
                               {"", "", "", ""},
                               MakeRowFromFile(f, "table.c"),
                               {"table", "table.x", "1", f}};
  // The folder text becomes 70001 characters, while its length field in the index has 16 bits and
  // ends at 65535. The row has to be refused, because a shortened length would misplace every
  // record after it.
  rows.back().developer_path = std::string(70000, 'd') + "\\";
  EXPECT_EQ(rows[1].object_type, "sound");
  // Only the lower-case ".mp3" is taken off. The name keeps ".MP3", and as the writer adds ".mp3"
  // for a sound, it looks for sound.abc.MP3.mp3.
  EXPECT_EQ(rows[1].object_name, "sound.abc.MP3");
  const PackResult r = Make(rows, d / "mod");
  ASSERT_TRUE(r.written);
  EXPECT_EQ(r.packed, 2);
  ASSERT_EQ(r.failed.size(), 5u);
  // Failures keep the row's place in the input, counted from 1, so failed[0] is row 2 and
  // failed[4] is row 7.
  EXPECT_EQ(r.failed[0].row, 2);
  EXPECT_NE(r.failed[0].reason.find("sound.abc.MP3.mp3"), std::string::npos);
  EXPECT_NE(r.failed[2].reason.find("'abc' is not a valid integer value"), std::string::npos);
  EXPECT_NE(r.failed[4].reason.find("longer than 65535"), std::string::npos);
  const std::vector<EntryRow> listed = ListRows(d / "mod.h4r");
  // The index count must match the rows that were packed, not the seven that were asked for.
  ASSERT_EQ(listed.size(), 2u);
  // Extraction of what is there gives the files back.
  TempDir ws;
  fs::create_directory(ws.path() / "extracted");
  NullProgress p;
  EXPECT_TRUE(ExtractAll(d / "mod.h4r", ws.path().string() + "/", listed, p).failed.empty());
  EXPECT_EQ(ReadAll(ws / "extracted/table/table.a"), "AAA");
  EXPECT_EQ(ReadAll(ws / "extracted/table/table.c"), "CCC");
  const std::string msg = PackMessage(r);
  // The first line of the message is the summary; the reasons follow on lines of their own.
  EXPECT_EQ(msg.substr(0, msg.find('\n')),
            "5 of 7 files could not be packed and were left out of " + (d / "mod.h4r") + ":");
}

// A size that is a number but disagrees with the file gives a warning and the file's real size is
// used, unlike a size that is no number, which fails the row. One cell here is too small and the
// other too large.
TEST(Writer, SizeCellOutOfDateUsesTheFile) {
  TempDir d;
  const std::string f = Folder(d, "src");
  WriteAll(f + "sound.s.mp3", std::string(1200, 'm'));
  WriteAll(f + "game_maps.m.h4c", std::string(300, 'c'));
  const PackResult r = Make({{"sound", "sound.s", "1000", f}, {"game_maps", "game_maps.m", "999", f}}, d / "o.h4r");
  ASSERT_TRUE(r.written);
  EXPECT_EQ(r.Texts(Grade::kWarning).size(), 2u);
  const std::vector<EntryRow> listed = ListRows(d / "o.h4r");
  // 1200 bytes on disk plus the 19-byte header; the stale cell would have given 1019.
  EXPECT_EQ(listed[0].unpacked_size, 1219u);
  EXPECT_EQ(listed[1].unpacked_size, 316u);
  const std::string a = ReadAll(d / "o.h4r");
  // The map header carries the campaign size in its last four bytes, at offset 12 of the payload.
  // 300 is 12C in hex, and the header and the index must agree on the real size.
  EXPECT_EQ(Hex(a.substr(listed[1].offset + 12, 4)), "2C 01 00 00");  // 300 in the map header
}

TEST(Writer, RunsThatStopLeaveNothingBehind) {
  TempDir d;
  const std::string f = Folder(d, "src");
  WriteAll(f + "table.a", "AAA");
  Folder(d, "out");
  // An unrelated archive in the output folder, which has to survive the runs below.
  WriteAll(d / "out/old.h4r", "");
  WriteAll(d / "out/mod.h4r", "the previous archive");
  // Every row fails: no archive is written, the earlier one stays.
  PackResult r = Make({{"table", "table.none", "1", f}}, d / "out/mod.h4r");
  // With no row left to pack, the run counts as failed and the existing archive is not replaced by
  // an empty one.
  EXPECT_FALSE(r.written);
  EXPECT_EQ(ReadAll(d / "out/mod.h4r"), "the previous archive");
  EXPECT_NE(PackMessage(r).find("table.none"), std::string::npos);
  // The output folder does not exist.
  r = Make({MakeRowFromFile(f, "table.a")}, d / "missing/mod.h4r");
  EXPECT_FALSE(r.written);
  EXPECT_EQ(r.First(Grade::kFatal), "Cannot create file " + (d / "missing/mod.h4r"));
  // The missing output folder is reported and not created on the way.
  EXPECT_FALSE(Exists(d / "missing"));
  // No work file stays in the output folder, after failures or success.
  r = Make({MakeRowFromFile(f, "table.a")}, d / "out/mod.h4r");
  EXPECT_TRUE(r.written);
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(d.path() / "out")) names.push_back(e.path().filename().string());
  // A directory iterator gives names in no fixed order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"mod.h4r", "old.h4r"}));
}

TEST(Writer, RoundTripThroughExtractionForEveryType) {
  // Archive made by the fixture builder -> extracted -> rows from the files -> packed -> extracted again.
  const std::string mp3 = NoiseBytes(30000, 5), bik = NoiseBytes(9000, 6), h4c = NoiseBytes(7000, 7);
  const std::string table = TextBytes(40000, 8), layers = NoiseBytes(5000, 9);
  // The unpacked sizes include the headers: 19 bytes for the sound and 16 for the map. bink and
  // game_maps are given storage code 1 and uncompressed payloads; the others are gzip members.
  const std::string source = ArchiveBuilder()
                                 .Data("sound.theme.h4d", SoundPayload(mp3), uint32_t(mp3.size() + 19))
                                 .Data("bink.intro.h4d", bik, uint32_t(bik.size()), "", 1)
                                 .Data("game_maps.camp.h4d", MapPayload(h4c), uint32_t(h4c.size() + 16), "", 1)
                                 .Data("table.names.h4d", GzipBytes(table), uint32_t(table.size()))
                                 .Data("layers.banner.h4d", GzipBytes(layers), uint32_t(layers.size()))
                                 .Build();
  TempDir one, two;
  WriteAll(one / "src.h4r", source);
  fs::create_directory(one.path() / "extracted");
  fs::create_directory(two.path() / "extracted");
  NullProgress p;
  ASSERT_TRUE(ExtractAll(one / "src.h4r", one.path().string() + "/", ListRows(one / "src.h4r"), p).failed.empty());
  // The snapshot maps each relative path to its bytes, so comparing two of them finds added,
  // missing and changed files alike.
  const auto first = Snapshot(one.path() / "extracted");
  ASSERT_EQ(first.size(), 5u);

  std::vector<PackRow> rows;
  for (const auto& [rel, bytes] : first) {
    // This p is a path and hides the progress object of the same name within the loop.
    const fs::path p = one.path() / "extracted" / rel;
    rows.push_back(MakeRowFromFile(p.parent_path().string() + "/", p.filename().string()));
  }
  const PackResult r = Make(rows, two / "again");
  ASSERT_TRUE(r.written) << PackMessage(r);
  // The sizes were measured from the files just now, so no size warning may appear.
  EXPECT_TRUE(r.Texts(Grade::kWarning).empty());
  EXPECT_EQ(Snapshot(one.path() / "extracted"), first);  // sources only read, nothing added beside them

  const std::vector<EntryRow> listed = ListRows(two / "again.h4r");
  std::vector<std::string> names;
  for (const EntryRow& e : listed) names.push_back(e.object_name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"bink.intro", "game_maps.camp", "layers.banner", "sound.theme", "table.names"}));
  ASSERT_TRUE(ExtractAll(two / "again.h4r", two.path().string() + "/", listed, p).failed.empty());
  // Packing puts headers in front of sounds and maps, and extraction has to take them off again. A
  // header left in place by either run would make the second set of files longer than the first.
  EXPECT_EQ(Snapshot(two.path() / "extracted"), first);
  // Every gzip member of the new archive passes GNU gzip's test.
  if (HaveProgram("gzip")) {
    const std::string a = ReadAll(two / "again.h4r");
    for (const EntryRow& e : listed) {
      // These two kinds are stored as they are, so there is no gzip member to test.
      if (e.object_type == "bink" || e.object_type == "game_maps") continue;
      WriteAll(two / "member.gz", a.substr(e.offset, e.stored_size));
      EXPECT_EQ(Shell("gzip -t < '" + (two / "member.gz") + "'").status, 0) << e.object_name;
    }
  }
}

// The extra files have the names that a packer working beside its sources might use for
// intermediate and packed copies. Comparing snapshots of the folder shows that none was
// overwritten, deleted or added.
TEST(Writer, UsersFilesBesideTheSourcesAreUntouched) {
  TempDir d;
  const std::string f = Folder(d, "src");
  WriteAll(f + "sound.s.mp3", "MP3");
  WriteAll(f + "sound.s", "user file named like the intermediate file");
  WriteAll(f + "sound.s.h4d", "user file named like the packed copy");
  WriteAll(f + "game_maps.m.h4c", "MAP");
  WriteAll(f + "game_maps.m", "user map file");
  WriteAll(f + "table.t", "T");
  WriteAll(f + "table.t.h4d", "user table copy");
  const auto before = Snapshot(d.path() / "src");
  const PackResult r =
      Make({MakeRowFromFile(f, "sound.s.mp3"), MakeRowFromFile(f, "game_maps.m.h4c"), MakeRowFromFile(f, "table.t")},
           d / "o.h4r");
  ASSERT_TRUE(r.written);
  EXPECT_TRUE(r.failed.empty());
  EXPECT_EQ(Snapshot(d.path() / "src"), before);
}

TEST(Writer, EntryNamesAndRowsFromFiles) {
  // The type runs up to the first dot, or is the whole name where there is none. A known
  // lower-case suffix is cut from the object name, so ".mp3" leaves an empty name, while "mp3" has
  // no dot and stays whole.
  struct Case {
    const char* file;
    const char* type;
    const char* name;
  } cases[] = {{"sound.abc.mp3", "sound", "sound.abc"},
               {"readme", "readme", "readme"},
               {".hidden", "", ".hidden"},
               {"sound.abc.MP3", "sound", "sound.abc.MP3"},
               {"bink.x.bik", "bink", "bink.x"},
               {"game_maps.y.h4c", "game_maps", "game_maps.y"},
               {".mp3", "", ""},
               {"mp3", "mp3", "mp3"}};
  TempDir d;
  for (const Case& c : cases) {
    WriteAll(d / c.file, "12345");
    const PackRow row = MakeRowFromFile(d.path().string() + "/", c.file);
    EXPECT_EQ(row.object_type, c.type) << c.file;
    EXPECT_EQ(row.object_name, c.name) << c.file;
    // The size is kept as decimal text because a row holds the cells of the list; "12345" is five
    // bytes long.
    EXPECT_EQ(row.size, "5");
    EXPECT_EQ(row.source_folder, d.path().string() + "/");
  }
  Result missing;
  const PackRow unmeasured = MakeRowFromFile(d.path().string() + "/", "missing", &missing);
  EXPECT_EQ(missing.Texts(), std::vector<std::string>{"Cannot open file " + (d / "missing")});
  EXPECT_EQ(unmeasured.size, "");  // the row stays, without a size
  EXPECT_EQ(unmeasured.object_name, "missing");
  // Only a dot after the last slash starts an extension, so the one in "b.c" is left alone and the
  // new extension is appended.
  EXPECT_EQ(ChangeFileExt("a/b.c/mylist", ".h4r"), "a/b.c/mylist.h4r");
  EXPECT_EQ(ChangeFileExt("mylist.txt", ".set"), "mylist.set");
  // Of several extensions only the last is replaced.
  EXPECT_EQ(ChangeFileExt("x.tar.gz", ".h4r"), "x.tar.h4r");
}

// Every writer of archives lays them out through one library; its bytes are
// those the writers made before they shared it. Each archive is summed as
// "<size>:<CRC-32>" and compared with the figures the earlier writers gave for
// the same inputs: pack at several levels and jobs (every kind, an empty
// file, extra objects), update (replaced, added, removed rows) and the export
// of their difference.
TEST(Writer, PackUpdateAndExportKeepTheirBytes) {
  TempDir d;
  const std::string src = Folder(d, "src");
  std::vector<PackRow> rows;
  // Writes a source file and adds its row with a fixed developer path. The temporary folder's name
  // differs between runs, and its text in the index would change every sum.
  const auto add = [&](const std::string& file, const std::string& bytes) {
    WriteAll(src + file, bytes);
    PackRow row = MakeRowFromFile(src, file);
    row.developer_path = "C:\\mods\\" + row.object_type + "\\";  // not the test's own folder
    rows.push_back(row);
  };
  add("table.plain", TextBytes(70000, 1));
  add("table.noise", NoiseBytes(40000, 2));
  add("table.empty", "");
  add("sound.s.mp3", NoiseBytes(12345, 3));
  add("bink.v.bik", NoiseBytes(30000, 4));
  add("bink.none.bik", "");
  add("game_maps.m.h4c", TextBytes(5000, 5));
  // The size stands beside the CRC so that a mismatch shows at once whether the length changed or
  // just the content.
  const auto sum = [](const std::string& path) {
    const std::string bytes = ReadAll(path);
    return std::to_string(bytes.size()) + ":" +
           std::to_string(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
  };
  std::vector<std::string> sums;
  // Two levels, each with one job and with four. The expected figures are equal for both job
  // counts, so the order in which jobs finish must not reach the archive.
  for (const Compression& c : {Compression{6, false}, Compression{1, false}}) {
    for (int jobs : {1, 4}) {
      PackOptions options;
      options.jobs = jobs;
      options.compression = c;
      // The extra object names another object and has no source file, so it adds an index record
      // without a payload.
      options.extra_objects = {h4r::Record{0, 0, 0, 0, "adv_object.e.h4d", "", "adv_object.f.h4d", 3}};
      NullProgress p;
      ASSERT_TRUE(MakeArchive(rows, d / "packed", p, options).Ok());
      sums.push_back(c.Name() + ", jobs " + std::to_string(jobs) + ": " + sum(d / "packed.h4r"));
    }
  }
  // The update below rewrites packed.h4r, so a copy is taken first as the old side of the
  // difference. It is the archive of the last pass: level 1, four jobs.
  fs::copy_file(d / "packed.h4r", d / "old.h4r");
  WriteAll(src + "table.plain", TextBytes(60000, 6));
  WriteAll(src + "table.added", TextBytes(3000, 7));
  std::vector<PackRow> files = {MakeRowFromFile(src, "table.plain"), MakeRowFromFile(src, "table.added")};
  for (PackRow& f : files) f.developer_path = "C:\\mods\\";
  NullProgress p;
  // table.plain is in the archive already and is replaced, table.added is new, and sound.s is
  // removed by its object name.
  ASSERT_TRUE(UpdateArchive(d / "packed.h4r", files, {"sound.s"}, p).Ok());
  sums.push_back("update: " + sum(d / "packed.h4r"));
  const DiffReport diff = DiffArchives(d / "old.h4r", d / "packed.h4r");
  // The payloads come from the updated archive, and the difference decides which entries go into
  // the export.
  ASSERT_TRUE(ExportChanges(d / "packed.h4r", diff, d / "mod.h4r").Ok());
  sums.push_back("export: " + sum(d / "mod.h4r"));
  // The sums cover compressed data as well as the layout. Another zlib build may compress
  // differently and change them although the archive code is the same.
  const std::vector<std::string> before = {
      "level 6, jobs 1: 98840:1872357306",  "level 6, jobs 4: 98840:1872357306", "level 1, jobs 1: 103167:1079082253",
      "level 1, jobs 4: 103167:1079082253", "update: 85590:3864089860",          "export: 10169:1522638121",
  };
  EXPECT_EQ(sums, before);
}
