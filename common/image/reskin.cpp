// SPDX-License-Identifier: GPL-3.0-or-later
// Putting edited pictures back into a Creature or Layer file.
#include "image/reskin.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#ifdef VANTREL_WITH_IMAGEQUANT
#include <libimagequant.h>
#endif

#include "binio.h"

namespace vantrel::image {

namespace {

uint32_t EntryColour(const unsigned char* e) { return uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16); }

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// The largest difference in one channel.
int ChannelError(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(a, s) - Channel(b, s)));
  return worst;
}

// How far apart two colours look (green counts most, blue least).
int Distance(uint32_t a, uint32_t b) {
  const int db = Channel(a, 0) - Channel(b, 0), dg = Channel(a, 8) - Channel(b, 8),
            dr = Channel(a, 16) - Channel(b, 16);
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// The pixels of one frame inside its runs: where each lies on the canvas and in the pixel block.
struct RunPixel {
  size_t canvas;
  size_t block;
};

std::vector<RunPixel> RunPixels(const std::string& file, const FrameLayout& l, int canvas_width) {
  std::vector<RunPixel> out;
  const auto* rows = reinterpret_cast<const unsigned char*>(file.data()) + l.rows_at;
  for (uint64_t r = 0; r < l.rows; ++r) {
    const int64_t start = GetLE16(rows + r * 8), end = GetLE16(rows + r * 8 + 2);
    const int64_t offset = int32_t(GetLE32(rows + r * 8 + 4));
    for (int64_t t = 0; t < end - start; ++t)
      out.push_back({size_t((l.y0 + int64_t(r)) * canvas_width + l.x0 + start + t), size_t(offset + t)});
  }
  return out;
}

// What the frames need from each other: slot j of frame m's palette is
// pinned when a later frame draws with it as a colour carried over.
std::vector<std::array<bool, 256>> PinnedSlots(const std::string& file, const std::vector<FrameLayout>& layout) {
  std::vector<std::array<bool, 256>> pinned(layout.size());
  int writer[256];
  std::fill_n(writer, 256, -1);
  for (size_t k = 0; k < layout.size(); ++k) {
    const FrameLayout& l = layout[k];
    pinned[k].fill(false);
    for (int j = 0; j < l.palette_size; ++j) writer[j] = int(k);
    for (int64_t b = 0; b < l.pixel_count; ++b) {
      const uint8_t index = uint8_t(file[l.pixels_at + size_t(b)]);
      if (index >= l.palette_size && writer[index] >= 0) pinned[size_t(writer[index])][index] = true;
    }
  }
  return pinned;
}

// One frame re-skinned in `out`: its palette entries, indices and alpha levels.
class FrameReskin {
 public:
  FrameReskin(std::string& out, const FrameLayout& l, const Frame& old, const std::array<bool, 256>& pinned,
              const uint32_t (&carried)[256], const ReskinOptions& options)
      : out_(out), l_(l), old_(old), pinned_(pinned), carried_(carried), options_(options) {}

  // "" when done, else why the frame cannot take the picture.
  std::string Apply(const NewPicture& picture, FrameChange& change);

 private:
  uint8_t Index(size_t block) const { return uint8_t(out_[l_.pixels_at + block]); }
  uint8_t Level(size_t block) const {
    const uint8_t b = uint8_t(out_[l_.alpha_at + block / 2]);
    return block % 2 ? b >> 4 : b & 0x0F;
  }
  uint32_t EntryAt(int j) const {
    return j < l_.palette_size
               ? EntryColour(reinterpret_cast<const unsigned char*>(out_.data()) + l_.palette_at + 3 * j)
               : carried_[j];
  }
  std::string ChooseEntries(const std::vector<uint32_t>& colours, std::unordered_map<uint32_t, int>& chosen,
                            FrameChange& change);

  std::string& out_;
  const FrameLayout& l_;
  const Frame& old_;
  const std::array<bool, 256>& pinned_;
  const uint32_t (&carried_)[256];
  const ReskinOptions& options_;
  std::array<bool, 256> fixed_{};  // entries of this palette that must keep their colour
  uint32_t entries_[256] = {};     // the palette as it will be
};

std::string FrameReskin::Apply(const NewPicture& pic, FrameChange& change) {
  if (pic.width != old_.width || pic.height != old_.height || pic.pixels.size() != old_.PixelCount())
    return "the picture is " + std::to_string(pic.width) + " x " + std::to_string(pic.height) + ", the frame " +
           std::to_string(old_.width) + " x " + std::to_string(old_.height);
  const std::vector<RunPixel> run = RunPixels(out_, l_, old_.width);
  std::vector<uint8_t> covered(old_.PixelCount(), 0);
  for (const RunPixel& p : run) covered[p.canvas] = 1;
  uint64_t outside = 0;
  for (size_t i = 0; i < covered.size(); ++i) {
    const uint32_t opacity = pic.pixels[i] >> 24;
    if (covered[i] || opacity == 0) continue;
    // Nearly clear where the file has no pixels (a colour reduction leaves 1/255
    // there): flatten rounds it away, as it does inside the runs.
    if (options_.flatten && opacity < 128)
      ++change.flattened;
    else
      ++outside;
  }
  if (outside)
    return std::to_string(outside) + " visible pixels lie outside the frame's runs, where the file has no pixels";

  const uint32_t key = TransparentKey(old_);
  const int P = l_.palette_size;
  for (int j = 0; j < 256; ++j) entries_[j] = EntryAt(j);
  fixed_[0] = true;
  for (int j = 0; j < P; ++j) fixed_[size_t(j)] = fixed_[size_t(j)] || pinned_[size_t(j)];
  // What each pixel of the block becomes: kept, or a new colour (opaque or with a level), or transparent.
  struct Want {
    size_t block;
    uint32_t colour;  // 0x00RRGGBB
    uint8_t level;    // alpha frames: 0..15
    bool transparent;
    bool was_carried;
    uint32_t asked;  // the colour the picture gives (`colour` moves off the transparent one)
  };
  std::vector<Want> wants;
  uint64_t partial = 0;
  for (const RunPixel& p : run) {
    const uint32_t now = pic.pixels[p.canvas], was = AsShown(old_.Pixels()[p.canvas], key);
    // Clear in the picture and clear in the file is no change, whatever
    // colour an editor hides behind opacity 0 (GIMP writes 0,0,0,0 there).
    if (now == was || ((now >> 24) == 0 && (was >> 24) == 0)) {
      if (Index(p.block) < P) fixed_[Index(p.block)] = true;
      continue;
    }
    uint32_t opacity = now >> 24;
    if (!l_.alpha && opacity != 0 && opacity != 255) {
      if (!options_.flatten) {
        ++partial;
        continue;
      }
      opacity = opacity >= 128 ? 255 : 0;
      ++change.flattened;
    }
    const uint8_t level = uint8_t((opacity + 8) / 17);
    const bool clear = opacity == 0 || (l_.alpha && level == 0);
    uint32_t colour = now & 0x00FFFFFFu;
    // The game draws the transparent colour clear wherever it stands: a
    // visible pixel of that colour is refused, or with flatten moved one step
    // of blue off it (then placed as any new colour), an error counted as such.
    if (!clear && colour == key) {
      ++change.keyed;
      if (!options_.flatten) continue;
      colour = (key & 0xFF) == 0xFF ? key - 1 : key + 1;
    }
    wants.push_back({p.block, colour, level, clear, Index(p.block) >= P, now & 0x00FFFFFFu});
  }
  change.partial = partial;
  if (partial)
    return std::to_string(partial) +
           " pixels are partly transparent, which a frame without alpha cannot hold (flatten rounds them)";
  if (change.keyed && !options_.flatten)
    return std::to_string(change.keyed) +
           " visible pixels have the frame's transparent colour, which the game draws clear (flatten moves them "
           "to the nearest other colour)";

  std::vector<uint32_t> colours;
  for (const Want& w : wants)
    if (!w.transparent) colours.push_back(w.colour);
  std::unordered_map<uint32_t, int> chosen;
  if (const std::string why = ChooseEntries(colours, chosen, change); !why.empty()) return why;

  // Written: the entries, then each pixel's index and level; pixel bytes shared by two runs must agree.
  for (int j = 1; j < P; ++j) {
    unsigned char* e = reinterpret_cast<unsigned char*>(out_.data()) + l_.palette_at + 3 * size_t(j);
    e[0] = uint8_t(entries_[j]);
    e[1] = uint8_t(entries_[j] >> 8);
    e[2] = uint8_t(entries_[j] >> 16);
  }
  std::vector<int32_t> written(size_t(l_.pixel_count), -1);  // index | level << 8, for each pixel byte
  for (const Want& w : wants) {
    const uint8_t index = w.transparent ? 0 : uint8_t(chosen.at(w.colour));
    const uint8_t level = w.transparent ? 0 : (l_.alpha ? w.level : 15);
    int32_t& was = written[w.block];
    if (was >= 0 && was != (index | level << 8)) return "two of its runs share pixel bytes that would differ";
    was = index | level << 8;
    out_[l_.pixels_at + w.block] = char(index);
    if (l_.alpha) {
      char& b = out_[l_.alpha_at + w.block / 2];
      b = char(w.block % 2 ? (uint8_t(b) & 0x0F) | (level << 4) : (uint8_t(b) & 0xF0) | level);
    }
    ++change.changed;
    if (w.was_carried) ++change.carried;
    if (!w.transparent) change.largest_error = std::max(change.largest_error, ChannelError(w.asked, entries_[index]));
  }
  return "";
}

// Palette entries for the new colours: one that already holds the colour,
// else a free entry (one no kept pixel uses), else the colours are reduced to
// the free entries and each takes the nearest entry.
std::string FrameReskin::ChooseEntries(const std::vector<uint32_t>& colours, std::unordered_map<uint32_t, int>& chosen,
                                       FrameChange& change) {
  const int P = l_.palette_size;
  std::vector<uint32_t> missing;
  std::unordered_map<uint32_t, int> held;  // colour -> the first entry that holds it
  for (int j = 255; j >= 1; --j) held[entries_[j]] = j;
  std::unordered_set<uint32_t> seen;
  for (uint32_t c : colours) {
    if (!seen.insert(c).second) continue;
    if (const auto at = held.find(c); at != held.end()) {
      chosen[c] = at->second;
      if (at->second < P) fixed_[size_t(at->second)] = true;
    } else {
      missing.push_back(c);
    }
  }
  std::vector<int> free;
  for (int j = 1; j < P; ++j)
    if (!fixed_[size_t(j)]) free.push_back(j);
  if (missing.size() <= free.size()) {
    for (size_t i = 0; i < missing.size(); ++i) {
      entries_[free[i]] = missing[i];
      chosen[missing[i]] = free[i];
    }
    return "";
  }
  change.quantised = true;
#ifdef VANTREL_WITH_IMAGEQUANT
  if (P >= 2 && !free.empty()) {
    // The new colours, one pixel each as often as they occur, reduced to the
    // palette's size with the entries in use held fixed.
    std::vector<unsigned char> rgba;
    for (uint32_t c : colours)
      if (!chosen.contains(c)) rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
    std::unique_ptr<liq_attr, void (*)(liq_attr*)> attr(liq_attr_create(), liq_attr_destroy);
    // Speed 8 of 10: a frame's few thousand colours need no slower search.
    if (!attr || liq_set_max_colors(attr.get(), P) != LIQ_OK || liq_set_speed(attr.get(), 8) != LIQ_OK)
      return "the colours cannot be reduced (libimagequant)";
    std::unique_ptr<liq_image, void (*)(liq_image*)> img(
        liq_image_create_rgba(attr.get(), rgba.data(), int(rgba.size() / 4), 1, 0), liq_image_destroy);
    if (!img) return "the colours cannot be reduced (libimagequant)";
    for (int j = 0; j < P; ++j)
      if (fixed_[size_t(j)])
        liq_image_add_fixed_color(
            img.get(), liq_color{uint8_t(entries_[j] >> 16), uint8_t(entries_[j] >> 8), uint8_t(entries_[j]), 255});
    liq_result* raw = nullptr;
    if (liq_image_quantize(img.get(), attr.get(), &raw) != LIQ_OK || !raw)
      return "the colours cannot be reduced (libimagequant)";
    std::unique_ptr<liq_result, void (*)(liq_result*)> result(raw, liq_result_destroy);
    const liq_palette* palette = liq_get_palette(result.get());
    size_t next = 0;
    for (unsigned i = 0; i < palette->count && next < free.size(); ++i) {
      const liq_color& e = palette->entries[i];
      const uint32_t c = uint32_t(e.b) | (uint32_t(e.g) << 8) | (uint32_t(e.r) << 16);
      bool held = false;
      for (int j = 0; j < P && !held; ++j) held = fixed_[size_t(j)] && entries_[j] == c;
      if (!held) entries_[free[next++]] = c;
    }
  }
#endif
  // Each missing colour takes the nearest entry it may use: this palette's
  // (not entry 0, the transparent colour) or one carried over.
  // The entries in order of green: the search walks out from the colour's
  // green and stops where green alone is farther than the best so far.
  std::vector<std::pair<int, int>> by_green;  // green, entry
  for (int j = 1; j < 256; ++j) by_green.emplace_back(Channel(entries_[j], 8), j);
  std::sort(by_green.begin(), by_green.end());
  for (uint32_t c : missing) {
    const int green = Channel(c, 8);
    const auto mid = std::lower_bound(by_green.begin(), by_green.end(), std::pair(green, 0));
    int best = -1, best_distance = 0;
    const auto consider = [&](const std::pair<int, int>& e) {
      const int d = Distance(c, entries_[e.second]);
      if (best < 0 || d < best_distance || (d == best_distance && e.second < best)) {
        best = e.second;
        best_distance = d;
      }
    };
    for (auto up = mid; up != by_green.end(); ++up) {
      if (best >= 0 && 4 * (up->first - green) * (up->first - green) > best_distance) break;
      consider(*up);
    }
    for (auto down = mid; down != by_green.begin();) {
      --down;
      if (best >= 0 && 4 * (green - down->first) * (green - down->first) > best_distance) break;
      consider(*down);
    }
    chosen[c] = best;
  }
  return "";
}

}  // namespace

ReskinResult Reskin(const std::string& original, ImageKind kind, const std::vector<NewPicture>& pictures,
                    const ReskinOptions& options) {
  ReskinResult r;
  if (kind != ImageKind::Creature && kind != ImageKind::Layer) {
    r.Stop("only Creature (actor_sequence) and Layer (layers) files can be re-skinned");
    return r;
  }
  DecoderState state;
  NullProgress quiet;
  std::vector<FrameLayout> layout;
  const DecodeResult decoded = DecodeFrames(original, kind, state, quiet, &layout);
  if (!decoded.Ok() || decoded.frames.size() != decoded.count) {
    r.Stop("the original does not decode: " + decoded.Reason());
    return r;
  }
  // The k-th picture of a name goes to the k-th frame of that name.
  std::vector<const NewPicture*> picture_of(decoded.frames.size(), nullptr);
  std::map<std::string, std::vector<size_t>> frames_named;
  for (size_t k = 0; k < decoded.frames.size(); ++k) frames_named[decoded.frames[k].name].push_back(k);
  std::map<std::string, size_t> used;
  for (const NewPicture& p : pictures) {
    if (p.frame >= 0) {
      if (size_t(p.frame) >= picture_of.size() || decoded.frames[size_t(p.frame)].name != p.name) {
        r.Stop("the file has no frame " + std::to_string(p.frame + 1) + " named " + p.name);
        return r;
      }
      picture_of[size_t(p.frame)] = &p;
      continue;
    }
    const auto at = frames_named.find(p.name);
    const size_t nth = used[p.name]++;
    if (at == frames_named.end() || nth >= at->second.size()) {
      r.Stop("the file has no " + (nth ? "frame " + std::to_string(nth + 1) + " named " : "frame named ") + p.name);
      return r;
    }
    picture_of[at->second[nth]] = &p;
  }

  std::string out = original;
  const std::vector<std::array<bool, 256>> pinned = PinnedSlots(original, layout);
  uint32_t carried[256] = {};  // the palette as the decoder holds it before each frame
  for (size_t k = 0; k < layout.size(); ++k) {
    const FrameLayout& l = layout[k];
    if (picture_of[k]) {
      FrameChange change;
      change.name = decoded.frames[k].name;
      FrameReskin frame(out, l, decoded.frames[k], pinned[k], carried, options);
      if (const std::string why = frame.Apply(*picture_of[k], change); !why.empty()) {
        r.Stop("frame " + std::to_string(k + 1) + " (" + change.name + "): " + why);
        r.partly_transparent = change.partial > 0;
        r.bytes.clear();
        return r;
      }
      r.frames.push_back(change);
    }
    for (int j = 0; j < l.palette_size; ++j)
      carried[j] = EntryColour(reinterpret_cast<const unsigned char*>(out.data()) + l.palette_at + 3 * size_t(j));
  }
  // The new file must read as the old one did, part for part.
  DecoderState again;
  std::vector<FrameLayout> new_layout;
  const DecodeResult check = DecodeFrames(out, kind, again, quiet, &new_layout);
  if (!check.Ok() || new_layout != layout) {
    r.Stop("the re-skinned file would not keep the original's layout" +
           (check.Ok() ? std::string() : ": " + check.Reason()));
    return r;
  }
  r.bytes = std::move(out);
  return r;
}

std::string ReskinSummary(const ReskinResult& result) {
  if (result.Fatal()) return result.First(Grade::kFatal);
  std::string text;
  for (const FrameChange& f : result.frames) {
    text += "frame " + f.name + ": " + std::to_string(f.changed) + " pixels changed";
    if (f.changed) text += ", largest colour error " + std::to_string(f.largest_error);
    if (f.quantised) text += " (colours reduced to the palette)";
    if (f.carried) text += "; " + std::to_string(f.carried) + " of them had a colour carried over";
    if (f.flattened) text += "; " + std::to_string(f.flattened) + " partly transparent pixels rounded (flatten)";
    if (f.keyed)
      text +=
          "; " + std::to_string(f.keyed) + " visible pixels in the transparent colour moved one step of blue (flatten)";
    text += "\n";
  }
  return text;
}

}  // namespace vantrel::image
