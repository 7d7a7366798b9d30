// SPDX-License-Identifier: GPL-3.0-or-later
// The archive format module: the index writer and reader round trip, the one
// payload reader (stored and gzip, with its faults), the kind table; and the
// graded Result every core returns.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "fixtures.h"
#include "h4r/entry_packer.h"
#include "h4r/format.h"
#include "h4r/index.h"
#include "h4r/payload.h"
#include "h4r/writer.h"
#include "platform/files.h"
#include "result.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

class Keep final : public h4r::RecordSink {
 public:
  void AddRecord(const h4r::Record& r, uint64_t) override { records.push_back(r); }
  std::vector<h4r::Record> records;
};

h4r::Record Data(std::string name, uint32_t offset, uint32_t stored, uint32_t unpacked) {
  h4r::Record r;
  r.name = std::move(name);
  r.offset = offset;
  r.stored = stored;
  r.unpacked = unpacked;
  r.developer_path = "C:\\dev\\" + r.name;
  return r;
}

// An archive written by the index writer: the records, then `payloads` behind the index.
std::string WriteArchive(const std::string& path, std::vector<h4r::Record>& records, const std::string& payloads) {
  uint64_t index_bytes = h4r::kCountSize;
  for (const h4r::Record& r : records) index_bytes += r.Size();
  for (h4r::Record& r : records)
    if (!r.IsExtra()) r.offset += uint32_t(h4r::FirstPayloadAt(index_bytes));
  FilePtr f(OpenFile(path, "wb"));
  h4r::IndexWriter writer(f.get(), uint32_t(records.size()));
  for (const h4r::Record& r : records) writer.Add(r);
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(std::fwrite(payloads.data(), 1, payloads.size(), f.get()), payloads.size());
  return path;
}

std::string ReadAllOf(h4r::PayloadReader& in) {
  std::string out;
  unsigned char buf[7];  // small reads cross every boundary
  for (int64_t n; (n = in.Read(buf, sizeof buf)) > 0;) out.append(reinterpret_cast<char*>(buf), size_t(n));
  return out;
}

}  // namespace

TEST(H4rFormat, WrittenIndexReadsBackAndPayloadsStream) {
  TempDir d;
  const std::string packed = GzipBytes("hello, table");
  h4r::Record extra;
  extra.name = "adv_object.tree.h4d";
  extra.link = "adv_object.rock.h4d";
  std::vector<h4r::Record> records = {Data("table.towns.h4d", 0, uint32_t(packed.size()), 12),
                                      Data("bink.intro.h4d", uint32_t(packed.size()), 5, 5), extra};
  const std::string path = WriteArchive(d / "a.h4r", records, packed + "BINK!");
  FilePtr f(OpenFile(path, "rb"));
  Keep kept;
  NullProgress p;
  const h4r::IndexRead read = h4r::ReadIndex(f.get(), path, kept, p);
  ASSERT_TRUE(read.Ok()) << read.First(Grade::kFatal);
  ASSERT_EQ(kept.records.size(), 3u);
  EXPECT_EQ(read.index_at, h4r::kHeaderSize);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(kept.records[i].name, records[i].name);
    EXPECT_EQ(kept.records[i].offset, records[i].offset);
    EXPECT_EQ(kept.records[i].stored, records[i].stored);
    EXPECT_EQ(kept.records[i].unpacked, records[i].unpacked);
    EXPECT_EQ(kept.records[i].developer_path, records[i].developer_path);
  }
  EXPECT_TRUE(kept.records[2].IsExtra());
  EXPECT_EQ(kept.records[2].link, extra.link);

  // The payloads: gzip by its kind, stored as it is; CopyTo drops a header.
  h4r::PayloadReader table(f.get(), kept.records[0]), bink(f.get(), kept.records[1]);
  EXPECT_EQ(ReadAllOf(table), "hello, table");
  EXPECT_EQ(ReadAllOf(bink), "BINK!");
  EXPECT_EQ(table.fault(), h4r::PayloadFault::kNone);
  FilePtr out(OpenFile(d / "out", "w+b"));
  h4r::PayloadReader skipped(f.get(), kept.records[0]);
  ASSERT_TRUE(skipped.CopyTo(out.get(), 7));
  out.reset();
  EXPECT_EQ(ReadAll(d / "out"), "table");
}

TEST(H4rFormat, PayloadFaultsHaveOneWording) {
  TempDir d;
  const std::string packed = GzipBytes("some text to pack");
  std::string damaged = packed;
  damaged[damaged.size() - 6] ^= 0x40;  // the CRC-32 no longer matches
  std::vector<h4r::Record> records = {Data("table.bad.h4d", 0, uint32_t(damaged.size()), 17),
                                      Data("bink.cut.h4d", uint32_t(damaged.size()), 100, 100)};
  const std::string path = WriteArchive(d / "a.h4r", records, damaged + "short");
  FilePtr f(OpenFile(path, "rb"));
  struct Case {
    const h4r::Record& record;
    h4r::PayloadFault fault;
    const char* reason;
  } cases[] = {
      {records[0], h4r::PayloadFault::kDamaged, "the packed data is damaged: wrong CRC-32"},
      {records[1], h4r::PayloadFault::kBeyondEnd, "bytes) lies beyond the end of the archive"},
  };
  for (const Case& c : cases) {
    h4r::PayloadReader in(f.get(), c.record);
    ReadAllOf(in);
    EXPECT_EQ(in.fault(), c.fault) << c.record.name;
    EXPECT_NE(in.Reason().find(c.reason), std::string::npos) << in.Reason();
    FilePtr out(OpenFile(d / "out", "w+b"));
    h4r::PayloadReader copy(f.get(), c.record);
    EXPECT_FALSE(copy.CopyTo(out.get(), 0)) << c.record.name;
    EXPECT_EQ(copy.Reason(), in.Reason());
  }
  EXPECT_EQ(h4r::BeyondTheEnd(10, 20), "its data (offset 10, 20 bytes) lies beyond the end of the archive");
}

TEST(H4rFormat, KindTable) {
  struct Case {
    const char* type;
    const char* extension;
    uint32_t header;
    bool gzipped;
  } cases[] = {{"sound", ".mp3", h4r::kSoundHeaderSize, true},
               {"bink", ".bik", 0, false},
               {"game_maps", ".h4c", h4r::kMapHeaderSize, false},
               {"table", "", 0, true},
               {"Sound", "", 0, true}};  // exact, case-sensitive
  for (const Case& c : cases) {
    const h4r::EntryKind& k = h4r::KindOf(c.type);
    EXPECT_EQ(k.extension, c.extension) << c.type;
    EXPECT_EQ(k.header_size, c.header) << c.type;
    EXPECT_EQ(k.gzipped, c.gzipped) << c.type;
  }
  EXPECT_EQ(h4r::ObjectTypeOf(h4r::ObjectNameOf("sound.horn.mp3.h4d")), "sound");
  EXPECT_EQ(h4r::ObjectNameOf("sound.horn.mp3.h4d"), "sound.horn.mp3");
}

TEST(GradedResult, TheWorstGradeWinsAndMessagesAreCapped) {
  Result r;
  EXPECT_TRUE(r.Ok());
  r.Warn("w", "f.h4r", "row 1");
  EXPECT_TRUE(r.Succeeded());
  r.Fail("bad row");
  r.Warn("later warning");
  EXPECT_EQ(r.grade(), Grade::kFailed);
  EXPECT_EQ(ExitStatus(r.grade()), 1);
  r.Stop("fatal");
  EXPECT_TRUE(r.Fatal());
  EXPECT_EQ(ExitStatus(r.grade()), 2);
  EXPECT_EQ(r.First(Grade::kFailed), "bad row");
  EXPECT_EQ(r.messages().front().file, "f.h4r");
  for (size_t i = 0; i < Result::kMaxKept + 5; ++i) r.Fail("more");
  EXPECT_EQ(r.messages().size(), Result::kMaxKept);
  EXPECT_EQ(r.not_kept(), 9u);
}

// A member unpacked in one call (its listed size known and small) reads
// exactly as the stream reads it: the same bytes, the same fault and words,
// the same bytes after the members, whatever the index says its size is.
TEST(Payload, UnpackedWholeReadsAsTheStreamDoes) {
  const std::string text = TextBytes(200000, 3);
  const std::string member = GzipBytes(text, "table.a");
  std::string bad_crc = member;
  bad_crc[bad_crc.size() - 6] ^= 0x40;  // the trailer's CRC-32
  std::string bad_data = member;
  bad_data[member.size() / 2] ^= 0x55;
  struct Case {
    const char* name;
    std::string stored;
    uint64_t listed;
  };
  const Case cases[] = {
      {"sound", member, text.size()},
      {"listed larger", member, text.size() + 1},
      {"listed smaller", member, text.size() - 1},
      {"listed zero", member, 0},
      {"wrong CRC-32", bad_crc, text.size()},
      {"damaged data", bad_data, text.size()},
      {"cut short", member.substr(0, member.size() - 9), text.size()},
      {"two members", member + GzipBytes("more"), text.size() + 4},
      {"garbage after", member + std::string(7, '\0'), text.size()},
      {"not gzip", std::string(300, 'x'), 300},
  };
  TempDir d;
  for (const Case& c : cases) {
    WriteAll(d / "a", "head" + c.stored + "tail");
    FilePtr f(std::fopen((d / "a").c_str(), "rb"));
    h4r::PayloadReader whole(f.get(), 4, c.stored.size(), true, c.listed);
    h4r::PayloadReader stream(f.get(), 4, c.stored.size(), true);
    EXPECT_TRUE(ReadAllOf(whole) == ReadAllOf(stream)) << c.name;
    EXPECT_EQ(whole.fault(), stream.fault()) << c.name;
    EXPECT_EQ(whole.Reason(), stream.Reason()) << c.name;
    EXPECT_EQ(whole.after_members(), stream.after_members()) << c.name;
  }
  // A sound member really is unpacked whole: the same bytes, read in small pieces.
  WriteAll(d / "b", member);
  FilePtr f(std::fopen((d / "b").c_str(), "rb"));
  h4r::PayloadReader pieces(f.get(), 0, member.size(), true, text.size());
  std::string got;
  unsigned char buf[777];
  for (int64_t n; (n = pieces.Read(buf, sizeof buf)) > 0;) got.append(reinterpret_cast<char*>(buf), size_t(n));
  EXPECT_TRUE(got == text);
  EXPECT_EQ(pieces.Read(buf, sizeof buf), 0);
}

// The developer path a packed file records never names a folder of this
// machine: below the workspace it is the folder relative to it in the
// game's form, anywhere else (a way out by "..", the workspace itself, a
// name the code page cannot hold, no workspace) the kind's folder.
TEST(DeveloperPath, NeverAFolderOfThisMachine) {
  TempDir d;
  fs::create_directories(d.path() / "ws/extracted/table");
  fs::create_directories(d.path() / "other");
  const std::string ws = d / "ws/";
  struct Case {
    std::string folder, expected;
  } cases[] = {
      {ws + "extracted/table/", "extracted\\table\\"},
      {ws + "extracted/table", "extracted\\table\\"},
      {ws + "new/deep/", "new\\deep\\"},  // not made yet
      {ws + "extracted/../extracted/table/", "extracted\\table\\"},
      {ws + "../other/", "table\\"},
      {d / "other/", "table\\"},
      {ws, "table\\"},
      {"/", "table\\"},
      {ws + "\xE6\xBC\xA2/", "table\\"},                // a name 1252 cannot hold
      {ws + "caf\xC3\xA9/", std::string("caf\xE9\\")},  // one it can: in its bytes
  };
  for (const Case& c : cases) EXPECT_EQ(h4r::DeveloperPathFor(c.folder, ws, "table"), c.expected) << c.folder;
  EXPECT_EQ(h4r::DeveloperPathFor(ws + "x/", "", "sound"), "sound\\");
  EXPECT_EQ(h4r::EntryFromFile(ws + "extracted/table/", "table.a", ws).developer_path, "extracted\\table\\");
  EXPECT_EQ(h4r::EntryFromFile(ws + "extracted/table/", "table.a").developer_path, "table\\");
}
