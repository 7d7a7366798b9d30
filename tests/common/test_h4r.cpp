// SPDX-License-Identifier: GPL-3.0-or-later
// The archive format module: the index writer and reader round trip, the one
// payload reader (stored and gzip, with its faults), the kind table; and the
// graded Result every core returns.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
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

// A gzip member of one dynamic deflate block holding `data` (bytes 0..254
// only) whose header declares 288 length codes (`too_many_lengths`) or 32
// distance codes (`too_many_distances`): zlib, GNU gzip and the game refuse
// such a block ("too many length or distance symbols"); lenient decoders
// read it. With neither, a valid member.
std::string DynamicBlockMember(const std::string& data, bool too_many_lengths, bool too_many_distances) {
  std::vector<int> bits;
  const auto put = [&](unsigned v, int n) {  // LSB first
    for (int i = 0; i < n; ++i) bits.push_back(int(v >> i) & 1);
  };
  const auto huff = [&](unsigned code, int n) {  // Huffman codes go MSB first
    for (int i = n - 1; i >= 0; --i) bits.push_back(int(code >> i) & 1);
  };
  const int lengths = too_many_lengths ? 288 : 257, distances = too_many_distances ? 32 : 1;
  put(1, 1);  // BFINAL
  put(2, 2);  // dynamic Huffman codes
  put(unsigned(lengths - 257), 5);
  put(unsigned(distances - 1), 5);
  put(14, 4);  // 18 code-length codes
  // Code-length code: 8 -> "0", 0 -> "10", 1 -> "11".
  const int order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  for (int sym : order) put(sym == 8 ? 1 : sym == 0 || sym == 1 ? 2 : 0, 3);
  const auto length_code = [&](int len) {
    if (len == 8)
      huff(0, 1);
    else if (len == 0)
      huff(2, 2);
    else
      huff(3, 2);
  };
  // Literals 0..254 and end-of-block (256) 8 bits each, the rest unused; one distance code.
  for (int sym = 0; sym < lengths; ++sym) length_code(sym < 255 || sym == 256 ? 8 : 0);
  for (int d = 0; d < distances; ++d) length_code(d == 0 ? 1 : 0);
  for (unsigned char c : data) huff(c, 8);
  huff(255, 8);  // end of block
  while (bits.size() % 8) bits.push_back(0);
  std::string member("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  for (size_t i = 0; i < bits.size(); i += 8) {
    unsigned char b = 0;
    for (int j = 0; j < 8; ++j) b |= (unsigned char)(bits[i + size_t(j)] << j);
    member += char(b);
  }
  const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
  const uint32_t size = uint32_t(data.size());
  for (uint32_t v : {crc, size})
    for (int k = 0; k < 4; ++k) member += char((v >> (8 * k)) & 0xFF);
  return member;
}

// Members the game's reader refuses are damaged whatever path reads them:
// unpacked whole (listed small) and streamed (listed past the whole-member
// size), through verify and extract. The valid member of the same shape
// passes, so the builder is sound.
TEST(Payload, BlocksZlibRefusesAreDamagedOnEveryPath) {
  const std::string data = "ABC";
  TempDir d;
  if (HaveProgram("gzip")) {
    WriteAll(d / "valid.gz", DynamicBlockMember(data, false, false));
    ASSERT_EQ(Shell("gzip -dc '" + (d / "valid.gz") + "'").out, data) << "GNU gzip reads the valid member";
  }
  struct Case {
    const char* name;
    std::string member;
    int status;
  } cases[] = {{"valid", DynamicBlockMember(data, false, false), 0},
               {"HLIT 31", DynamicBlockMember(data, true, false), 1},
               {"HDIST 31", DynamicBlockMember(data, false, true), 1}};
  for (const Case& c : cases) {
    if (HaveProgram("gzip")) {
      WriteAll(d / "m.gz", c.member);
      EXPECT_EQ(Shell("gzip -t '" + (d / "m.gz") + "' 2>/dev/null").status == 0, c.status == 0) << c.name;
    }
    for (const uint64_t listed : {uint64_t(data.size()), h4r::PayloadReader::kWholeMember + 1}) {
      const std::string archive = d / "a.h4r";
      WriteAll(archive, ArchiveBuilder().Data("table.abc.h4d", c.member, uint32_t(listed), "dev\\").Build());
      const RunResult verified = RunProgram({Cli(), "verify", archive});
      const RunResult extracted = RunProgram({Cli(), "extract", archive, "--workspace", d / "ws"});
      // Verify also holds the valid member to its listed size; no path passes a refused block.
      const bool valid_listing = listed == data.size();
      EXPECT_EQ(verified.status == 0, c.status == 0 && valid_listing) << c.name << " listed " << listed << verified.err;
      EXPECT_EQ(extracted.status == 0, c.status == 0) << c.name << " listed " << listed << extracted.err;
      if (c.status != 0) {
        EXPECT_NE(verified.out.find("damaged"), std::string::npos) << c.name << verified.out;
      }
    }
  }
}

// Members unpacked whole share one budget: however many readers hold one at
// once, the memory held stays under it, and the readers past it stream the
// same bytes.
TEST(Payload, MembersUnpackedWholeShareOneBudget) {
  const std::string text = TextBytes(size_t(h4r::PayloadReader::kWholeMember), 5);
  const std::string member = GzipBytes(text);
  TempDir d;
  WriteAll(d / "a", member);
  FilePtr f(std::fopen((d / "a").c_str(), "rb"));
  const size_t readers = size_t(2 * h4r::PayloadReader::kWholeBudget / h4r::PayloadReader::kWholeMember);
  std::vector<std::unique_ptr<h4r::PayloadReader>> open;
  std::vector<std::string> got(readers);
  unsigned char first[1];
  for (size_t i = 0; i < readers; ++i) {
    open.push_back(std::make_unique<h4r::PayloadReader>(f.get(), 0, member.size(), true, text.size()));
    ASSERT_EQ(open.back()->Read(first, 1), 1);
    got[i] += char(first[0]);
    EXPECT_LE(h4r::PayloadReader::WholeBytesHeld(), h4r::PayloadReader::kWholeBudget);
  }
  EXPECT_GT(h4r::PayloadReader::WholeBytesHeld(), 0u);  // some were unpacked whole
  for (size_t i = 0; i < readers; ++i) {
    got[i] += ReadAllOf(*open[i]);
    EXPECT_TRUE(got[i] == text) << i;
  }
  open.clear();
  EXPECT_EQ(h4r::PayloadReader::WholeBytesHeld(), 0u);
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
  std::string reserved_flags = member;
  reserved_flags[3] = char(reserved_flags[3] | 0xE0);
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
      {"reserved header flags", reserved_flags, text.size()},
      {"a block zlib refuses", DynamicBlockMember("ABC", true, false), 3},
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
