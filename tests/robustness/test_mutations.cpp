// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded byte mutations of every fixture through every reader: each read ends
// with success or a clear error, and no extraction writes outside extracted/.
#include <gtest/gtest.h>

#include <random>

#include "explorer/core/extract.h"
#include "explorer/core/listing.h"
#include "fixtures.h"
#include "gzip/codec.h"
#include "image/decode.h"
#include "imagefiles.h"
#include "platform/peversion.h"
#include "platform/registry.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "plugins/sabrel/core/preset_list.h"
#include "table/table_file.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Mutants tried for each seed, not for each test: a test with two seeds, such as the one for
// images, decodes twice as many.
constexpr int kMutants = 300;

// A mutant of `in`: a few byte flips, insertions, deletions or a cut.
std::string Mutate(const std::string& in, std::mt19937& rng) {
  // Works on a copy, so the seed stays whole for the next mutant. The generator comes in by
  // reference and moves on; with the fixed seeds used below, a failing mutant comes back on the
  // next run.
  std::string s = in;
  // Between 1 and 4 edits, applied one after another to the same copy.
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    // A remainder by zero is not allowed, so an empty string uses position 0. In that state the
    // insertion is the one edit that changes it.
    const size_t at = s.empty() ? 0 : rng() % s.size();
    switch (rng() % 5) {
      case 0:
      case 1:
        if (!s.empty()) s[at] = char(rng());
        break;
      // About one insertion in four is the byte 0xFF, more often than chance would give it; the
      // others take the low byte of a random number.
      case 2: s.insert(at, 1, char(rng() % 4 == 0 ? 0xFF : rng())); break;
      case 3:
        // Removes 1 to 4 bytes. erase stops at the end of the string, so a position near the end
        // is fine.
        if (!s.empty()) s.erase(at, 1 + rng() % 4);
        break;
      default:
        // The position is below the size, so this makes the string shorter; position 0 leaves it
        // empty, and readers must cope with an empty file too.
        if (!s.empty()) s.resize(at);
        break;
    }
  }
  return s;
}

std::vector<std::string> Archives() {
  const std::string text = TextBytes(3000);
  return {ArchiveBuilder()
              .Data("sound.s.h4d", SoundPayload("MP3 data"), 27)
              .Data("bink.b.h4d", "BIKi", 4, "", 1)
              .Data("game_maps.m.h4d", MapPayload("camp"), 20, "", 1)
              .Data("table.t.h4d", GzipBytes(text), uint32_t(text.size()))
              .Extra("adv_object.x.h4d", "adv_object.y.h4d")
              .Build()};
}

}  // namespace

TEST(Mutations, ArchivesListAndExtractSafely) {
  std::mt19937 rng(20261215);
  TempDir d;
  for (const std::string& seed : Archives()) {
    for (int i = 0; i < kMutants; ++i) {
      const fs::path ws = d.path() / "ws";
      // Starting from an empty workspace means that whatever the walk below finds was made by this
      // mutant.
      fs::remove_all(ws);
      fs::create_directories(ws / "extracted");
      const std::string archive = (ws / "a.h4r").string();
      WriteAll(archive, Mutate(seed, rng));
      RowList rows;
      NullProgress p;
      const IndexReport r = ReadArchiveIndex(archive, "", rows, p);
      // Damage does not stop the file from being opened; even an emptied archive has to count as
      // opened.
      ASSERT_TRUE(r.opened);
      // The seed has five entries, but a mutated archive may list far more. The cap keeps the time
      // for one mutant bounded.
      if (rows.rows.size() > 32) rows.rows.resize(32);
      const ExtractReport x = ExtractAll(archive, ws.string() + "/", rows.rows, p);
      for (const ExtractFailure& f : x.failed) ASSERT_FALSE(f.reason.empty());
      for (auto& e : fs::recursive_directory_iterator(ws)) {
        const fs::path rel = fs::relative(e.path(), ws);
        // The first part of the relative path decides: apart from the archive itself, everything
        // in the workspace must be extracted or lie below it.
        ASSERT_TRUE(rel == "a.h4r" || *rel.begin() == "extracted") << rel;
        const std::string name = rel.filename().string();
        ASSERT_FALSE(name.front() == '~' && name.ends_with(".vtmp")) << rel;  // a work file left behind
      }
    }
  }
}

TEST(Mutations, GzipFilesUnpackOrFailCleanly) {
  std::mt19937 rng(7);
  TempDir d;
  // Two members one after the other form a valid gzip file, so damage can also fall on the border
  // between them.
  const std::string seed = GzipBytes(TextBytes(5000), "a.txt") + GzipBytes("second");
  for (int i = 0; i < kMutants; ++i) {
    WriteAll(d / "in.gz", Mutate(seed, rng));
    RecordingSink sink;
    TGzip gz(&sink);
    gz.FileSource = d / "in.gz";
    gz.FileDestination = d / "out";
    const GzipResult result = gz.Decompress();
    const int r = result.code;
    // Success is allowed because a mutation may miss everything that is checked, for example by
    // changing the stored file name.
    ASSERT_TRUE(r == 0 || r == TGzip::kReadFailed || r == TGzip::kCloseFailed) << r;
    // The sink must hear of an error exactly when the code is not zero, so no failure passes in
    // silence and no success raises an alarm.
    ASSERT_EQ(sink.errors.empty(), r == 0);
    // The result says the same as the code, damage as damage.
    ASSERT_EQ(result.Fatal(), r != 0);
    if (r != 0) {
      ASSERT_EQ(result.FatalFault(), Fault::kDamaged) << result.First(Grade::kFatal);
    }
  }
}

TEST(Mutations, TablesAndPresetListsLoadOrSayWhy) {
  std::mt19937 rng(11);
  TempDir d;
  // The length is given because the zero bytes would otherwise end the string early. It counts the
  // three rows added by the loop.
  std::string table = std::string("\x03\0\0\0", 4);
  for (const char* t : {"one", "two words", "three\nlines"}) {
    table += std::string("\x02\0", 2);
    // A cell is two length bytes, low byte first, and then the text: "one" becomes 3, 0, o, n, e.
    // The texts are short enough for the high byte to be zero.
    for (int k = 0; k < 2; ++k) table += char(strlen(t)) + std::string(1, '\0') + t;
  }
  // The seed comes from the program's own writer, so it is a list the loader accepts until it is
  // mutated.
  std::string preset;
  {
    std::string e;
    Succeeded(sabrel::WritePresetList(d / "seed.set", sabrel::PresetFromRows({{"sound", "sound.a", "10", "/x/"},
                                                                              {"table", "table.b", "2", "/y/"}})),
              e);
    preset = ReadAll(d / "seed.set");
  }
  for (int i = 0; i < kMutants; ++i) {
    WriteAll(d / "t", Mutate(table, rng));
    table::TableGrid g;
    const table::LoadResult r = table::LoadTable(d / "t", g);
    ASSERT_TRUE(r.Succeeded() || !r.First(Grade::kFatal).empty());
    WriteAll(d / "p.set", Mutate(preset, rng));
    sabrel::PresetGrid pg;
    std::string error;
    ASSERT_TRUE(Succeeded(sabrel::LoadPresetList(d / "p.set", pg), error) || !error.empty());
  }
}

TEST(Mutations, ImagesDecodeOrSayWhy) {
  std::mt19937 rng(13);
  FrameSpec alpha = SolidFrame("al", 5, 3, 1);
  alpha.type = 4;
  alpha.alpha = std::string(8, '\x5A');
  alpha.trailing = std::string(3, '\0');
  const std::vector<FrameSpec> frames = {SolidFrame("a", 4, 3), alpha, SolidFrame("b", 3, 3, 2)};
  const std::string creature = CreatureFile(frames), layer = LayerFile(frames);
  for (int i = 0; i < kMutants; ++i) {
    for (auto [seed, kind] :
         {std::pair{creature, image::ImageKind::Creature}, std::pair{layer, image::ImageKind::Layer}}) {
      // New state for each decode, so that what one mutant leaves behind cannot affect the next.
      image::DecoderState st;
      NullProgress p;
      const image::DecodeResult r = image::DecodeFrames(Mutate(seed, rng), kind, st, p);
      ASSERT_TRUE(r.Succeeded() || !r.Reason().empty());
      // 65535 * 65535 = 4294836225 still fits in 32 unsigned bits, and the u suffix keeps the
      // product from overflowing a signed int.
      for (const image::Frame& f : r.frames) ASSERT_LE(f.PixelCount(), 65535u * 65535u);
    }
  }
}

TEST(Mutations, ExecutablesAndRegistries) {
  std::mt19937 rng(17);
  const std::string pe = PeImage({0x040904B0}, {{"040904B0", "1.2.3.4"}});
  // The doubled backslashes of the literal leave two in the text, which is how a Wine registry
  // file writes one.
  const std::string reg =
      "[Software\\\\New World Computing\\\\Heroes of Might and Magic IV\\\\1.0] 1\n"
      "\"AppPath\"=\"C:\\\\Games\\\\H4\\\\\"\n";
  // Counts the mutants that still gave a value. Without the counts, readers that reject everything
  // would pass this test.
  int pe_read = 0, reg_read = 0;
  for (int i = 0; i < kMutants; ++i) {
    if (!FileVersionFromImage(Mutate(pe, rng)).empty()) ++pe_read;
    if (ReadWineRegString(Mutate(reg, rng), kGameRegistryKey, kGameRegistryValue)) ++reg_read;
  }
  // Some mutants still read (the fields that matter were left alone), none crashed.
  EXPECT_GT(pe_read, 0);
  EXPECT_GT(reg_read, 0);
}
