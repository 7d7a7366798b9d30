// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip codec: exact bytes, GNU gzip as the peer in both directions,
// damaged input, pass-through, DeleteSource, the stream layer's contract.
#include <gtest/gtest.h>
#include <zlib.h>

#include "binio.h"
#include "gzip/codec.h"
#include "gzip/engines.h"
#include "gzip/stream.h"
#include "platform/files.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Holds one TGzip for a test, with its messages caught in the sink. The sink is declared first
// because gz is built with its address, and members are destroyed in reverse order, so it also
// outlives gz. Pack and Unpack set source, destination and DeleteSource on each call, so a
// deletion asked for once does not leak into the next call. Other settings made on gz, such as
// WindowOnError, and the recorded errors stay from call to call.
struct Codec {
  RecordingSink sink;
  TGzip gz{&sink};
  int Pack(const std::string& src, const std::string& dst, bool del = false) {
    gz.FileSource = src;
    gz.FileDestination = dst;
    gz.DeleteSource = del;
    return gz.Compress().code;
  }
  int Unpack(const std::string& src, const std::string& dst, bool del = false) {
    gz.FileSource = src;
    gz.FileDestination = dst;
    gz.DeleteSource = del;
    return gz.Decompress().code;
  }
};

// The fixed ten bytes of a member with a stored name: the magic 1F 8B, method 8, flags 08 for a
// name, then a zero time, extra flags and system byte. Expected output is built by putting the
// file name with its NUL straight after it.
const std::string kHeader = Unhex("1F 8B 08 08 00 00 00 00 00 00");

// Compresses in a single deflate call to give the reference the codec is held to. The negative
// window size asks zlib for bare deflate data without a zlib header or trailer, since the gzip
// ones are added by the callers.
std::string RawDeflate(const std::string& data, int level = 6) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // Sized from deflateBound so that one Z_FINISH call reaches Z_STREAM_END; with less room deflate
  // would stop early and ask for more output space. The string is cut to total_out afterwards.
  std::string out(deflateBound(&z, uLong(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = unsigned(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = unsigned(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The gzip trailer is little-endian whatever the host's byte order, so the bytes are shifted out
// lowest first: 3 becomes 03 00 00 00.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = char(v >> (8 * i));
  return s;
}

uint32_t Crc(const std::string& s) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), unsigned(s.size())));
}

// A member with the given FLG and header extras around `data`.
// With FHCRC set, the header CRC is appended (a wrong one when `bad_hcrc`).
std::string Member(const std::string& data, uint8_t flags = 0, const std::string& extra_fields = "",
                   bool bad_hcrc = false) {
  std::string m = Unhex("1F 8B 08");
  m += char(flags);
  m += std::string(6, '\0');
  // The caller supplies these bytes ready-made and in the order gzip fixes for them: extra field,
  // name, comment. The header CRC has to follow them, which is why it is worked out below and not
  // passed in.
  m += extra_fields;
  if ((flags & kGzFlagHeaderCrc) && !bad_hcrc) {
    // The header CRC is the low 16 bits of the CRC-32 over all header bytes so far, low byte
    // first. Anything added to the header after this point would make it wrong.
    const uint32_t hcrc = Crc(m);
    m += char(hcrc & 0xFF);
    m += char((hcrc >> 8) & 0xFF);
  } else if (flags & kGzFlagHeaderCrc) {
    m += "\x12\x34";
  }
  m += RawDeflate(data);
  m += Le32(Crc(data));
  m += Le32(uint32_t(data.size()));
  return m;
}

}  // namespace

TEST(GzipCompress, EmptyFileGivesTheMinimalMember) {
  TempDir d;
  WriteAll(d / "e.bin", "");
  Codec c;
  ASSERT_EQ(c.Pack(d / "e.bin", d / "e.gz"), 0);
  // The explicit length 6 keeps the NUL that ends the name. 03 00 is deflate's form of no data, a
  // final block holding just its end code, and both the CRC-32 and the length of nothing are zero,
  // hence eight zero bytes. The member comes to 10 + 6 + 2 + 8 = 26 bytes.
  EXPECT_EQ(Hex(ReadAll(d / "e.gz")), Hex(kHeader + std::string("e.bin\0", 6) + Unhex("03 00") + std::string(8, '\0')));
  ASSERT_EQ(c.Unpack(d / "e.gz", d / "e.out"), 0);
  EXPECT_EQ(ReadAll(d / "e.out"), "");
}

TEST(GzipCompress, AbcNamedATxt) {
  TempDir d;
  WriteAll(d / "a.txt", "abc");
  Codec c;
  ASSERT_EQ(c.Pack(d / "a.txt", d / "a.gz"), 0);
  const std::string gz = ReadAll(d / "a.gz");
  // Sixteen bytes are the fixed header plus the five letters of a.txt and the closing NUL.
  EXPECT_EQ(Hex(gz.substr(0, 16)), "1F 8B 08 08 00 00 00 00 00 00 61 2E 74 78 74 00");
  // The last eight bytes are the trailer, low byte first: CRC-32 352441C2 of "abc", then the
  // length 3.
  EXPECT_EQ(Hex(gz.substr(gz.size() - 8)), "C2 41 24 35 03 00 00 00");
  EXPECT_TRUE(c.sink.errors.empty());
}

TEST(GzipCompress, BytesEqualZlibDeflateLevel6BehindTheHeader) {
  TempDir d;
  // The lengths 16383, 16384 and 16385 straddle a 16 KiB boundary, where an error in splitting the
  // input would show. Noise hardly compresses and text does, so the last input also makes deflate
  // change its kind of block midway.
  const std::vector<std::string> inputs = {"x",
                                           TextBytes(16383),
                                           TextBytes(16384),
                                           TextBytes(16385),
                                           TextBytes(300000, 7),
                                           NoiseBytes(200000, 3),
                                           TextBytes(100000) + NoiseBytes(70000)};
  for (size_t i = 0; i < inputs.size(); ++i) {
    WriteAll(d / "in.dat", inputs[i]);
    Codec c;
    ASSERT_EQ(c.Pack(d / "in.dat", d / "out.gz"), 0);
    const std::string want = kHeader + std::string("in.dat\0", 7) + RawDeflate(inputs[i]) + Le32(Crc(inputs[i])) +
                             Le32(uint32_t(inputs[i].size()));
    // Compared inside EXPECT_TRUE so that a mismatch reports the input's index and does not dump
    // hundreds of kilobytes of binary.
    EXPECT_TRUE(ReadAll(d / "out.gz") == want) << "input " << i;
  }
}

TEST(GzipPeer, GnuGzipAcceptsWhatWePack) {
  if (!HaveProgram("gzip")) GTEST_SKIP() << "gzip not installed";
  TempDir d;
  for (const std::string& data : {std::string(), TextBytes(5), TextBytes(1 << 20), NoiseBytes(100000)}) {
    WriteAll(d / "f.txt", data);
    Codec c;
    ASSERT_EQ(c.Pack(d / "f.txt", d / "f.txt.gz"), 0);
    // The -t run makes gzip check the CRC-32 and length in the trailer itself, apart from the
    // comparison of the bytes below.
    EXPECT_EQ(Shell("gzip -t '" + (d / "f.txt.gz") + "'").status, 0);
    RunResult r = Shell("gzip -dc '" + (d / "f.txt.gz") + "'");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == data);
    // gzip -N reports the stored name.
    EXPECT_NE(Shell("gzip -lv '" + (d / "f.txt.gz") + "'").out.find("f.txt"), std::string::npos);
  }
}

TEST(GzipPeer, WeUnpackWhatGnuGzipWrites) {
  if (!HaveProgram("gzip")) GTEST_SKIP() << "gzip not installed";
  TempDir d;
  const std::string data = TextBytes(500000, 9) + NoiseBytes(20000);
  WriteAll(d / "src", data);
  // With -n gzip leaves out the name and time, so the list covers headers both with and without a
  // name field at the chosen levels.
  for (const char* opts : {"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "-9", "-6 -n", "-9 -n"}) {
    ASSERT_EQ(Shell(std::string("gzip -c ") + opts + " '" + (d / "src") + "' > '" + (d / "p.gz") + "'").status, 0);
    Codec c;
    EXPECT_EQ(c.Unpack(d / "p.gz", d / "p.out"), 0) << opts;
    EXPECT_TRUE(ReadAll(d / "p.out") == data) << opts;
  }
  // Joined members unpack to the joined data.
  WriteAll(d / "a", "first part\n");
  WriteAll(d / "b", TextBytes(70000, 4));
  // The >> puts the second member directly behind the first, with nothing between them.
  ASSERT_EQ(Shell("cd '" + d.path().string() + "' && gzip -c a > j.gz && gzip -c b >> j.gz").status, 0);
  Codec c;
  EXPECT_EQ(c.Unpack(d / "j.gz", d / "j.out"), 0);
  EXPECT_TRUE(ReadAll(d / "j.out") == "first part\n" + TextBytes(70000, 4));
  // Thousands of small members: each member's end is found after inflate has
  // read ahead into its trailer, which must then be read from its start; the
  // ends fall at many places of the input buffer, some at its edge.
  ASSERT_EQ(Shell("python3 -c \"import gzip; open('" + (d / "m.gz") +
                  "', 'wb').write(b''.join(gzip.compress(b'line %d\\n' % i) for i in range(1, 3001)))\"")
                .status,
            0);
  // Built by the same rule as the Python line, whose range stops before 3001. A member lost,
  // repeated or out of order changes the joined text.
  std::string want;
  for (int i = 1; i <= 3000; ++i) want += "line " + std::to_string(i) + "\n";
  Codec m;
  EXPECT_EQ(m.Unpack(d / "m.gz", d / "m.out"), 0);
  EXPECT_TRUE(ReadAll(d / "m.out") == want);
}

TEST(GzipDecompress, HeaderFieldsAreSkipped) {
  const std::string data = TextBytes(40000, 2);
  // The fields are the bytes between the fixed header and the deflate data. An extra field starts
  // with its own length, low byte first: 05 00 announces the five bytes 41 to 45, and 00 00
  // announces none. Name and comment each run to a NUL, so "stored.bin" and "a comment" take 11 +
  // 10 = 21 bytes.
  struct Case {
    const char* name;
    uint8_t flags;
    std::string fields;
    bool bad_hcrc = false;  // we never check the header CRC; gzip does
  } cases[] = {
      {"extra", kGzFlagExtra, Unhex("05 00 41 42 43 44 45")},
      {"extra, name, comment, hcrc", kGzFlagExtra | kGzFlagName | kGzFlagComment | kGzFlagHeaderCrc,
       Unhex("02 00 AA BB") + std::string("stored.bin\0a comment\0", 21)},
      {"wrong header crc", kGzFlagHeaderCrc, "", true},
      {"text flag and comment", kGzFlagText | kGzFlagComment, std::string("hello\0", 6)},
      {"empty extra", kGzFlagExtra, Unhex("00 00")},
  };
  TempDir d;
  for (const Case& c : cases) {
    WriteAll(d / "m.gz", Member(data, c.flags, c.fields, c.bad_hcrc));
    Codec codec;
    EXPECT_EQ(codec.Unpack(d / "m.gz", d / "m.out"), 0) << c.name;
    EXPECT_TRUE(ReadAll(d / "m.out") == data) << c.name;
    // GNU gzip serves here as a check on the builder: if it takes the member, the header is well
    // formed and a failure above lies with the codec. The wrong header CRC is left out because
    // gzip refuses it.
    if (HaveProgram("gzip") && !c.bad_hcrc) {
      EXPECT_EQ(Shell("gzip -t < '" + (d / "m.gz") + "'").status, 0) << c.name;
    }
  }
}

TEST(GzipDecompress, PassThroughAndTrailingBytes) {
  const std::string data = TextBytes(30000, 5);
  // Input that does not begin with the magic is copied as it is, and so are bytes after a complete
  // member that do not start another one. In the case with two members, 1F 20 shares just the
  // first magic byte, so it ends up in the output behind both members' data.
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  } cases[] = {
      {"empty file", "", ""},
      {"one byte", "x", "x"},
      {"plain text", "not gzip at all", "not gzip at all"},
      {"1F then other byte", Unhex("1F 41 42"), Unhex("1F 41 42")},
      {"big non-gzip", NoiseBytes(100000, 8).replace(0, 1, "A"), NoiseBytes(100000, 8).replace(0, 1, "A")},
      {"member then garbage", Member(data) + "TRAILER", data + "TRAILER"},
      {"member then one byte", Member(data) + "Z", data + "Z"},
      {"two members and garbage", Member("one") + Member(data) + "\x1f\x20", "one" + data + "\x1f\x20"},
      {"empty member", Member(""), ""},
  };
  TempDir d;
  for (const Case& c : cases) {
    WriteAll(d / "in", c.file);
    Codec codec;
    EXPECT_EQ(codec.Unpack(d / "in", d / "out"), 0) << c.name;
    EXPECT_TRUE(ReadAll(d / "out") == c.want) << c.name;
    // Copying plain data through counts as success, so no message may be recorded either.
    EXPECT_TRUE(codec.sink.errors.empty()) << c.name;
  }
}

TEST(GzipDecompress, DamagedInputFailsWith103AndKeepsTheSource) {
  const std::string data = TextBytes(100000, 6);
  // Built without flags, so the header is ten bytes and the last eight are the trailer: CRC-32
  // first, then the length. The damaged copies below rely on these positions.
  const std::string good = Member(data);
  std::string bad_crc = good;
  // Six from the end is the third byte of the CRC-32, so bit 16 of the stored value flips while
  // the data stays intact.
  bad_crc[bad_crc.size() - 6] ^= 0x01;
  std::string bad_size = good;
  // Two from the end is the third byte of the length, so its bit 16 flips: 100000 is stored as
  // 34464. The expected text further down gets the same number by XOR with 0x10000.
  bad_size[bad_size.size() - 2] ^= 0x01;
  std::string bad_cm = good;
  bad_cm[2] = 7;
  // The stream layer says why, where it finds the fault (the codec's own text stays "gzclose Error.").
  const std::string wrong_crc = [&] {
    char buf[96];
    // Read from the damaged copy, since the message quotes the value the member claims next to the
    // one its data gives.
    const uint32_t stored = GetLE32(reinterpret_cast<const unsigned char*>(bad_crc.data()) + bad_crc.size() - 8);
    std::snprintf(buf, sizeof buf, "wrong CRC-32: the member says %08X, its data gives %08X", unsigned(stored),
                  unsigned(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()))));
    return std::string(buf);
  }();
  const std::string wrong_size = "wrong length: the member says " + std::to_string(data.size() ^ 0x10000) +
                                 " bytes, its data gives " + std::to_string(data.size());
  // The cuts leave part of the structure named: 7 of the 10 header bytes, or 5 of the 8 trailer
  // bytes. In the lone 1F and the FF bytes the low three bits are all set, which means a final
  // block of type 3, a type deflate does not allow. A sound first member does not excuse a damaged
  // second one.
  struct Case {
    const char* name;
    std::string file;
    std::string reason;  // how it starts
  } cases[] = {
      {"wrong CRC-32", bad_crc, wrong_crc},
      {"wrong ISIZE", bad_size, wrong_size},
      {"cut inside deflate data", good.substr(0, good.size() / 2), "the file ends inside the compressed data"},
      {"cut inside the trailer", good.substr(0, good.size() - 3), "the file ends inside a member's trailer"},
      {"CM 7", bad_cm, "bad header byte 2: compression method 7 (only 8, deflate, is known)"},
      {"reserved flag 0x20", Member(data, 0x20), "bad header byte 3: reserved flag bits are set"},
      {"reserved flag 0x80", Member(data, 0x80), "bad header byte 3: reserved flag bits are set"},
      {"cut inside the header", good.substr(0, 7), "the file ends inside a member's header"},
      {"lone 1F", "\x1f", "the compressed data is damaged ("},  // read as deflate: an invalid block
      {"garbage deflate", Unhex("1F 8B 08 00 00 00 00 00 00 00 FF FF FF FF"), "the compressed data is damaged ("},
      {"second member damaged", good + bad_crc, wrong_crc},
  };
  TempDir d;
  for (const Case& c : cases) {
    WriteAll(d / "bad.gz", c.file);
    Codec codec;
    // Deletion is asked for on purpose: the source still being there afterwards, byte for byte,
    // shows that a failure overrides DeleteSource.
    EXPECT_EQ(codec.Unpack(d / "bad.gz", d / "out", /*del=*/true), TGzip::kCloseFailed) << c.name;
    ASSERT_EQ(codec.sink.errors.size(), 1u) << c.name;
    EXPECT_EQ(codec.sink.errors[0], "gzclose Error.") << c.name;
    EXPECT_TRUE(Exists(d / "bad.gz") && ReadAll(d / "bad.gz") == c.file) << c.name;
    // The codec reports the same short text for each of these faults, so the file is read again
    // through the stream layer to get the particular reason.
    GzFile gz = GzFile::Open(d / "bad.gz", "r", 0);
    ASSERT_TRUE(gz) << c.name;
    std::string buf(65536, '\0'), reason;
    // The loop ends on the end of the data and on an error alike. The verdict comes from Close,
    // which must be called after the reading to report the fault.
    while (gz.Read(buf.data(), unsigned(buf.size())) > 0) {
    }
    EXPECT_NE(gz.Close(&reason), 0) << c.name;
    // Compared as a prefix, because some expected texts stop at an opening bracket whose contents
    // come from the layer below.
    EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.name << ": " << reason;
  }
}

TEST(GzipCodec, DeleteSourceOnlyAfterSuccess) {
  TempDir d;
  WriteAll(d / "s", "payload");
  Codec c;
  ASSERT_EQ(c.Pack(d / "s", d / "s.gz", true), 0);
  EXPECT_FALSE(Exists(d / "s"));
  // Packing has removed s by now, so unpacking recreates it from the archive alone and the payload
  // check below cannot pass on a leftover.
  ASSERT_EQ(c.Unpack(d / "s.gz", d / "s", true), 0);
  EXPECT_FALSE(Exists(d / "s.gz"));
  EXPECT_EQ(ReadAll(d / "s"), "payload");
  // Failures keep the source.
  EXPECT_EQ(c.Pack(d / "s", d / "no-such-folder/s.gz", true), TGzip::kDestOpen);
  EXPECT_TRUE(Exists(d / "s"));
  // Forty bytes are the ten of the header and the first thirty after it, so the trailer is
  // missing.
  WriteAll(d / "cut.gz", Member(TextBytes(5000)).substr(0, 40));
  EXPECT_EQ(c.Unpack(d / "cut.gz", d / "x", true), TGzip::kCloseFailed);
  EXPECT_TRUE(Exists(d / "cut.gz"));
}

TEST(GzipCodec, OpenFailuresAndTheirMessages) {
  TempDir d;
  Codec c;
  EXPECT_EQ(c.Pack(d / "missing", d / "m.gz"), TGzip::kSourceOpen);
  EXPECT_EQ(c.Unpack(d / "missing", d / "m"), TGzip::kSourceOpen);
  WriteAll(d / "src", "x");
  EXPECT_EQ(c.Pack(d / "src", d / "nofolder/x.gz"), TGzip::kDestOpen);
  EXPECT_EQ(c.Unpack(d / "src", d / "nofolder/x"), TGzip::kDestOpen);
  // The messages come in call order. For a destination it cannot open, packing says "Can't open"
  // while unpacking says "Can't create". The comparison stands before the same-file calls below,
  // as it expects exactly these four.
  EXPECT_EQ(c.sink.errors,
            (std::vector<std::string>{"Can't open: " + (d / "missing"), "Can't open: " + (d / "missing"),
                                      "Can't open: " + (d / "nofolder/x.gz"), "Can't create: " + (d / "nofolder/x")}));
  // Source and destination the same file: refused, file untouched.
  EXPECT_EQ(c.Unpack(d / "src", d / "src"), TGzip::kDestOpen);
  EXPECT_EQ(c.Pack(d / "src", d / "src"), TGzip::kDestOpen);
  // Opening a file for writing empties it, so the refusal has to come before the destination is
  // opened; otherwise the "x" would be gone.
  EXPECT_EQ(ReadAll(d / "src"), "x");
  // WindowOnError off: same codes, no messages.
  Codec quiet;
  quiet.gz.WindowOnError = false;
  EXPECT_EQ(quiet.Pack(d / "missing", d / "m.gz"), TGzip::kSourceOpen);
  // A ten-byte header with method 7 in place of 8 is enough to make unpacking fail at the close.
  WriteAll(d / "bad.gz", Unhex("1F 8B 07 00 00 00 00 00 00 00"));
  EXPECT_EQ(quiet.Unpack(d / "bad.gz", d / "o"), TGzip::kCloseFailed);
  EXPECT_TRUE(quiet.sink.errors.empty());
}

TEST(GzipCodec, DestinationThatCannotBeClosedIsAFailureNotAnExit) {
  // On Linux /dev/full opens normally and then fails writes with "no space left", so the failure
  // arises after both files are open.
  if (!Exists("/dev/full")) GTEST_SKIP();
  TempDir d;
  WriteAll(d / "small", "abc");
  Codec c;
  ASSERT_EQ(c.Pack(d / "small", d / "small.gz"), 0);
  // The few unpacked bytes sit in the stream's buffer until the close, which fails.
  EXPECT_EQ(c.Unpack(d / "small.gz", "/dev/full", /*del=*/true), TGzip::kShortWrite);
  EXPECT_EQ(c.sink.errors, std::vector<std::string>{"Can't close file /dev/full"});
  EXPECT_TRUE(Exists(d / "small.gz"));
  // A large output fails in the copy loop already.
  WriteAll(d / "big", TextBytes(200000));
  ASSERT_EQ(c.Pack(d / "big", d / "big.gz"), 0);
  EXPECT_EQ(c.Unpack(d / "big.gz", "/dev/full", true), TGzip::kShortWrite);
  EXPECT_TRUE(Exists(d / "big.gz"));
  // Packing onto a full device: the writer takes fewer bytes or the close fails.
  const int r = c.Pack(d / "big", "/dev/full", true);
  // Which of the two codes comes back depends on when buffered bytes reach the device, so both are
  // accepted. In either case the source must survive the requested deletion.
  EXPECT_TRUE(r == TGzip::kShortWrite || r == TGzip::kCloseFailed) << r;
  EXPECT_TRUE(Exists(d / "big"));
}

TEST(GzipCodec, LongPathsWork) {
  TempDir d;
  std::string folder = d.path().string();
  for (int i = 0; i < 6; ++i) {
    folder += "/a_rather_long_folder_name_" + std::to_string(i);
    // create_directory makes one level at a time, so each folder has to exist before the next is
    // added inside it.
    std::filesystem::create_directory(folder);
  }
  const std::string src = folder + "/table.some_really_long_object_name_that_keeps_going";
  // Makes sure the test keeps its point if names are shortened: six folders of 28 characters and a
  // file name of 52 give 220, even before the temporary folder's own path.
  ASSERT_GT(src.size(), 200u);
  WriteAll(src, TextBytes(1000));
  Codec c;
  ASSERT_EQ(c.Pack(src, src + ".h4d"), 0);
  ASSERT_EQ(c.Unpack(src + ".h4d", src + ".out"), 0);
  EXPECT_EQ(ReadAll(src + ".out"), TextBytes(1000));
}

TEST(GzipCodec, ProgressStepsToOneHundred) {
  TempDir d;
  WriteAll(d / "p", TextBytes(1000000));
  Codec c;
  std::vector<int> seen;
  c.gz.ProgressStep = 25;
  // Records the percentage at each call. The checks below ask for a start at 0, an end at 100 and
  // no step backwards, but leave the exact values between open.
  c.gz.OnProgress = [&](TGzip& g) { seen.push_back(g.LastPercent); };
  ASSERT_EQ(c.Pack(d / "p", d / "p.gz"), 0);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(GzStreamLayer, ModeTextAndStateChecks) {
  TempDir d;
  // An open that fails gives an object that tests false; an empty path and an empty mode are both
  // refused.
  EXPECT_FALSE(GzFile::Open("", "w", 0));
  EXPECT_FALSE(GzFile::Open(d / "x", "", 0));
  EXPECT_FALSE(GzFile::Open(d / "x", "9f", 0));  // no direction letter
  // Last direction wins: "rw" writes, so the file exists afterwards.
  GzFile w = GzFile::Open(d / "w.gz", "rw9h", kGzFlagName);
  ASSERT_TRUE(w);
  char buf[8];
  // Calls against the file's direction, or on a closed or unopened one, return -2, the value of
  // zlib's Z_STREAM_ERROR.
  EXPECT_EQ(w.Read(buf, sizeof buf), -2);
  EXPECT_EQ(w.Write("hello", 5), 5);
  EXPECT_EQ(w.Close(), 0);
  EXPECT_FALSE(w);  // closed: every call says so
  EXPECT_EQ(w.Write("x", 1), -2);
  EXPECT_EQ(w.Close(), -2);
  // Byte 3 of a gzip header is the flags byte, so this shows that the flags given to Open are
  // written there.
  EXPECT_EQ(ReadAll(d / "w.gz")[3], char(kGzFlagName));
  GzFile r = GzFile::Open(d / "w.gz", "wr", 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.Write("x", 1), -2);
  r.Close();
  GzFile none;
  EXPECT_EQ(none.Read(buf, 1), -2);
  EXPECT_EQ(none.Write(buf, 1), -2);
  EXPECT_EQ(none.Close(), -2);
  // A writer that goes without Close still finishes its member.
  {
    GzFile left = GzFile::Open(d / "left.gz", "w6", 0);
    ASSERT_TRUE(left);
    EXPECT_EQ(left.Write("kept", 4), 4);
  }
  GzFile back = GzFile::Open(d / "left.gz", "r", 0);
  // Eight bytes are asked for and four exist, so a short count is the normal end of the data and
  // not an error.
  EXPECT_EQ(back.Read(buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "kept");
  // A clean close means the trailer was complete and matched, so the destructor above wrote it as
  // well as the buffered data.
  EXPECT_EQ(back.Close(), 0);
}

TEST(GzipCli, ExitStatusIsTheResultCode) {
  TempDir d;
  WriteAll(d / "f", TextBytes(3000));
  EXPECT_EQ(RunProgram({Cli(), "gzip", d / "f", d / "f.gz"}).status, 0);
  EXPECT_EQ(RunProgram({Cli(), "gunzip", d / "f.gz", d / "g"}).status, 0);
  EXPECT_EQ(ReadAll(d / "g"), TextBytes(3000));
  EXPECT_TRUE(Exists(d / "f"));  // DeleteSource is off
  RunResult missing = RunProgram({Cli(), "gzip", d / "nope", d / "x.gz"});
  // The process status carries the codec's own result codes: 1 for a source that does not open, 2
  // for a destination, 103 for a failed close. A wrong command line gives 64.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Can't open: " + (d / "nope") + "\n");
  // A damaged source: the codec's text and result code, with the gzip layer's reason after it.
  const std::string packed = ReadAll(d / "f.gz");
  std::string bad_crc = packed;
  // Eight from the end is the lowest byte of the stored CRC-32, so the flip changes the last hex
  // digit of the printed value by one. The intact copy still holds the value the data really
  // gives.
  bad_crc[bad_crc.size() - 8] ^= 0x01;
  const auto stored_crc = [](const std::string& gz) {  // the trailer's CRC-32, as the reason prints it
    char hex[9];
    // Trailer bytes C2 41 24 35 would print as 352441C2, in the form the reason text uses.
    std::snprintf(hex, sizeof hex, "%08X",
                  unsigned(GetLE32(reinterpret_cast<const unsigned char*>(gz.data()) + gz.size() - 8)));
    return std::string(hex);
  };
  // The stored name is "f", so a cut at 30 bytes leaves 18 bytes of deflate data behind the 12 of
  // header and name.
  const struct {
    std::string name, bytes, err;
  } damaged[] = {
      {"cut.gz", packed.substr(0, 30), "gzclose Error. (the file ends inside the compressed data)\n"},
      {"crc.gz", bad_crc,
       "gzclose Error. (wrong CRC-32: the member says " + stored_crc(bad_crc) + ", its data gives " +
           stored_crc(packed) + ")\n"},
  };
  for (const auto& c : damaged) {
    WriteAll(d / c.name, c.bytes);
    RunResult r = RunProgram({Cli(), "gunzip", d / c.name, d / "h"});
    EXPECT_EQ(r.status, 103) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    // A separate copy is used because --in-place works on the source path itself. The last check
    // of the loop then compares that path with the bytes first written to it.
    const std::string in_place = d / ("in-place-" + c.name);
    WriteAll(in_place, c.bytes);
    r = RunProgram({Cli(), "gunzip", "--in-place", in_place, "--workspace", d.path().string()});
    EXPECT_EQ(r.status, 103) << c.name;
    // Just the start is compared, so the in-place run may add further text after the same message.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.name;
    EXPECT_EQ(ReadAll(in_place), c.bytes) << c.name;  // put back
  }
  EXPECT_EQ(RunProgram({Cli(), "gunzip", d / "f.gz", d / "nofolder/h"}).status, 2);
  EXPECT_EQ(RunProgram({Cli(), "gzip", d / "f"}).status, 64);
  RunResult help = RunProgram({Cli(), "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("gunzip SOURCE DEST"), std::string::npos);
}

#ifndef VANTREL_SANITIZED
TEST(GzipCli, MemoryStaysFlatOnLargeFiles) {
  // 256 MiB through both directions with peak resident memory under 32 MiB.
  TempDir d;
  {
    std::FILE* f = std::fopen((d / "big").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Mixes 1 MiB of compressible text with 64 KiB of noise. At 1114112 bytes a chunk, the loop
    // stops after 241 writes, slightly above 256 MiB.
    const std::string chunk = TextBytes(1 << 20, 11) + NoiseBytes(1 << 16, 12);
    size_t written = 0;
    while (written < (256u << 20)) written += std::fwrite(chunk.data(), 1, chunk.size(), f);
    // Closed before the child process runs, so that buffered bytes are on disk when it reads the
    // file.
    std::fclose(f);
  }
  RunResult pack = RunProgram({Cli(), "gzip", d / "big", d / "big.gz"});
  ASSERT_EQ(pack.status, 0) << pack.err;
  EXPECT_LT(pack.peak_rss_kib, 32 * 1024);
  RunResult unpack = RunProgram({Cli(), "gunzip", d / "big.gz", d / "big.out"});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  EXPECT_LT(unpack.peak_rss_kib, 32 * 1024);
  EXPECT_EQ(std::filesystem::file_size(d / "big.out"), std::filesystem::file_size(d / "big"));
  // Compared by an outside program, which spares the test from loading two files of this size.
  EXPECT_EQ(Shell("cmp -s '" + (d / "big") + "' '" + (d / "big.out") + "'").status, 0);
}
#endif

namespace {
// Raw deflate data back to its bytes, through zlib.
std::string RawInflate(const std::string& packed) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  // The output room is fixed at 1 MiB, so data that unpacks to more would not reach Z_STREAM_END
  // and would fail the check below.
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = uInt(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}
}  // namespace

// libdeflate holds a member whole; one that grows past its bound goes, bytes
// held first, to the engine for larger members, so the data comes out the same.
TEST(GzEngines, LibdeflateHandsALongMemberOnWhole) {
  const std::string text = TextBytes(50000, 7);
  // The bounds cover three paths for 50000 bytes written in pieces of 3000: 1 MiB holds them all,
  // 10000 is passed by the fourth piece at 12000, and 1 is passed by the first.
  for (const size_t whole : {size_t(1) << 20, size_t(10000), size_t(1)}) {
    // The engine behind is zlib at level 1, so the compressed bytes depend on which engine wrote
    // them. That is why the test compares the data after inflating it.
    auto d = gz_engine::MakeLibdeflateDeflater(4, gz_engine::MakeZlibDeflater(1, Z_DEFAULT_STRATEGY), whole);
    if (!d) GTEST_SKIP() << "a build without libdeflate";
    TempDir dir;
    FilePtr f(std::fopen((dir / "raw").c_str(), "w+b"));
    int err = Z_OK;
    for (size_t at = 0; at < text.size(); at += 3000) {
      const unsigned part = unsigned(std::min<size_t>(3000, text.size() - at));
      ASSERT_EQ(d->Write(reinterpret_cast<const unsigned char*>(text.data()) + at, part, f.get(), err), part);
    }
    ASSERT_EQ(d->Finish(f.get()), Z_OK);
    // The total has to include the bytes held before the handover as well as those written after
    // it.
    EXPECT_EQ(d->TotalIn(), text.size());
    // Closes the file so that its buffered bytes are written out before it is read back by name.
    f.reset();
    EXPECT_TRUE(RawInflate(ReadAll(dir / "raw")) == text) << whole;
  }
}

// --fast is libdeflate's level 4: its members are the size the peer makes at
// that level (within 1 %), on text and on noise.
TEST(GzEngines, FastIsTheSizeOfLibdeflatesLevel) {
  // The shell's command -v succeeds when the program is found on the path, so the tool is not run
  // just to see whether it exists.
  if (RunProgram({"sh", "-c", "command -v libdeflate-gzip"}).status != 0)
    GTEST_SKIP() << "libdeflate-gzip is not installed (tools/deps.sh installs it)";
  TempDir d;
  for (const std::string& bytes : {TextBytes(3 << 20, 11), NoiseBytes(1 << 20, 5)}) {
    WriteAll(d / "in", bytes);
    ASSERT_EQ(RunProgram({Cli(), "gzip", d / "in", d / "ours.gz", "--fast"}).status, 0);
    const RunResult peer = RunProgram({"libdeflate-gzip", "-4", "-c", d / "in"});
    ASSERT_EQ(peer.status, 0);
    const std::string ours = ReadAll(d / "ours.gz");
    // Ours stores the name ("in" and its NUL) and a comment-free header: the deflate data is what differs.
    const double ratio = double(ours.size() - 3) / double(peer.out.size());
    // One percent leaves room for small differences between the two programs; on the 1 MiB of
    // noise that is about 10 KiB.
    EXPECT_NEAR(ratio, 1.0, 0.01) << ours.size() << " against " << peer.out.size();
    // Size alone would not show wrong contents, so GNU gzip also has to give back the input.
    EXPECT_TRUE(RunProgram({"gzip", "-dc", d / "ours.gz"}).out == bytes);
  }
}
