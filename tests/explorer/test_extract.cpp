// SPDX-License-Identifier: GPL-3.0-or-later
// Entry extraction: each object type to its exact path and bytes, edge sizes,
// hostile names, users' files that must survive, failure reports.
#include <gtest/gtest.h>

#include "explorer/core/extract.h"
#include "explorer/core/listing.h"
#include "explorer/core/staging.h"
#include "fixtures.h"
#include "platform/files.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A workspace with an archive in it, listed.
struct Bench {
  TempDir dir;
  // Ends in a slash, because the tests and the extraction calls append relative paths such as
  // "extracted/table" to it directly.
  std::string ws;
  std::string archive;
  // A plain copy of the listing that a test may change before calling All(), for example to add a
  // row the archive does not have.
  std::vector<EntryRow> rows;

  // The order matters: the archive has to be on disk before its index is read. Making extracted/
  // here also lets Tree() run after an extraction that wrote nothing, since the directory iterator
  // throws on a missing folder.
  explicit Bench(const std::string& bytes) {
    ws = dir.path().string() + "/";
    fs::create_directory(dir.path() / "extracted");
    archive = dir / "a.h4r";
    WriteAll(archive, bytes);
    RowList list;
    NullProgress p;
    ReadArchiveIndex(archive, "", list, p);
    rows = list.rows;
  }
  ExtractReport All() {
    NullProgress p;
    return ExtractAll(archive, ws, rows, p);
  }
  std::string Out(const std::string& rel) { return ReadAll(ws + rel); }
  // Every file below extracted/, relative to the workspace.
  std::vector<std::string> Tree() {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir.path() / "extracted"))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir.path()).string());
    // Directory iteration has no guaranteed order, so the paths are sorted to compare equal to a
    // literal list.
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

TEST(Extract, EachObjectTypeToItsPathAndBytes) {
  // The unpacked sizes given below count the header that extraction drops: 19 bytes for a sound,
  // so 5000 + 19 = 5019, and 16 for a map, so 4000 + 16 = 4016. The bink entry has none, and its
  // size is that of the data.
  const std::string mp3 = NoiseBytes(5000, 1), bik = NoiseBytes(3000, 2), h4c = NoiseBytes(4000, 3);
  const std::string table = TextBytes(20000, 4);
  Bench b(ArchiveBuilder()
              .Data("sound.theme.h4d", SoundPayload(mp3), uint32_t(mp3.size() + 19))
              .Data("bink.intro.h4d", bik, uint32_t(bik.size()), "", 1)
              .Data("game_maps.camp.h4d", MapPayload(h4c), uint32_t(h4c.size() + 16), "", 1)
              .Data("table.names.txt.h4d", GzipBytes(table, "table.names.txt"), uint32_t(table.size()))
              .Data(".hidden.h4d", GzipBytes("dot"), 3)
              .Extra("adv_object.a.h4d", "adv_object.b.h4d")
              .Build());
  const ExtractReport r = b.All();
  // Six entries are in the archive, but the extra-object row has no data to write and is not
  // counted as an attempt.
  EXPECT_EQ(r.attempted, 5);
  EXPECT_TRUE(r.failed.empty()) << (r.failed.empty() ? "" : r.failed[0].reason);
  EXPECT_EQ(ExtractAllMessage(r), "All files sucesfully extracted.");
  EXPECT_TRUE(b.Out("extracted/sound/sound.theme.mp3") == mp3);
  EXPECT_TRUE(b.Out("extracted/bink/bink.intro.bik") == bik);
  EXPECT_TRUE(b.Out("extracted/game_maps/game_maps.camp.h4c") == h4c);
  EXPECT_TRUE(b.Out("extracted/table/table.names.txt") == table);
  EXPECT_EQ(b.Out("extracted/.hidden"), "dot");  // empty object type: straight into extracted/
  EXPECT_EQ(b.Tree(), (std::vector<std::string>{"extracted/.hidden", "extracted/bink/bink.intro.bik",
                                                "extracted/game_maps/game_maps.camp.h4c",
                                                "extracted/sound/sound.theme.mp3", "extracted/table/table.names.txt"}));
  // The path computed from a row alone must agree with the place where extraction really put the
  // file, including the changed extension.
  EXPECT_EQ(ExtractedFileOf(b.rows[0]), "extracted/sound/sound.theme.mp3");
}

// Files already extracted are told edited by their bytes against the
// entry's (the kind's header dropped, as extraction drops it): the same
// bytes are no edit, a byte changed, bytes appended or cut are.
TEST(Extract, EditedOutputsAreFoundByTheirBytes) {
  const std::string mp3 = NoiseBytes(5000, 1), bik = NoiseBytes(3000, 2);
  const std::string table = TextBytes(200000, 4);  // more than one block of the comparison
  Bench b(ArchiveBuilder()
              .Data("sound.theme.h4d", SoundPayload(mp3), uint32_t(mp3.size() + 19))
              .Data("bink.intro.h4d", bik, uint32_t(bik.size()), "", 1)
              .Data("table.names.h4d", GzipBytes(table), uint32_t(table.size()))
              .Build());
  ASSERT_TRUE(b.All().Ok());
  // Captures the bench by reference and compares afresh on every call, so it reports the files as
  // they are on disk at that moment.
  const auto edited = [&b] {
    NullProgress p;
    const EditedOutputs found =
        FindEditedOutputs(b.archive, b.ws + "extracted/", CodePage::Windows1252, b.rows, p, nullptr);
    EXPECT_TRUE(found.Ok()) << found.First(Grade::kFatal);
    std::vector<std::string> names;
    // Keeps what follows the last slash. Without a slash, rfind gives npos, and npos + 1 wraps to
    // 0, which keeps the whole name.
    for (const std::string& f : found.files) names.push_back(f.substr(f.rfind('/') + 1));
    return names;
  };
  // The baseline for the cases below: with nothing reported now, a later hit can come only from
  // the change that case made.
  EXPECT_EQ(edited(), std::vector<std::string>{}) << "as extracted";
  const std::string names = b.ws + "extracted/table/table.names", sound = b.ws + "extracted/sound/sound.theme.mp3";
  ASSERT_EQ(ReadAll(names), table);
  std::string one_byte = table;
  // Flipping one bit leaves the length at 200000, so a comparison of sizes alone would miss it.
  // The position is far into the file, so checking just its beginning would miss it too.
  one_byte[150000] ^= 1;
  // The length differs in two cases: appending "more" gives 200004 bytes and the cut leaves
  // 199999. The changed sound stays at 5000, 4999 kept plus one, so it has to be told by content.
  // Rewriting the same bytes must not count, which rules out judging by the file's time.
  const struct {
    const char* what;
    std::string file, bytes;
    bool edited;
  } cases[] = {
      {"a byte changed", names, one_byte, true},
      {"bytes appended", names, table + "more", true},
      {"cut short", names, table.substr(0, 199999), true},
      {"the same bytes written again", names, table, false},
      {"a sound as extracted, its header dropped", sound, mp3, false},
      {"a sound changed", sound, mp3.substr(0, 4999) + "x", true},
  };
  for (const auto& c : cases) {
    const std::string before = ReadAll(c.file);
    WriteAll(c.file, c.bytes);
    const std::vector<std::string> found = edited();
    // All three outputs are compared in each round, so a count of 1 also shows that the two
    // untouched files were not reported.
    EXPECT_EQ(found.size(), c.edited ? 1u : 0u) << c.what;
    // Puts the extracted bytes back, so that the next case again starts with no edited file.
    WriteAll(c.file, before);
  }
}

TEST(Extract, EdgeSizes) {
  // The sizes 19 and 16 are a sound and a map with a header and nothing behind it. They must give
  // empty files, not failures, just like the entries that store no bytes at all.
  Bench b(ArchiveBuilder()
              .Data("bink.empty.h4d", "", 0, "", 1)
              .Data("sound.silent.h4d", SoundPayload(""), 19)
              .Data("game_maps.bare.h4d", MapPayload(""), 16, "", 1)
              .Data("table.plain.h4d", "not gzip data", 13)  // passed through by the codec
              .Data("table.empty.h4d", "", 0)
              .Build());
  // Stored size 0 gives offset-only rows: still data entries (offset is not 0).
  const ExtractReport r = b.All();
  EXPECT_TRUE(r.failed.empty()) << (r.failed.empty() ? "" : r.failed[0].reason);
  EXPECT_EQ(b.Out("extracted/bink/bink.empty.bik"), "");
  EXPECT_EQ(b.Out("extracted/sound/sound.silent.mp3"), "");
  EXPECT_EQ(b.Out("extracted/game_maps/game_maps.bare.h4c"), "");
  EXPECT_EQ(b.Out("extracted/table/table.plain"), "not gzip data");
  EXPECT_EQ(b.Out("extracted/table/table.empty"), "");
  // Twice: the outputs are replaced without a question, and stay right.
  WriteAll(b.ws + "extracted/table/table.plain", "an older, longer version of the file");
  EXPECT_TRUE(b.All().failed.empty());
  // The older text is longer than the 13 bytes written now, so a file overwritten without being
  // cut to length would still show its tail here.
  EXPECT_EQ(b.Out("extracted/table/table.plain"), "not gzip data");
}

TEST(Extract, HostileNamesAreRefusedAndNothingLeavesExtracted) {
  // The object name is what remains without ".h4d", so "..h4d" becomes ".", the folder itself. The
  // others try slashes, backslashes and a drive prefix; x.h4d is the control that must still be
  // extracted.
  const char* names[] = {"table/../../evil.h4d",
                         "..\\..\\evil.h4d",
                         "C:evil.h4d",
                         "table.a/b.h4d",
                         "...h4d",  // object name ".."
                         "..h4d",
                         "x.h4d"};
  ArchiveBuilder ab;
  for (const char* n : names) ab.Data(n, GzipBytes("evil"), 4);
  // The length 15 keeps the NUL inside the name: 9 characters, the NUL, then 5 more. Built from
  // the pointer alone, the string would end at "table.nul" and test an ordinary name.
  ab.Data(std::string("table.nul\0x.h4d", 15), GzipBytes("evil"), 4);
  Bench b(ab.Build());
  ExtractReport r = b.All();
  EXPECT_EQ(r.attempted, 8);
  ASSERT_EQ(r.failed.size(), 7u);  // only x.h4d ("x") is fine
  for (const ExtractFailure& f : r.failed) EXPECT_NE(f.reason.find("not a safe file name"), std::string::npos);
  // A name without a dot is its own object type, as the first field of such a text is the whole
  // text; hence the folder x with the file x in it.
  EXPECT_EQ(b.Tree(), std::vector<std::string>{"extracted/x/x"});
  // Nothing appeared beside the workspace either.
  std::vector<std::string> top;
  for (auto& e : fs::directory_iterator(b.dir.path())) top.push_back(e.path().filename().string());
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"a.h4r", "extracted"}));
  // The same rule for rows that never came from an index.
  EntryRow row;
  // A non-zero offset makes this a data entry. Taken for an extra-object row, it would be skipped
  // without a failure, and the name rule would not be tested.
  row.offset = 20;
  row.stored_size = 4;
  row.object_type = "..";
  row.object_name = "x";
  EXPECT_EQ(ExtractRow(b.archive, b.ws, row).failed.size(), 1u);
}

TEST(Extract, UsersFilesNamedLikeWorkFilesSurvive) {
  Bench b(ArchiveBuilder()
              .Data("table.names.h4d", GzipBytes("T"), 1)
              .Data("sound.s.h4d", SoundPayload("S"), 20)
              .Data("game_maps.m.h4d", MapPayload("M"), 17, "", 1)
              .Build());
  // These names are ones an extraction might pick for its intermediate files. They are in place
  // before it runs, and each has its own text, so an overwritten, deleted or swapped file shows up
  // below.
  WriteAll(b.ws + "temp", "user temp");
  fs::create_directories(b.ws + "extracted/table");
  fs::create_directories(b.ws + "extracted/sound");
  fs::create_directories(b.ws + "extracted/game_maps");
  WriteAll(b.ws + "extracted/table/table.names.h4d", "user 1");
  WriteAll(b.ws + "extracted/sound/sound.s.h4d", "user 2");
  WriteAll(b.ws + "extracted/sound/sound.s.tmp", "user 3");
  WriteAll(b.ws + "extracted/game_maps/game_maps.m.h4d", "user 4");
  EXPECT_TRUE(b.All().failed.empty());
  EXPECT_EQ(b.Out("temp"), "user temp");
  EXPECT_EQ(b.Out("extracted/table/table.names.h4d"), "user 1");
  EXPECT_EQ(b.Out("extracted/sound/sound.s.h4d"), "user 2");
  EXPECT_EQ(b.Out("extracted/sound/sound.s.tmp"), "user 3");
  EXPECT_EQ(b.Out("extracted/game_maps/game_maps.m.h4d"), "user 4");
  EXPECT_EQ(b.Out("extracted/table/table.names"), "T");
  EXPECT_EQ(b.Out("extracted/sound/sound.s.mp3"), "S");
  EXPECT_EQ(b.Out("extracted/game_maps/game_maps.m.h4c"), "M");
}

TEST(Extract, FailuresAreNamedAndLeaveEarlierFilesWhole) {
  std::string damaged = GzipBytes(TextBytes(5000));
  // A gzip member ends with 4 bytes of CRC-32 and 4 of length, so the sixth byte from the end is
  // the third CRC byte. The compressed data stays valid, and the damage can be noticed only after
  // all of it has been unpacked.
  damaged[damaged.size() - 6] ^= 1;  // wrong CRC
  const std::string archive = ArchiveBuilder()
                                  .Data("table.good.h4d", GzipBytes("fine"), 4)
                                  .Data("table.bad.h4d", damaged, 5000)
                                  .Data("sound.cut.h4d", SoundPayload(TextBytes(900)).substr(0, 40), 919)
                                  .Build();
  Bench b(archive + "");
  // A later row points past the end of the file.
  b.rows.push_back(b.rows[0]);
  // Apart from the name and the offset this is a copy of a good row, so the failure can come only
  // from the position. The offset, 2^30, is far larger than this small archive.
  b.rows.back().object_name = "table.far";
  b.rows.back().offset = 1u << 30;
  fs::create_directories(b.ws + "extracted/table");
  // Stands at the very path the damaged entry would be written to. As the wrong CRC comes to light
  // last, the new bytes must not replace this file until the whole member has been checked.
  WriteAll(b.ws + "extracted/table/table.bad", "the user's earlier copy");
  ExtractReport r = b.All();
  EXPECT_EQ(r.attempted, 4);
  // Failures are kept in row order, and one does not stop the run: the rows after table.bad are
  // still tried, giving 3 failures in 4 attempts.
  ASSERT_EQ(r.failed.size(), 3u);
  EXPECT_EQ(r.failed[0].object_name, "table.bad");
  EXPECT_NE(r.failed[0].reason.find("damaged"), std::string::npos);
  // The reason says what is wrong, as the stream layer found it.
  EXPECT_NE(r.failed[0].reason.find("the packed data is damaged: wrong CRC-32: the member says "), std::string::npos)
      << r.failed[0].reason;
  EXPECT_EQ(r.failed[1].object_name, "sound.cut");
  EXPECT_NE(r.failed[1].reason.find("the file ends inside"), std::string::npos) << r.failed[1].reason;
  EXPECT_NE(r.failed[2].reason.find("beyond the end of the archive"), std::string::npos);
  EXPECT_EQ(b.Out("extracted/table/table.bad"), "the user's earlier copy");
  EXPECT_EQ(b.Out("extracted/table/table.good"), "fine");
  // No earlier copy existed here, so a file at this path would be a partial output left by the
  // failed entry.
  EXPECT_FALSE(Exists(b.ws + "extracted/sound/sound.cut.mp3"));
  const std::string msg = ExtractAllMessage(r);
  // The text up to the first line break is the headline with the counts; the reasons follow it.
  EXPECT_EQ(msg.substr(0, msg.find('\n')), "3 of 4 files could not be extracted:");
  EXPECT_NE(msg.find("table.bad: the packed data is damaged"), std::string::npos);
  // No work file is left anywhere.
  for (const std::string& f : b.Tree()) EXPECT_EQ(f.find(".vtmp"), std::string::npos) << f;
}

TEST(Extract, CommandsSkipExtraRowsAndReportAMissingArchive) {
  // The extra-object entry comes first on purpose: rows[0] is used further down as the row that
  // has nothing to extract.
  Bench b(
      ArchiveBuilder().Extra("adv_object.a.h4d", "adv_object.b.h4d").Data("table.t.h4d", GzipBytes("t"), 1).Build());
  // Start() records the announced maximum but does not reset the step count, so the counts have to
  // be checked before the same sink is passed to a second run.
  struct Steps final : ProgressSink {
    int64_t max = 0;
    int steps = 0;
    void Start(int64_t m) override { max = m; }
    void Step() override { ++steps; }
    void Finish() override {}
  } steps;
  ExtractReport r = ExtractAll(b.archive, b.ws, b.rows, steps);
  EXPECT_EQ(r.attempted, 1);
  EXPECT_EQ(steps.max, 2);
  EXPECT_EQ(steps.steps, 2);  // skipped rows step too
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(ExtractRow(b.archive, b.ws, b.rows[0]).attempted, 0);  // extra object: nothing
  const ExtractReport gone = ExtractAll(b.ws + "gone.h4r", b.ws, b.rows, steps);
  // An archive that cannot be opened is a failure of the whole run, not of an entry, so the
  // message is the plain reason without the headline of counts.
  EXPECT_EQ(gone.grade(), Grade::kFatal);
  EXPECT_EQ(gone.Texts(), std::vector<std::string>{"Cannot open file " + b.ws + "gone.h4r"});
  EXPECT_EQ(ExtractAllMessage(gone), "Cannot open file " + b.ws + "gone.h4r");
}

TEST(ArchiveCli, ListAndExtract) {
  TempDir d;
  const std::string archive = ArchiveBuilder()
                                  .Data("table.one.h4d", GzipBytes("1"), 1, "dev\\")
                                  .Extra("adv_object.a.h4d", "adv_object.b.h4d")
                                  .Data("sound.two.h4d", SoundPayload("22"), 21, "snd\\")
                                  .Build();
  WriteAll(d / "a.h4r", archive);
  RunResult all = RunProgram({Cli(), "list", d / "a.h4r"});
  EXPECT_EQ(all.status, 0);
  // The count goes to the error stream, so that standard output holds nothing but rows.
  EXPECT_EQ(all.err, "3\n");
  // 1F 8B opens a gzip member, so the first match gives the offset of the first payload, right
  // behind the index.
  const size_t first = archive.find("\x1f\x8b");
  // The columns are offset, stored size, unpacked size, object type, object name and developer
  // path, parted by tabs. Payloads lie back to back, so the sound starts at the first offset plus
  // the first payload's size. The extra-object row has zeros and takes no space between them.
  EXPECT_EQ(all.out,
            std::to_string(first) + "\t" + std::to_string(GzipBytes("1").size()) +
                "\t1\ttable\ttable.one\tdev\\\\\n0\t0\t0\tadv_object\tadv_object.a  ,  adv_object.b\tExtra objects\n" +
                std::to_string(first + GzipBytes("1").size()) + "\t" + std::to_string(SoundPayload("22").size()) +
                "\t21\tsound\tsound.two\tsnd\\\\\n");  // backslashes escaped
  RunResult sound = RunProgram({Cli(), "list", d / "a.h4r", "--type", "sound"});
  // The count follows the filter: it is the number of rows printed, not of entries in the archive.
  EXPECT_EQ(sound.err, "1\n");
  EXPECT_EQ(std::count(sound.out.begin(), sound.out.end(), '\n'), 1);
  EXPECT_EQ(RunProgram({Cli(), "list", d / "missing.h4r"}).status, 2);
  // The first 60 bytes hold the first record whole but break off within the second. The row
  // already read is still printed, while the status tells the caller that the list is incomplete.
  WriteAll(d / "cut.h4r", archive.substr(0, 60));
  RunResult cut = RunProgram({Cli(), "list", d / "cut.h4r"});
  EXPECT_EQ(cut.status, 2);
  EXPECT_EQ(std::count(cut.out.begin(), cut.out.end(), '\n'), 1);  // the row before the damage
  EXPECT_NE(cut.err.find("record 2 of 3"), std::string::npos);

  const std::string ws = d / "ws";
  // The test never creates this workspace; the command has to make it, with its presets folder.
  RunResult ex = RunProgram({Cli(), "extract", d / "a.h4r", "--workspace", ws});
  EXPECT_EQ(ex.status, 0) << ex.err;
  EXPECT_EQ(ReadAll(ws + "/extracted/table/table.one"), "1");
  EXPECT_EQ(ReadAll(ws + "/extracted/sound/sound.two.mp3"), "22");
  EXPECT_TRUE(fs::is_directory(ws + "/presets"));
  // Clears the earlier outputs, so that the existence checks below speak of the next run alone.
  fs::remove_all(ws + "/extracted");
  RunResult named = RunProgram({Cli(), "extract", d / "a.h4r", "--workspace", ws, "sound.two", "nope"});
  // Status 1 means that the archive was opened but something asked for could not be done; the
  // entry that was found is extracted all the same. Status 2 is for an archive that cannot be
  // opened or listed to its end.
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find("no entry named nope"), std::string::npos);
  EXPECT_TRUE(Exists(ws + "/extracted/sound/sound.two.mp3"));
  EXPECT_FALSE(Exists(ws + "/extracted/table/table.one"));
  EXPECT_EQ(RunProgram({Cli(), "extract", d / "missing.h4r", "--workspace", ws}).status, 2);
  std::string bad = archive;
  // In a gzip header the flags follow two magic bytes and the method byte. 0x7F sets bits 5 and 6,
  // which the format reserves. The index is untouched, so the archive opens and only this entry
  // fails.
  bad[first + 3] = 0x7F;  // a reserved flag bit in the first member's header
  WriteAll(d / "bad.h4r", bad);
  RunResult failed = RunProgram({Cli(), "extract", d / "bad.h4r", "--workspace", ws});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Cannot extract table.one: the packed data is damaged"), std::string::npos);
}

// The changes go to the update in the order they were made, not by name:
// added entries take their places in the archive in that order.
TEST(Staging, FilesAndAddedNamesKeepTheOrderTheyWerePut) {
  StagedChanges staged;
  const auto source = [](const std::string& name) {
    return h4r::EntrySource{"table", name, "table\\", "/tmp/" + name};
  };
  // Sorted by name the files would come out as a, b, m, z, so a container ordered by key would
  // fail here. The last argument tells a replacement from an addition: table.b keeps its place
  // among the files but is absent from the added names.
  staged.Put("table.z", source("table.z"), false);
  staged.Put("table.b", source("table.b"), true);  // a replace between the additions
  staged.Put("table.a", source("table.a"), false);
  // A removal between two additions must neither disturb their order nor appear among the files.
  staged.Remove("table.q", "table.q");
  staged.Put("table.m", source("table.m"), false);
  std::vector<std::string> files;
  for (const h4r::EntrySource& f : staged.Files()) files.push_back(f.object_name);
  EXPECT_EQ(files, (std::vector<std::string>{"table.z", "table.b", "table.a", "table.m"}));
  EXPECT_EQ(staged.AddedNames(), (std::vector<std::string>{"table.z", "table.a", "table.m"}));
  EXPECT_EQ(staged.Removals(), std::vector<std::string>{"table.q"});
}
