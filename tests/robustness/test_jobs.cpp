// SPDX-License-Identifier: GPL-3.0-or-later
// Packing and extraction on several threads give what one thread gives: the
// same archive bytes, the same extracted files, the same reports, rows in order.
#include <gtest/gtest.h>

#include "explorer/core/extract.h"
#include "explorer/core/inspect.h"
#include "explorer/core/listing.h"
#include "fixtures.h"
#include "platform/files.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A plain counter with no lock: the count is right only if calls to Step from a run with several
// threads do not overlap.
class CountSteps final : public ProgressSink {
 public:
  // Resets the count, so the number read afterwards belongs to the latest run.
  void Start(int64_t) override { steps = 0; }
  void Step() override { ++steps; }
  void Finish() override {}
  int64_t steps = 0;
};

// Sources of every kind and size (empty, one byte, several of the codec's
// blocks, incompressible) in `folder`, and the files' names.
std::vector<std::string> MakeSources(const std::string& folder) {
  std::vector<std::string> names;
  // Writes one file and records its name, so the returned names follow the order of creation, and
  // so do the rows built from them.
  auto add = [&](const std::string& name, const std::string& bytes) {
    WriteAll(folder + name, bytes);
    names.push_back(name);
  };
  for (int i = 0; i < 24; ++i) {
    // The size follows the remainder by 6: 0 gives an empty file, 1 a single byte, 2 gives 300000
    // bytes and the others 1000 * i. So i = 8 gives 300000 bytes and i = 9 gives 9000.
    const size_t size = i % 6 == 0 ? 0 : i % 6 == 1 ? 1 : i % 6 == 2 ? 300000 : size_t(1000 * i);
    // One file in four is noise and the rest is text. The index is also the seed, so a run repeats
    // the same bytes.
    add("table.t" + std::to_string(i), i % 4 == 3 ? NoiseBytes(size, i) : TextBytes(size, i));
  }
  for (int i = 0; i < 6; ++i) add("sound.s" + std::to_string(i) + ".mp3", NoiseBytes(5000 * i + 7, 50 + i));
  // The first of these is empty and the last has 450000 bytes, so small and large members finish
  // at very different times when threads share the work.
  for (int i = 0; i < 6; ++i) add("bink.v" + std::to_string(i) + ".bik", NoiseBytes(90000 * i, 60 + i));
  for (int i = 0; i < 4; ++i) add("game_maps.m" + std::to_string(i) + ".h4c", TextBytes(70000 * i + 3, 70 + i));
  return names;
}

struct PackRun {
  std::string bytes;
  sabrel::PackResult result;
  int64_t steps = 0;
};

// Packs once and returns the bytes, the report and the step count together. The file is removed
// afterwards, so the next run can use the same path and starts without an earlier archive there.
PackRun Pack(const std::vector<sabrel::PackRow>& rows, const std::string& out, int jobs,
             const Compression& compression = {}) {
  CountSteps steps;
  sabrel::PackOptions options;
  options.jobs = jobs;
  options.compression = compression;
  // Braces evaluate their items from left to right, so MakeArchive has finished before steps.steps
  // is read. Arguments in parentheses would not promise that order.
  PackRun run{"", sabrel::MakeArchive(rows, out, steps, options), steps.steps};
  // When no archive was written the bytes stay empty, which keeps ReadAll away from a missing
  // file.
  run.bytes = Exists(out) ? ReadAll(out) : "";
  fs::remove(out);
  return run;
}

// Joins text, file and place of a message into one string, so that two reports can be compared,
// order included, and a mismatch prints readably.
std::vector<std::string> MessageTexts(const Result& r) {
  std::vector<std::string> out;
  for (const Message& m : r.messages()) out.push_back(m.text + "|" + m.file + "|" + m.place);
  return out;
}

}  // namespace

// The run with one job is the reference for the others. The rows include bad ones because their
// messages must also come out in row order, whichever thread finishes first.
TEST(Jobs, PackingGivesTheSameArchiveAndReportWhateverTheJobs) {
  TempDir d;
  const std::string src = (d.path() / "src").string() + "/";
  fs::create_directories(src);
  const std::vector<std::string> names = MakeSources(src);
  std::vector<sabrel::PackRow> rows;
  for (const std::string& n : names) rows.push_back(sabrel::MakeRowFromFile(src, n));
  // Failing rows among them, a stale size cell (a warning) and a row twice.
  rows.insert(rows.begin() + 3, {"table", "table.gone", "5", src});
  // table.t1 exists and is packed by its own row; this second row has a size cell that is not a
  // number.
  rows.insert(rows.begin() + 10, {"table", "table.t1", "abc", src});
  // A folder name of 70000 characters is longer than the system accepts in a path, so opening
  // fails for a reason other than a missing file.
  rows.insert(rows.begin() + 17, {"table", "table.x", "1", std::string(70000, 'd') + "/"});
  // sound.s2 has 5000 * 2 + 7 = 10007 bytes, not 1. This is the one warning expected below.
  rows.insert(rows.begin() + 20, {"sound", "sound.s2", "1", src});
  // After the insertions rows[5] is table.t4: one row went in at index 3, ahead of it, and the
  // later ones went in behind it.
  rows.push_back(rows[5]);
  rows.push_back({"bink", "bink.missing", "9", src});

  const PackRun one = Pack(rows, d / "one.h4r", 1);
  ASSERT_TRUE(one.result.written) << TextOf(one.result);
  // These are table.gone, the size cell abc, the folder with the long name and bink.missing.
  EXPECT_EQ(one.result.failed.size(), 4u);
  EXPECT_EQ(one.result.Texts(Grade::kWarning).size(), 1u);
  for (int jobs : {2, 4, 0}) {
    // Uses the same output path as the reference, so a path inside a message cannot make the
    // reports differ.
    const PackRun many = Pack(rows, d / "one.h4r", jobs);
    EXPECT_TRUE(many.bytes == one.bytes) << "jobs " << jobs << ": the archive's bytes differ";
    EXPECT_EQ(MessageTexts(many.result), MessageTexts(one.result)) << jobs;
    EXPECT_EQ(many.result.packed, one.result.packed);
    EXPECT_EQ(sabrel::PackMessage(many.result), sabrel::PackMessage(one.result));
    // Failing rows count as steps too, so a progress bar reaches its end.
    EXPECT_EQ(many.steps, int64_t(rows.size()));
  }

  // The command line: the same bytes, messages and exit status, with a file
  // that cannot be read among the inputs.
  std::vector<std::string> args = {Cli(), "pack", d / "cli"};
  for (const std::string& n : names) args.push_back(src + n);
  // The first three items are the program, the verb and the output, so position 8 puts the missing
  // file after five good inputs and not at an end of the list.
  args.insert(args.begin() + 8, src + "table.absent");
  std::vector<std::string> with_one = args, with_four = args;
  with_one.insert(with_one.end(), {"--jobs", "1"});
  with_four.insert(with_four.end(), {"--jobs", "4"});
  const RunResult a = RunProgram(with_one);
  // Both commands write cli.h4r, so the first archive has to be read before the second run
  // replaces it.
  const std::string a_bytes = ReadAll(d / "cli.h4r");
  const RunResult b = RunProgram(with_four);
  EXPECT_EQ(a.status, 1) << a.err;
  EXPECT_EQ(b.status, a.status);
  EXPECT_EQ(b.err, a.err);
  EXPECT_TRUE(ReadAll(d / "cli.h4r") == a_bytes);
  EXPECT_NE(a.err.find("table.absent"), std::string::npos) << a.err;
  // 0 and 257 are numbers the command refuses, the others are not positive whole numbers. Status
  // 64 is the usual one for wrong usage, and the check after the loop shows that no output was
  // started.
  for (const char* bad : {"0", "x", "-2", "257", "1.5"}) {
    std::vector<std::string> refused = {Cli(), "pack", d / "no", src + names[1], "--jobs", bad};
    EXPECT_EQ(RunProgram(refused).status, 64) << bad;
  }
  EXPECT_FALSE(Exists(d / "no.h4r"));
}

TEST(Jobs, ExtractionGivesTheSameFilesAndReportWhateverTheJobs) {
  // 300 entries of every kind: names repeated (the last one's bytes stay),
  // damaged members, names that are refused, extra objects, empty rows.
  ArchiveBuilder big;
  // The remainder by 5 picks the kind of entry, so the kinds are interleaved and neighbouring rows
  // need very different amounts of work.
  for (int i = 0; i < 300; ++i) {
    // Multiples of 7 share the numbers 0, 7 and 14, which makes names repeat within a kind. For
    // example 0, 105 and 210 all become table.t0, and row 210 is the last to write it.
    const std::string n = std::to_string(i % 7 == 0 ? i % 21 : i);
    switch (i % 5) {
      case 0: {
        std::string member = GzipBytes(TextBytes(size_t(i) * 997, uint32_t(i)));
        if (i % 45 == 0) member[member.size() / 2] ^= 0x55;  // damaged
        big.Data("table.t" + n + ".h4d", member, uint32_t(i) * 997);
        break;
      }
      case 1: big.Data("sound.s" + n + ".h4d", SoundPayload(NoiseBytes(size_t(i) * 31, uint32_t(i))), 0); break;
      case 2:
        big.Data("game_maps.m" + n + ".h4d", MapPayload(TextBytes(size_t(i) * 401, uint32_t(i))), 0, "C:\\", 0);
        break;
      case 3: big.Data("bink.b" + n + ".h4d", NoiseBytes(size_t(i) * 1500, uint32_t(i)), 0, "C:\\", 0); break;
      default:
        // Within this kind a remainder of 4 by 20 gives a name with a slash, which is refused, and
        // 9 gives an extra object. The remaining ones, such as 14 and 19, are empty tables.
        if (i % 20 == 4)
          big.Data("table.a/" + n + ".h4d", GzipBytes("refused"), 7);
        else if (i % 20 == 9)
          big.Extra("adv_object.a" + n + ".h4d", "adv_object.b.h4d");
        else
          big.Data("table.e" + n + ".h4d", GzipBytes(""), 0);
    }
  }
  TempDir d;
  WriteAll(d / "big.h4r", big.Build());
  const std::string demo_bytes = ReadAll(VANTREL_TEST_DATA "/demo-reference.h4r");
  WriteAll(d / "demo.h4r", demo_bytes);

  for (const std::string& archive : {d / "big.h4r", d / "demo.h4r"}) {
    RowList list;
    NullProgress p;
    ASSERT_TRUE(ReadArchiveIndex(archive, "", list, p).Ok());
    ASSERT_GT(list.rows.size(), 5u);

    // The cores.
    std::map<std::string, std::string> first;
    ExtractReport first_report;
    // 1 has to come first, since that run fills the reference the others are compared with.
    for (int jobs : {1, 2, 4, 0}) {
      // A new workspace for each run, so a file that one run fails to write cannot be supplied by
      // an earlier one.
      TempDir ws;
      fs::create_directory(ws.path() / "extracted");
      CountSteps steps;
      const ExtractReport r = ExtractAll(archive, ws.path().string() + "/", list.rows, steps, nullptr, jobs);
      EXPECT_EQ(steps.steps, int64_t(list.rows.size()));
      const auto files = Snapshot(ws.path() / "extracted");
      if (jobs == 1) {
        first = files;
        first_report = r;
        EXPECT_FALSE(files.empty());
        continue;
      }
      EXPECT_TRUE(files == first) << archive << " jobs " << jobs << ": the extracted files differ";
      EXPECT_EQ(MessageTexts(r), MessageTexts(first_report)) << jobs;
      EXPECT_EQ(r.attempted, first_report.attempted);
      EXPECT_EQ(ExtractAllMessage(r), ExtractAllMessage(first_report));
    }
    if (archive == d / "big.h4r") {
      // Damage falls on multiples of 45, from 0 to 270, which is 7 rows. Refused names come at 4,
      // 24 and so on up to 284, which is 15.
      EXPECT_EQ(first_report.failed.size(), 7u + 15u);  // damaged members, refused names
      // A name used three times (the first one damaged) keeps the last row's bytes.
      EXPECT_TRUE(first.at("table/table.t0") == TextBytes(size_t(210) * 997, 210));
    }

    // The command line, --jobs 1 against the default.
    TempDir ws1, ws2;
    const RunResult a = RunProgram({Cli(), "extract", archive, "--workspace", ws1.path().string(), "--jobs", "1"});
    const RunResult b = RunProgram({Cli(), "extract", archive, "--workspace", ws2.path().string()});
    EXPECT_EQ(a.status, b.status);
    // The two workspaces have different paths, so equal output also means that no message contains
    // the workspace path.
    EXPECT_EQ(a.err, b.err);
    EXPECT_TRUE(Snapshot(ws1.path() / "extracted") == Snapshot(ws2.path() / "extracted")) << archive;
    EXPECT_TRUE(Snapshot(ws1.path() / "extracted") == first) << archive;
  }
}

// Every compression level writes archives that verify and extract to the same
// files, with the same bytes for any number of jobs; the command line takes
// --level 0-9, --fast and --best, and GNU gzip reads what the gzip verb writes.
TEST(Jobs, EveryLevelVerifiesExtractsAlikeAndKeepsItsBytesForAnyJobs) {
  TempDir d;
  const std::string src = (d.path() / "src").string() + "/";
  fs::create_directories(src);
  std::vector<sabrel::PackRow> rows;
  for (const std::string& n : MakeSources(src)) rows.push_back(sabrel::MakeRowFromFile(src, n));
  std::map<std::string, std::string> files_at_6;
  std::map<std::string, uint64_t> sizes;
  // Level 6 stands first because its files become the reference below. The second member selects
  // the fast way and the third the best one, as the names fetched after the loop show.
  for (const Compression& c : {Compression{6, false}, Compression{0, false}, Compression{1, false},
                               Compression{9, false}, Compression{6, true}, Compression{6, false, true}}) {
    const PackRun one = Pack(rows, d / "one.h4r", 1, c);
    const PackRun four = Pack(rows, d / "one.h4r", 4, c);
    ASSERT_TRUE(one.result.written && one.result.Ok()) << c.Name() << ": " << TextOf(one.result);
    EXPECT_TRUE(one.bytes == four.bytes) << c.Name() << ": --jobs 1 and 4 wrote different archives";
    sizes[c.Name()] = one.bytes.size();
    // Pack has removed its file, so the bytes are written out again for verifying and extracting.
    WriteAll(d / "level.h4r", one.bytes);
    NullProgress quiet;
    EXPECT_TRUE(VerifyArchive(d / "level.h4r", quiet).Ok()) << c.Name();
    RowList list;
    ReadArchiveIndex(d / "level.h4r", "", list, quiet);
    TempDir ws;
    fs::create_directory(ws.path() / "extracted");
    ASSERT_TRUE(ExtractAll(d / "level.h4r", ws.path().string() + "/", list.rows, quiet).Ok()) << c.Name();
    const auto files = Snapshot(ws.path() / "extracted");
    // Empty just in the first round, because the sources produce files at any level; later rounds
    // compare with what is stored here.
    if (files_at_6.empty()) files_at_6 = files;
    EXPECT_TRUE(files == files_at_6) << c.Name() << ": the extracted files differ";
  }
  EXPECT_LT(sizes["level 9"], sizes["level 1"]);
  EXPECT_LT(sizes["level 1"], sizes["level 0"]);
  const std::string fast = Compression{6, true}.Name(), best = Compression{6, false, true}.Name();
  // Indexing a map with a missing name would add it with size 0, and 0 would pass as smaller. This
  // check makes sure that both sizes were measured.
  ASSERT_TRUE(sizes.contains(fast) && sizes.contains(best));
  EXPECT_LT(sizes[fast], sizes["level 0"]);
  EXPECT_LT(sizes[best], sizes["level 9"]) << "--best is smaller than zlib's best";

  // The command line: --level 6 is the default's bytes; --fast and --level the same for --jobs 1 and 4.
  const auto pack = [&](const std::string& out, std::vector<std::string> extra) {
    // The output is given without an extension and read back with .h4r. The file is left in place:
    // plain.h4r is used again as the starting archive for update.
    std::vector<std::string> args = {Cli(), "pack", d / out};
    for (const sabrel::PackRow& r : rows) args.push_back(sabrel::SourceFileOf(r));
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult run = RunProgram(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return Exists(d / (out + ".h4r")) ? ReadAll(d / (out + ".h4r")) : std::string();
  };
  EXPECT_TRUE(pack("plain", {}) == pack("six", {"--level", "6"}));
  // The first item spells out its type because that fixes the type of the list; the items in bare
  // braces are then converted to it.
  for (const std::vector<std::string>& how : {std::vector<std::string>{"--fast"}, {"--best"}, {"--level", "2"}}) {
    std::vector<std::string> one = how, four = how;
    one.insert(one.end(), {"--jobs", "1"});
    four.insert(four.end(), {"--jobs", "4"});
    EXPECT_TRUE(pack("a", one) == pack("b", four)) << how[0];
  }
  // table.t2 is the 300000-byte text file, large and compressible enough for the size comparisons
  // further down.
  const std::string file = src + "table.t2";
  // 10 and -1 lie just outside the range 0 to 9; the other two are not numbers. The three verbs
  // must refuse them alike.
  for (const char* bad : {"10", "-1", "x", ""}) {
    EXPECT_EQ(RunProgram({Cli(), "pack", d / "no", file, "--level", bad}).status, 64) << bad;
    EXPECT_EQ(RunProgram({Cli(), "gzip", file, d / "no.gz", "--level", bad}).status, 64) << bad;
    EXPECT_EQ(RunProgram({Cli(), "update", d / "a.h4r", file, "--level", bad}).status, 64) << bad;
  }
  // The ways of choosing the compression exclude one another, so a pair of them is refused as
  // wrong usage and neither wins.
  EXPECT_EQ(RunProgram({Cli(), "pack", d / "no", file, "--fast", "--level", "3"}).status, 64);
  EXPECT_EQ(RunProgram({Cli(), "pack", d / "no", file, "--fast", "--best"}).status, 64);
  EXPECT_FALSE(Exists(d / "no.h4r"));
  EXPECT_FALSE(Exists(d / "no.gz"));
  // update --fast and --best: the file packed by libdeflate, the archive whole.
  NullProgress quiet;
  for (const char* how : {"--fast", "--best"}) {
    // Starts again from the default archive, so --best does not work on what --fast has just
    // written.
    WriteAll(d / "a.h4r", ReadAll(d / "plain.h4r"));
    ASSERT_EQ(RunProgram({Cli(), "update", d / "a.h4r", file, how}).status, 0) << how;
    EXPECT_TRUE(VerifyArchive(d / "a.h4r", quiet).Ok()) << how;
  }

  // GNU gzip tests and unpacks every level's gzip file; the gzip verb's
  // --best is smaller than its level 9, --fast than its level 0 (stored).
  std::map<std::string, uint64_t> gz_sizes;
  for (const std::vector<std::string>& how :
       {std::vector<std::string>{"--level", "0"}, {"--level", "1"}, {"--level", "9"}, {"--fast"}, {"--best"}}) {
    std::vector<std::string> args = {Cli(), "gzip", file, d / "t.gz"};
    args.insert(args.end(), how.begin(), how.end());
    ASSERT_EQ(RunProgram(args).status, 0) << how[0];
    EXPECT_EQ(RunProgram({"gzip", "-t", d / "t.gz"}).status, 0) << how.back();
    // Runs the system's gzip, which must be installed. The output is compared with the source, as
    // a passing -t does not show that the right content was packed.
    const RunResult out = RunProgram({"gzip", "-dc", d / "t.gz"});
    EXPECT_TRUE(out.out == ReadAll(file)) << how.back();
    // The last word is the key, so {"--level", "9"} is stored under "9" and {"--fast"} under
    // "--fast".
    gz_sizes[how.back()] = fs::file_size(d / "t.gz");
  }
  EXPECT_LT(gz_sizes["--best"], gz_sizes["9"]);
  EXPECT_LT(gz_sizes["9"], gz_sizes["1"]);
  EXPECT_LT(gz_sizes["--fast"], gz_sizes["0"]);
  // In place, as the gzip tool does.
  WriteAll(d / "in-place", ReadAll(file));
  ASSERT_EQ(
      RunProgram({Cli(), "gzip", "--in-place", d / "in-place", "--workspace", d.path().string(), "--fast"}).status, 0);
  // The packed file keeps a name without .gz. With -c gzip writes to its output and does not need
  // the suffix to derive a file name.
  EXPECT_TRUE(RunProgram({"gzip", "-dc", d / "in-place"}).out == ReadAll(file));
}
