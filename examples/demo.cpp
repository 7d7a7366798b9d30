// SPDX-License-Identifier: GPL-3.0-or-later
// The demo archive: small resources of every kind the tool set handles, drawn
// and written by code, packed with the project's own archive writer.
#include "demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>

#include "binio.h"
#include "gzip/stream.h"
#include "platform/files.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "table/table_file.h"

namespace vantrel::demo {

namespace fs = std::filesystem;

namespace {

// ---- a tiny RGBA canvas to draw on -----------------------------------------

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Canvas {
  int w, h;
  std::vector<Rgba> px;
  Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * size_t(h_)) {}
  Rgba& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
  // Covers (x, y) with colour c at coverage 0..1 (keeps the stronger coverage).
  void Cover(int x, int y, Rgba c, double coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h || coverage <= 0) return;
    Rgba& p = at(x, y);
    const uint8_t a = uint8_t(std::lround(std::min(1.0, coverage) * 255));
    if (a >= p.a) p = {c.r, c.g, c.b, a};
  }
  // A disc with a soft one-pixel edge.
  void Disc(double cx, double cy, double r, Rgba c) {
    for (int y = int(cy - r - 2); y <= int(cy + r + 2); ++y)
      for (int x = int(cx - r - 2); x <= int(cx + r + 2); ++x)
        Cover(x, y, c, r + 0.5 - std::hypot(x + 0.5 - cx, y + 0.5 - cy));
  }
  // A thick line with soft edges.
  void Line(double x0, double y0, double x1, double y1, double width, Rgba c) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    for (int y = int(std::min(y0, y1) - width - 2); y <= int(std::max(y0, y1) + width + 2); ++y)
      for (int x = int(std::min(x0, x1) - width - 2); x <= int(std::max(x0, x1) + width + 2); ++x) {
        const double px_ = x + 0.5, py = y + 0.5;
        double t = len ? ((px_ - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (len * len) : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double d = std::hypot(px_ - (x0 + t * (x1 - x0)), py - (y0 + t * (y1 - y0)));
        Cover(x, y, c, width / 2 + 0.5 - d);
      }
  }
  void Rect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Cover(x, y, c, 1);
  }
};

// ---- the frame record of Creature and Layer files --------------------------

constexpr Rgba kKey{255, 0, 255, 0};  // palette entry 0: the transparent colour

// Encodes one frame. An alpha frame keeps each pixel's coverage as 4-bit
// alpha; a plain frame draws every covered pixel opaque. Creature frames keep
// the whole canvas (box from the drawing to the canvas's right and bottom);
// Layer frames are cropped to the drawing.
std::string FrameRecord(const Canvas& c, const std::string& name, bool alpha, bool creature, bool last) {
  int x0 = c.w, y0 = c.h, x1 = 0, y1 = 0;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (c.px[size_t(y) * size_t(c.w) + size_t(x)].a >= 8) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
      }
  if (x1 <= x0) x0 = y0 = 0, x1 = y1 = 1;
  const int left = x0, top = y0, right = creature ? c.w : x1, bottom = creature ? c.h : y1;
  // Palette: the key colour first, then every colour of the drawing.
  std::map<uint32_t, uint8_t> index;
  std::vector<Rgba> palette = {kKey, {0, 0, 0, 255}};  // at least two entries
  auto colour_of = [&](Rgba p) -> uint8_t {
    const uint32_t key = uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16;
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    palette.push_back(p);
    return index[key] = uint8_t(palette.size() - 1);
  };
  std::string rows, pixels, nibbles;
  for (int y = top; y < bottom; ++y) {
    int s = -1, e = -1;
    for (int x = left; x < right; ++x)
      if (c.px[size_t(y) * size_t(c.w) + size_t(x)].a >= 8) {
        if (s < 0) s = x;
        e = x + 1;
      }
    AppendLE16(rows, uint16_t(s < 0 ? 0 : s - left));
    AppendLE16(rows, uint16_t(s < 0 ? 0 : e - left));
    AppendLE32(rows, uint32_t(pixels.size()));
    for (int x = s; s >= 0 && x < e; ++x) {
      const Rgba p = c.px[size_t(y) * size_t(c.w) + size_t(x)];
      const bool covered = p.a >= 8;
      pixels += char(covered ? colour_of(p) : 0);
      nibbles += char(alpha ? std::lround(p.a / 17.0) : 15);
    }
  }
  std::string out;
  AppendLE16(out, uint16_t(palette.size()));
  AppendLE16(out, 1);  // the marker
  for (const Rgba& p : palette) out += {char(p.b), char(p.g), char(p.r)};
  AppendLE16(out, uint16_t(name.size()));
  out += name;
  out += char(alpha ? 4 : 0);
  for (int v : {left, top, right, bottom}) AppendLE32(out, uint32_t(v));
  out += rows;
  out += pixels;
  if (alpha) {
    for (size_t k = 0; k < nibbles.size(); k += 2)
      out += char((nibbles[k] & 0x0F) | ((k + 1 < nibbles.size() ? nibbles[k + 1] : 0) << 4));
    // A trailing area before the next record: the reader skips (for layers)
    // and then looks for the next record's marker.
    if (!last) out += std::string((creature ? 0 : (pixels.size() + 127) / 128 + 1) + 4, '\0');
  }
  return out;
}

// ---- the resources ---------------------------------------------------------

std::string WalkSequence() {
  const int n = 10;
  std::string out;
  AppendLE16(out, 0);
  AppendLE16(out, 0);                // variant: records from offset 6
  AppendLE16(out, uint16_t(2 * n));  // stored count: twice the frame count
  const Rgba skin{236, 190, 140, 255}, tunic{40, 90, 170, 255}, belt{110, 70, 30, 255}, boots{70, 45, 25, 255},
      hair{90, 50, 20, 255};
  for (int i = 0; i < n; ++i) {
    Canvas c(96, 112);
    const double phase = 2 * std::numbers::pi * i / n, swing = std::sin(phase), bob = std::abs(std::cos(phase)) * 3;
    const double hip_x = 48, hip_y = 70 - bob;
    // Legs and boots, swinging in opposite directions.
    for (double side : {1.0, -1.0}) {
      const double fx = hip_x + side * swing * 16, fy = 104;
      c.Line(hip_x, hip_y, (hip_x + fx) / 2 + side * swing * 2, (hip_y + fy) / 2, 8, tunic);
      c.Line((hip_x + fx) / 2 + side * swing * 2, (hip_y + fy) / 2, fx, fy - 4, 7, skin);
      c.Line(fx - 3, fy - 2, fx + 6, fy - 2, 6, boots);
    }
    // Body, belt, arms, head.
    c.Line(hip_x, hip_y, hip_x, 40 - bob, 18, tunic);
    c.Line(hip_x - 9, hip_y - 4, hip_x + 9, hip_y - 4, 4, belt);
    for (double side : {1.0, -1.0}) c.Line(hip_x, 44 - bob, hip_x - side * swing * 14, 66 - bob, 6, skin);
    c.Disc(hip_x, 26 - bob, 12, skin);
    c.Disc(hip_x, 20 - bob, 10, hair);
    c.Disc(hip_x + 4, 26 - bob, 1.6, {20, 20, 20, 255});
    char name[16];
    std::snprintf(name, sizeof name, "walk%02d", i + 1);
    out += FrameRecord(c, name, i % 2 == 0, true, i == n - 1);
  }
  return out;
}

std::string Banner() {
  std::string out;
  AppendLE16(out, 3);
  // 1: the banner cloth, plain.
  Canvas cloth(160, 200);
  cloth.Rect(20, 10, 140, 170, {150, 30, 35, 255});
  for (int k = 0; k < 5; ++k) cloth.Rect(20, 30 + k * 28, 140, 34 + k * 28, {200, 160, 40, 255});
  for (int x = 20; x < 140; ++x)
    for (int y = 170; y < 195; ++y)
      if (std::abs(x - 80) < (195 - y) * 2.4) cloth.Cover(x, y, {150, 30, 35, 255}, 1);
  out += FrameRecord(cloth, "cloth", false, false, false);
  // 2: the emblem, an alpha frame with soft edges.
  Canvas emblem(90, 90);
  emblem.Disc(45, 45, 40, {240, 210, 90, 255});
  emblem.Disc(45, 45, 30, {250, 240, 200, 255});
  emblem.Line(45, 20, 45, 70, 10, {150, 30, 35, 255});
  emblem.Line(20, 45, 70, 45, 10, {150, 30, 35, 255});
  for (auto& p : emblem.px) p.a = uint8_t(p.a * 0.85);  // a little see-through
  out += FrameRecord(emblem, "emblem", true, false, false);
  // 3: the pole, plain.
  Canvas pole(180, 16);
  pole.Rect(0, 4, 180, 12, {110, 70, 30, 255});
  pole.Disc(4, 8, 7, {200, 160, 40, 255});
  pole.Disc(175, 8, 7, {200, 160, 40, 255});
  out += FrameRecord(pole, "pole", false, false, true);
  return out;
}

std::string NamesTable() {
  table::TableGrid g;
  const char* heroes[][3] = {{"Adrienne", "Witch", "Fire and water magic"},
                             {"Bertrand", "Knight", "Leads the southern pikemen"},
                             {"Cassandra", "Priestess", "Heals the wounded"},
                             {"Dermot", "Barbarian", "Never retreats"},
                             {"Elspeth", "Archer", "Sees the dragon before it sees her"},
                             {"Fergus", "Ranger", "Knows every road through the forest"},
                             {"Gwendolyn", "Sorceress", "Summons storms"},
                             {"Hale", "Thief", "Opens any lock"},
                             {"Isolde", "Druid", "Speaks with griffins"},
                             {"Jarvis", "Necromancer", "Raises the fallen"},
                             {"Kestrel", "Scout", "Fast"},
                             {"Lorcan", "Monk", "Patient"},
                             {"Maude", "Lord", "Owns three castles and a crystal mine"},
                             {"Nesta", "Bard", "Her songs raise morale"},
                             {"Osric", "Paladin", "Sworn to the crown"},
                             {"Perrin", "Alchemist", "Turns sulfur into gold, sometimes"},
                             {"Quilla", "Seer", "Reads the stars"},
                             {"Rowan", "Woodsman", "Builds bridges"},
                             {"Sabine", "Duelist", "Undefeated"},
                             {"Tobias", "Merchant", "Trades ore and wood"},
                             {"Ulric", "Warlord", "Commands the northern hordes"},
                             {"Vesna", "Enchanter", "Binds spirits to stone"},
                             {"Wystan", "Tactician", "Wins with fewer troops"},
                             {"Xanthe", "Mystic", "Walks between worlds"},
                             {"Yorick", "Gravedigger", "Quiet"},
                             {"Zara", "Navigator", "Charts the western seas"}};
  int r = 0;
  auto row = [&](std::vector<std::string> cells) {
    g.SetCell(r, 0, std::to_string(cells.size()));
    for (size_t k = 0; k < cells.size(); ++k) g.SetCell(r, int(k) + 1, cells[k]);
    ++r;
  };
  row({"Name", "Class", "Notes"});
  for (const auto& h : heroes) row({h[0], h[1], h[2]});
  row({"Legend", "The realm's old tale",
       "In the first age the dragons slept.\nThen the griffins came.\nThen the heroes."});
  row({"Short row"});
  row({"Empty note", "", ""});
  row({"Long note", "Scholar",
       "A long text, to show how the editor wraps it: the scholar kept records of every battle, every treaty and "
       "every harvest for forty years, and the records fill a tower."});
  std::string bytes;
  EncodeTable(g, bytes);  // every count cell holds a number, every text is short
  return bytes;
}

// One second of silence as an MPEG-1 Layer III stream: 128 kbit/s, 44.1 kHz,
// mono frames of 417 bytes whose side information and data are all zero.
std::string SilentMp3() {
  std::string frame(417, '\0');
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);  // MPEG-1, Layer III, no CRC
  frame[2] = char(0x90);  // 128 kbit/s, 44.1 kHz, no padding
  frame[3] = char(0xC4);  // mono, original
  std::string out;
  for (int i = 0; i < 39; ++i) out += frame;
  return out;
}

std::string Tile() {
  std::string out;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) out += {char(x * 8), char(y * 8), char((x ^ y) * 8), char(255)};
  return out;
}

}  // namespace

std::vector<DemoFile> DemoFiles() {
  return {
      {"table", "table.demo_names", "table.demo_names", NamesTable()},
      {"layers", "layers.demo_banner", "layers.demo_banner", Banner()},
      {"actor_sequence", "actor_sequence.demo_walk", "actor_sequence.demo_walk", WalkSequence()},
      {"sound", "sound.demo_chime", "sound.demo_chime.mp3", SilentMp3()},
      {"strings", "strings.demo_greeting", "strings.demo_greeting",
       "Welcome to the demo archive!\r\nEvery entry in it was drawn and written by code.\r\n"},
      {"bitmap_raw", "bitmap_raw.demo_tile", "bitmap_raw.demo_tile", Tile()},
  };
}

Result MakeDemoArchive(const std::string& path) {
  Result made;
  // The resources as files, the way the explorer extracts them.
  std::error_code ec;
  const fs::path out = fs::absolute(ToPath(path), ec);
  const fs::path src = out.parent_path() / ".demo-sources";
  fs::remove_all(src, ec);
  fs::create_directories(src, ec);
  std::vector<sabrel::PackRow> rows;
  for (const DemoFile& f : DemoFiles()) {
    if (!SaveWholeFile(PathText(src / f.extracted_name), f.bytes, "demo")) {
      made.Stop("cannot write " + PathText(src), PathText(src));
      return made;
    }
    rows.push_back(sabrel::MakeRowFromFile(PathText(src) + "/", f.extracted_name));
  }
  // Each entry records "demo\<object type>\" as where it came from (the
  // scratch folder it is packed from means nothing to a reader), and one
  // extra object stands on an object of the game.
  sabrel::PackOptions options;
  options.developer_path = [](const sabrel::PackRow& row) { return "demo\\" + row.object_type + "\\"; };
  h4r::Record tree;
  tree.name = "adv_object.demo_tree" + std::string(h4r::kNameSuffix);
  tree.link = "adv_object.demo_tree_base" + std::string(h4r::kNameSuffix);
  tree.storage = h4r::kStoredGzip;
  options.extra_objects.push_back(tree);
  NullProgress progress;
  const sabrel::PackResult r = sabrel::MakeArchive(rows, PathText(out), progress, options);
  fs::remove_all(src, ec);
  if (!r.written || !r.failed.empty()) made.Stop(sabrel::PackMessage(r), r.output_path);
  return made;
}

}  // namespace vantrel::demo
