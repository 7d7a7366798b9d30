// SPDX-License-Identifier: GPL-3.0-or-later
// The archive index reader: row forms, the kind filter, unsigned numbers,
// damaged archives.
#include <gtest/gtest.h>

#include <cstdio>

#include "explorer/core/listing.h"
#include "fixtures.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Writes archives to disk, runs ReadArchiveIndex over them and checks the rows, the report and the
// progress calls that come back. List does one read: the reader fills a RowList and drives a
// CountingProgress, and both return with the report in a Listing. Cells turns the rows into plain
// texts for comparison. The progress maximum starts at -1, so a read that never calls Start can be
// told from one that starts with zero. Tests share no state, as each writes into its own TempDir.
struct CountingProgress final : ProgressSink {
  int64_t max = -1;
  int steps = 0;
  bool finished = false;
  void Start(int64_t m) override { max = m; }
  void Step() override { ++steps; }
  void Finish() override { finished = true; }
};

// Asks each row for columns 0 to 5, so a test can compare a whole row with a literal list of
// texts.
std::vector<std::vector<std::string>> Cells(const std::vector<EntryRow>& rows) {
  std::vector<std::vector<std::string>> out;
  for (const EntryRow& r : rows) {
    out.push_back({});
    for (int c = 0; c < 6; ++c) out.back().push_back(r.Cell(c));
  }
  return out;
}

struct Listing {
  IndexReport report;
  std::vector<EntryRow> rows;
  CountingProgress progress;
};

// The rows are copied out after the read, since the RowList the reader fills lives only as long as
// this call.
Listing List(const std::string& path, const std::string& filter = "") {
  Listing l;
  RowList rows;
  l.report = ReadArchiveIndex(path, filter, rows, l.progress);
  l.rows = rows.rows;
  return l;
}

// The tests address these six records by position, so a new one belongs at the end and changes the
// expected counts. "sound.abc" and "Sound.big" differ in the case of their type for the filter
// test, and 7 + 19 is the "26" expected in column 2.
std::string MixedArchive() {
  return ArchiveBuilder()
      .Data("sound.abc.h4d", SoundPayload("MP3DATA"), 7 + 19, "D:\\h4\\sound\\")
      .Extra("adv_object.tree.h4d", "adv_object.tree_base.h4d", 1234)
      .Data("abcd", GzipBytes("four"), 4, "")
      .Data("txt.h4d", GzipBytes("three"), 5)
      .Data("Sound.big.h4d", SoundPayload("X"), 20)
      .Data("table.names.h4d", GzipBytes("t"), 1, "dev\\tables\\")
      .Build();
}

}  // namespace

TEST(ReadArchiveIndex, EveryRowForm) {
  TempDir d;
  // Kept in a variable because the expected offset of row 0 is found by searching these bytes for
  // the first gzip marker, 1f 8b.
  const std::string archive = MixedArchive();
  WriteAll(d / "a.h4r", archive);
  Listing l = List(d / "a.h4r");
  EXPECT_TRUE(l.report.opened);
  EXPECT_TRUE(l.report.messages().empty());
  EXPECT_EQ(l.report.listed, 6u);
  const auto cells = Cells(l.rows);
  // Stops the test here on a wrong count, because the lines below index the rows directly.
  ASSERT_EQ(cells.size(), 6u);
  // The first payload starts behind the index.
  EXPECT_EQ(cells[0][0], std::to_string(archive.find("\x1f\x8b")));
  EXPECT_EQ(cells[0][2], "26");
  EXPECT_EQ((std::vector<std::string>(cells[0].begin() + 3, cells[0].end())),
            (std::vector<std::string>{"sound", "sound.abc", "D:\\h4\\sound\\"}));
  // The 1234 given to Extra shows in none of the cells: the three number columns of an extra
  // object read "0".
  EXPECT_EQ(cells[1], (std::vector<std::string>{"0", "0", "0", "adv_object", "adv_object.tree  ,  adv_object.tree_base",
                                                "Extra objects"}));
  EXPECT_TRUE(l.rows[1].extra);
  EXPECT_EQ(cells[2][3], "");  // a four-character name: empty object name and type
  EXPECT_EQ(cells[2][4], "");
  EXPECT_EQ(cells[3][3], "txt");  // three letters: name and type alike
  EXPECT_EQ(cells[3][4], "txt");
  EXPECT_EQ(cells[4][3], "Sound");
  EXPECT_EQ(l.progress.max, 6);
  EXPECT_EQ(l.progress.steps, 6);
  EXPECT_TRUE(l.progress.finished);
}

TEST(ReadArchiveIndex, KindFilterComparesExactly) {
  TempDir d;
  WriteAll(d / "a.h4r", MixedArchive());
  // The names are expected in index order. "sound" and "Sound" each find one entry, so folding
  // case in the filter would break both cases.
  struct Case {
    const char* filter;
    std::vector<std::string> names;
  } cases[] = {
      {"sound", {"sound.abc"}},
      {"Sound", {"Sound.big"}},
      {"adv_object", {"adv_object.tree  ,  adv_object.tree_base"}},
      {"txt", {"txt"}},
      {"table", {"table.names"}},
      {"bink", {}},
      {"", {"sound.abc", "adv_object.tree  ,  adv_object.tree_base", "", "txt", "Sound.big", "table.names"}},
  };
  for (const Case& c : cases) {
    Listing l = List(d / "a.h4r", c.filter);
    std::vector<std::string> names;
    for (const EntryRow& r : l.rows) names.push_back(r.object_name);
    EXPECT_EQ(names, c.names) << c.filter;
    EXPECT_EQ(l.report.listed, c.names.size());
    EXPECT_EQ(l.progress.steps, 6) << "progress runs over every record";
  }
}

TEST(ReadArchiveIndex, EmptyAndNegativeCounts) {
  TempDir d;
  // The archive holds one record whatever its count field says. As signed 32-bit numbers the last
  // two counts are -2147483648 and -1; like 0 they give an empty listing without a message.
  for (uint32_t count : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    WriteAll(d / "e.h4r", ArchiveBuilder().Data("table.x.h4d", GzipBytes("x"), 1).Count(count).Build());
    Listing l = List(d / "e.h4r");
    EXPECT_EQ(l.report.listed, 0u) << count;
    EXPECT_TRUE(l.report.messages().empty()) << count;
  }
}

TEST(ReadArchiveIndex, NumbersAboveTwoGigabytesAreUnsigned) {
  TempDir d;
  // A sparse file: the index at the start, a payload past 2^31.
  const uint32_t far = 0x80000010u;
  std::string index = "H4R\x05";
  // The explicit lengths matter: built from the bare literal, the string would end at its first
  // NUL byte.
  index += std::string("\x08\0\0\0", 4);
  index += std::string("\x01\0\0\0", 4);
  const std::string payload = "bink video";
  // Offset, stored size and unpacked size come first. They are copied in host byte order, so a
  // little-endian host is needed to match the literals. Read as signed, the offset would be
  // -2147483632 and the unpacked size -16.
  for (uint32_t v : {far, uint32_t(payload.size()), 0xFFFFFFF0u, 0u})
    index += std::string(reinterpret_cast<char*>(&v), 4);
  index += std::string("\x0a\0", 2) + "bink.x.h4d" + std::string("\0\0\0\0\x01\0\0\0", 8);
  std::FILE* f = std::fopen((d / "big.h4r").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(index.data(), 1, index.size(), f);
  // Seeking past the index leaves a gap that takes little disk space where sparse files are
  // supported. The payload has to be there, as one beyond the end of the file would be reported
  // and the test expects no messages.
  ASSERT_EQ(fseeko(f, off_t(far), SEEK_SET), 0);
  std::fwrite(payload.data(), 1, payload.size(), f);
  // Closing flushes the buffered payload, which must happen before List reads the file.
  std::fclose(f);
  Listing l = List(d / "big.h4r");
  ASSERT_EQ(l.rows.size(), 1u);
  EXPECT_TRUE(l.report.messages().empty());
  EXPECT_EQ(l.rows[0].Cell(0), "2147483664");
  EXPECT_EQ(l.rows[0].Cell(2), "4294967280");
}

TEST(ReadArchiveIndex, DamagedArchivesKeepTheRowsBeforeTheFault) {
  TempDir d;
  const std::string good = ArchiveBuilder()
                               .Data("table.one.h4d", GzipBytes("1"), 1)
                               .Data("table.two.h4d", GzipBytes("2"), 1)
                               .Data("table.three.h4d", GzipBytes("3"), 1)
                               .Build();
  // 47 bytes. With the 12 before the first record and 10 more, the second case keeps 69 bytes and
  // ends within the fixed part of record 2, so just the first row survives.
  const size_t rec = 26 + 13 + 8;  // first record: fixed part, name, "C:\dev\"
  // Each case gives the rows that must survive and a piece of text the messages must contain.
  // Cutting five bytes off the end harms a payload but not the index, so all three rows are still
  // listed.
  struct Case {
    const char* name;
    std::string bytes;
    size_t rows;
    const char* fault;
  } cases[] = {
      {"count far beyond the records",
       ArchiveBuilder().Data("table.one.h4d", GzipBytes("1"), 1).Count(0x7FFFFFFF).Build(), 1,
       "record 2 of 2147483647"},
      {"cut inside the second record", good.substr(0, 12 + rec + 10), 1, "record 2 of 3"},
      {"cut inside the first name", good.substr(0, 12 + 20), 0, "record 1 of 3"},
      {"payloads cut off", good.substr(0, good.size() - 5), 3, "lies beyond the end of the file"},
      {"index position beyond the end", std::string("H4R\x05\xff\xff\0\0", 8), 0, "index position 65535"},
      {"too short for a header", "H4R", 0, "too short"},
      {"empty file", "", 0, "too short"},
      {"text file", "This is a readme, not an archive.\n", 0, ""},
  };
  for (const Case& c : cases) {
    WriteAll(d / "bad.h4r", c.bytes);
    Listing l = List(d / "bad.h4r");
    EXPECT_TRUE(l.report.opened) << c.name;
    EXPECT_EQ(l.rows.size(), c.rows) << c.name;
    // Must come before the next check, which takes the first message without testing that there is
    // one.
    ASSERT_FALSE(l.report.messages().empty()) << c.name;
    EXPECT_NE(l.report.Texts()[0].find(d / "bad.h4r"), std::string::npos) << c.name;
    // The messages are joined because the expected text may stand in any of them, while the path
    // must be in the first.
    std::string all;
    for (const std::string& f : l.report.Texts()) all += f + "\n";
    EXPECT_NE(all.find(c.fault), std::string::npos) << c.name << ": " << all;
    // With a count of 0x7FFFFFFF and one real record, passing the count straight to Start would
    // fail here.
    EXPECT_LE(l.progress.max, int64_t(c.bytes.size())) << "progress bounded by the file, not the count";
  }
}

TEST(ReadArchiveIndex, MissingFileAndLastRecord) {
  Listing l = List("/no/such/archive.h4r");
  // A damaged file still counts as opened in the test above; one that is missing does not, and its
  // report is graded fatal.
  EXPECT_FALSE(l.report.opened);
  EXPECT_EQ(l.report.Texts(), std::vector<std::string>{"Cannot open file /no/such/archive.h4r"});
  EXPECT_EQ(l.report.grade(), Grade::kFatal);
  EXPECT_EQ(l.progress.max, -1);  // the progress bar is never shown

  TempDir d;
  WriteAll(d / "a.h4r", MixedArchive());
  RowList rows;
  NullProgress p;
  // No entry has this type, which separates the records read (6) from the rows listed (none) and
  // shows that an empty result is still Ok.
  const IndexReport r = ReadArchiveIndex(d / "a.h4r", "bink", rows, p);
  EXPECT_EQ(r.records, 6u);  // every record is read, listed or not
  EXPECT_TRUE(rows.rows.empty());
  EXPECT_TRUE(r.Ok());
}
