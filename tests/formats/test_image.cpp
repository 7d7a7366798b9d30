// SPDX-License-Identifier: GPL-3.0-or-later
// The image decoders: the two layouts, palettes, alpha, the marker scan,
// damaged and hostile files; BMP output read back and checked by ImageMagick.
#include <gtest/gtest.h>

#include "image/writers.h"
#include "imagefiles.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::image;
using namespace vantrel::test;

namespace {

// Decodes bytes held in memory without reporting progress. Without a state the call gets a new one
// and depends on no earlier decode; with a state the palette, the alpha setting and the last sizes
// carry over from call to call, which several tests below rely on.
DecodeResult Decode(const std::string& bytes, ImageKind kind, DecoderState* state = nullptr) {
  DecoderState local;
  NullProgress p;
  return DecodeFrames(bytes, kind, state ? *state : local, p);
}

// Pixels are stored row by row, with y = 0 as the top row. There is no range check, so callers
// must stay inside the frame.
uint32_t Px(const Frame& f, int x, int y) { return f.Pixels()[size_t(y) * size_t(f.width) + size_t(x)]; }
// Packs a pixel with blue in the lowest byte and alpha in the highest: Bgra(1, 2, 3, 255) is
// 0xFF030201. The alpha is widened to uint32_t before the shift because a uint8_t would promote to
// int, and 255 << 24 does not fit there.
uint32_t Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) { return b | g << 8 | r << 16 | uint32_t(a) << 24; }

}  // namespace

TEST(Decoders, FortyThreeByteLayerExample) {
  // After the frame count come a palette of two entries, black and then FF 00 00 with blue first,
  // a name length of 2 and "f1", the type byte 0, and the box 0, 0, 2, 1 as four 32-bit numbers.
  // The single row runs from 0 to 2 at pixel offset 0, and the last two bytes are the pixels:
  // index 1, then index 0.
  const std::string file = Unhex(
      "01 00  02 00 01 00  00 00 00  FF 00 00  02 00 66 31  00  00 00 00 00  00 00 00 00  02 00 00 00  01 00 00 00"
      "00 00 02 00 00 00 00 00  01 00");
  ASSERT_EQ(file.size(), 43u);
  DecoderState st;
  const DecodeResult r = Decode(file, ImageKind::Layer, &st);
  ASSERT_TRUE(r.Succeeded()) << r.Reason();
  ASSERT_EQ(r.frames.size(), 1u);
  const Frame& f = r.frames[0];
  EXPECT_EQ(f.name, "f1");
  EXPECT_EQ(f.width, 2);
  EXPECT_EQ(f.height, 1);
  EXPECT_EQ(Px(f, 0, 0), Bgra(255, 0, 0, 255));  // pure blue
  EXPECT_EQ(Px(f, 1, 0), Bgra(0, 0, 0, 255));    // black, opaque
  EXPECT_EQ(f.transparent, 0u);
  EXPECT_EQ(st.last_width, 2);
  EXPECT_EQ(st.last_height, 1);
}

TEST(Decoders, CountsAndTheCreatureHeader) {
  // The number stored in a Creature header is halved and rounded up to get the frames: 5 gives 3,
  // 1 and 2 give 1, 6 gives 3. Each file is built with exactly that many records.
  const FrameSpec f = SolidFrame("x", 2, 2);
  struct Case {
    int stored;
    size_t frames;
  } cases[] = {{5, 3}, {1, 1}, {2, 1}, {0, 0}, {6, 3}};
  for (const Case& c : cases) {
    const DecodeResult r = Decode(CreatureFile(std::vector<FrameSpec>(c.frames, f), 0, c.stored), ImageKind::Creature);
    EXPECT_TRUE(r.Succeeded()) << c.stored << ": " << r.Reason();
    EXPECT_EQ(r.frames.size(), c.frames) << c.stored;
    EXPECT_EQ(r.count, c.frames);
  }
  // A Layer file stores the number of frames itself: 5 means 5, with no halving.
  EXPECT_EQ(Decode(LayerFile(std::vector<FrameSpec>(5, f)), ImageKind::Layer).frames.size(), 5u);
  // Variant 3 starts at 12; another variant at 6 would read the padding as a record.
  EXPECT_TRUE(Decode(CreatureFile({f}, 3), ImageKind::Creature).Succeeded());
  std::string shifted = CreatureFile({f}, 3);
  shifted[2] = 2;  // variant 2: the record is looked for at 6
  EXPECT_FALSE(Decode(shifted, ImageKind::Creature).Succeeded());
}

TEST(Decoders, CreatureCanvasAgainstLayerCanvas) {
  FrameSpec f;
  // The box is 40 by 40 with its right and bottom edges exclusive. Rows count from the left edge
  // of the box, and each takes 40 pixels at offset y * 40, hence the 1600 bytes.
  f.left = 10, f.top = 20, f.right = 50, f.bottom = 60;
  for (int y = 0; y < 40; ++y) f.rows.push_back({0, 40, y * 40});
  f.pixels.assign(1600, '\x01');
  f.palette = {{9, 8, 7}, {1, 2, 3}};
  DecoderState st;
  const DecodeResult c = Decode(CreatureFile({f}), ImageKind::Creature, &st);
  ASSERT_TRUE(c.Succeeded()) << c.Reason();
  const Frame& cf = c.frames[0];
  // A Creature canvas reaches from the origin to the right and bottom edges, 50 by 60, so the
  // sprite keeps its position in it. The last sizes kept in the state are those of the box, 40 by
  // 40.
  EXPECT_EQ(cf.width, 50);
  EXPECT_EQ(cf.height, 60);
  EXPECT_EQ(st.last_width, 40);
  EXPECT_EQ(st.last_height, 40);
  EXPECT_EQ(Px(cf, 9, 20), Bgra(9, 8, 7, 0));  // outside the box: palette entry 0, alpha 0
  EXPECT_EQ(Px(cf, 10, 19), Bgra(9, 8, 7, 0));
  EXPECT_EQ(Px(cf, 10, 20), Bgra(1, 2, 3, 255));
  EXPECT_EQ(Px(cf, 49, 59), Bgra(1, 2, 3, 255));
  // This colour has red and blue the other way round from a pixel: the same entry as a pixel with
  // alpha 0 is 0x00070809. Comparing the two needs a swap first.
  EXPECT_EQ(cf.transparent, 0x00090807u);  // red 7 in the low byte, green 8, blue 9
  const DecodeResult l = Decode(LayerFile({f}), ImageKind::Layer);
  ASSERT_TRUE(l.Succeeded());
  // A Layer canvas is the box alone, so the pixel found at 10, 20 in the Creature lands at 0, 0
  // here.
  EXPECT_EQ(l.frames[0].width, 40);
  EXPECT_EQ(l.frames[0].height, 40);
  EXPECT_EQ(Px(l.frames[0], 0, 0), Bgra(1, 2, 3, 255));
}

TEST(Decoders, AlphaFramesAndTheMarkerScan) {
  // Layer: alpha frame (T = 4) then a plain frame; skip ceil(4/128)+1 = 2 bytes, then scan.
  FrameSpec a = SolidFrame("a", 4, 1, 1);
  a.type = 4;
  // Opacity takes four bits a pixel with the low half of each byte first, and a level is
  // multiplied by 17: 3C F0 reads as 12, 3, 0, 15 and gives 204, 51, 0, 255.
  a.alpha = Unhex("3C F0");
  // The two zero bytes are the part that is skipped; the three 0x77 bytes lie where the scan for
  // the next record has begun.
  a.trailing = std::string(2, '\0') + std::string(3, '\x77');  // the scan passes over these
  const FrameSpec b = SolidFrame("b", 1, 1, 1);
  DecoderState st;
  DecodeResult r = Decode(LayerFile({a, b}), ImageKind::Layer, &st);
  ASSERT_TRUE(r.Succeeded()) << r.Reason();
  ASSERT_EQ(r.frames.size(), 2u);
  EXPECT_EQ(Px(r.frames[0], 0, 0) >> 24, 204u);
  EXPECT_EQ(Px(r.frames[0], 1, 0) >> 24, 51u);
  EXPECT_EQ(Px(r.frames[0], 2, 0) >> 24, 0u);
  EXPECT_EQ(Px(r.frames[0], 3, 0) >> 24, 255u);
  EXPECT_EQ(Px(r.frames[1], 0, 0) >> 24, 255u);  // type 0: opaque
  // The plain frame came last and switched the setting off again, and the state keeps what the
  // last frame left.
  EXPECT_FALSE(st.alpha);
  // The marker found at the very first scanned position: the next record starts 2 bytes earlier.
  FrameSpec c = a;
  // With just the two skipped bytes left, the next record begins where the scan begins.
  c.trailing = std::string(2, '\0');
  c.trailing.resize(2);
  FrameSpec d = SolidFrame("d", 1, 1, 1);
  std::string file = LayerFile({c, d});
  r = Decode(file, ImageKind::Layer);
  ASSERT_TRUE(r.Succeeded()) << r.Reason();
  EXPECT_EQ(r.frames[1].name, "d");
  // A Creature skips nothing before its scan.
  FrameSpec e = a;
  // These three bytes are all passed by the scan. If the Layer skip were applied here as well, the
  // search would start too far on.
  e.trailing = std::string(3, '\x55');
  r = Decode(CreatureFile({e, d}), ImageKind::Creature);
  ASSERT_TRUE(r.Succeeded()) << r.Reason();
  EXPECT_EQ(r.frames[1].name, "d");
  // The last frame of a file: no scan, even with no marker after it.
  FrameSpec last = a;
  last.trailing.clear();
  EXPECT_TRUE(Decode(LayerFile({b, last}), ImageKind::Layer).Succeeded());
  // No marker after an alpha frame that is not the last: bad data, the frames before kept.
  FrameSpec lost = a;
  // The 3 passed below makes the file claim a third frame, so this one is not the last and the
  // scan has to run. It meets eight zero bytes and four 0x09 bytes and then the end of the file.
  // The alpha frame is dropped with the fault, which leaves just the first frame.
  lost.trailing = std::string(8, '\0');
  r = Decode(LayerFile({b, lost}, 3) + std::string(4, '\x09'), ImageKind::Layer);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_EQ(r.frames.size(), 1u);
}

// Type 4 switches alpha on, type 0 switches it off, and type 2 keeps what was set before. A type 2
// frame therefore cannot be read without knowing the frames, or even the file, that came before
// it.
TEST(Decoders, FrameTypesInheritTheAlphaSetting) {
  FrameSpec four = SolidFrame("4", 2, 1, 1);
  four.type = 4;
  four.alpha = Unhex("FF");
  FrameSpec two = SolidFrame("2", 2, 1, 1);
  two.type = 2;
  // Two pixels need one byte of opacity: 11 holds level 1 twice, and 1 * 17 is 17.
  two.alpha = Unhex("11");
  FrameSpec zero = SolidFrame("0", 2, 1, 1);
  DecoderState st;
  // 4 then 2 (last frame): the 2 is an alpha frame.
  DecodeResult r = Decode(CreatureFile({four, two}), ImageKind::Creature, &st);
  ASSERT_TRUE(r.Succeeded()) << r.Reason();
  EXPECT_EQ(Px(r.frames[1], 0, 0) >> 24, 17u);
  // 0 then 2: plain.
  FrameSpec plain_two = two;
  // The record has no opacity block now, so taking it for an alpha frame would ask for a byte the
  // file does not have.
  plain_two.alpha.clear();
  // The state still has alpha switched on from the decode above, so this passes because the type 0
  // frame switches it off.
  r = Decode(CreatureFile({zero, plain_two}), ImageKind::Creature, &st);
  ASSERT_TRUE(r.Succeeded()) << r.Reason();
  EXPECT_EQ(Px(r.frames[1], 0, 0) >> 24, 255u);
  // The setting carries over from one file to the next within the same window.
  DecoderState carried;
  Decode(CreatureFile({four}), ImageKind::Creature, &carried);
  EXPECT_TRUE(carried.alpha);
  // The file starts with type 2, so the opacity of its pixels depends on the setting that the
  // previous file left in the state.
  r = Decode(CreatureFile({two}), ImageKind::Creature, &carried);
  ASSERT_TRUE(r.Succeeded());
  EXPECT_EQ(Px(r.frames[0], 1, 0) >> 24, 17u);
}

// The palette lives in the decoder state, and a frame overwrites as many entries as it brings. An
// index beyond its own palette then shows a colour from an earlier frame, or black when no frame
// has set that entry.
TEST(Decoders, PaletteEntriesOutlastTheirFrame) {
  FrameSpec big = SolidFrame("big", 1, 1, 2);
  // Three entries, so this frame sets entry 2, which the two-entry palette of the other frame
  // leaves alone.
  big.palette = {{0, 0, 0}, {0, 0, 0}, {10, 20, 30}};
  FrameSpec small = SolidFrame("small", 1, 1, 2);  // index 2 with P = 2
  DecoderState st;
  DecodeResult r = Decode(LayerFile({small}), ImageKind::Layer, &st);
  EXPECT_EQ(Px(r.frames[0], 0, 0), Bgra(0, 0, 0, 255));  // black in the first file
  r = Decode(LayerFile({big, small}), ImageKind::Layer, &st);
  EXPECT_EQ(Px(r.frames[1], 0, 0), Bgra(10, 20, 30, 255));
  // The same bytes gave black in the first decode; what differs is the state, which now holds
  // entry 2.
  r = Decode(LayerFile({small}), ImageKind::Layer, &st);  // and in the next file too
  EXPECT_EQ(Px(r.frames[0], 0, 0), Bgra(10, 20, 30, 255));
}

TEST(Decoders, EmptyRowsAndNoPixels) {
  FrameSpec empty;
  empty.name = "e";
  empty.right = 3;
  empty.bottom = 2;
  // Both starts lie beyond the 3-wide canvas, but an empty run draws nothing and is accepted. With
  // no pixel bytes in the file, the next record follows the row table directly.
  empty.rows = {{5, 5, 0}, {4, 4, 0}};  // start >= end: nothing drawn, T = 0
  const FrameSpec after = SolidFrame("after", 1, 1);
  const DecodeResult r = Decode(LayerFile({empty, after}), ImageKind::Layer);
  ASSERT_TRUE(r.Succeeded()) << r.Reason();
  EXPECT_EQ(r.frames[1].name, "after");  // right after the row table
  // A pixel no run has touched keeps alpha 0, here in the last column of the last row.
  EXPECT_EQ(Px(r.frames[0], 2, 1) >> 24, 0u);
}

TEST(Decoders, DamagedAndHostileFilesEndWithBadData) {
  const FrameSpec good = SolidFrame("ok", 3, 3);
  FrameSpec alpha = SolidFrame("al", 4, 2, 1);
  alpha.type = 4;
  alpha.alpha = Unhex("FF FF FF FF");
  const std::string one = LayerFile({good});
  // Puts an intact frame ahead of the damaged one, so each case can also show that the frames
  // decoded before the fault are kept.
  auto with = [&](FrameSpec f) { return LayerFile({good, f}); };
  FrameSpec big_palette = good;
  // One more than the 256 entries a one-byte pixel index can reach.
  big_palette.palette.assign(257, {1, 1, 1});
  FrameSpec huge = good;
  huge.right = 70000;
  FrameSpec negative = good;
  negative.bottom = -1;
  FrameSpec outside = good;
  // Eight more pixel bytes are added so that the run stays inside the pixel block; the width of
  // the canvas is then what it breaks.
  outside.rows[0] = {1, 9, 0};  // 8 pixels into a 3-wide canvas
  outside.pixels.append(8, '\x01');
  FrameSpec past_t = good;
  // Three pixels from offset 7 would end at 10, one past the nine pixels of a 3 by 3 frame.
  past_t.rows[2].offset = 7;
  FrameSpec negative_offset = good;
  negative_offset.rows[1].offset = -1;
  FrameSpec creature_left = good;
  // The box is still 3 wide, so the rows fit it. A Creature draws at the box position, though, and
  // that would start two columns left of the canvas.
  creature_left.left = -2;
  creature_left.right = 1;
  // Top equals bottom, so the frame has no rows and takes few bytes in the file, while its
  // Creature canvas is still right by bottom, 4000 by 4000. A small file could ask for a great
  // deal of memory in this way.
  FrameSpec memory = SolidFrame("m", 0, 0);
  memory.right = 4000;  // 64 MiB a canvas: the second one passes the limit
  memory.top = memory.bottom = 4000;
  // The cuts are counted from the end of the intact frame. For the row table that is 2 + 2 bytes,
  // 6 of palette, 2 + 2 for the name, 1 for the type and 16 for the box; the 10 after that end
  // inside the second of three 8-byte rows.
  struct Case {
    const char* name;
    std::string file;
    ImageKind kind;
  } cases[] = {
      {"cut in the header", "\x01", ImageKind::Layer},
      {"cut in the palette", with(good).substr(0, one.size() + 5), ImageKind::Layer},
      {"cut in the row table", with(good).substr(0, one.size() + 2 + 2 + 6 + 2 + 2 + 1 + 16 + 10), ImageKind::Layer},
      {"cut in the pixel block", with(good).substr(0, with(good).size() - 2), ImageKind::Layer},
      {"cut in the alpha block", with(alpha).substr(0, with(alpha).size() - 2), ImageKind::Layer},
      {"palette of 257", with(big_palette), ImageKind::Layer},
      {"canvas wider than 65535", with(huge), ImageKind::Layer},
      {"negative height", with(negative), ImageKind::Layer},
      {"run outside the canvas", with(outside), ImageKind::Layer},
      {"run past the pixel block", with(past_t), ImageKind::Layer},
      {"negative pixel offset", with(negative_offset), ImageKind::Layer},
      {"creature box left of the canvas", CreatureFile({good, creature_left}), ImageKind::Creature},
      {"65535 frames of huge empty canvases", CreatureFile(std::vector<FrameSpec>(3, memory), 0, 65535),
       ImageKind::Creature},
  };
  for (const Case& c : cases) {
    const DecodeResult r = Decode(c.file, c.kind);
    EXPECT_FALSE(r.Succeeded()) << c.name;
    EXPECT_FALSE(r.Reason().empty()) << c.name;
    // This file is one byte long and ends before its frame count is complete, so there is no
    // earlier frame to keep.
    if (std::string(c.name) != "cut in the header") {
      EXPECT_GE(r.frames.size(), 1u) << c.name << ": " << r.Reason();
    }
  }
}

TEST(ImageRules, KindsAndFrameFileNames) {
  // The kind comes from the file name after the last slash or backslash, up to its first dot. That
  // part must match exactly and in lower case, so "Layers" and "layerset" are refused, as is the
  // empty part before ".layers". A bare "layers" without a dot is accepted.
  struct Kind {
    const char* path;
    ImageKind kind;
  } kinds[] = {{"/w/extracted/layers/layers.town_bg", ImageKind::Layer},
               {"actor_sequence.imp.walk", ImageKind::Creature},
               {"C:\\x\\adv_object.mine", ImageKind::Object},
               {"Layers.town_bg", ImageKind::NotSupported},
               {"layerset.x", ImageKind::NotSupported},
               {"layers", ImageKind::Layer},
               {"/a/.layers", ImageKind::NotSupported},
               {"", ImageKind::NotSupported}};
  for (const Kind& k : kinds) EXPECT_EQ(ImageKindOf(k.path), k.kind) << k.path;
  EXPECT_EQ(BmpNameFor("/out/x", "walk01"), "/out/x_walk01.bmp");
  // An extension already in the base name is kept and not replaced.
  EXPECT_EQ(BmpNameFor("/out/base.bmp", "a"), "/out/base.bmp_a.bmp");
  // Slashes in a frame name become underscores. The name comes out of the image file, and
  // otherwise it could lead the output into another folder.
  EXPECT_EQ(BmpNameFor("/out/x", "../../etc/y"), "/out/x_.._.._etc_y.bmp");
}

TEST(Bmp, WrittenFramesReadBack) {
  TempDir d;
  Frame f = Frame::Blank(3, 2);
  f.name = "a";
  // The alpha values differ on purpose: a 24-bit BMP has no room for them, so the colours must
  // come out the same whatever the alpha.
  const uint32_t px[6] = {Bgra(1, 2, 3, 0),    Bgra(4, 5, 6, 255),  Bgra(7, 8, 9, 17),
                          Bgra(10, 11, 12, 0), Bgra(13, 14, 15, 0), Bgra(16, 17, 18, 0)};
  std::copy(px, px + 6, f.Pixels());
  std::string error;
  ASSERT_TRUE(Succeeded(WriteBmp(d / "x_a.bmp", f), error)) << error;
  const std::string b = ReadAll(d / "x_a.bmp");
  // The headers take 14 + 40 = 54 bytes. Three pixels of three bytes make 9, and BMP rows are
  // filled up to a multiple of four.
  ASSERT_EQ(b.size(), 54u + 2 * 12);  // rows padded to 12 bytes
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(uint8_t(b[28]), 24);  // bits per pixel
  EXPECT_EQ(uint8_t(b[30]), 0);   // uncompressed
  // Bottom-up: the file's first row is the frame's last row, blue green red.
  EXPECT_EQ(Hex(b.substr(54, 9)), "0A 0B 0C 0D 0E 0F 10 11 12");
  // The second row in the file starts at 54 + 12 = 66, after the padding, and is the top row of
  // the frame.
  EXPECT_EQ(Hex(b.substr(66, 9)), "01 02 03 04 05 06 07 08 09");
  if (HaveProgram("identify")) {
    RunResult id = Shell("identify -format '%w %h %z %[pixel:p{0,0}]' '" + (d / "x_a.bmp") + "'");
    ASSERT_EQ(id.status, 0) << id.err;
    EXPECT_EQ(id.out.substr(0, 7), "3 2 8 s");  // 8 bits a channel, three channels
    // ImageMagick prints red first, so the top left pixel, blue 1, green 2, red 3, reads as 3,2,1.
    EXPECT_NE(id.out.find("(3,2,1)"), std::string::npos) << id.out;
  }
  EXPECT_FALSE(Succeeded(WriteBmp(d / "nofolder/x.bmp", f), error));
  EXPECT_EQ(error, "Cannot create file " + (d / "nofolder/x.bmp"));
}

TEST(ImageCli, SavesEveryFrame) {
  TempDir d;
  fs::create_directory(d.path() / "out");
  WriteAll(d / "actor_sequence.imp",
           CreatureFile({SolidFrame("a", 4, 3), SolidFrame("b", 5, 6), SolidFrame("c", 7, 2)}));
  RunResult r = RunProgram({Cli(), "image", d / "actor_sequence.imp", "--save", d / "out/x"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The line gives the kind, the number of frames and the size of the last frame, here "c" with 7
  // by 2.
  EXPECT_EQ(r.out, "Creature\t3\t7\t2\n");
  for (const char* n : {"x_a.bmp", "x_b.bmp", "x_c.bmp"}) EXPECT_TRUE(Exists(d / ("out/" + std::string(n)))) << n;
  // Bad data: the frames before the fault are still written.
  const std::string file = LayerFile({SolidFrame("p", 2, 2), SolidFrame("q", 2, 2)});
  // Dropping one byte shortens the pixel block of the second frame and leaves the first one whole.
  WriteAll(d / "layers.cut", file.substr(0, file.size() - 1));
  r = RunProgram({Cli(), "image", d / "layers.cut", "--save", d / "out/y"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Bad data in file"), std::string::npos);
  EXPECT_TRUE(Exists(d / "out/y_p.bmp"));
  EXPECT_FALSE(Exists(d / "out/y_q.bmp"));
  // The content is no image at all, yet the status is 0: for an Object the program prints the kind
  // and reports no error about the data.
  WriteAll(d / "adv_object.mine", "whatever");
  r = RunProgram({Cli(), "image", d / "adv_object.mine", "--save", d / "out/z"});
  EXPECT_EQ(r.out, "Object\n");
  EXPECT_EQ(r.status, 0);
}

TEST(Png, FramesReadBackPixelForPixelWithTheirOpacity) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  // An alpha frame (opacity levels and an undrawn pixel) and ordinary frames,
  // in a Layer and in a Creature file.
  FrameSpec a = SolidFrame("soft", 4, 1, 1);
  a.type = 4;
  a.alpha = Unhex("3C F0");
  a.trailing = std::string(2, '\0');
  FrameSpec box = SolidFrame("box", 3, 3, 1);
  box.palette = {{0, 0, 0}, {10, 200, 30}};
  TempDir d;
  struct File {
    std::string name, bytes;
    ImageKind kind;
  };
  // The file names matter, since the program takes the kind from the part before the first dot;
  // the same kind is given to Decode for the comparison.
  for (const File& f :
       {File{"layers.l", LayerFile({a, box}), ImageKind::Layer},
        File{"actor_sequence.c", CreatureFile({box, a, SolidFrame("plain", 5, 2, 1)}), ImageKind::Creature}}) {
    WriteAll(d / f.name, f.bytes);
    const DecodeResult decoded = Decode(f.bytes, f.kind);
    ASSERT_TRUE(decoded.Succeeded()) << decoded.Reason();
    const RunResult run = RunProgram({Cli(), "image", d / f.name, "--png", d / (f.name + "-x")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> names = PngNamesFor(d / (f.name + "-x"), decoded.frames);
    for (size_t i = 0; i < decoded.frames.size(); ++i) {
      const Frame& frame = decoded.frames[i];
      const RunResult size = Shell("identify -format '%w %h' '" + names[i] + "'");
      EXPECT_EQ(size.out, std::to_string(frame.width) + " " + std::to_string(frame.height)) << names[i];
      const RunResult raw = Shell("convert '" + names[i] + "' -depth 8 rgba:- | od -An -v -tx1 | tr -s ' \\n' ' '");
      ASSERT_EQ(raw.status, 0) << raw.err;
      std::string want;
      for (size_t p = 0; p < frame.PixelCount(); ++p) {
        const uint32_t px = frame.Pixels()[p];
        char hex[16];
        // Writes red, green, blue and opacity in the order and spacing of the dump above, twelve
        // characters a pixel, so both texts can be compared by position.
        std::snprintf(hex, sizeof hex, " %02x %02x %02x %02x", (px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF,
                      px >> 24);
        want += hex;
      }
      // Where nothing is drawn (opacity 0) ImageMagick may drop the colour: compare opacity there only.
      std::string got = raw.out;
      while (!got.empty() && got.back() == ' ') got.pop_back();
      // Must stop the test when the lengths differ, because substr below throws if its start lies
      // past the end of the text.
      ASSERT_EQ(got.size(), want.size()) << names[i];
      for (size_t p = 0; p < frame.PixelCount(); ++p) {
        const size_t at = p * 12;
        const bool drawn = (frame.Pixels()[p] >> 24) != 0;
        // For an undrawn pixel the comparison starts at character 9 of its twelve and takes three,
        // which are the space and the two opacity digits.
        EXPECT_EQ(got.substr(at + (drawn ? 0 : 9), drawn ? 12 : 3), want.substr(at + (drawn ? 0 : 9), drawn ? 12 : 3))
            << names[i] << " pixel " << p;
      }
    }
  }
  // The alpha frame's levels (3C F0 -> 12, 3, 0, 15) arrive as 204, 51, 0, 255.
  const RunResult levels =
      Shell("convert '" + (d / "layers.l-x_soft.png") + "' -depth 8 -channel A -separate gray:- | od -An -tu1");
  EXPECT_EQ(levels.out.substr(levels.out.find_first_not_of(' ')), "204  51   0 255\n");
  std::string error;
  EXPECT_FALSE(Succeeded(WritePng(d / "nofolder/x.png", Frame::Blank(2, 2)), error));
  // Just the part before the first colon is fixed; what follows it is left out of the comparison.
  EXPECT_EQ(error.substr(0, error.find(':')), "Cannot create file " + (d / "nofolder/x.png"));
}

TEST(Png, SpriteSheetAndItsLayout) {
  TempDir d;
  std::vector<FrameSpec> specs;
  // Seventeen frames are one more than a row of the sheet holds, so a second row is needed. Widths
  // run from 2 to 4 and heights from 1 to 4, which tells a frame's own size from the size of its
  // cell.
  for (int i = 0; i < 17; ++i) {
    // The quotation mark in the name has to be escaped in the JSON file, or the parser below would
    // fail.
    FrameSpec f = SolidFrame("f\"" + std::to_string(i), 2 + i % 3, 1 + i % 4, 1);
    f.palette = {{0, 0, 0}, {uint8_t(i), uint8_t(10 * i), 200}};
    specs.push_back(f);
  }
  WriteAll(d / "layers.many", LayerFile(specs));
  const RunResult run = RunProgram({Cli(), "image", d / "layers.many", "--sheet", d / "sheet.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const DecodeResult decoded = Decode(LayerFile(specs), ImageKind::Layer);
  ASSERT_TRUE(decoded.Succeeded());
  int cw = 0, ch = 0;
  // All cells have the size of the largest width and the largest height, here 4 by 4, which makes
  // the sheet 64 by 8.
  for (const Frame& f : decoded.frames) cw = std::max(cw, f.width), ch = std::max(ch, f.height);
  if (HaveProgram("identify")) {
    EXPECT_EQ(Shell("identify -format '%w %h' '" + (d / "sheet.png") + "'").out,
              std::to_string(16 * cw) + " " + std::to_string(2 * ch));
    // Frame 16 starts the second row; its first pixel is its colour, opaque; beside it nothing.
    const Frame& f16 = decoded.frames[16];
    // The palette entry is blue 16, green 160, red 200, so the text expected is "200,160,16,255".
    const uint32_t px = f16.Pixels()[0];
    char want[64];
    std::snprintf(want, sizeof want, "%u,%u,%u,255", (px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
    EXPECT_EQ(Shell("convert '" + (d / "sheet.png") + "' -crop 1x1+0+" + std::to_string(ch) +
                    " -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)],%[fx:int(255*a)]' info:")
                  .out,
              want);
    // One cell further right in the second row there is no eighteenth frame, so the sheet must be
    // transparent at that point.
    EXPECT_EQ(Shell("convert '" + (d / "sheet.png") + "' -crop 1x1+" + std::to_string(cw) + "+" + std::to_string(ch) +
                    " -format '%[fx:int(255*a)]' info:")
                  .out,
              "0");
  }
  if (HaveProgram("python3")) {
    const RunResult py = Shell(
        "python3 -c \"import json,sys; j=json.load(open(sys.argv[1])); "
        "print(j['image'], j['width'], j['height'], len(j['frames'])); "
        "[print(f['name'], f['x'], f['y'], f['width'], f['height']) for f in j['frames']]\" '" +
        (d / "sheet.json") + "'");
    ASSERT_EQ(py.status, 0) << py.err;
    std::string want = "sheet.png " + std::to_string(16 * cw) + " " + std::to_string(2 * ch) + " 17\n";
    // Positions are cell corners and not running sums of the widths: frame 16 is at 0, 4. The
    // sizes listed are the frame's own, so a reader can cut it out of a larger cell.
    for (size_t i = 0; i < decoded.frames.size(); ++i)
      want += decoded.frames[i].name + " " + std::to_string(int(i % 16) * cw) + " " + std::to_string(int(i / 16) * ch) +
              " " + std::to_string(decoded.frames[i].width) + " " + std::to_string(decoded.frames[i].height) + "\n";
    EXPECT_EQ(py.out, want);
  }
}

TEST(Gif, AnimationFramesSizeDelayAndTransparency) {
  if (!HaveProgram("identify")) GTEST_SKIP() << "ImageMagick is not installed";
  TempDir d;
  FrameSpec soft = SolidFrame("soft", 4, 1, 1);
  soft.type = 4;
  soft.alpha = Unhex("3C F0");  // opacity 204, 51, 0, 255: the middle two transparent
  soft.trailing = std::string(2, '\0');
  // Three different sizes, so the screen must take the largest width and the largest height, and
  // each frame must still keep its own size.
  const std::string file = LayerFile({SolidFrame("a", 3, 2, 1), SolidFrame("b", 5, 4, 1), soft});
  WriteAll(d / "layers.anim", file);
  RunResult run = RunProgram({Cli(), "image", d / "layers.anim", "--gif", d / "a.gif"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Three frames on a 5 x 4 screen, 100 ms (10 hundredths) each, looping.
  EXPECT_EQ(Shell("identify -format '%n %W %H %T %w %h|' '" + (d / "a.gif") + "'").out,
            "3 5 4 10 3 2|3 5 4 10 5 4|3 5 4 10 4 1|");
  EXPECT_NE(Shell("identify -verbose '" + (d / "a.gif") + "' | grep -i iterations").out.find("0"), std::string::npos);
  // The alpha frame: opacity below 128 is transparent, the rest opaque.
  const RunResult alpha =
      Shell("convert '" + (d / "a.gif") + "[2]' -depth 8 -channel A -separate gray:- | od -An -tu1");
  // GIF transparency is on or off: 204 and 255 become opaque, 51 and 0 transparent.
  EXPECT_EQ(alpha.out.substr(alpha.out.find_first_not_of(' ')), "255   0   0 255\n");
  run = RunProgram({Cli(), "image", d / "layers.anim", "--gif", d / "b.gif", "--delay", "250"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The option is in milliseconds and the file counts hundredths of a second: 250 becomes 25.
  EXPECT_EQ(Shell("identify -format '%T ' '" + (d / "b.gif") + "'").out, "25 25 25 ");
  // A delay that is not a number is an error in the command line and has its own exit status, 64,
  // apart from the 1 used for bad data.
  EXPECT_EQ(RunProgram({Cli(), "image", d / "layers.anim", "--gif", d / "c.gif", "--delay", "x"}).status, 64);
  std::string error;
  EXPECT_FALSE(Succeeded(WriteGif(d / "nofolder/x.gif", {Frame::Blank(2, 2)}), error));
}

// PNG, sheet and GIF files hold what the viewer shows with Transparent
// ticked: pixels drawn in the frame's transparent colour (palette entry 0)
// are transparent, as are undrawn ones; an alpha frame keeps its levels.
TEST(Png, TheTransparentColourIsTransparentInEveryExport) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  TempDir d;
  FrameSpec mixed = SolidFrame("mixed", 4, 1, 1);
  // The length is given because the text starts with a zero byte; without it the string would end
  // there and be empty.
  mixed.pixels = std::string("\x00\x01\x00\x01", 4);  // entry 0 drawn inside the sprite
  mixed.palette = {{255, 0, 255}, {10, 200, 30}};
  FrameSpec soft = SolidFrame("soft", 4, 1, 1);
  // The first pixel has index 0 but the full opacity level 15, so it shows that the transparent
  // colour overrides the level stored for a pixel.
  soft.pixels = std::string("\x00\x01\x01\x01", 4);
  soft.type = 4;
  soft.alpha = Unhex("FF 8F");  // levels 15, 15, 15, 8: 255, 255, 255, 136
  soft.trailing = std::string(2, '\0');
  WriteAll(d / "layers.keyed", LayerFile({mixed, soft}));
  // Returns the opacity of each pixel as od prints it, without the leading padding. If convert
  // gives no output, its error text is returned instead, so a failed comparison shows the cause.
  const auto opacity = [](const std::string& image) {
    const RunResult r = Shell("convert '" + image + "' -depth 8 -channel A -separate gray:- | od -An -tu1");
    return r.out.empty() ? r.err : r.out.substr(r.out.find_first_not_of(' '));
  };
  ASSERT_EQ(RunProgram({Cli(), "image", d / "layers.keyed", "--png", d / "k"}).status, 0);
  EXPECT_EQ(opacity(d / "k_mixed.png"), "0 255   0 255\n");
  EXPECT_EQ(opacity(d / "k_soft.png"), "0 255 255 136\n");
  ASSERT_EQ(RunProgram({Cli(), "image", d / "layers.keyed", "--sheet", d / "s.png"}).status, 0);
  // Two cells of 4 by 1 side by side: the sheet is as wide as its two frames need and is not
  // filled up to 16 cells, so the values are those of both frames in turn.
  EXPECT_EQ(opacity(d / "s.png"), "0 255   0 255   0 255 255 136\n");
  ASSERT_EQ(RunProgram({Cli(), "image", d / "layers.keyed", "--gif", d / "k.gif"}).status, 0);
  EXPECT_EQ(opacity(d / "k.gif[0]"), "0 255   0 255\n");
  EXPECT_EQ(opacity(d / "k.gif[1]"), "0 255 255 255\n");  // 136 is opaque in a GIF
  // BMP stays as it was: every pixel's colour, no opacity.
  ASSERT_EQ(RunProgram({Cli(), "image", d / "layers.keyed", "--save", d / "b"}).status, 0);
  // Thirteen characters cover the first pixel, ff 00 ff, and the red 1e (30) of the second. The
  // transparent colour is written like any other.
  EXPECT_EQ(Shell("convert '" + (d / "b_mixed.bmp") + "' -depth 8 rgb:- | od -An -tx1").out.substr(0, 13),
            " ff 00 ff 1e ");
}

// A 16-bit PNG that names no gamma (as an image editor's 16-bit export)
// holds sRGB values, as an 8-bit one does: read to the same colours, not
// brightened as linear light ((20,20,20) would come out as (80,80,80)).
TEST(Png, SixteenBitFilesWithoutGammaAreReadAsSrgb) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  TempDir d;
  // The same colour is written with 8 bits a channel, with 16 bits, and with 16 bits and an alpha
  // channel. The excluded chunks are those that would tell a reader about gamma or colour space.
  for (const char* depth : {"PNG24:", "PNG48:", "PNG64:"}) {
    const std::string file = d / "grey.png";
    ASSERT_EQ(RunProgram({"convert", "-size", "3x2", "xc:rgb(20,40,200)", "-depth", "16", "-define",
                          "png:exclude-chunks=gAMA,sRGB,cHRM,bKGD,iCCP", std::string(depth) + file})
                  .status,
              0);
    const PngRead read = ReadPng(file);
    ASSERT_TRUE(read.Ok()) << read.First(Grade::kFatal);
    // 20, 40 and 200 are 14, 28 and C8 in hex, with red above blue and the opacity on top.
    EXPECT_EQ(read.frame.Pixels()[0], 0xFF1428C8u) << depth;
  }
}
