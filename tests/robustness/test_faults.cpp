// SPDX-License-Identifier: GPL-3.0-or-later
// Writers meeting a full disk: each run reports the failure and every file
// that existed before is unchanged. Saves to links and devices.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "explorer/core/extract.h"
#include "explorer/core/listing.h"
#include "fixtures.h"
#include "gzip/codec.h"
#include "image/writers.h"
#include "platform/files.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "plugins/sabrel/core/preset_list.h"
#include "table/table_export.h"
#include "table/table_file.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// 65536 bytes. The test data is sized around this number: what should fail is larger and what
// should succeed is smaller, so a change here means checking the sizes in the DiskFull tests
// below.
constexpr rlim_t kLimit = 64 * 1024;

// Walks the whole tree under root, since a work file may lie beside its target in a subfolder. A
// name counts when it starts with ~ and ends with .vtmp. Directory entries have non-empty names,
// so front() has a character to read.
bool AnyWorkFile(const fs::path& root) {
  for (auto& e : fs::recursive_directory_iterator(root))
    if (const std::string n = e.path().filename().string(); n.front() == '~' && n.ends_with(".vtmp")) return true;
  return false;
}

}  // namespace

// One row too large for the limit and one that fits, extracted in the same run: the first must
// fail without stopping the second and without touching the file already at its destination.
TEST(DiskFull, ExtractAll) {
  TempDir d;
  const std::string ws = d.path().string() + "/";
  fs::create_directories(d.path() / "extracted/table");
  // Noise does not compress, so the member in the archive is over the limit as well. That is why
  // the archive is written before DiskFull exists.
  const std::string big = NoiseBytes(200000, 1);
  WriteAll(d / "a.h4r", ArchiveBuilder()
                            .Data("table.big.h4d", GzipBytes(big), uint32_t(big.size()))
                            .Data("table.small.h4d", GzipBytes("small"), 5)
                            .Build());
  WriteAll(d / "extracted/table/table.big", "the earlier extraction");
  RowList rows;
  NullProgress p;
  ReadArchiveIndex(d / "a.h4r", "", rows, p);
  ExtractReport r;
  {
    // The inner block ends the limit before the checks, so reading back and reporting run under
    // normal conditions.
    DiskFull full(kLimit);
    r = ExtractAll(d / "a.h4r", ws, rows.rows, p);
  }
  // An ASSERT because the next line reads failed[0], which must not happen on an empty list.
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].object_name, "table.big");
  EXPECT_NE(ExtractAllMessage(r).find("table.big"), std::string::npos);
  EXPECT_EQ(ReadAll(d / "extracted/table/table.big"), "the earlier extraction");
  EXPECT_EQ(ReadAll(d / "extracted/table/table.small"), "small");
  EXPECT_FALSE(AnyWorkFile(d.path()));
}

// Here the output fails and not an input, and the folder tree must come out exactly as it went in.
TEST(DiskFull, Packing) {
  TempDir d;
  fs::create_directories(d.path() / "src");
  fs::create_directories(d.path() / "packed");
  // 40000 bytes is under the limit and 3 * 40000 = 120000 is over it. As noise hardly shrinks when
  // packed, the archive outgrows the limit though no single source does.
  for (int i = 0; i < 3; ++i) WriteAll(d / ("src/table.n" + std::to_string(i)), NoiseBytes(40000, uint32_t(i)));
  WriteAll(d / "packed/mod.h4r", "the earlier archive");
  // Taken once the sources and the old archive are in place. Comparing the full snapshot later
  // also catches an extra file left in either folder.
  const auto before = Snapshot(d.path());
  std::vector<sabrel::PackRow> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(sabrel::MakeRowFromFile(d / "src/", "table.n" + std::to_string(i)));
  sabrel::PackResult r;
  {
    DiskFull full(kLimit);
    NullProgress p;
    r = sabrel::MakeArchive(rows, d / "packed/mod.h4r", p);
  }
  EXPECT_FALSE(r.written);
  EXPECT_NE(sabrel::PackMessage(r).find("disk full"), std::string::npos) << sabrel::PackMessage(r);
  EXPECT_EQ(r.FatalFault(), Fault::kDiskFull);  // as update says it
  EXPECT_EQ(Snapshot(d.path()), before);        // the archive, the sources, nothing else
}

// Four writers run under one limit. Their results are kept in variables that outlive the block, so
// the checks come after the limit has ended.
TEST(DiskFull, TablePresetAndBmpSaves) {
  TempDir d;
  WriteAll(d / "t", "earlier table");
  WriteAll(d / "l.set", "earlier list");
  WriteAll(d / "x_f.bmp", "earlier bitmap");
  table::TableGrid grid;
  grid.SetCell(0, 0, "1");
  // The text adds up to 65000 + 3 * 30000 = 155000 bytes, well past 65536, although each cell on
  // its own is below the limit.
  grid.SetCell(0, 1, TextBytes(65000));
  for (int r = 1; r < 4; ++r) {
    grid.SetCell(r, 0, "1");
    grid.SetCell(r, 1, TextBytes(30000));
  }
  // The object name has 27 characters, so 3000 rows carry 81000 characters in names alone.
  std::vector<sabrel::PackRow> rows(3000, {"table", "table.some_long_object_name", "12345", "/a/long/folder/path/"});
  // 200 * 200 = 40000 pixels, which pass the limit at two bytes a pixel or more.
  image::Frame frame = image::Frame::Blank(200, 200, 0xFF112233);
  frame.name = "f";
  std::string e1, e2, e3, e4;
  bool table_ok, export_ok, preset_ok, bmp_ok;
  {
    DiskFull full(kLimit);
    table_ok = Succeeded(table::SaveTable(d / "t", grid), e1);
    export_ok = Succeeded(table::WriteExport(d / "t.csv", table::ExportCsv(grid)), e2);
    preset_ok = Succeeded(sabrel::WritePresetList(d / "l.set", sabrel::PresetFromRows(rows)), e3);
    bmp_ok = Succeeded(image::WriteBmp(image::BmpNameFor(d / "x", "f"), frame), e4);
  }
  EXPECT_FALSE(table_ok);
  EXPECT_EQ(e1, "Cannot create file " + (d / "t"));
  EXPECT_FALSE(export_ok);
  EXPECT_FALSE(preset_ok);
  EXPECT_EQ(e3, "Cannot Create " + (d / "l.set"));
  EXPECT_FALSE(bmp_ok);
  EXPECT_EQ(ReadAll(d / "t"), "earlier table");
  EXPECT_EQ(ReadAll(d / "l.set"), "earlier list");
  EXPECT_EQ(ReadAll(d / "x_f.bmp"), "earlier bitmap");
  // There was no earlier export, so a failed one must leave nothing under its name, not even the
  // part that fitted.
  EXPECT_FALSE(Exists(d / "t.csv"));
  EXPECT_FALSE(AnyWorkFile(d.path()));
}

TEST(DiskFull, GzipCodecKeepsItsSource) {
  TempDir d;
  const std::string big = NoiseBytes(200000, 3);
  WriteAll(d / "src", big);
  WriteAll(d / "src.gz", GzipBytes(big));
  TGzip gz;
  gz.WindowOnError = false;
  int packed, unpacked;
  {
    DiskFull full(kLimit);
    gz.FileSource = d / "src";
    gz.FileDestination = d / "out.gz";
    // Asks for the source to be removed after packing. Since packing fails, the source must still
    // be there afterwards, which the last checks confirm.
    gz.DeleteSource = true;
    packed = gz.Compress().code;
    // The same object is used again and DeleteSource is not cleared here, so src.gz is put to the
    // same test as src.
    gz.FileSource = d / "src.gz";
    gz.FileDestination = d / "out";
    unpacked = gz.Decompress().code;
  }
  // Packing may report the failure at a write or at the close, and both codes pass. Unpacking has
  // to report the short write.
  EXPECT_TRUE(packed == TGzip::kShortWrite || packed == TGzip::kCloseFailed) << packed;
  EXPECT_EQ(unpacked, TGzip::kShortWrite);
  EXPECT_TRUE(ReadAll(d / "src") == big);
  EXPECT_TRUE(ReadAll(d / "src.gz") == GzipBytes(big));
}

// Saving through a link must change the file it points to and leave the link a link. A writer that
// renamed its work file over the given path would replace the link itself.
TEST(SaveTargets, LinksAreFollowedAndDevicesWritten) {
  TempDir d;
  fs::create_directory(d.path() / "real");
  WriteAll(d / "real/list.set", "old");
  fs::create_symlink(d.path() / "real/list.set", d.path() / "link.set");
  std::string error;
  ASSERT_TRUE(Succeeded(sabrel::WritePresetList(d / "link.set", sabrel::PresetFromRows({})), error)) << error;
  EXPECT_TRUE(fs::is_symlink(d.path() / "link.set"));
  // The old content was "old", so finding "4,2" in the real file shows that the save went through
  // the link.
  EXPECT_EQ(ReadAll(d / "real/list.set").substr(0, 3), "4,2");
  // Exports to a device are written to it, never renamed over it.
  table::TableGrid grid;
  grid.SetCell(0, 0, "0");
  ASSERT_TRUE(Succeeded(table::WriteExport("/dev/null", table::ExportCsv(grid)), error)) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // The packer replaces the archive at the end of a link and keeps the link; it refuses a device.
  fs::create_directories(d.path() / "src");
  WriteAll(d / "src/table.a", "A");
  WriteAll(d / "real/mod.h4r", "old archive");
  fs::create_symlink(d.path() / "real/mod.h4r", d.path() / "mod.h4r");
  NullProgress p;
  const auto rows = std::vector<sabrel::PackRow>{sabrel::MakeRowFromFile(d / "src/", "table.a")};
  EXPECT_TRUE(sabrel::MakeArchive(rows, d / "mod.h4r", p).written);
  EXPECT_TRUE(fs::is_symlink(d.path() / "mod.h4r"));
  EXPECT_EQ(ReadAll(d / "real/mod.h4r").substr(0, 4), "H4R\x05");
  // A link whose target is a device joins the two cases: following the link leads to /dev/null,
  // and there the packer has to give up without replacing it.
  fs::create_symlink("/dev/null", d.path() / "null.h4r");
  EXPECT_FALSE(sabrel::MakeArchive(rows, d / "null.h4r", p).written);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}
