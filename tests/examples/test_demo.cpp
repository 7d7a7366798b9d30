// SPDX-License-Identifier: GPL-3.0-or-later
// The newcomer's road on the demo archive, end to end through the cores (and
// the explorer window for the grey row): list, extract all, the table byte for
// byte, both images decoded, everything packed again and extracted identically.
#include <gtest/gtest.h>

#include "demo.h"
#include "dialogs.h"
#include "explorer/core/extract.h"
#include "explorer/core/listing.h"
#include "explorer/ui/entry_model.h"
#include "explorer/ui/main_window.h"
#include "h4r/record.h"
#include "image/writers.h"
#include "platform/registry.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "table/table_file.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

TEST(DemoArchive, TheWholeRoad) {
  TempDir d;
  const std::string ws = d.path().string() + "/";
  ASSERT_EQ(TextOf(demo::MakeDemoArchive(ws + "demo.h4r")), "");
  EXPECT_FALSE(Exists(ws + ".demo-sources"));  // the generator cleans up after itself

  // 1. The explorer lists it: every resource, then the grey extra-object row.
  Session vars;
  ui::ScriptedDialogs dialogs;
  NoGame registry;
  ui::MainWindow form(vars, dialogs, registry, d.path());
  form.OpenArchive(QString::fromStdString(ws + "demo.h4r"));
  const std::vector<EntryRow> rows = form.Model()->Rows().ToVector();
  std::vector<std::string> names;
  for (const EntryRow& r : rows) names.push_back(r.object_name);
  EXPECT_EQ(names, (std::vector<std::string>{"table.demo_names", "layers.demo_banner", "actor_sequence.demo_walk",
                                             "sound.demo_chime", "strings.demo_greeting", "bitmap_raw.demo_tile",
                                             "adv_object.demo_tree  ,  adv_object.demo_tree_base"}));
  EXPECT_EQ(form.Model()->index(6, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(220, 220, 220));
  EXPECT_FALSE(form.Model()->index(0, 0).data(Qt::BackgroundRole).isValid());
  EXPECT_TRUE(dialogs.Texts("error").isEmpty());

  // 2. Extract all: each file as the generator drew it.
  NullProgress p;
  const ExtractReport x = ExtractAll(ws + "demo.h4r", ws, rows, p);
  EXPECT_EQ(x.attempted, 6);
  EXPECT_TRUE(x.failed.empty());
  for (const demo::DemoFile& f : demo::DemoFiles())
    EXPECT_TRUE(ReadAll(ws + "extracted/" + f.object_type + "/" + f.extracted_name) == f.bytes) << f.object_name;

  // 3. The table loads and saves byte for byte; it holds a multi-line text.
  const std::string table = ws + "extracted/table/table.demo_names";
  table::TableGrid grid;
  ASSERT_TRUE(table::LoadTable(table, grid).Succeeded());
  EXPECT_GE(grid.RowCount(), 24);
  bool multiline = false;
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 1; c < grid.cols; ++c) multiline |= grid.Cell(r, c).find('\n') != std::string::npos;
  EXPECT_TRUE(multiline);
  std::string error;
  ASSERT_TRUE(Succeeded(table::SaveTable(ws + "resaved", grid), error));
  EXPECT_TRUE(ReadAll(ws + "resaved") == ReadAll(table));

  // 4. Both images decode: the walk has 10 frames, some of them alpha frames; the banner 3.
  image::DecoderState st;
  const image::DecodeResult walk =
      image::LoadCreatureFrames(ws + "extracted/actor_sequence/actor_sequence.demo_walk", st, p);
  ASSERT_TRUE(walk.Succeeded()) << walk.Reason();
  ASSERT_EQ(walk.frames.size(), 10u);
  EXPECT_EQ(walk.frames[0].name, "walk01");
  for (const image::Frame& f : walk.frames) EXPECT_EQ(f.width * 1000 + f.height, 96 * 1000 + 112);
  int soft = 0;
  for (size_t k = 0; k < walk.frames[0].PixelCount(); ++k) {
    const uint32_t a = walk.frames[0].Pixels()[k] >> 24;
    soft += a > 0 && a < 255;
  }
  EXPECT_GT(soft, 50);  // soft edges
  EXPECT_NE(walk.frames[0].Pixels()[size_t(100) * 96 + 40], walk.frames[2].Pixels()[size_t(100) * 96 + 40])
      << "the legs move between frames";
  const image::DecodeResult banner = image::LoadLayerFrames(ws + "extracted/layers/layers.demo_banner", st, p);
  ASSERT_TRUE(banner.Succeeded()) << banner.Reason();
  ASSERT_EQ(banner.frames.size(), 3u);
  EXPECT_EQ(banner.frames[1].name, "emblem");

  // 5. Everything extracted, packed again (each folder added whole) and extracted again: identical.
  const auto first = Snapshot(d.path() / "extracted");
  std::vector<sabrel::PackRow> pack;
  for (const auto& [rel, bytes] : first) {
    const fs::path file = d.path() / "extracted" / rel;
    pack.push_back(sabrel::MakeRowFromFile(file.parent_path().string() + "/", file.filename().string()));
  }
  fs::create_directories(d.path() / "packed");
  const sabrel::PackResult packed = sabrel::MakeArchive(pack, ws + "packed/again", p);
  ASSERT_TRUE(packed.written) << sabrel::PackMessage(packed);
  TempDir again;
  fs::create_directory(again.path() / "extracted");
  RowList listed;
  ReadArchiveIndex(ws + "packed/again.h4r", "", listed, p);
  ASSERT_TRUE(ExtractAll(ws + "packed/again.h4r", again.path().string() + "/", listed.rows, p).failed.empty());
  EXPECT_EQ(Snapshot(again.path() / "extracted"), first);
}

// The demo archive is written by the archive writer alone (developer paths and
// the extra object included): its bytes are those of the reference archive
// kept beside this test, and its index reads back field by field.
TEST(DemoArchive, WriterMakesTheReferenceBytes) {
  TempDir d;
  ASSERT_EQ(TextOf(demo::MakeDemoArchive(d / "demo.h4r")), "");
  const std::string made = ReadAll(d / "demo.h4r");
  EXPECT_TRUE(made == ReadAll(VANTREL_TEST_DATA "/demo-reference.h4r")) << "the demo archive's bytes changed";

  std::vector<h4r::Record> index;
  std::string why;
  ASSERT_TRUE(Succeeded(h4r::ParseIndex(made, index), why)) << why;
  ASSERT_EQ(index.size(), 7u);
  EXPECT_EQ(index[0].name, "table.demo_names.h4d");
  EXPECT_EQ(index[0].developer_path, "demo\\table\\");
  EXPECT_EQ(index[3].developer_path, "demo\\sound\\");
  EXPECT_EQ(index[3].storage, h4r::kStoredGzip);
  EXPECT_TRUE(index[6].IsExtra());
  EXPECT_EQ(index[6].link, "adv_object.demo_tree_base.h4d");
  EXPECT_EQ(index[6].developer_path, "");
  // Payloads back to back from the end of the index, in index order.
  uint64_t at = h4r::kHeaderSize + h4r::kCountSize;
  for (const h4r::Record& r : index) at += r.Size();
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(index[k].offset, at) << k;
    at += index[k].stored;
  }
  EXPECT_EQ(at, made.size());
}
