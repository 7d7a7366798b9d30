// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli image: decode a Creature or Layer file and save its frames as BMP or PNG files.
#include <cstdio>
#include <string_view>

#include "image/reskin.h"
#include "image/writers.h"
#include "platform/files.h"
#include "plugins/pellum/core/viewer_rules.h"
#include "text.h"
#include "verbs.h"

namespace vantrel::cli {

using namespace vantrel::image;
using vantrel::pellum::FileTypeText;

namespace {

// image --reskin ORIGINAL OUT (--png BASE | --sheet SHEET.png) [--flatten]
int ReskinCommand(const ParsedArgs& a) {
  const char* verb = "image";
  // Comparing the two flags refuses both the call with neither picture source and the call with
  // both, so exactly one of --png and --sheet is left to choose from below.
  if (a.operands.size() != 2 || a.Has("--png") == a.Has("--sheet") || a.Has("--save") || a.Has("--gif"))
    return Usage(verb);
  const std::string &original = a.operands[0], &out = a.operands[1];
  WorkingOn(original);
  const ImageKind kind = ImageKindOf(original);
  if (kind != ImageKind::Creature && kind != ImageKind::Layer) {
    std::fprintf(stderr, "%s: only Creature (actor_sequence.*) and Layer (layers.*) files can be re-skinned\n",
                 original.c_str());
    return 2;
  }
  std::string bytes;
  if (!ReadImageBytes(original, bytes)) {
    std::fprintf(stderr, "%s\n", TerminalSafe(CannotOpen(original)).c_str());
    return 2;
  }
  // One frame's picture at a time, read as the re-skin reaches it.
  const std::unique_ptr<PictureSource> pictures =
      a.Has("--png") ? PngSequence(a.Option("--png")) : SpriteSheet(a.Option("--sheet"));
  ReskinOptions options;
  options.flatten = a.Has("--flatten");
  const ReskinResult r = Reskin(bytes, kind, *pictures, options);
  // Both fatal branches return 2 before SaveWholeFile is reached, which is what makes "nothing was
  // written" true; `unread` only decides whether the original's name goes in front of the reason.
  if (r.Fatal() && r.unread) {
    std::fprintf(stderr, "%s; nothing was written.\n", r.First(Grade::kFatal).c_str());
    return 2;
  }
  if (r.Fatal()) {
    std::fprintf(stderr, "%s: %s; nothing was written.\n", original.c_str(), r.First(Grade::kFatal).c_str());
    return 2;
  }
  Why why;
  // The new file is complete in r.bytes by now, so a fault in the original or in a picture never
  // gets as far as touching `out`.
  if (!SaveWholeFile(out, r.bytes, "reskin", &why)) {
    std::fprintf(stderr, "%s\n", TerminalSafe(SaveFailureWithReason(CannotCreate(out), why)).c_str());
    return 2;
  }
  std::fprintf(stderr, "%s%s written: %zu frames re-skinned.\n", ReskinSummary(r).c_str(), out.c_str(),
               r.frames.size());
  return 0;
}

}  // namespace

int ImageVerb(const ParsedArgs& a) {
  const char* verb = "image";
  // This test has to come first: a re-skin takes two operands, and the check below would turn it
  // away, as it does --flatten without --reskin.
  if (a.Has("--reskin")) return ReskinCommand(a);
  if (a.Has("--flatten") || a.operands.size() != 1 ||
      (!a.Has("--save") && !a.Has("--png") && !a.Has("--sheet") && !a.Has("--gif")))
    return Usage(verb);
  int delay_ms = 100;  // the viewer's speed
  if (a.Has("--delay")) {
    const auto ms = ParseI32(a.Option("--delay"));
    // A GIF stores a frame's delay as a 16-bit count of hundredths of a second, so 10 ms is one
    // unit and 655350 ms is 65535 of them. The range is checked even when no --gif is given.
    if (!ms || *ms < 10 || *ms > 655350) {
      std::fprintf(stderr, "--delay %s: give the milliseconds a frame shows, 10 to 655350\n",
                   a.Option("--delay").c_str());
      return Usage(verb);
    }
    delay_ms = *ms;
  }
  const std::string& file = a.operands[0];
  WorkingOn(file);
  const ImageKind kind = ImageKindOf(file);
  // Any other kind prints its type alone and ends with 0, before a frame is decoded or an output
  // option is acted on.
  if (kind != ImageKind::Creature && kind != ImageKind::Layer) {
    std::printf("%s\n", FileTypeText(kind));
    return 0;
  }
  // Declared outside the load call because the last frame's width and height are read from it for
  // the line printed at the end.
  DecoderState state;
  NullProgress progress;
  // A failed decode does not stop here: the frames in r.frames still go to the outputs asked for,
  // and the failure is reported after them.
  const DecodeResult r =
      kind == ImageKind::Creature ? LoadCreatureFrames(file, state, progress) : LoadLayerFrames(file, state, progress);
  // BMP (alpha dropped) and PNG (RGBA) sequences, as asked.
  for (const char* option : {"--save", "--png"}) {
    if (!a.Has(option)) continue;
    const std::string& base = a.Option(option);
    const bool png = std::string_view(option) == "--png";
    const BmpSaveReport saved = png ? SavePngSequence(base, r.frames) : SaveBmpSequence(base, r.frames);
    // The first output that fails ends the run with 1, so the order counts: --save, --png,
    // --sheet, --gif. Those already written stay, and the line on stdout is not printed.
    if (!saved.Succeeded()) {
      PrintMessages(saved);
      std::fprintf(stderr, "%zu of %zu frames were written.\n", saved.written, r.frames.size());
      return 1;
    }
  }
  // Asked for and not written (no frames, none with a pixel): said, exit 1.
  if (a.Has("--sheet")) {
    const Result sheet =
        WriteSpriteSheet(a.Option("--sheet"), r.frames, kind == ImageKind::Creature ? "creature" : "layer");
    if (!sheet.Succeeded()) {
      PrintMessages(sheet);
      return 1;
    }
  }
  if (a.Has("--gif")) {
    const Result gif = WriteGif(a.Option("--gif"), r.frames, delay_ms);
    if (!gif.Succeeded()) {
      PrintMessages(gif);
      return 1;
    }
  }
  // Width and height are those the viewer shows: the last frame's, after a whole decode.
  if (r.Succeeded())
    std::printf("%s\t%u\t%d\t%d\n", FileTypeText(kind), unsigned(r.count), state.last_width, state.last_height);
  else
    std::printf("%s\t%u\t\t\n", FileTypeText(kind), unsigned(r.count));
  // By now stdout has its line, with the width and height left empty but their tabs kept, so a
  // reader finds four fields either way.
  if (!r.Succeeded()) {
    std::fprintf(stderr, "Bad data in file %s: %s\n", file.c_str(), r.Reason().c_str());
    return 1;
  }
  return 0;
}

}  // namespace vantrel::cli
