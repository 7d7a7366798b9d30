// SPDX-License-Identifier: GPL-3.0-or-later
// Re-skinning Creature and Layer files: unchanged pictures give the original
// back, recoloured ones decode to their colours within the error reported and
// keep every byte the decoder does not draw with, refusals write nothing.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "image/reskin.h"
#include "image/writers.h"
#include "imagefiles.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::image;
using namespace vantrel::test;

namespace {

// A frame of w x h with every pixel in its runs, the indices cycling over `used`.
FrameSpec Patterned(const std::string& name, int w, int h, std::vector<std::array<uint8_t, 3>> palette,
                    std::vector<uint8_t> used, uint8_t type = 0) {
  FrameSpec f = SolidFrame(name, w, h);
  f.palette = std::move(palette);
  f.type = type;
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = char(used[i % used.size()]);
  if (type == 4) {
    f.alpha.assign((f.pixels.size() + 1) / 2, '\0');
    for (size_t i = 0; i < f.alpha.size(); ++i) f.alpha[i] = char((i * 7) & 0xFF);
  }
  return f;
}

std::vector<std::array<uint8_t, 3>> Ramp(int n, int seed) {
  std::vector<std::array<uint8_t, 3>> p;
  for (int i = 0; i < n; ++i) p.push_back({uint8_t(i * 3 + seed), uint8_t(255 - i), uint8_t(i * 5 + seed * 7)});
  return p;
}

// Frames of every kind: types 0, 1 and 3 (plain), 4 (alpha, with a trailing
// area) and 9 (another, keeping the frame before's alpha), a palette of 1
// entry drawing with colours carried over, one of 256, runs with gaps.
std::vector<FrameSpec> Frames(bool layer) {
  std::vector<FrameSpec> frames;
  frames.push_back(Patterned("plain", 6, 4, Ramp(8, 1), {0, 1, 2, 3, 4, 5, 6, 7}));
  // P = 1: every pixel but 0 draws with the previous frame's entries.
  frames.push_back(Patterned("carried", 4, 4, Ramp(1, 3), {0, 1, 2, 5}, 1));
  FrameSpec alpha = Patterned("alpha", 5, 3, Ramp(6, 2), {1, 2, 3, 0, 5}, 4);
  alpha.trailing = layer ? std::string(3, '\x22') + "tail" : "tail bytes";
  frames.push_back(alpha);
  frames.push_back(Patterned("inherits", 3, 2, Ramp(3, 6), {1, 2}, 9));  // type 9 keeps the alpha frame's setting
  frames.back().alpha = std::string(3, '\x5a');
  frames.back().trailing = layer ? std::string(2, '\x33') : "";
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
  frames.push_back(Patterned("full", 32, 16, Ramp(256, 4), all));  // each entry drawn twice
  FrameSpec gaps = Patterned("gaps", 8, 3, Ramp(4, 5), {1, 2, 3}, 3);
  gaps.rows = {{2, 6, 0}, {0, 0, 4}, {1, 8, 4}};  // a run in the middle, an empty row, an inset run
  gaps.pixels = gaps.pixels.substr(0, 11);
  frames.push_back(gaps);
  if (!layer)
    for (FrameSpec& f : frames) {  // a Creature's box sits inside its canvas
      f.left = 2;
      f.top = 1;
      f.right += 2;
      f.bottom += 1;
    }
  return frames;
}

std::string File(ImageKind kind) {
  return kind == ImageKind::Layer ? LayerFile(Frames(true)) : CreatureFile(Frames(false), 3);
}

std::vector<Frame> Decode(const std::string& bytes, ImageKind kind, std::vector<FrameLayout>* layout = nullptr) {
  DecoderState st;
  NullProgress quiet;
  DecodeResult r = DecodeFrames(bytes, kind, st, quiet, layout);
  EXPECT_TRUE(r.Ok()) << r.Reason();
  EXPECT_EQ(r.frames.size(), r.count);
  return r.frames;
}

// The pictures as the PNG export writes them.
std::vector<NewPicture> Exported(const std::vector<Frame>& frames) {
  std::vector<NewPicture> out;
  for (const Frame& f : frames) {
    NewPicture p{f.name, f.width, f.height, {}};
    for (size_t i = 0; i < f.PixelCount(); ++i) p.pixels.push_back(AsShown(f.Pixels()[i], TransparentKey(f)));
    out.push_back(std::move(p));
  }
  return out;
}

// The bytes of a file that the decoder draws with: palettes, pixel and alpha blocks.
std::vector<bool> Drawn(const std::string& bytes, const std::vector<FrameLayout>& layout) {
  std::vector<bool> drawn(bytes.size(), false);
  for (const FrameLayout& l : layout) {
    std::fill_n(drawn.begin() + ptrdiff_t(l.palette_at), 3 * l.palette_size, true);
    std::fill_n(drawn.begin() + ptrdiff_t(l.pixels_at), l.pixel_count, true);
    if (l.alpha) std::fill_n(drawn.begin() + ptrdiff_t(l.alpha_at), (l.pixel_count + 1) / 2, true);
  }
  return drawn;
}

int Error(uint32_t a, uint32_t b) {
  int e = 0;
  for (int s : {0, 8, 16}) e = std::max(e, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return e;
}

}  // namespace

TEST(Reskin, UnchangedPicturesGiveTheOriginalBytes) {
  for (ImageKind kind : {ImageKind::Creature, ImageKind::Layer}) {
    const std::string file = File(kind);
    std::vector<FrameLayout> layout;
    const std::vector<Frame> frames = Decode(file, kind, &layout);
    ASSERT_EQ(layout.size(), 6u);
    EXPECT_EQ((std::vector<bool>{layout[0].alpha, layout[1].alpha, layout[2].alpha, layout[3].alpha, layout[4].alpha,
                                 layout[5].alpha}),
              (std::vector<bool>{false, false, true, true, false, false}));
    const ReskinResult r = Reskin(file, kind, Exported(frames));
    ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
    EXPECT_TRUE(r.bytes == file) << int(kind);
    for (const FrameChange& f : r.frames) EXPECT_EQ(f.changed, 0u) << f.name;
    // No picture at all: the same.
    EXPECT_TRUE(Reskin(file, kind, {}).bytes == file);
    // Clear pixels whose hidden colour an editor changed (GIMP writes 0,0,0,0): no change either.
    std::vector<NewPicture> hidden = Exported(frames);
    for (NewPicture& p : hidden)
      for (uint32_t& px : p.pixels)
        if ((px >> 24) == 0) px = 0;
    const ReskinResult same = Reskin(file, kind, hidden);
    ASSERT_TRUE(same.Ok()) << same.First(Grade::kFatal);
    EXPECT_TRUE(same.bytes == file) << int(kind);
    for (const FrameChange& f : same.frames) EXPECT_EQ(f.changed, 0u) << f.name;
  }
}

// New colours: each frame's visible pixels get a colour of their own
// (more than a palette of 8 holds), some turn transparent.
TEST(Reskin, RecolouredFramesDecodeToTheirColoursAndKeepTheRest) {
  for (ImageKind kind : {ImageKind::Creature, ImageKind::Layer}) {
    const std::string file = File(kind);
    std::vector<FrameLayout> layout;
    const std::vector<Frame> old = Decode(file, kind, &layout);
    std::vector<NewPicture> pictures = Exported(old);
    std::mt19937 random(7);
    for (NewPicture& p : pictures) {
      for (size_t i = 0; i < p.pixels.size(); ++i) {
        uint32_t& px = p.pixels[i];
        // "full" keeps its even pixels (the even entries) and needs 256 new colours for 128 free entries.
        if ((px >> 24) == 0 || (p.name == "full" && i % 2 == 0)) continue;
        const uint32_t opacity = px >> 24;
        px = (opacity << 24) | ((px + random() % 40000) & 0x00FFFFFFu);
      }
      if (p.name == "plain") p.pixels[size_t(p.width) * 2 + 3] = 0;  // now transparent
    }
    const ReskinResult r = Reskin(file, kind, pictures);
    ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
    ASSERT_EQ(r.bytes.size(), file.size());
    std::vector<FrameLayout> new_layout;
    const std::vector<Frame> now = Decode(r.bytes, kind, &new_layout);
    ASSERT_EQ(now.size(), old.size());
    EXPECT_TRUE(new_layout == layout);
    const std::vector<bool> drawn = Drawn(file, layout);
    for (size_t i = 0; i < file.size(); ++i)
      if (!drawn[i]) {
        ASSERT_EQ(file[i], r.bytes[i]) << "byte " << i << " is not the decoder's to change";
      }
    ASSERT_EQ(r.frames.size(), old.size());
    for (size_t k = 0; k < now.size(); ++k) {
      const FrameChange& change = r.frames[k];
      EXPECT_GT(change.changed, 0u) << change.name;
      const NewPicture& want = pictures[k];
      for (size_t i = 0; i < now[k].PixelCount(); ++i) {
        const uint32_t got = AsShown(now[k].Pixels()[i], TransparentKey(now[k]));
        if ((want.pixels[i] >> 24) == 0) {
          EXPECT_EQ(got >> 24, 0u) << change.name << " pixel " << i;
          continue;
        }
        EXPECT_EQ(got >> 24, want.pixels[i] >> 24) << change.name << " pixel " << i;
        EXPECT_LE(Error(got, want.pixels[i]), change.largest_error) << change.name << " pixel " << i;
      }
    }
    EXPECT_TRUE(r.frames[4].quantised);  // 256 entries, more new colours than that
    EXPECT_GT(r.frames[1].carried, 0u) << "P = 1: its colours come from the frame before";
  }
}

TEST(Reskin, RefusalsWriteNothing) {
  const ImageKind kind = ImageKind::Creature;
  const std::string file = File(kind);
  const std::vector<Frame> old = Decode(file, kind);
  const auto refused = [&](std::vector<NewPicture> pictures, const std::string& why, ReskinOptions o = {}) {
    const ReskinResult r = Reskin(file, kind, pictures, o);
    EXPECT_TRUE(r.Fatal()) << why;
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_NE(r.First(Grade::kFatal).find(why), std::string::npos) << r.First(Grade::kFatal);
  };
  std::vector<NewPicture> outside = Exported(old);
  outside[0].pixels[0] = 0xFF123456;  // the canvas corner, left of the box
  refused(outside, "frame 1 (plain): 1 visible pixels lie outside the frame's runs");
  // Nearly clear outside the runs (a colour reduction leaves 1/255 there): flatten rounds it away too, and says so.
  std::vector<NewPicture> faint = Exported(old);
  faint[0].pixels[0] = 0x01123456;
  refused(faint, "frame 1 (plain): 1 visible pixels lie outside the frame's runs");
  {
    ReskinOptions flatten;
    flatten.flatten = true;
    const ReskinResult r = Reskin(file, kind, faint, flatten);
    ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
    EXPECT_TRUE(r.bytes == file);
    EXPECT_NE(ReskinSummary(r).find("frame plain: 0 pixels changed; 1 partly transparent pixels rounded (flatten)"),
              std::string::npos)
        << ReskinSummary(r);
    faint[0].pixels[0] = 0x80123456;  // half opaque: a visible pixel where the file has none
    refused(faint, "frame 1 (plain): 1 visible pixels lie outside the frame's runs", flatten);
  }
  // A visible pixel in the frame's transparent colour would be drawn clear: refused; flatten moves it one step.
  std::vector<NewPicture> keyed = Exported(old);
  size_t visible = 0;
  while ((keyed[0].pixels[visible] >> 24) != 0xFF) ++visible;
  keyed[0].pixels[visible] = 0xFF000000u | TransparentKey(old[0]);
  refused(keyed, "frame 1 (plain): 1 visible pixels have the frame's transparent colour, which the game draws clear");
  {
    ReskinOptions flatten;
    flatten.flatten = true;
    const ReskinResult r = Reskin(file, kind, keyed, flatten);
    ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
    EXPECT_EQ(r.frames.at(0).keyed, 1u);
    EXPECT_GE(r.frames.at(0).largest_error, 1);  // never reported as exact
    // Drawn opaque, not in the key, within the error reported, in a fresh decoder and after another file.
    for (bool fresh : {true, false}) {
      DecoderState state;
      NullProgress quiet;
      if (!fresh) DecodeFrames(File(ImageKind::Layer), ImageKind::Layer, state, quiet);
      const uint32_t px = DecodeFrames(r.bytes, kind, state, quiet).frames.at(0).Pixels()[visible];
      EXPECT_EQ(px >> 24, 0xFFu) << fresh;
      EXPECT_NE(px & 0xFFFFFF, TransparentKey(old[0])) << fresh;
      EXPECT_LE(Error(px, TransparentKey(old[0])), r.frames.at(0).largest_error) << fresh;
    }
  }
  std::vector<NewPicture> partial = Exported(old);
  partial[0].pixels[size_t(partial[0].width) * 1 + 3] = 0x80123456;
  refused(partial, "frame 1 (plain): 1 pixels are partly transparent");
  ReskinOptions flatten;
  flatten.flatten = true;
  EXPECT_TRUE(Reskin(file, kind, partial, flatten).Ok());
  // Flatten rounds each partly transparent pixel to the nearer end: below
  // half opacity it goes clear, from half on it is drawn opaque.
  for (const uint32_t opacity : {0x10u, 0x7Fu, 0x80u, 0xF0u}) {
    std::vector<NewPicture> faded = Exported(old);
    const size_t at = size_t(faded[0].width) * 1 + 3;
    faded[0].pixels[at] = (opacity << 24) | 0x123456;
    const ReskinResult r = Reskin(file, kind, faded, flatten);
    ASSERT_TRUE(r.Ok()) << opacity;
    DecoderState state;
    NullProgress quiet;
    const uint32_t px = DecodeFrames(r.bytes, kind, state, quiet).frames.at(0).Pixels()[at];
    // Clear is the frame's transparent colour (the game draws it clear); opaque any other.
    EXPECT_EQ((px & 0xFFFFFF) == TransparentKey(old[0]), opacity < 0x80) << std::hex << opacity << ": " << px;
  }
  std::vector<NewPicture> small = Exported(old);
  small[1].width -= 1;
  refused(small, "frame 2 (carried): the picture is");
  refused({NewPicture{"nobody", 1, 1, {0}}}, "the file has no frame named nobody");
  EXPECT_TRUE(Reskin("\x01", kind, {}).Fatal());
}

// The command line: frames exported with --png and --sheet come back as the
// same bytes; a sheet recoloured by ImageMagick re-skins to its colours
// within the error reported; a sheet that does not match writes nothing.
TEST(Reskin, CommandLineRoundTripsAndAnImageMagickRecolour) {
  TempDir d;
  for (ImageKind kind : {ImageKind::Creature, ImageKind::Layer}) {
    const std::string file = d / (kind == ImageKind::Creature ? "actor_sequence.fixture" : "layers.fixture");
    const std::string bytes = File(kind);
    WriteAll(file, bytes);
    ASSERT_EQ(RunProgram({Cli(), "image", file, "--png", d / "f", "--sheet", d / "sheet.png"}).status, 0);
    // The sheet's list names the kind and each frame's box in its file (read by Python's json).
    const RunResult listed =
        RunProgram({"python3", "-c",
                    "import json,sys; j=json.load(open(sys.argv[1])); print(j['kind']); "
                    "[print(f['name'], f['left'], f['top'], f['right'], f['bottom']) for f in j['frames']]",
                    d / "sheet.json"});
    std::string boxes = kind == ImageKind::Creature ? "creature\n" : "layer\n";
    for (const FrameSpec& f : Frames(kind == ImageKind::Layer))
      boxes += f.name + " " + std::to_string(f.left) + " " + std::to_string(f.top) + " " + std::to_string(f.right) +
               " " + std::to_string(f.bottom) + "\n";
    EXPECT_EQ(listed.out, boxes) << listed.err;
    for (const std::vector<std::string>& from :
         {std::vector<std::string>{"--png", d / "f"}, std::vector<std::string>{"--sheet", d / "sheet.png"}}) {
      std::vector<std::string> args = {Cli(), "image", "--reskin", file, d / "same"};
      args.insert(args.end(), from.begin(), from.end());
      const RunResult run = RunProgram(args);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(ReadAll(d / "same") == bytes) << from[0];
    }
    // Recoloured in an image editor.
    ASSERT_EQ(RunProgram({"convert", d / "sheet.png", "-modulate", "100,100,160", d / "sheet.png"}).status, 0);
    const RunResult run = RunProgram({Cli(), "image", "--reskin", file, d / "new", "--sheet", d / "sheet.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<FrameLayout> layout, new_layout;
    const std::vector<Frame> old = Decode(bytes, kind, &layout);
    const std::string made = ReadAll(d / "new");
    ASSERT_EQ(made.size(), bytes.size());
    const std::vector<Frame> now = Decode(made, kind, &new_layout);
    EXPECT_TRUE(new_layout == layout);
    const std::vector<bool> drawn = Drawn(bytes, layout);
    for (size_t i = 0; i < bytes.size(); ++i)
      if (!drawn[i]) {
        ASSERT_EQ(bytes[i], made[i]) << "byte " << i;
      }
    // Each frame against its cell of the recoloured sheet, within the error its line states.
    std::vector<NewPicture> want;
    {
      ASSERT_EQ(RunProgram({Cli(), "image", "--reskin", file, d / "again", "--sheet", d / "sheet.png"}).status, 0);
      EXPECT_TRUE(ReadAll(d / "again") == made) << "the same input gives the same bytes";
    }
    const PngRead sheet = ReadPng(d / "sheet.png");
    ASSERT_TRUE(sheet.Ok());
    int cell_w = 0, cell_h = 0;
    for (const Frame& f : old) {
      cell_w = std::max(cell_w, f.width);
      cell_h = std::max(cell_h, f.height);
    }
    for (size_t k = 0; k < now.size(); ++k) {
      std::smatch m;
      const std::string line = "frame " + now[k].name + ": ";
      const std::string err = run.err.substr(run.err.find(line));
      const int bound =
          std::regex_search(err, m, std::regex("^frame [^:]+: \\d+ pixels changed, largest colour error (\\d+)"))
              ? std::stoi(m[1])
              : 0;
      const int x0 = int(k % 16) * cell_w, y0 = int(k / 16) * cell_h;
      for (int y = 0; y < now[k].height; ++y)
        for (int x = 0; x < now[k].width; ++x) {
          const uint32_t target = sheet.frame.Pixels()[size_t(y0 + y) * size_t(sheet.frame.width) + size_t(x0 + x)];
          const uint32_t got =
              AsShown(now[k].Pixels()[size_t(y) * size_t(now[k].width) + size_t(x)], TransparentKey(now[k]));
          if ((target >> 24) == 0) continue;
          ASSERT_LE(Error(got, target), bound) << now[k].name << " at " << x << "," << y;
        }
    }
    // A sheet whose cells do not match: refused, naming the first mismatch, nothing written.
    ASSERT_EQ(RunProgram({"convert", d / "sheet.png", "-crop", "50%x50%+0+0", "+repage", d / "small.png"}).status, 0);
    std::string json = ReadAll(d / "sheet.json");
    WriteAll(d / "small.json", json);
    const RunResult small = RunProgram({Cli(), "image", "--reskin", file, d / "no", "--sheet", d / "small.png"});
    EXPECT_EQ(small.status, 2);
    EXPECT_NE(small.err.find("lies outside the sheet; nothing was written."), std::string::npos) << small.err;
    json.replace(json.find(old[1].name), old[1].name.size(), "renamed");
    WriteAll(d / "sheet.json", json);
    const RunResult renamed = RunProgram({Cli(), "image", "--reskin", file, d / "no", "--sheet", d / "sheet.png"});
    EXPECT_EQ(renamed.status, 2);
    EXPECT_NE(renamed.err.find("cell 2 of " + (d / "sheet.json") + " is named renamed, the frame " + old[1].name),
              std::string::npos)
        << renamed.err;
    EXPECT_FALSE(Exists(d / "no"));
  }
}

// A --png base that names no frame file is a mistake, not an unchanged copy;
// an output that cannot be made says why.
TEST(Reskin, CommandLineNamesAMissingBaseAndWhyTheOutputCannotBeMade) {
  TempDir d;
  const std::string file = d / "layers.fixture";
  WriteAll(file, File(ImageKind::Layer));
  ASSERT_EQ(RunProgram({Cli(), "image", file, "--png", d / "f"}).status, 0);
  RunResult run = RunProgram({Cli(), "image", "--reskin", file, d / "out", "--png", d / "typo"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(
      run.err.find("no frame file was found under " + (d / "typo") + " (the PNG sequence names them " + (d / "typo_")),
      std::string::npos)
      << run.err;
  EXPECT_FALSE(Exists(d / "out"));
  run = RunProgram({Cli(), "image", "--reskin", file, d / "no/such/folder/out", "--png", d / "f"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("Cannot create file " + (d / "no/such/folder/out") + ": cannot create a work file in "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
}

// A picture far larger than its frame is refused from its header, before it
// is decoded (a 91 KB PNG may declare 4800 x 5000 pixels: 92 MB once decoded).
TEST(Reskin, APictureOfAnotherSizeIsRefusedBeforeItIsDecoded) {
  TempDir d;
  const std::string file = d / "layers.fixture";
  WriteAll(file, File(ImageKind::Layer));
  ASSERT_EQ(RunProgram({Cli(), "image", file, "--png", d / "f"}).status, 0);
  const std::vector<Frame> frames = Decode(File(ImageKind::Layer), ImageKind::Layer);
  const std::string first = PngNamesFor(d / "f", frames)[0];
  ASSERT_TRUE(WritePng(first, Frame::Blank(4800, 5000, 0xFF000000)).Ok());
  std::vector<NewPicture> pictures;
  const std::string why = ReadPngPictures(d / "f", frames, pictures);
  EXPECT_EQ(why, first + " is 4800 x 5000, the frame " + std::to_string(frames[0].width) + " x " +
                     std::to_string(frames[0].height));
  EXPECT_TRUE(pictures.empty());
}

namespace {

// The re-skinned file drawn as the pictures asked, in a fresh decoder and in
// one that has just drawn another file (whose 256 entries fill every palette
// slot): each visible pixel opaque (or at its level) and within its frame's
// reported error, each clear one clear.
void ExpectDrawnAsAsked(const std::string& bytes, ImageKind kind, const std::vector<NewPicture>& pictures,
                        const ReskinResult& r) {
  for (bool fresh : {true, false}) {
    SCOPED_TRACE(fresh ? "in a fresh decoder" : "after another file");
    DecoderState state;
    NullProgress quiet;
    if (!fresh) DecodeFrames(File(ImageKind::Layer), ImageKind::Layer, state, quiet);
    const DecodeResult drawn = DecodeFrames(bytes, kind, state, quiet);
    ASSERT_TRUE(drawn.Ok()) << drawn.Reason();
    for (const NewPicture& p : pictures) {
      const auto frame =
          std::find_if(drawn.frames.begin(), drawn.frames.end(), [&](const Frame& f) { return f.name == p.name; });
      ASSERT_NE(frame, drawn.frames.end()) << p.name;
      const auto change =
          std::find_if(r.frames.begin(), r.frames.end(), [&](const FrameChange& c) { return c.name == p.name; });
      ASSERT_NE(change, r.frames.end()) << p.name;
      int wrong = 0;
      for (size_t i = 0; i < p.pixels.size() && wrong < 3; ++i) {
        const uint32_t got = AsShown(frame->Pixels()[i], TransparentKey(*frame)), want = p.pixels[i];
        const uint32_t level = ((want >> 24) + 8) / 17 * 17;
        const bool right =
            level == 0 ? (got >> 24) == 0 : (got >> 24) == level && Error(got, want) <= change->largest_error;
        if (!right) {
          ++wrong;
          ADD_FAILURE() << p.name << " pixel " << i % size_t(p.width) << "," << i / size_t(p.width) << " asked "
                        << std::hex << want << ", drawn " << got << std::dec << " (largest error reported "
                        << change->largest_error << ")";
        }
      }
    }
  }
}

}  // namespace

// New colours go only into palette entries the file itself sets (the frame's
// own, or an earlier frame's), never into one in the transparent colour:
// else the file draws what the decoder last held there.
TEST(Reskin, NewColoursTakeOnlyEntriesTheFileSets) {
  // Frame 1 sets 4 entries, the last in the transparent colour (drawn, so clear);
  // frame 2 sets 2 and draws with frame 1's entries 2 and 3 as well.
  FrameSpec first = Patterned("first", 6, 4, {{255, 0, 255}, {10, 200, 30}, {40, 40, 220}, {255, 0, 255}}, {1, 2, 3});
  FrameSpec second = Patterned("second", 5, 3, {{255, 0, 255}, {90, 90, 90}}, {1, 2, 3});
  const std::string file = LayerFile({first, second});
  const std::vector<Frame> old = Decode(file, ImageKind::Layer);
  std::vector<NewPicture> pictures = Exported(old);
  // Black and near-black, which every unset slot of a fresh decoder holds, and
  // colours next to the transparent one, more than the free entries hold.
  const uint32_t asked[] = {0xFF000000, 0xFF010101, 0xFFFA00FA, 0xFFFF01FF, 0xFF00FF00, 0xFF123456};
  for (NewPicture& p : pictures)
    for (size_t i = 0; i < p.pixels.size(); ++i)
      if ((p.pixels[i] >> 24) != 0) p.pixels[i] = asked[(i * 5 + p.name.size()) % 6];
  const ReskinResult r = Reskin(file, ImageKind::Layer, pictures);
  ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
  ExpectDrawnAsAsked(r.bytes, ImageKind::Layer, pictures, r);
  for (const FrameChange& f : r.frames) EXPECT_GT(f.largest_error, 0) << f.name << ": 6 colours, 2 free entries";
  // A frame with no entry but the transparent one, and none before it: no entry can take a new colour.
  FrameSpec lone = Patterned("lone", 2, 2, {{255, 0, 255}}, {0});
  const std::string lone_file = LayerFile({lone});
  std::vector<NewPicture> painted = Exported(Decode(lone_file, ImageKind::Layer));
  painted[0].pixels[0] = 0xFF102030;
  const ReskinResult none = Reskin(lone_file, ImageKind::Layer, painted);
  EXPECT_NE(none.First(Grade::kFatal).find("frame 1 (lone): its palette has no entry a new colour can take"),
            std::string::npos)
      << none.First(Grade::kFatal);
}

// A later frame draws with entry P (its own palette has P entries), which an
// earlier frame set: re-skinning only the earlier frame must leave that entry's
// colour alone, even when the earlier frame asks for more colours than its
// other free entries hold.
TEST(Reskin, AnEntryALaterFrameCarriesKeepsItsColour) {
  FrameSpec first = Patterned("first", 4, 2, {{255, 0, 255}, {10, 200, 30}, {40, 40, 220}, {0x0A, 0x14, 0x1E}}, {1, 2});
  FrameSpec second = Patterned("second", 3, 2, {{255, 0, 255}, {90, 90, 90}, {60, 60, 60}}, {1, 3});
  for (ImageKind kind : {ImageKind::Layer, ImageKind::Creature}) {
    const std::string file = kind == ImageKind::Layer ? LayerFile({first, second}) : CreatureFile({first, second}, 3);
    const std::vector<Frame> old = Decode(file, kind);
    ASSERT_EQ(old.size(), 2u);
    ASSERT_EQ(old[1].Pixels()[1], 0xFF1E140Au) << "the carried colour as drawn";
    std::vector<NewPicture> pictures = Exported(old);
    const uint32_t asked[] = {0xFF123456, 0xFF654321, 0xFF00AA00};
    for (size_t i = 0; i < pictures[0].pixels.size(); ++i)
      if ((pictures[0].pixels[i] >> 24) != 0) pictures[0].pixels[i] = asked[i % 3];
    const ReskinResult r = Reskin(file, kind, pictures);
    ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
    const std::vector<Frame> now = Decode(r.bytes, kind);
    ASSERT_EQ(now.size(), 2u);
    for (size_t i = 0; i < old[1].PixelCount(); ++i)
      EXPECT_EQ(now[1].Pixels()[i], old[1].Pixels()[i]) << int(kind) << " pixel " << i << " of the later frame";
    ExpectDrawnAsAsked(r.bytes, kind, pictures, r);
  }
}

// An alpha frame's pixel at level 0 draws clear whatever its entry holds: its
// entry is free for a new colour. Red and blue swapped in every visible pixel
// of a frame with three colours in three entries, one of them also behind a
// clear pixel, map exactly.
TEST(Reskin, AClearPixelLeavesItsEntryFree) {
  FrameSpec alpha = Patterned("alpha", 4, 2, {{255, 0, 255}, {129, 137, 30}, {60, 30, 200}, {10, 220, 90}},
                              {1, 2, 3, 1, 2, 3, 1, 2}, 4);
  alpha.alpha = std::string("\xFF\xFF\xFF\xF0", 4);  // pixel 6 (entry 1) at level 0, the others at 15
  for (ImageKind kind : {ImageKind::Layer, ImageKind::Creature}) {
    const std::string file = kind == ImageKind::Layer ? LayerFile({alpha}) : CreatureFile({alpha}, 3);
    std::vector<NewPicture> pictures = Exported(Decode(file, kind));
    ASSERT_EQ(pictures[0].pixels[6] >> 24, 0u);
    for (uint32_t& px : pictures[0].pixels)
      if (px >> 24) px = (px & 0xFF00FF00u) | ((px >> 16) & 0xFF) | ((px & 0xFF) << 16);
    const ReskinResult r = Reskin(file, kind, pictures);
    ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
    EXPECT_FALSE(r.frames.at(0).quantised);
    EXPECT_EQ(r.frames[0].largest_error, 0);
    EXPECT_EQ(r.frames[0].changed, 7u);
    ExpectDrawnAsAsked(r.bytes, kind, pictures, r);
  }
}

// A new colour that an entry already holds takes that entry, which then
// keeps it: the other new colours (more than the free entries) are reduced
// around it, and never written over it.
TEST(Reskin, AnEntryChosenForItsColourKeepsIt) {
  // Entries 1, 2, 3 hold A, B, C; the picture asks C where A was, and three
  // new colours elsewhere, so no pixel keeps its colour.
  FrameSpec f = Patterned("f", 4, 2, {{255, 0, 255}, {200, 10, 10}, {10, 200, 10}, {10, 10, 200}}, {1, 2, 3});
  const std::string file = LayerFile({f});
  std::vector<NewPicture> pictures = Exported(Decode(file, ImageKind::Layer));
  const uint32_t asked[] = {0xFFC80A0A, 0xFF123456, 0xFF654321, 0xFF00AA00};  // C (as 0xRRGGBB), then new ones
  for (size_t i = 0; i < 8; ++i) pictures[0].pixels[i] = asked[i % 4];
  const ReskinResult r = Reskin(file, ImageKind::Layer, pictures);
  ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
  ExpectDrawnAsAsked(r.bytes, ImageKind::Layer, pictures, r);
  const std::vector<Frame> now = Decode(r.bytes, ImageKind::Layer);
  EXPECT_EQ(now[0].Pixels()[0], 0xFFC80A0Au) << "C is drawn as C";
}

// A colour reduction that gives the transparent colour itself (new colours
// all about it, one free entry) never puts it in an entry: a visible pixel
// would be drawn clear.
TEST(Reskin, AReductionNeverWritesTheTransparentColour) {
  FrameSpec f = Patterned("f", 6, 2, {{255, 0, 255}, {10, 200, 10}, {200, 10, 10}, {90, 90, 90}}, {1, 2, 3});
  const std::string file = LayerFile({f});
  std::vector<NewPicture> pictures = Exported(Decode(file, ImageKind::Layer));
  // Entries 1 and 2 kept (pixels 0, 1 unchanged), entry 3 free; around magenta: three new colours.
  const uint32_t around[] = {0xFFFE00FF, 0xFFFF00FE, 0xFFFF01FF};
  for (size_t i = 2; i < 12; ++i)
    if (i % 3 == 2) pictures[0].pixels[i] = around[i % 9 / 3];
  ReskinOptions flatten;
  flatten.flatten = true;
  const ReskinResult r = Reskin(file, ImageKind::Layer, pictures, flatten);
  ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
  ExpectDrawnAsAsked(r.bytes, ImageKind::Layer, pictures, r);
  std::vector<FrameLayout> layout;
  Decode(r.bytes, ImageKind::Layer, &layout);
  for (int j = 1; j < layout[0].palette_size; ++j) {
    const size_t at = layout[0].palette_at + 3 * size_t(j);
    EXPECT_FALSE(r.bytes[at] == '\xFF' && r.bytes[at + 1] == 0 && r.bytes[at + 2] == '\xFF') << "entry " << j;
  }
}

// An alpha frame holds 16 levels of opacity: a picture with others (a palette
// PNG with tRNS alpha, as Pillow's quantize writes it) is drawn at the nearest
// level, and the report counts every pixel rounded and the largest difference.
TEST(Reskin, OpacityRoundedToAnAlphaFramesLevelsIsReported) {
  FrameSpec alpha = Patterned("alpha", 4, 2, {{255, 0, 255}, {129, 137, 30}, {60, 30, 200}}, {1, 2}, 4);
  alpha.alpha = std::string(4, '\xFF');
  const std::string file = LayerFile({alpha});
  std::vector<NewPicture> pictures = Exported(Decode(file, ImageKind::Layer));
  // 100 is drawn at 102, 250 at 255, 4 clear; 136 and 0 are levels.
  const uint32_t opacity[] = {100, 250, 4, 136, 0, 255, 100, 255};
  for (size_t i = 0; i < 8; ++i) pictures[0].pixels[i] = (opacity[i] << 24) | (pictures[0].pixels[i] & 0xFFFFFFu);
  const ReskinResult r = Reskin(file, ImageKind::Layer, pictures);
  ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
  EXPECT_EQ(r.frames.at(0).changed, 6u);
  EXPECT_EQ(r.frames[0].rounded, 4u);
  EXPECT_EQ(r.frames[0].largest_opacity_error, 5);
  EXPECT_EQ(ReskinSummary(r),
            "frame alpha: 6 pixels changed, largest colour error 0; 4 pixels' opacity rounded to the frame's 16 levels "
            "(largest opacity error 5)\n");
  ExpectDrawnAsAsked(r.bytes, ImageKind::Layer, pictures, r);
}

// Two rows of a frame drawn from the same pixel bytes: the picture must give
// both places one colour, or the edit of one would silently change the other.
TEST(Reskin, RowsThatShareTheirPixelBytesTakeOneColour) {
  FrameSpec shared = Patterned("shared", 4, 3, Ramp(6, 2), {1, 2, 3, 4});
  // Rows 0 and 1 draw the same 4 bytes (the block still holds a byte for each
  // pixel of the runs: 12, the last 4 drawn by none).
  shared.rows = {{0, 4, 0}, {0, 4, 0}, {0, 4, 4}};
  const std::string file = LayerFile({shared});
  const std::vector<Frame> old = Decode(file, ImageKind::Layer);
  std::vector<NewPicture> one = Exported(old);
  one[0].pixels[1] = 0xFF204060;  // pixel 1,0 only
  const ReskinResult refused = Reskin(file, ImageKind::Layer, one);
  EXPECT_TRUE(refused.bytes.empty());
  EXPECT_EQ(refused.First(Grade::kFatal),
            "frame 1 (shared): pixels 1,0 and 1,1 are drawn from one byte of the file (rows 0 and 1 of the picture "
            "share their pixel bytes), but the picture gives them different colours; give both the same colour");
  std::vector<NewPicture> both = one;
  both[0].pixels[4 + 1] = 0xFF204060;
  const ReskinResult r = Reskin(file, ImageKind::Layer, both);
  ASSERT_TRUE(r.Ok()) << r.First(Grade::kFatal);
  EXPECT_EQ(r.frames.at(0).changed, 2u);
  ExpectDrawnAsAsked(r.bytes, ImageKind::Layer, both, r);
}

// The sheet's list is read as JSON, whatever tool wrote it: the same content
// in another layout reads the same; anything else is refused with the field
// named, and never crashes the command.
TEST(Reskin, TheSheetListIsReadAsJson) {
  TempDir d;
  FrameSpec accented = Patterned("caf\xe9", 3, 2, Ramp(4, 1), {1, 2, 3});
  const std::string file = d / "layers.fixture";
  const std::string bytes = LayerFile({accented, Patterned("plain", 4, 2, Ramp(4, 2), {1, 2})});
  WriteAll(file, bytes);
  ASSERT_EQ(RunProgram({Cli(), "image", file, "--sheet", d / "sheet.png"}).status, 0);
  const std::string exported = ReadAll(d / "sheet.json");
  const auto python = [&](const std::string& code) {
    const RunResult run = RunProgram(
        {"python3", "-c", "import json,sys\nj=json.load(open(sys.argv[1]))\n" + code + "\nsys.stdout.write(out)",
         d / "sheet.json"});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  };
  const std::string long_name(20000, 'n');
  struct Case {
    std::string what, list, refusal;  // refusal "": the original bytes come back
  };
  const std::vector<Case> cases = {
      {"as exported", exported, ""},
      {"json.dump(indent=2)", python("out=json.dumps(j, indent=2)"), ""},
      {"UTF-8 names, keys sorted", python("out=json.dumps(j, ensure_ascii=False, sort_keys=True)"), ""},
      {"one line, whole numbers as 3.0", python("for f in j['frames']: f['x']=float(f['x'])\nout=json.dumps(j)"), ""},
      {"a name of 20000 characters", python("j['frames'][1]['name']='" + long_name + "'\nout=json.dumps(j)"),
       "cell 2 of " + (d / "sheet.json") +
           " is named nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn... (20000 "
           "bytes), the frame plain"},
      {"a number past any sheet", python("j['frames'][0]['x']=99999999999\nout=json.dumps(j)"),
       "cell 1 of " + (d / "sheet.json") + ": \"x\" is 99999999999, not a whole number of pixels"},
      {"a fraction of a pixel", python("j['frames'][0]['y']+=0.5\nout=json.dumps(j)"),
       "cell 1 of " + (d / "sheet.json") + ": \"y\" is 0.5, not a whole number of pixels"},
      {"a width as text", python("j['frames'][1]['width']='4'\nout=json.dumps(j)"),
       "cell 2 of " + (d / "sheet.json") + ": \"width\" is \"4\", not a whole number of pixels"},
      {"a missing height", python("del j['frames'][0]['height']\nout=json.dumps(j)"),
       "cell 1 of " + (d / "sheet.json") + " has no \"height\""},
      {"a bad escape", R"({"frames": [{"name": "\uZZZZ"}]})", (d / "sheet.json") + " is not valid JSON: parse error"},
      {"no frames", R"({"image": "sheet.png"})", (d / "sheet.json") + " has no \"frames\" list"},
      {"a character past Latin-1", python("j['frames'][0]['name']='caf\\u0101'\nout=json.dumps(j)"),
       "cell 1 of " + (d / "sheet.json") + " is named caf\xc4\x81, the frame caf\xe9"},
      {"nested 100000 deep", std::string(100000, '[') + std::string(100000, ']'),
       (d / "sheet.json") + " is not a sheet's frame list: it nests deeper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(d / "sheet.json", c.list);
    std::remove((d / "out").c_str());
    const RunResult run = RunProgram({Cli(), "image", "--reskin", file, d / "out", "--sheet", d / "sheet.png"});
    if (c.refusal.empty()) {
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(ReadAll(d / "out") == bytes);
    } else {
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
      EXPECT_FALSE(Exists(d / "out"));
    }
    WriteAll(d / "sheet.json", exported);
  }
}
