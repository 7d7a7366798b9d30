// SPDX-License-Identifier: GPL-3.0-or-later
// update, verify and diff given what is not an archive file (devices, FIFOs,
// files of zeros), run twice at once or raced by a change in place, and fed
// rows that share one bomb member.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "explorer/core/extract.h"
#include "explorer/core/inspect.h"
#include "explorer/core/listing.h"
#include "fixtures.h"
#include "h4r/payload.h"
#include "h4r/record.h"
#include "imagefiles.h"
#include "platform/files.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

std::vector<std::string> WorkFiles(const fs::path& root) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (IsScratchName(e.path().filename().string())) out.push_back(e.path().string());
  return out;
}

std::string SmallArchive() {
  return ArchiveBuilder()
      .Data("table.a.h4d", GzipBytes("first"), 5)
      .Data("table.b.h4d", GzipBytes("second"), 6)
      .Build();
}

// Runs a time-limited command line; the limit turns a blocked read into a failure, not a hang.
RunResult Timed(const std::vector<std::string>& argv) {
  std::vector<std::string> all = {"timeout", "10"};
  all.insert(all.end(), argv.begin(), argv.end());
  return RunProgram(all);
}

}  // namespace

// What is not a regular file is never read as an empty archive nor replaced
// by one; a file of zeros is a damaged archive, as verify says.
TEST(OddTargets, DevicesFifosAndZerosAreNeitherReadNorReplaced) {
  TempDir d;
  WriteAll(d / "table.new", "new table");
  ASSERT_EQ(mkfifo((d / "fifo.h4r").c_str(), 0644), 0);
  WriteAll(d / "zeros.h4r", std::string(100, '\0'));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(mknod((d / "zero.h4r").c_str(), S_IFCHR | 0644, makedev(1, 5)), 0);  // as /dev/zero
  }
  struct Case {
    std::string archive, reason;
  };
  std::vector<Case> cases = {{d / "fifo.h4r", "it is a FIFO"},
                             {d / "zeros.h4r", "the index starts at 0, inside the 8-byte header"}};
  if (root) cases.push_back({d / "zero.h4r", "it is a device"});
  for (const Case& c : cases) {
    RunResult r = Timed({Cli(), "update", c.archive, d / "table.new"});
    EXPECT_EQ(r.status, 2) << c.archive << ": " << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    if (c.archive == d / "zeros.h4r") {
      EXPECT_TRUE(r.err.ends_with("header; nothing was changed.\n")) << r.err;
    }
    r = Timed({Cli(), "diff", c.archive, c.archive});
    EXPECT_EQ(r.status, 2) << c.archive << ": " << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    r = Timed({Cli(), "verify", c.archive});
    EXPECT_EQ(r.status, 2) << c.archive << ": " << r.err;
  }
  EXPECT_EQ(ReadAll(d / "zeros.h4r"), std::string(100, '\0'));
  struct stat st {};
  ASSERT_EQ(lstat((d / "fifo.h4r").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (root) {
    ASSERT_EQ(lstat((d / "zero.h4r").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  // Every replace-by-rename refuses such a target, whoever asks.
  ScratchFile scratch(d.path(), "t");
  ASSERT_TRUE(scratch.ok());
  Why why;
  EXPECT_FALSE(scratch.CommitTo(d / "fifo.h4r", why));
  EXPECT_EQ(why.text, "Cannot create file " + (d / "fifo.h4r") + " (it is a FIFO (named pipe))");
  EXPECT_EQ(why.fault, Fault::kNotRegular);
  EXPECT_TRUE(WorkFiles(d.path()).empty());
}

namespace {
std::string g_archive;
RunResult g_second, g_pack;
void SecondUpdate(const std::string&) {
  const std::string table_b = fs::path(g_archive).parent_path() / "table.b";
  g_second = RunProgram({Cli(), "update", g_archive, table_b});
  g_pack = RunProgram({Cli(), "pack", g_archive, table_b});
}
void ChangeInPlace(const std::string& target) {
  std::FILE* f = std::fopen(target.c_str(), "ab");
  std::fputs("changed in place", f);
  std::fclose(f);
}
struct CommitHook {
  explicit CommitHook(void (*hook)(const std::string&)) { ScratchFile::SetCommitHook(hook); }
  ~CommitHook() { ScratchFile::SetCommitHook(nullptr); }
};
}  // namespace

// Two updates at once: the second one refuses while the first holds the
// archive, so neither change is lost; a change in place after the check is
// kept and the update ends with nothing changed.
TEST(UpdateRaces, ASecondUpdateWaitsItsTurnAndAChangeInPlaceIsKept) {
  TempDir d;
  g_archive = d / "a.h4r";
  WriteAll(g_archive, SmallArchive());
  WriteAll(d / "table.a", "new a");
  WriteAll(d / "table.b", "new b");
  NullProgress p;
  {
    CommitHook hook(SecondUpdate);  // runs just before the first update's rename
    const sabrel::UpdateResult r =
        sabrel::UpdateArchive(g_archive, {sabrel::MakeRowFromFile(d / "", "table.a")}, {}, p);
    EXPECT_TRUE(r.written) << r.First(Grade::kFatal);
  }
  EXPECT_EQ(g_second.status, 2) << g_second.err;
  EXPECT_NE(g_second.err.find(g_archive + " is being updated by another program; nothing was changed."),
            std::string::npos)
      << g_second.err;
  EXPECT_EQ(g_pack.status, 2) << g_pack.err;
  EXPECT_NE(g_pack.err.find(g_archive + " is being updated by another program; nothing was written."),
            std::string::npos)
      << g_pack.err;
  // Once the first is done, the second goes through: both changes are there.
  ASSERT_EQ(RunProgram({Cli(), "update", g_archive, d / "table.b"}).status, 0);
  ASSERT_EQ(RunProgram({Cli(), "extract", g_archive, "--workspace", d / "ws"}).status, 0);
  EXPECT_EQ(ReadAll(d / "ws/extracted/table/table.a"), "new a");
  EXPECT_EQ(ReadAll(d / "ws/extracted/table/table.b"), "new b");

  const std::string before = ReadAll(g_archive);
  {
    CommitHook hook(ChangeInPlace);
    const sabrel::UpdateResult r =
        sabrel::UpdateArchive(g_archive, {sabrel::MakeRowFromFile(d / "", "table.a")}, {}, p);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.First(Grade::kFatal), g_archive + " changed while it was being updated; nothing was changed.");
    EXPECT_EQ(r.FatalFault(), Fault::kChanged);
  }
  EXPECT_EQ(ReadAll(g_archive), before + "changed in place");
  EXPECT_TRUE(WorkFiles(d.path()).empty());
}

namespace {
// The archive rewritten in place with `bytes` of the same length, its times
// set back to what they were: all a user can do to hide the change.
void RewriteKeepingTimes(const std::string& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
std::string g_swapped;
void SwapInPlace(const std::string&) { RewriteKeepingTimes(g_archive, g_swapped); }
}  // namespace

// An archive rewritten in place with its length and times kept (its entries'
// payloads swapped) is not the archive listed: extract, update and export
// refuse it instead of writing one entry's bytes under another's name.
TEST(ListedArchives, ARewriteInPlaceWithItsTimesSetBackIsSeen) {
  TempDir d;
  g_archive = d / "a.h4r";
  const std::string m = GzipBytes("the m table"), n = GzipBytes("the n table");
  ASSERT_EQ(m.size(), n.size());
  const std::string original = ArchiveBuilder().Data("table.m.h4d", m, 11).Data("table.n.h4d", n, 11).Build();
  g_swapped = ArchiveBuilder().Data("table.m.h4d", n, 11).Data("table.n.h4d", m, 11).Build();
  ASSERT_EQ(original.size(), g_swapped.size());
  WriteAll(g_archive, original);

  // Extract: listed, then rewritten.
  RowList rows;
  NullProgress quiet;
  const IndexReport listed = ReadArchiveIndex(g_archive, "", rows, quiet);
  ASSERT_TRUE(listed.Ok());
  RewriteKeepingTimes(g_archive, g_swapped);
  const ExtractReport extracted = ExtractRow(g_archive, d / "ws/", rows.rows.at(0), &listed.identity);
  EXPECT_TRUE(extracted.Fatal());
  EXPECT_NE(extracted.First(Grade::kFatal).find("changed since it was listed"), std::string::npos)
      << extracted.First(Grade::kFatal);
  EXPECT_FALSE(Exists(d / "ws/extracted/table/table.m"));
  // The index is looked at again too: one whose bytes are not those listed
  // (where a file system keeps no change time) is not trusted either.
  WriteAll(g_archive, original);
  fs::create_directories(d.path() / "ws/extracted");
  fs::create_directories(d.path() / "ws2/extracted");
  RowList again;
  const IndexReport relisted = ReadArchiveIndex(g_archive, "", again, quiet);
  ASSERT_TRUE(relisted.Ok());
  EXPECT_GT(relisted.identity.index_end, relisted.identity.index_at);
  const ExtractReport fine = ExtractRow(g_archive, d / "ws/", again.rows.at(0), &relisted.identity);
  EXPECT_TRUE(fine.Ok()) << fine.First(Grade::kFatal) << fine.First(Grade::kFailed);
  FileIdentity other_index = relisted.identity;
  other_index.index_crc ^= 1;
  const ExtractReport refused = ExtractRow(g_archive, d / "ws2/", again.rows.at(0), &other_index);
  EXPECT_NE(refused.First(Grade::kFatal).find("changed since it was listed"), std::string::npos)
      << refused.First(Grade::kFatal);
  EXPECT_FALSE(Exists(d / "ws2/extracted/table/table.m"));

  // Update: rewritten between its reading and its commit.
  WriteAll(g_archive, original);
  WriteAll(d / "table.x", "x");
  {
    CommitHook hook(SwapInPlace);
    const sabrel::UpdateResult r =
        sabrel::UpdateArchive(g_archive, {sabrel::MakeRowFromFile(d / "", "table.x")}, {}, quiet);
    EXPECT_FALSE(r.written);
    EXPECT_NE(r.First(Grade::kFatal).find("changed while it was being updated"), std::string::npos)
        << r.First(Grade::kFatal);
    EXPECT_EQ(r.FatalFault(), Fault::kChanged);
  }
  EXPECT_TRUE(ReadAll(g_archive) == g_swapped);

  // Export: compared, then rewritten.
  WriteAll(g_archive, original);
  WriteAll(d / "empty.h4r", ArchiveBuilder().Build());
  const DiffReport diff = DiffArchives(d / "empty.h4r", g_archive);
  ASSERT_TRUE(diff.Ok());
  RewriteKeepingTimes(g_archive, g_swapped);
  const ExportReport exported = ExportChanges(g_archive, diff, d / "mod.h4r");
  EXPECT_TRUE(exported.Fatal());
  EXPECT_FALSE(Exists(d / "mod.h4r"));

  // Export: rewritten in place (same length, another index) while the mod's
  // payloads are copied: refused, no mod, nothing copied passed on.
  WriteAll(g_archive, original);
  const DiffReport compared = DiffArchives(d / "empty.h4r", g_archive);
  ASSERT_TRUE(compared.Ok());
  ScratchFile::SetCreatedHook([](const std::string&) { RewriteKeepingTimes(g_archive, g_swapped); });
  const ExportReport during = ExportChanges(g_archive, compared, d / "mod.h4r");
  ScratchFile::SetCreatedHook(nullptr);
  EXPECT_TRUE(during.Fatal());
  EXPECT_EQ(during.FatalFault(), Fault::kChanged);
  EXPECT_NE(during.First(Grade::kFatal).find("changed while the mod was being written"), std::string::npos)
      << during.First(Grade::kFatal);
  EXPECT_FALSE(Exists(d / "mod.h4r"));
}

namespace {
// A progress sink whose first step (the update is packing its files: the
// archive was read, the copy is not written yet) damages the archive in
// place, its length and times kept.
struct DamageOnFirstStep final : ProgressSink {
  std::string damaged;
  bool done = false;
  void Start(int64_t) override {}
  void Step() override {
    if (!std::exchange(done, true)) RewriteKeepingTimes(g_archive, damaged);
  }
  void Finish() override {}
};
}  // namespace

// "Save as" leaves the archive read as it is, so nothing it swaps checks it:
// one damaged while the update runs must not be copied into the new file.
TEST(ListedArchives, SaveAsOfAnArchiveDamagedWhileItRunsWritesNoCopy) {
  TempDir d;
  g_archive = d / "a.h4r";
  const std::string original = ArchiveBuilder().Data("table.m.h4d", GzipBytes("the m table"), 11).Build();
  WriteAll(g_archive, original);
  WriteAll(d / "table.x", "x");
  DamageOnFirstStep damage;
  damage.damaged = original;
  damage.damaged[damage.damaged.size() - 12] ^= 0x55;  // inside the kept member's deflate data
  h4r::UpdateOptions options;
  options.save_as = d / "copy.h4r";
  const sabrel::UpdateResult r = sabrel::UpdateArchive(g_archive, {sabrel::MakeRowFromFile(d / "", "table.x")}, {},
                                                       damage, CodePage::Windows1252, options);
  EXPECT_TRUE(damage.done);
  EXPECT_FALSE(r.written);
  EXPECT_EQ(r.First(Grade::kFatal), g_archive + " changed while it was being updated; nothing was changed.");
  EXPECT_EQ(r.FatalFault(), Fault::kChanged);
  EXPECT_FALSE(Exists(d / "copy.h4r"));
  EXPECT_TRUE(WorkFiles(d.path()).empty());
}

namespace {
// A sparse archive of one stored (bink) entry that ends `short_of` bytes
// before 4 GiB: nothing of it is on the disk but its index.
void SparseArchiveNearTheLimit(const std::string& path, uint32_t short_of) {
  const std::string name = "bink.big.h4d";
  const uint32_t offset = uint32_t(12 + 26 + name.size());
  const uint32_t stored = uint32_t(h4r::kMaxArchive - short_of) - offset;
  std::string bytes = std::string("H4R\x05\x08\0\0\0\x01\0\0\0", 12);
  for (uint32_t v : {offset, stored, stored, 0u}) bytes += std::string(reinterpret_cast<const char*>(&v), 4);
  bytes += std::string("\x0c\0", 2) + name + std::string("\0\0\0\0\x01\0\0\0", 8);
  WriteAll(path, bytes);
  fs::resize_file(path, uint64_t(offset) + stored);
}
std::vector<std::string> g_created;
void NoteCreated(const std::string& path) { g_created.push_back(path); }
}  // namespace

// An update that passes 4 GiB is refused with the archive left as it was:
// before any work file when the sizes known beforehand already pass it (a
// file gzipped at level 0 takes at least its own size), after packing when
// only the deflated size does.
TEST(UpdateRules, PastFourGiBIsRefusedBeforePackingWhenKnownAndAfterPackingWhenNot) {
  TempDir d;
  g_archive = d / "a.h4r";
  SparseArchiveNearTheLimit(g_archive, 1000);
  const auto size = fs::file_size(g_archive);
  const auto time = fs::last_write_time(g_archive);
  WriteAll(d / "table.new", NoiseBytes(4000, 3));
  const std::string refused = g_archive + " would be larger than an archive can hold (4 GiB); nothing was changed.";
  struct Case {
    const char* how;
    Compression compression;
    bool work_files;  // made (and removed) before the refusal
  } cases[] = {{"level 0: known before packing", {.level = 0}, false},
               {"level 6: known once deflated", {.level = 6}, true}};
  for (const Case& c : cases) {
    g_created.clear();
    ScratchFile::SetCreatedHook(NoteCreated);
    NullProgress p;
    h4r::UpdateOptions options;
    options.compression = c.compression;
    const sabrel::UpdateResult r = sabrel::UpdateArchive(g_archive, {sabrel::MakeRowFromFile(d / "", "table.new")}, {},
                                                         p, CodePage::Windows1252, options);
    ScratchFile::SetCreatedHook(nullptr);
    EXPECT_FALSE(r.written) << c.how;
    EXPECT_EQ(r.First(Grade::kFatal), refused) << c.how;
    EXPECT_EQ(r.FatalFault(), Fault::kTooLarge) << c.how;
    EXPECT_EQ(!g_created.empty(), c.work_files) << c.how;
    EXPECT_EQ(fs::file_size(g_archive), size) << c.how;
    EXPECT_EQ(fs::last_write_time(g_archive), time) << c.how;
    EXPECT_TRUE(WorkFiles(d.path()).empty()) << c.how;
  }
}

// pack's rules hold for update: an archive's first entry has an object type.
TEST(UpdateRules, TheFirstEntryKeepsAnObjectType) {
  TempDir d;
  WriteAll(d / "e.h4r", ArchiveBuilder().Extra("adv_object.e.h4d", "adv_object.f.h4d").Build());
  WriteAll(d / ".hidden", "x");
  const std::string before = ReadAll(d / "e.h4r");
  const RunResult r = RunProgram({Cli(), "update", d / "e.h4r", d / ".hidden"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("the first entry would have no object type; nothing was changed."), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(d / "e.h4r"), before);
}

// 400 rows on one member that inflates far past what they list: diff refuses
// the shared payload at once, and a single such row stops at its listed size.
TEST(DiffBombs, SharedAndOverlongMembersAreRefusedQuickly) {
  TempDir d;
  const std::string bomb = GzipBytes(std::string(64 << 20, '\0'));
  std::string index;
  AppendLE32(index, 400);
  for (int i = 0; i < 400; ++i) {
    h4r::Record r;
    r.offset = h4r::kHeaderSize;
    r.stored = uint32_t(bomb.size());
    r.unpacked = 1000;
    r.name = "table.r" + std::to_string(i) + ".h4d";
    h4r::EncodeRecord(r, index);
  }
  WriteAll(d / "shared.h4r", h4r::EncodeHeader(uint32_t(h4r::kHeaderSize + bomb.size())) + bomb + index);
  auto start = std::chrono::steady_clock::now();
  RunResult r = Timed({Cli(), "diff", d / "shared.h4r", d / "shared.h4r"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("the data of table.r1 overlaps that of table.r0"), std::string::npos) << r.err;

  WriteAll(d / "one.h4r", ArchiveBuilder().Data("table.r.h4d", bomb, 1000).Build());
  WriteAll(d / "two.h4r", ArchiveBuilder().Data("table.r.h4d", bomb, 1000).Build());
  start = std::chrono::steady_clock::now();
  r = Timed({Cli(), "diff", d / "one.h4r", d / "two.h4r"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("table.r in " + (d / "one.h4r") + ": it unpacks to more than the 1000 bytes the index says"),
            std::string::npos)
      << r.err;
}

// The gzip tool moves only a regular file into the working file; gzip and
// gunzip SRC DEST never leave a cut file under DEST, nor harm one there.
TEST(GzipDestinations, SpecialFilesStayAndAFailedRunKeepsDest) {
  TempDir d;
  ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0644), 0);
  RunResult r = Timed({Cli(), "gzip", "--in-place", d / "fifo", "--workspace", d.path().string()});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("it is a FIFO"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(d / "gz.tmp"));
  struct stat st {};
  ASSERT_EQ(lstat((d / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  WriteAll(d / "f", TextBytes(1 << 20));
  ASSERT_EQ(RunProgram({Cli(), "gzip", d / "f", d / "f.gz"}).status, 0);
  WriteAll(d / "cut.gz", ReadAll(d / "f.gz").substr(0, 2000));
  WriteAll(d / "keep.txt", "kept");
  r = RunProgram({Cli(), "gunzip", d / "cut.gz", d / "keep.txt"});
  EXPECT_EQ(r.status, 103) << r.err;
  EXPECT_EQ(ReadAll(d / "keep.txt"), "kept");
  // A full disk: 102, as the README says, for either direction.
  for (const char* verb : {"gzip", "gunzip"}) {
    RunResult full;
    {
      DiskFull limit(4096);
      full = RunProgram({Cli(), verb, d / (std::string(verb) == "gzip" ? "f" : "f.gz"), d / "keep.txt"});
    }
    EXPECT_EQ(full.status, 102) << verb << ": " << full.err;
    EXPECT_EQ(ReadAll(d / "keep.txt"), "kept") << verb;
  }
  EXPECT_TRUE(WorkFiles(d.path()).empty());
  // A device is written as it is: gunzip to /dev/null tests a file.
  EXPECT_EQ(RunProgram({Cli(), "gunzip", d / "f.gz", "/dev/null"}).status, 0);
}

// An image with nothing to draw writes no sheet or GIF and says so; a sheet is
// capped in bytes as a file's frames are.
TEST(ImageOutputs, NothingToDrawAndHugeSheetsAreRefused) {
  TempDir d;
  WriteAll(d / "layers.none", LayerFile({}));
  WriteAll(d / "layers.empty", LayerFile({SolidFrame("a", 0, 0)}));
  WriteAll(d / "z.png", "an older sheet");
  struct Case {
    std::string file, option, out, said;
  } cases[] = {
      {"layers.none", "--sheet", "z.png", "there are no frames"},
      {"layers.none", "--gif", "z.gif", "there are no frames"},
      {"layers.empty", "--gif", "z.gif", "no frame has a pixel"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunProgram({Cli(), "image", d / c.file, c.option, d / c.out});
    EXPECT_EQ(r.status, 1) << c.file << " " << c.option;
    EXPECT_NE(r.err.find("Cannot create file " + (d / c.out) + ": " + c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadAll(d / "z.png"), "an older sheet");
  EXPECT_FALSE(Exists(d / "z.gif"));
  // A 16384 x 1 and a 1 x 16384 frame: each small, their sheet 1 GiB.
  WriteAll(d / "layers.odd", LayerFile({SolidFrame("wide", 16384, 1), SolidFrame("tall", 1, 16384)}));
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = RunProgram({Cli(), "image", d / "layers.odd", "--sheet", d / "odd.png"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the sheet would be too large"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(d / "odd.png"));
}

// A name a preset list would give back changed is refused, and no list is written.
TEST(PresetNames, ANameTheListCannotStoreIsRefused) {
  TempDir d;
  WriteAll(d / "table.cr\rhere", "x");
  WriteAll(d / "table.ok\r\nhere", "y");
  RunResult r = RunProgram({Cli(), "preset", "save", d / "l.set", d / "table.cr\rhere"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("holds \"table.cr\\rhere\", which a preset list cannot store"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(d / "l.set"));
  // CR LF goes round as it is.
  r = RunProgram({Cli(), "preset", "save", d / "l.set", d / "table.ok\r\nhere"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunProgram({Cli(), "preset", "show", d / "l.set"}).out.substr(0, 23), "table\ttable.ok\\r\\nhere\t");
}

// A FIFO given as input never blocks a reader: every verb that reads a file
// names it and stops. A preset list far beyond any is refused before reading.
TEST(FifoInputs, EveryReaderRefusesAtOnce) {
  TempDir d;
  const std::string fifo = d / "in.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  WriteAll(d / "a.h4r", SmallArchive());
  const std::vector<std::vector<std::string>> runs = {
      {"list", fifo},
      {"extract", fifo, "--workspace", d / "ws"},
      {"verify", fifo},
      {"diff", d / "a.h4r", fifo},
      {"update", fifo, d / "a.h4r"},
      {"table", "csv", fifo, d / "t.csv"},
      {"image", d / "actor_sequence.fifo", "--png", d / "f"},
      {"preset", "show", fifo},
      {"gzip", fifo, d / "out.gz"},
      {"gunzip", fifo, d / "out"},
  };
  ASSERT_EQ(mkfifo((d / "actor_sequence.fifo").c_str(), 0644), 0);
  for (const auto& args : runs) {
    std::vector<std::string> argv = {Cli()};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult r = Timed(argv);
    EXPECT_NE(r.status, 0) << args[0];
    EXPECT_NE(r.status, 124) << args[0] << ": blocked";  // timeout's status
    EXPECT_NE(r.err.find("it is a FIFO"), std::string::npos) << args[0] << ": " << r.err;
  }
  WriteAll(d / "huge.set", "");
  fs::resize_file(d / "huge.set", 1ull << 30);
  const RunResult r = Timed({Cli(), "preset", "show", d / "huge.set"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("far larger than any preset list"), std::string::npos) << r.err;
}

namespace {
// Runs a command through python3, which reports the command's own peak
// resident memory: a child spawned from this process would count this
// process's high-water mark in its figure.
RunResult PeakOf(const std::vector<std::string>& argv) {
  std::vector<std::string> all = {"python3", "-c",
                                  "import resource, subprocess, sys\n"
                                  "r = subprocess.run(sys.argv[1:])\n"
                                  "sys.stdout.flush()\n"
                                  "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
                                  "sys.exit(r.returncode)"};
  all.insert(all.end(), argv.begin(), argv.end());
  RunResult r = RunProgram(all);
  // The figure is the last line of standard output, after the command's own.
  const size_t last = r.out.rfind('\n', r.out.size() >= 2 ? r.out.size() - 2 : 0);
  const size_t at = last == std::string::npos ? 0 : last + 1;
  r.peak_rss_kib = std::atol(r.out.c_str() + at);
  r.out.resize(at);
  return r;
}
}  // namespace

// The workspace's settings file is read only when no page is given, only
// when it is a regular file of a settings file's size, and never waited on:
// a FIFO, a device or a huge file is said in a warning and 1252 is used.
TEST(WorkspaceSettings, ANeverBlockingReadOnlyWhenNoPageIsGiven) {
  TempDir d;
  WriteAll(d / "a.h4r", SmallArchive());
  WriteAll(d / "table.new", "new");
  const fs::path ws = d.path() / "ws";
  fs::create_directories(ws);
  const std::string ini = (ws / "vantrel.ini").string();
  const auto in_ws = [&](const std::string& command) {
    return Shell("cd '" + ws.string() + "' && timeout 10 " + command + " 2>&1");
  };
  const std::string cli = "'" + Cli() + "'";
  const std::vector<std::string> commands = {
      cli + " extract '" + (d / "a.h4r") + "' --workspace .",
      cli + " pack packed '" + (d / "table.new") + "'",
      "cp '" + (d / "a.h4r") + "' u.h4r && " + cli + " update u.h4r '" + (d / "table.new") + "'",
      cli + " preset save p.set '" + (d / "table.new") + "'",
  };
  struct Kind {
    std::string what, said;
    std::function<void()> make;
  };
  const std::vector<Kind> kinds = {
      {"a FIFO", "vantrel.ini (it is a FIFO (named pipe)) was not read; the code page is 1252",
       [&] { ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0); }},
      {"/dev/zero", "vantrel.ini (it is a device) was not read; the code page is 1252",
       [&] { fs::create_symlink("/dev/zero", ini); }},
      {"300 MiB on one line", "vantrel.ini (314572800 bytes: larger than any settings file) was not read",
       [&] {
         WriteAll(ini, "[TablesEditor]\nCodePage=1251");
         fs::resize_file(ini, 300u << 20);
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    fs::remove(ini);
    kind.make();
    for (const std::string& command : commands) {
      RunResult r = in_ws(command);
      EXPECT_EQ(r.status, 0) << command << ": " << r.out;  // timeout's 124 would be a block
      EXPECT_NE(r.out.find(kind.said), std::string::npos) << command << ": " << r.out;
      // With the page given the file is not read at all.
      r = in_ws(command + " --codepage 1251");
      EXPECT_EQ(r.status, 0) << command << ": " << r.out;
      EXPECT_EQ(r.out.find("vantrel.ini"), std::string::npos) << command << ": " << r.out;
    }
  }
  const RunResult peak =
      PeakOf({"sh", "-c", "cd '" + ws.string() + "' && " + cli + " pack packed '" + (d / "table.new") + "'"});
  EXPECT_EQ(peak.status, 0);
  EXPECT_LT(peak.peak_rss_kib, 64 * 1024);
}

// table import keeps memory within a small multiple of the table it writes,
// whatever the CSV's shape: cells right of a count are dropped as they are read.
TEST(TableImportMemory, StaysNearTheTablesSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory inflates the figures";
#endif
  TempDir d;
  // Made by the shell: the figures of a child count its parent's high-water
  // mark, so this process holds none of the big texts.
  ASSERT_EQ(Shell("yes 0 | head -n 10000000 > '" + (d / "zeros.csv") + "'").status, 0);  // a 20 MB table of empty rows
  const auto commas = [&](const std::string& first, const std::string& file) {
    return Shell("{ printf '" + first + "'; head -c 40000000 /dev/zero | tr '\\0' ,; echo; } > '" + (d / file) + "'");
  };
  ASSERT_EQ(commas("1,x", "commas.csv").status, 0);  // 40 MB: a 9-byte table
  ASSERT_EQ(commas("x", "bad.csv").status, 0);
  struct Case {
    std::string csv;
    long most_kib;
  } cases[] = {{"zeros.csv", 100 * 1024}, {"commas.csv", 64 * 1024}};
  for (const Case& c : cases) {
    const RunResult r = PeakOf({Cli(), "table", "import", d / c.csv, d / "out.table"});
    ASSERT_EQ(r.status, 0) << c.csv << ": " << r.err;
    EXPECT_GT(r.peak_rss_kib, 0);
    EXPECT_LT(r.peak_rss_kib, c.most_kib) << c.csv;
  }
  EXPECT_EQ(ReadAll(d / "out.table"), std::string("\x01\0\0\0\x01\0\x01\0x", 9));
  // A count that is not one is refused at the first separator, not after the line.
  const RunResult r = PeakOf({Cli(), "table", "import", d / "bad.csv", d / "bad.table"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 1: the count 'x' is not a number of fields"), std::string::npos) << r.err;
  EXPECT_LT(r.peak_rss_kib, 64 * 1024);
}

// Object names are 8-bit text in the game's code page: files get the name's
// text in UTF-8, and packing, update and preset lists write it back in the
// page, so a name goes round unchanged; one the page cannot hold is refused.
TEST(GameNames, ReadInTheWorkspacesCodePageAndWrittenBack) {
  TempDir d;
  const std::string name = "layers.\xE9t\xE9";  // "layers.été" in 1252, "layers.йtй" in 1251
  WriteAll(d / "a.h4r", ArchiveBuilder().Data(name + ".h4d", GzipBytes("pixels"), 6).Build());
  struct Case {
    std::vector<std::string> options;
    std::string ini, file;
  } cases[] = {
      {{}, "", "layers.\xC3\xA9t\xC3\xA9"},
      {{"--codepage", "1251"}, "", "layers.\xD0\xB9t\xD0\xB9"},
      {{}, "[TablesEditor]\r\nCodePage=1251\r\n", "layers.\xD0\xB9t\xD0\xB9"},  // the workspace's page
  };
  for (const Case& c : cases) {
    const fs::path ws = d.path() / ("ws" + std::to_string(&c - cases));
    fs::create_directories(ws);
    if (!c.ini.empty()) WriteAll((ws / "vantrel.ini").string(), c.ini);
    std::vector<std::string> argv = {Cli(), "extract", d / "a.h4r", "--workspace", ws.string()};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    RunResult r = RunProgram(argv);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = (ws / "extracted/layers" / c.file).string();
    ASSERT_TRUE(Exists(file)) << c.file;
    // Packed again from where it lies (pack and update take the page of the
    // folder they run in), in the same page: the same name's bytes.
    r = Shell("cd '" + ws.string() + "' && '" + Cli() + "' pack back '" + file + "' " +
              (c.options.empty() ? "" : c.options[0] + " " + c.options[1]));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RunProgram({Cli(), "diff", d / "a.h4r", (ws / "back.h4r").string()}).status, 0) << c.file;
    // update matches the entry by that name and --remove finds it by its text.
    r = Shell("cd '" + ws.string() + "' && cp back.h4r upd.h4r && '" + Cli() + "' update upd.h4r '" + file + "' " +
              (c.options.empty() ? "" : c.options[0] + " " + c.options[1]));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("1 replaced, 0 added"), std::string::npos) << r.err;
    r = Shell("cd '" + ws.string() + "' && '" + Cli() + "' update upd.h4r --remove 'layers." + c.file.substr(7) + "' " +
              (c.options.empty() ? "" : c.options[0] + " " + c.options[1]));
    EXPECT_NE(r.err.find("0 replaced, 0 added, 1 removed"), std::string::npos) << r.err;
  }
  // A name the page has no place for, and one that is not UTF-8: refused with their rows, never guessed.
  WriteAll(d / "table.\xE6\x97\xA5", "x");
  WriteAll(d / "table.caf\xE9", "y");
  WriteAll(d / "table.ok", "z");
  RunResult r = RunProgram({Cli(), "pack", d / "out", d / "table.ok", d / "table.\xE6\x97\xA5", d / "table.caf\xE9"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("row 2 (table.\xE6\x97\xA5): the name's character U+65E5 has no place in code page 1252"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("row 3 (table.caf\xE9): the name is not UTF-8 text"), std::string::npos) << r.err;
  r = RunProgram({Cli(), "preset", "save", d / "l.set", d / "table.\xE6\x97\xA5"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("has no place in code page 1252; nothing was written."), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(d / "l.set"));
}

// A huge index (64 MiB of zeros: 2.6 million records): verify reads it in
// passes with flat memory, diff and update keep the records compactly.
TEST(HugeIndexes, VerifyIsFlatAndDiffAndUpdateStayCompact) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory inflates the figures";
#endif
  TempDir d;
  const std::string archive = d / "zeros.h4r";
  // Header, the index right behind it with a count of 2^31 - 1, then zeros (sparse).
  ASSERT_EQ(Shell("python3 -c \"import struct, sys; f = open(sys.argv[1], 'wb'); "
                  "f.write(b'H4R\\x05' + struct.pack('<II', 8, 0x7fffffff)); f.truncate(64 << 20)\" '" +
                  archive + "'")
                .status,
            0);
  WriteAll(d / "table.new", "x");
  const struct {
    std::vector<std::string> args;
    long most_kib;
  } runs[] = {
      {{"verify", archive}, 32 * 1024},
      {{"diff", archive, archive}, 2 * 2 * 64 * 1024 + 16 * 1024},  // two indexes, at most twice their bytes
      {{"update", archive, d / "table.new"}, 2 * 64 * 1024 + 16 * 1024},
  };
  for (const auto& run : runs) {
    std::vector<std::string> argv = {Cli()};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    const RunResult r = PeakOf(argv);
    EXPECT_EQ(r.status, 2) << run.args[0];  // the file ends inside a record
    EXPECT_NE(r.err.find("damaged archive: the file ends inside record"), std::string::npos) << r.err;
    EXPECT_LT(r.peak_rss_kib, run.most_kib) << run.args[0];
  }
}

// Large entries stream, small ones unpacked in one call share one budget:
// the memory of an extraction stays flat whatever --jobs is (32 threads each
// holding a whole 64 MiB entry took 1.8 GB, 25 times the figure of one).
TEST(HugeIndexes, MemoryStaysFlatWhateverTheJobs) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory inflates the figures";
#endif
  TempDir d;
  const size_t small = size_t(1) << 20, large = size_t(8) << 20;
  const std::string text = TextBytes(small, 3), zeros(large, '\0');
  ArchiveBuilder b;
  for (int i = 0; i < 56; ++i) {
    const bool whole = i % 7 != 0;  // 48 unpacked whole, 8 of 8 MiB
    b.Data("table.e" + std::to_string(i) + ".h4d", GzipBytes(whole ? text : zeros), uint32_t(whole ? small : large));
  }
  WriteAll(d / "big.h4r", b.Build());
  const auto peak = [&](const char* jobs) {
    fs::remove_all(d.path() / "ws");
    const RunResult r = PeakOf({Cli(), "extract", d / "big.h4r", "--workspace", d / "ws", "--jobs", jobs});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("56 extracted, 0 failed"), std::string::npos) << r.err;
    return r.peak_rss_kib;
  };
  const long one = peak("1"), many = peak("32");
  EXPECT_GT(one, 0);
  // The budget of whole entries (16 MiB) and 32 threads' stream buffers above one job's figure.
  EXPECT_LT(many - one, 32 * 1024) << "--jobs 32: " << many << " KiB, --jobs 1: " << one << " KiB";
}

// Rows with nothing to unpack are settled as they are read, not handed to the
// threads one by one: 1,000,000 extra objects beside one entry extract with
// the default jobs about as fast as with one (it took 60 times as long).
TEST(HugeIndexes, RowsWithoutPayloadsCostTheDefaultJobsNothing) {
  TempDir d;
  ArchiveBuilder b;
  b.Data("table.only.h4d", GzipBytes("x"), 1);
  for (int i = 0; i < 1000000; ++i) b.Extra("adv_object.e" + std::to_string(i) + ".h4d", "adv_object.f.h4d", 0);
  WriteAll(d / "extras.h4r", b.Build());
  const auto seconds = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {Cli(), "extract", d / "extras.h4r", "--workspace", d / "ws"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    fs::remove_all(d.path() / "ws");
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = RunProgram(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("1 extracted, 0 failed"), std::string::npos) << r.err;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double one = seconds({"--jobs", "1"}), many = seconds({"--jobs", "8"});
  EXPECT_LT(many, 2 * one + 0.5) << "--jobs 8 " << many << " s, --jobs 1 " << one << " s";
}
