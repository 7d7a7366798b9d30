// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-archive tools: verify finds each kind of fault, diff compares by
// entry and unpacked content, update patches in place and keeps every other
// member's bytes, and the name search.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <csignal>
#include <set>

#include "binio.h"
#include "explorer/core/inspect.h"
#include "fixtures.h"
#include "h4r/index.h"
#include "h4r/record.h"
#include "platform/files.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A gzip member of `data` at zlib level `level` (other bytes than GzipBytes').
std::string GzipAtLevel(const std::string& data, int level) {
  // deflateInit2 reads zalloc, zfree and opaque, so the stream starts zeroed: null there picks
  // zlib's own allocator.
  z_stream z{};
  // The window bits of 31 are 15 for the largest window plus 16, which makes zlib write a gzip
  // header and trailer instead of its own wrapper.
  deflateInit2(&z, level, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  // deflateBound takes the stream just initialised, so it must come after deflateInit2. With the
  // whole bound available as output, the single Z_FINISH call below can complete the member
  // without a loop.
  std::string out(deflateBound(&z, uLong(data.size())) + 32, '\0');
  // zlib declares next_in as non-const by default but does not write to the input, hence the
  // const_cast.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  // total_out is read while the stream still exists; deflateEnd comes after it. The resize drops
  // the unused part of the bound.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The archive with its records changed by `edit` (numbers only: the index
// keeps its size, so the payloads stay where they are).
std::string EditRecords(const std::string& archive, const std::function<void(std::vector<h4r::Record>&)>& edit) {
  // Expects an archive whose index stands right behind the header, as the builder lays it out. The
  // count is not written again, so `edit` may change records but must not add or drop any.
  std::vector<h4r::Record> records;
  EXPECT_TRUE(h4r::ParseIndex(archive, records).Ok());
  edit(records);
  // The first 12 bytes, the header and the record count, are kept as they are; the edited records
  // are then encoded behind them.
  std::string head = archive.substr(0, 12);
  for (const h4r::Record& r : records) h4r::EncodeRecord(r, head);
  // The new head covers exactly as many bytes as the old one, so cutting the archive at
  // head.size() resumes at the first byte after the old index.
  return head + archive.substr(head.size());
}

// The same archive with its index moved behind the payloads (the header says where).
std::string IndexAtTheEnd(const std::string& archive) {
  // Works on an archive whose first record is a data entry with the lowest offset, since that
  // offset is taken as the start of all payloads. The result is header, payloads, index, with the
  // payload bytes unchanged.
  std::vector<h4r::Record> records;
  EXPECT_TRUE(h4r::ParseIndex(archive, records).Ok());
  std::string index;
  AppendLE32(index, uint32_t(records.size()));
  const uint32_t first = records.front().offset;
  std::string payloads = archive.substr(first);
  for (h4r::Record& r : records) {
    // Payloads now start right behind the header, so an offset moves down by first - kHeaderSize;
    // the first record lands on kHeaderSize itself. Extra objects have no payload and keep their
    // offset: the unsigned subtraction would wrap for an offset of 0.
    if (!r.IsExtra()) r.offset = r.offset - first + h4r::kHeaderSize;
    h4r::EncodeRecord(r, index);
  }
  // The header carries the position of the index, which is now the header's own size plus that of
  // the payloads.
  return h4r::EncodeHeader(uint32_t(h4r::kHeaderSize + payloads.size())) + payloads + index;
}

// A failed parse is recorded but does not stop the caller, so tests that index into the result
// check its size first where it may vary.
std::vector<h4r::Record> Records(const std::string& archive) {
  std::vector<h4r::Record> records;
  EXPECT_TRUE(h4r::ParseIndex(archive, records).Ok());
  return records;
}

// substr throws when the offset lies beyond the end, and gives a shorter string when only the
// stored size runs over it.
std::string PayloadOf(const std::string& archive, const h4r::Record& r) { return archive.substr(r.offset, r.stored); }

// The 5000 bytes are part of the expected messages below (5001, 5016), so a change here must be
// carried over to them.
const std::string kText = TextBytes(5000, 7);

// Gives the builder rather than the bytes, so a case can append one bad entry before Build. The
// order counts: the cases edit rows 0, 2 and 3 by index, and bink.b has the last payload, so
// cutting the end of the file hurts that entry alone. The sums 19 + 8 and 16 + 8 are the header
// plus the eight bytes of "mp3 data" or "campaign".
ArchiveBuilder GoodArchive() {
  return std::move(ArchiveBuilder()
                       .Data("table.a.h4d", GzipBytes(kText), uint32_t(kText.size()))
                       .Data("sound.s.h4d", SoundPayload("mp3 data"), 19 + 8)
                       .Data("game_maps.m.h4d", MapPayload("campaign"), 16 + 8, "C:\\", 1)
                       .Data("bink.b.h4d", "video", 5, "C:\\", 1)
                       .Extra("adv_object.e.h4d", "adv_object.f.h4d"));
}

}  // namespace

// Runs a table of archives through VerifyArchive and through the command line. A faulty case holds
// one fault in one entry, so the test can demand exactly one bad entry and also shows that sound
// neighbours are not blamed.
TEST(Verify, FindsEachKindOfFault) {
  const std::string good = GoodArchive().Build();
  const std::vector<h4r::Record> recs = Records(good);
  struct Case {
    const char* what;
    std::string bytes;
    std::string name;    // the one bad entry ("" : none)
    std::string reason;  // part of its reason
    int status;
  };
  std::string bad_crc = good, bad_length = good;
  // A gzip member ends with eight bytes, CRC-32 then unpacked length, four bytes apiece. Size - 8
  // is thus the first byte of the checksum and size - 4 the first of the length. Flipping one bit
  // is sure to change the value, while the compressed data stays readable.
  bad_crc[recs[0].offset + recs[0].stored - 8] ^= 1;     // the member's CRC-32
  bad_length[recs[0].offset + recs[0].stored - 4] ^= 1;  // its length
  const std::string sound_body = "mp3 data";
  // The number in the header is 999 while the body has eight bytes. The rows built from these
  // strings give their true unpacked size, which leaves the header as the only thing at odds.
  std::string wrong_sound = h4r::SoundHeader(999) + sound_body;
  std::string wrong_map = h4r::MapHeader(999) + "campaign";
  // Sizes in the rows are chosen so that one check alone fails. "unpacked size" turns 5000 into
  // 5001; "stored size" says 4 for the five bytes of "video", which are stored as they are. In
  // "bytes after the member" the 16 zero bytes add to the 5000 real ones, hence 5016 in the
  // message. "index after the payloads" is a valid layout and must pass.
  const std::vector<Case> cases = {
      {"a good archive", good, "", "", 0},
      {"bad CRC-32", bad_crc, "table.a", "wrong CRC-32", 1},
      {"wrong length", bad_length, "table.a", "wrong length", 1},
      {"unpacked size", EditRecords(good, [](auto& r) { r[0].unpacked += 1; }), "table.a", "the index says 5001", 1},
      {"stored size", EditRecords(good, [](auto& r) { r[3].unpacked = 4; }), "bink.b", "differs from its unpacked", 1},
      {"past the end", good.substr(0, good.size() - 2), "bink.b", "beyond the end", 1},
      {"overlap",
       EditRecords(good,
                   [](auto& r) {
                     // Three bytes starting two into the map's payload of 24, so the row lies
                     // wholly inside it. Stored and unpacked sizes are both 3, or the size check
                     // would report the entry instead. The row that starts later is the one
                     // refused.
                     r[3].offset = r[2].offset + 2;
                     r[3].stored = 3;
                     r[3].unpacked = 3;
                   }),
       "bink.b", "overlaps that of game_maps.m", 1},
      {"inside the index",
       EditRecords(good,
                   [](auto& r) {
                     // Offset 20 is behind the 12 bytes of header and count, so it falls among the
                     // records.
                     r[3].offset = 20;
                     r[3].stored = 3;
                     r[3].unpacked = 3;
                   }),
       "bink.b", "overlaps the index", 1},
      {"index after the payloads", IndexAtTheEnd(good), "", "", 0},
      {"sound header", GoodArchive().Data("sound.x.h4d", GzipBytes(wrong_sound), uint32_t(wrong_sound.size())).Build(),
       "sound.x", "sound header does not match", 1},
      {"map header", GoodArchive().Data("game_maps.y.h4d", wrong_map, uint32_t(wrong_map.size()), "C:\\", 1).Build(),
       "game_maps.y", "map header does not match", 1},
      {"not gzip", GoodArchive().Data("table.z.h4d", "plain text", 10).Build(), "table.z", "not a gzip member", 1},
      {"bytes after the member",
       GoodArchive().Data("table.t.h4d", GzipBytes(kText) + std::string(16, '\0'), uint32_t(kText.size())).Build(),
       "table.t", "16 bytes follow the gzip member (it unpacks to 5016 bytes, the index says 5000)", 1},
      {"a member after zero padding",
       GoodArchive().Data("table.t.h4d", GzipBytes(kText) + std::string(4, '\0') + GzipBytes("x"), 5000).Build(),
       "table.t", std::to_string(4 + GzipBytes("x").size()) + " bytes follow the gzip member", 1},
      {"damaged index", good.substr(0, 30), "", "", 2},
  };
  TempDir d;
  for (const Case& c : cases) {
    WriteAll(d / "a.h4r", c.bytes);
    NullProgress p;
    // One job and three must give the same verdict, so the result cannot hang on how the work is
    // split.
    for (int jobs : {1, 3}) {
      const VerifyReport r = VerifyArchive(d / "a.h4r", p, jobs);
      // The report's grade, turned into an exit status, must equal what the command line returns
      // for the same archive further down.
      EXPECT_EQ(ExitStatus(r.grade()), c.status) << c.what << ": " << TextOf(r);
      // An empty name covers two outcomes: a good archive, and an index that cannot be read. The
      // latter has status 2 but still no bad entries, because the fault belongs to the archive as
      // a whole.
      if (c.name.empty()) {
        EXPECT_TRUE(r.bad.empty()) << c.what << ": " << (r.bad.empty() ? "" : r.bad[0].reason);
        continue;
      }
      // Must be an ASSERT: the lines below read bad[0], which does not exist in an empty list.
      ASSERT_EQ(r.bad.size(), 1u) << c.what << ": " << TextOf(r);
      EXPECT_EQ(r.bad[0].object_name, c.name) << c.what;
      EXPECT_NE(r.bad[0].reason.find(c.reason), std::string::npos) << c.what << ": " << r.bad[0].reason;
    }
    const RunResult cli = RunProgram({Cli(), "verify", d / "a.h4r"});
    EXPECT_EQ(cli.status, c.status) << c.what << ": " << cli.err;
    if (!c.name.empty()) {
      // The inner find gives the first tab and the outer one the second, so the comparison takes
      // the first two columns, such as "table", tab, "table.a", and leaves out what follows.
      EXPECT_EQ(cli.out.substr(0, cli.out.find('\t', cli.out.find('\t') + 1)),
                std::string(h4r::ObjectTypeOf(c.name)) + "\t" + c.name)
          << c.what;
    }
  }
}

// Overlaps are found however they nest: two short rows inside one long
// payload, the second after the first has ended, are both refused.
TEST(Verify, FindsEveryRowInsideALongerPayload) {
  const std::string base = ArchiveBuilder()
                               .Data("bink.long.h4d", std::string(1000, 'L'), 1000)
                               .Data("bink.x.h4d", std::string(50, 'x'), 50)
                               .Data("bink.y.h4d", std::string(50, 'y'), 50)
                               .Build();
  const std::string nested = EditRecords(base, [](auto& r) {
    // Counted from the start of the long payload, it covers 0 to 1000, the first inner row 100 to
    // 150 and the second 400 to 450. A check against the preceding row alone would pass the
    // second, as 400 is past 150; the furthest end seen so far has to be remembered.
    r[1].offset = r[0].offset + 100;
    r[2].offset = r[0].offset + 400;  // past the end of the first inner row, inside the long one
  });
  TempDir d;
  WriteAll(d / "a.h4r", nested);
  NullProgress p;
  for (int jobs : {1, 3}) {
    const VerifyReport r = VerifyArchive(d / "a.h4r", p, jobs);
    // A set, because only the names matter here, not the order in which they are reported. The
    // long row itself must not be among them.
    std::set<std::string> bad;
    for (const BadEntry& b : r.bad) bad.insert(b.object_name);
    EXPECT_EQ(bad, (std::set<std::string>{"bink.x", "bink.y"})) << TextOf(r);
  }
}

TEST(Verify, PassesWhatPackWritesAndTheDemo) {
  TempDir d;
  // The closing slash is needed: file names are appended to this string directly.
  const std::string src = (d.path() / "src").string() + "/";
  fs::create_directories(src);
  std::vector<sabrel::PackRow> rows;
  // The mix covers an empty file, text that compresses well, noise that hardly does, and kinds
  // with a header of their own, so what the packer writes for them is held against what verify
  // demands.
  for (const auto& [name, bytes] :
       std::vector<std::pair<std::string, std::string>>{{"table.t", TextBytes(300000, 1)},
                                                        {"table.empty", ""},
                                                        {"sound.s.mp3", NoiseBytes(800000, 2)},
                                                        {"game_maps.m.h4c", TextBytes(1000, 3)},
                                                        {"bink.b.bik", NoiseBytes(70000, 4)},
                                                        {"actor_sequence.w", NoiseBytes(100, 5)}}) {
    WriteAll(src + name, bytes);
    rows.push_back(sabrel::MakeRowFromFile(src, name));
  }
  NullProgress p;
  // Stops the test if nothing was written, since verifying would then only report a missing file.
  ASSERT_TRUE(sabrel::MakeArchive(rows, d / "packed.h4r", p).written);
  EXPECT_TRUE(VerifyArchive(d / "packed.h4r", p).Ok()) << TextOf(VerifyArchive(d / "packed.h4r", p));
  const VerifyReport demo = VerifyArchive(VANTREL_TEST_DATA "/demo-reference.h4r", p);
  EXPECT_TRUE(demo.Ok()) << TextOf(demo);
  EXPECT_EQ(demo.checked, 7u);
  // An archive that cannot be opened gives 2, the same status as a damaged index, and not the 1 of
  // a bad entry.
  EXPECT_EQ(RunProgram({Cli(), "verify", d / "missing.h4r"}).status, 2);
}

TEST(Diff, EntriesByNameAndUnpackedContent) {
  // Equal length but different content, so sizes in the index cannot tell these two apart; only
  // the unpacked bytes can.
  const std::string one = TextBytes(20000, 1), two = TextBytes(20000, 2);
  // Holds table.b twice with different content, to test that rows sharing a name are not folded
  // into one.
  const std::string old_archive = ArchiveBuilder()
                                      .Data("table.a.h4d", GzipBytes(one), 20000)
                                      .Data("table.b.h4d", GzipBytes(one), 20000)
                                      .Data("table.b.h4d", GzipBytes(two), 20000)
                                      .Extra("adv_object.e.h4d", "adv_object.l1.h4d")
                                      .Data("sound.c.h4d", SoundPayload("x"), 20)
                                      .Build();
  // The same entries at another compression and with other folders: no difference.
  const std::string recompressed = ArchiveBuilder()
                                       .Data("table.a.h4d", GzipAtLevel(one, 1), 20000, "D:\\other\\")
                                       .Data("table.b.h4d", GzipAtLevel(one, 9), 20000)
                                       .Data("table.b.h4d", GzipAtLevel(two, 1), 20000)
                                       .Extra("adv_object.e.h4d", "adv_object.l1.h4d")
                                       .Data("sound.c.h4d", SoundPayload("x"), 20)
                                       .Build();
  const std::string new_archive = ArchiveBuilder()
                                      .Data("table.a.h4d", GzipAtLevel(one, 1), 20000)
                                      .Data("table.b.h4d", GzipBytes(one), 20000)
                                      .Data("table.b.h4d", GzipBytes(one + "!"), 20001)  // the second b changed
                                      .Data("table.d.h4d", GzipBytes("new"), 3)
                                      .Extra("adv_object.e.h4d", "adv_object.l2.h4d")  // another link
                                      .Build();
  TempDir d;
  WriteAll(d / "old.h4r", old_archive);
  WriteAll(d / "same.h4r", recompressed);
  WriteAll(d / "new.h4r", new_archive);
  // Row a has other compressed bytes and another folder, and both b rows are recompressed, yet no
  // change may be reported: neither the packed form nor the folder counts.
  DiffReport same = DiffArchives(d / "old.h4r", d / "same.h4r");
  EXPECT_TRUE(same.Ok());
  EXPECT_TRUE(same.changes.empty());
  const RunResult cli_same = RunProgram({Cli(), "diff", d / "old.h4r", d / "same.h4r"});
  EXPECT_EQ(cli_same.status, 0) << cli_same.err;
  EXPECT_EQ(cli_same.out, "");

  const RunResult cli = RunProgram({Cli(), "diff", d / "old.h4r", d / "new.h4r"});
  EXPECT_EQ(cli.status, 1) << cli.err;
  // Changed and added entries come in the order of the new archive, removed ones after them.
  // table.a is absent because only its compression differs, and table.b appears once because its
  // first row is equal. The extra object has no content, so its M comes from the link alone.
  EXPECT_EQ(cli.out, "M\ttable\ttable.b\nA\ttable\ttable.d\nM\tadv_object\tadv_object.e\nD\tsound\tsound.c\n");
  // Damaged data is an error, not a difference.
  std::string damaged = new_archive;
  const auto recs = Records(new_archive);
  // Breaks the checksum of the first table.b, whose text equals the old one. The diff must stop
  // with status 2 rather than call it changed or equal.
  damaged[recs[1].offset + recs[1].stored - 8] ^= 1;
  WriteAll(d / "damaged.h4r", damaged);
  const RunResult bad = RunProgram({Cli(), "diff", d / "old.h4r", d / "damaged.h4r"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("Cannot read table.b in " + (d / "damaged.h4r")), std::string::npos) << bad.err;
  EXPECT_EQ(RunProgram({Cli(), "diff", d / "old.h4r", d / "missing.h4r"}).status, 2);
}

TEST(Update, ReplacesAddsRemovesAndCopiesTheRestAsItIs) {
  TempDir d;
  const std::string old_archive = ArchiveBuilder()
                                      .Data("table.a.h4d", GzipBytes(TextBytes(9000, 1)), 9000)
                                      .Data("table.x.h4d", GzipBytes("x1"), 2)
                                      .Data("bink.v.h4d", NoiseBytes(4000, 2), 4000, "C:\\", 1)
                                      .Data("table.x.h4d", GzipBytes("x2"), 2)
                                      .Data("sound.gone.h4d", SoundPayload("bye"), 22)
                                      .Extra("adv_object.e.h4d", "adv_object.f.h4d")
                                      .Build();
  WriteAll(d / "a.h4r", old_archive);
  // A mode unlikely to be the default, so an update that lost the permissions of the archive would
  // show in the stat check below.
  chmod((d / "a.h4r").c_str(), 0640);
  const std::string src = (d.path() / "src").string() + "/";
  fs::create_directories(src);
  WriteAll(src + "table.x", "the new x");
  WriteAll(src + "table.n", "a new entry");
  // One run does all the kinds of change: table.x exists twice and is replaced, table.n is new,
  // sound.gone goes, and nothing.here matches no entry. That last name must cost the status
  // without holding back the rest.
  const RunResult run = RunProgram(
      {Cli(), "update", d / "a.h4r", src + "table.x", src + "table.n", "--remove", "sound.gone", "nothing.here"});
  EXPECT_EQ(run.status, 1) << run.err;  // a name to remove that names nothing
  EXPECT_NE(run.err.find("1 added, 1 removed"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("no entry named nothing.here"), std::string::npos) << run.err;

  const std::string now = ReadAll(d / "a.h4r");
  struct stat st {};
  stat((d / "a.h4r").c_str(), &st);
  // The mask drops the file type bits of st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  const auto before = Records(old_archive), after = Records(now);
  // Six old rows, one removed and one added.
  ASSERT_EQ(after.size(), 6u);
  // The added entry goes behind the last data entry and ahead of the extra object; the others keep
  // their relative order.
  const std::vector<std::string> names = {"table.a.h4d", "table.x.h4d", "bink.v.h4d",
                                          "table.x.h4d", "table.n.h4d", "adv_object.e.h4d"};
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(after[i].name, names[i]) << i;
  // Untouched members are the old bytes; both x rows hold the new file.
  EXPECT_TRUE(PayloadOf(now, after[0]) == PayloadOf(old_archive, before[0]));
  // Compared with == inside EXPECT_TRUE, so a failure does not print thousands of raw bytes.
  EXPECT_TRUE(PayloadOf(now, after[2]) == PayloadOf(old_archive, before[2]));
  EXPECT_EQ(after[5].link, "adv_object.f.h4d");
  NullProgress p;
  EXPECT_TRUE(VerifyArchive(d / "a.h4r", p).Ok());
  WriteAll(d / "old.h4r", old_archive);
  EXPECT_EQ(RunProgram({Cli(), "diff", d / "old.h4r", d / "a.h4r"}).out,
            "M\ttable\ttable.x\nM\ttable\ttable.x\nA\ttable\ttable.n\nD\tsound\tsound.gone\n");
  // The changes as a mod of their own: the A and M rows, their payloads as stored.
  const RunResult exported = RunProgram({Cli(), "diff", d / "old.h4r", d / "a.h4r", "--export", d / "mod.h4r"});
  // Exporting does not alter the status of a diff: 1 still means that the archives differ.
  EXPECT_EQ(exported.status, 1) << exported.err;
  EXPECT_NE(exported.err.find("3 entries exported to " + (d / "mod.h4r")), std::string::npos) << exported.err;
  const std::string mod = ReadAll(d / "mod.h4r");
  const auto mod_recs = Records(mod);
  ASSERT_EQ(mod_recs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Maps 0, 1 and 2 to rows 1, 3 and 4 of the updated archive: both table.x rows and then
    // table.n.
    EXPECT_EQ(mod_recs[i].name, after[i == 2 ? 4 : 2 * i + 1].name) << i;
    EXPECT_TRUE(PayloadOf(mod, mod_recs[i]) == PayloadOf(now, after[i == 2 ? 4 : 2 * i + 1])) << i;
  }
  EXPECT_TRUE(VerifyArchive(d / "mod.h4r", p).Ok());
  // With nothing changed the export still writes a file, a valid archive without entries.
  EXPECT_EQ(RunProgram({Cli(), "diff", d / "a.h4r", d / "a.h4r", "--export", d / "none.h4r"}).status, 0);
  EXPECT_TRUE(Records(ReadAll(d / "none.h4r")).empty());
  // The mod never replaces an archive compared, however it is spelled.
  fs::create_symlink(d / "a.h4r", d / "link.h4r");
  const std::string old_bytes = ReadAll(d / "old.h4r");
  // Covers an absolute path, a relative one, the older of the two archives and a symbolic link, so
  // comparing the names as text would not be enough.
  for (const std::string& mod_name : {d / "a.h4r", std::string("./a.h4r"), (d / "old.h4r"), std::string("link.h4r")}) {
    // Run through a shell that first changes directory, because the relative spellings mean
    // something only from there.
    const RunResult same = RunProgram(
        {"sh", "-c",
         "cd '" + d.path().string() + "' && '" + Cli() + "' diff old.h4r a.h4r --export '" + mod_name + "'"});
    EXPECT_EQ(same.status, 2) << mod_name << ": " << same.err;
    EXPECT_NE(same.err.find("an archive compared: give the mod a name of its own; nothing was written."),
              std::string::npos)
        << same.err;
    EXPECT_TRUE(ReadAll(d / "a.h4r") == now);
    EXPECT_TRUE(ReadAll(d / "old.h4r") == old_bytes);
  }
  // A link to another file: the mod is written through it, the link stays.
  WriteAll(d / "real-mod.h4r", "an earlier mod");
  fs::create_symlink(d / "real-mod.h4r", d / "mod-link.h4r");
  EXPECT_EQ(RunProgram({Cli(), "diff", d / "old.h4r", d / "a.h4r", "--export", d / "mod-link.h4r"}).status, 1);
  EXPECT_TRUE(fs::is_symlink(d / "mod-link.h4r"));
  EXPECT_TRUE(ReadAll(d / "real-mod.h4r") == mod);
  // An added entry whose member is damaged goes into the mod as stored, and is said.
  std::string broken = GzipBytes("added text");
  broken[broken.size() - 6] ^= 0x55;  // its CRC-32
  WriteAll(d / "broken.h4r",
           ArchiveBuilder().Data("table.fine.h4d", GzipBytes("fine"), 4).Data("table.bad.h4d", broken, 10).Build());
  // Against an empty archive both entries count as added, so the damaged one reaches the export
  // without a counterpart.
  WriteAll(d / "empty.h4r", ArchiveBuilder().Build());
  const RunResult damaged =
      RunProgram({Cli(), "diff", d / "empty.h4r", d / "broken.h4r", "--export", d / "damaged-mod.h4r"});
  EXPECT_EQ(damaged.status, 3) << damaged.err;  // its own status: not "they differ" (1)
  // The export itself fails on it (the window says so as a failure, not a warning).
  const ExportReport report =
      ExportChanges(d / "broken.h4r", DiffArchives(d / "empty.h4r", d / "broken.h4r"), d / "core-mod.h4r");
  // The damaged entry is counted among the exported ones too: two written, one of them damaged.
  EXPECT_EQ(report.exported, 2u);
  EXPECT_EQ(report.damaged.size(), 1u);
  EXPECT_EQ(report.Texts(Grade::kFailed).size(), 1u) << TextOf(report);
  EXPECT_FALSE(report.Succeeded());
  EXPECT_NE(
      damaged.err.find(d / "damaged-mod.h4r" + ": table.bad is damaged (as it is in " + (d / "broken.h4r") + "): "),
      std::string::npos)
      << damaged.err;
  EXPECT_NE(damaged.err.find("2 entries exported to " + (d / "damaged-mod.h4r") + "; 1 of them damaged"),
            std::string::npos)
      << damaged.err;
  EXPECT_EQ(damaged.err.find("table.fine is damaged"), std::string::npos) << damaged.err;

  // A file that cannot be packed keeps its old row; the rest is applied.
  const std::string kept = ReadAll(d / "a.h4r");
  // A FIFO exists but is no regular file, and opening one for reading normally blocks until a
  // writer appears. The update has to turn it away rather than wait.
  mkfifo((src + "table.a").c_str(), 0600);
  WriteAll(src + "table.n", "newer");
  const RunResult partly = RunProgram({Cli(), "update", d / "a.h4r", src + "table.a", src + "table.n"});
  EXPECT_EQ(partly.status, 1) << partly.err;
  const std::string later = ReadAll(d / "a.h4r");
  const auto later_recs = Records(later);
  EXPECT_TRUE(PayloadOf(later, later_recs[0]) == PayloadOf(kept, Records(kept)[0]));
  EXPECT_TRUE(VerifyArchive(d / "a.h4r", p).Ok());

  // A full disk, a damaged archive or a read-only one: nothing changes.
  const std::string whole = ReadAll(d / "a.h4r");
  // Noise does not compress, so the packed entry stays far above the 64 KiB allowed below.
  WriteAll(src + "table.big", NoiseBytes(200000, 9));
  {
    // Lives only within these braces, so the files written afterwards are not held to the limit.
    DiskFull full(64 * 1024);
    const sabrel::UpdateResult r =
        sabrel::UpdateArchive(d / "a.h4r", {sabrel::MakeRowFromFile(src, "table.big")}, {}, p);
    EXPECT_TRUE(r.Fatal());
    EXPECT_EQ(r.FatalFault(), Fault::kDiskFull);  // what callers act on, whatever the words
    EXPECT_NE(sabrel::UpdateSummary(d / "a.h4r", r).find("nothing was changed"), std::string::npos);
  }
  EXPECT_TRUE(ReadAll(d / "a.h4r") == whole);
  // 40 bytes end inside the index, so the archive cannot be read at all. The update must fail and
  // leave even this remnant as it was.
  WriteAll(d / "cut.h4r", whole.substr(0, 40));
  EXPECT_EQ(RunProgram({Cli(), "update", d / "cut.h4r", src + "table.n"}).status, 2);
  EXPECT_TRUE(ReadAll(d / "cut.h4r") == whole.substr(0, 40));
  // The index reader's kind comes up through update, diff and export.
  const sabrel::UpdateResult cut =
      sabrel::UpdateArchive(d / "cut.h4r", {sabrel::MakeRowFromFile(src, "table.n")}, {}, p);
  EXPECT_EQ(cut.FatalFault(), Fault::kDamaged) << TextOf(cut);
  EXPECT_TRUE(cut.First(Grade::kFatal).ends_with("; nothing was changed.")) << TextOf(cut);
  const DiffReport diff = DiffArchives(d / "a.h4r", d / "cut.h4r");
  EXPECT_EQ(diff.FatalFault(), Fault::kDamaged) << TextOf(diff);
  // Looks through the whole directory after all runs so far, failed ones included: none may leave
  // a work file behind.
  for (const auto& e : fs::directory_iterator(d.path()))
    EXPECT_FALSE(IsScratchName(e.path().filename().string())) << e.path();

  // Called off after the second file: nothing changes, no work file stays.
  struct CancelAfter final : ProgressSink {
    // Counts the steps reported and answers "cancelled" from the limit on, so with 2 the update is
    // called off while the third file is outstanding.
    int steps = 0, limit;
    explicit CancelAfter(int n) : limit(n) {}
    void Start(int64_t) override {}
    void Step() override { ++steps; }
    void Finish() override {}
    bool Cancelled() override { return steps >= limit; }
  } cancel(2);
  const sabrel::UpdateResult r =
      sabrel::UpdateArchive(d / "a.h4r",
                            {sabrel::MakeRowFromFile(src, "table.n"), sabrel::MakeRowFromFile(src, "table.x"),
                             sabrel::MakeRowFromFile(src, "table.big")},
                            {}, cancel);
  EXPECT_TRUE(r.Cancelled());
  EXPECT_EQ(r.FatalFault(), Fault::kCancelled);
  EXPECT_FALSE(r.written);
  // Two steps were reported for three rows, hence "2 of 3".
  EXPECT_EQ(sabrel::UpdateSummary(d / "a.h4r", r),
            "Update cancelled after 2 of 3 files; " + (d / "a.h4r") + " was not changed.");
  EXPECT_TRUE(ReadAll(d / "a.h4r") == whole);
  for (const auto& e : fs::directory_iterator(d.path()))
    EXPECT_FALSE(IsScratchName(e.path().filename().string())) << e.path();
}

// An empty file of a kind stored as it is (a .bik) has an empty payload: it is
// still a data entry with its place, never written as an extra object
// (offset 0), by update as by pack.
TEST(Update, AnEmptyStoredFileStaysADataEntry) {
  TempDir d;
  WriteAll(d / "a.h4r", ArchiveBuilder().Data("table.a.h4d", GzipBytes("a"), 1).Build());
  WriteAll(d / "bink.empty.bik", "");
  // Comes after the empty file on both command lines, so the entry with no bytes has another data
  // entry behind it and is not simply the last.
  WriteAll(d / "table.after", "after");
  ASSERT_EQ(RunProgram({Cli(), "update", d / "a.h4r", d / "bink.empty.bik", d / "table.after"}).status, 0);
  // The name is given without its extension; the archive appears as p.h4r.
  ASSERT_EQ(RunProgram({Cli(), "pack", d / "p", d / "bink.empty.bik", d / "table.after"}).status, 0);
  for (const std::string& archive : {d / "a.h4r", d / "p.h4r"}) {
    const auto recs = Records(ReadAll(archive));
    // Entries are stored under .h4d whatever the file's own extension was.
    const auto empty = std::find_if(recs.begin(), recs.end(), [](auto& r) { return r.name == "bink.empty.h4d"; });
    // Guards the uses of `empty` below: dereferencing end() is undefined.
    ASSERT_NE(empty, recs.end()) << archive;
    EXPECT_FALSE(empty->IsExtra()) << archive << ": offset " << empty->offset;
    EXPECT_EQ(empty->stored, 0u);
    const RunResult listed = RunProgram({Cli(), "list", archive, "--type", "bink"});
    EXPECT_NE(listed.out.find("\tbink\tbink.empty\t"), std::string::npos) << listed.out;
    NullProgress p;
    EXPECT_TRUE(VerifyArchive(archive, p).Ok()) << archive;
  }
}

TEST(Find, NamesMatchAnywhereWithoutCaseWithWildcards) {
  // A pattern may match anywhere in the name. A star stands for any run, even an empty one, and a
  // question mark for exactly one character, so "d?mo" misses "dmo". Parts must follow in order:
  // "a*b*c" fits "xaxbxcx", but in "xaxcxbx" no c comes after the b. The dot is an ordinary
  // character.
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"", "anything", true},
      {"demo", "table.DEMO_names", true},
      {"Demo_N", "table.demo_names", true},
      {"demo*names", "table.demo_x_names", true},
      {"d?mo", "table.demo", true},
      {"d?mo", "table.dmo", false},
      {"*", "", true},
      {"x", "table.demo", false},
      {"a*b*c", "xaxbxcx", true},
      {"a*b*c", "xaxcxbx", false},
      {"??", "a", false},
      {"t?ble.", "table.a", true},
  };
  for (const Case& c : cases) EXPECT_EQ(NameMatches(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  TempDir d;
  std::string demo = ReadAll(VANTREL_TEST_DATA "/demo-reference.h4r");
  WriteAll(d / "demo.h4r", demo);
  const RunResult r = RunProgram({Cli(), "list", d / "demo.h4r", "--name", "DEMO_?a"});
  EXPECT_EQ(r.status, 0);
  // The count goes to stderr and the rows to stdout, so the two are checked apart.
  EXPECT_EQ(r.err, "3\n");  // demo_names, demo_banner, demo_walk
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
  // An extra object is found by its own name, not its link's.
  EXPECT_EQ(RunProgram({Cli(), "list", d / "demo.h4r", "--name", "base"}).err, "0\n");
}
