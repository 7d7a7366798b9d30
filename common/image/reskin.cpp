// SPDX-License-Identifier: GPL-3.0-or-later
// Putting edited pictures back into a Creature or Layer file.
#include "image/reskin.h"

#include <algorithm>
#include <array>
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

// One run of a frame: where its first pixel lies on the canvas and in the pixel block.
struct Run {
  size_t canvas;
  size_t block;
  size_t length;
};

std::vector<Run> RunsOf(const std::string& file, const FrameLayout& l, int canvas_width) {
  std::vector<Run> out;
  const auto* rows = reinterpret_cast<const unsigned char*>(file.data()) + l.rows_at;
  for (uint64_t r = 0; r < l.rows; ++r) {
    const int64_t start = GetLE16(rows + r * 8), end = GetLE16(rows + r * 8 + 2);
    const int64_t offset = int32_t(GetLE32(rows + r * 8 + 4));
    if (end > start)
      out.push_back({size_t((l.y0 + int64_t(r)) * canvas_width + l.x0 + start), size_t(offset), size_t(end - start)});
  }
  return out;
}

// Whether two runs draw from the same pixel bytes (a row table may point two
// rows at one stretch of the block).
bool RunsShareBytes(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.block < b.block; });
  size_t end = 0;
  for (const Run& r : runs) {
    if (r.block < end) return true;
    end = std::max(end, r.block + r.length);
  }
  return false;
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
  FrameReskin(const std::string& original, std::string& out, const FrameLayout& l, const Frame& old,
              const std::array<bool, 256>& pinned, const uint32_t (&carried)[256], const std::array<bool, 256>& defined,
              const ReskinOptions& options)
      : original_(original),
        out_(out),
        l_(l),
        old_(old),
        pinned_(pinned),
        carried_(carried),
        defined_(defined),
        options_(options),
        key_(TransparentKey(old)) {}

  // "" when done, else why the frame cannot take the picture.
  std::string Apply(const NewPicture& picture, FrameChange& change);

 private:
  // What a pixel of the picture asks of its byte in the block.
  struct Want {
    enum Kind : uint8_t { kKeep, kClear, kColour, kPartial, kKeyed } kind = kKeep;
    bool flattened = false;  // partial opacity rounded
    uint8_t level = 15;      // alpha frames: 0..15
    uint8_t opacity = 255;   // the opacity the picture gives (rounded to 0 or 255 when flattened)
    uint32_t colour = 0;     // 0x00RRGGBB to draw (moved off the transparent colour when keyed)
    uint32_t asked = 0;      // the colour the picture gives
  };
  Want Wanted(uint32_t now, uint32_t was) const;

  uint8_t Index(size_t block) const { return uint8_t(original_[l_.pixels_at + block]); }
  uint32_t EntryAt(int j) const {
    return j < l_.palette_size
               ? EntryColour(reinterpret_cast<const unsigned char*>(out_.data()) + l_.palette_at + 3 * j)
               : carried_[j];
  }
  // An entry a new colour may take: set by this frame or an earlier one, and
  // not in the transparent colour (the game draws that clear).
  bool Usable(int j) const { return j >= 1 && (j < l_.palette_size || defined_[size_t(j)]) && entries_[j] != key_; }
  std::string SharedBytesDiffer(const NewPicture& pic, const std::vector<Run>& runs) const;
  // Visible pixels where the file has no pixels refuse the picture (flatten clears the nearly clear ones).
  std::string OutsideRuns(const NewPicture& pic, const std::vector<Run>& runs, FrameChange& change);
  void WriteChanges(const NewPicture& pic, const std::vector<Run>& runs,
                    const std::unordered_map<uint32_t, int>& chosen, FrameChange& change);
  std::string ChooseEntries(const std::unordered_map<uint32_t, uint32_t>& colours,
                            std::unordered_map<uint32_t, int>& chosen, FrameChange& change);

  const std::string& original_;
  std::string& out_;
  const FrameLayout& l_;
  const Frame& old_;
  const std::array<bool, 256>& pinned_;
  const uint32_t (&carried_)[256];
  const std::array<bool, 256>& defined_;
  const ReskinOptions& options_;
  const uint32_t key_;
  std::array<bool, 256> fixed_{};  // entries of this palette that must keep their colour
  uint32_t entries_[256] = {};     // the palette as it will be
};

FrameReskin::Want FrameReskin::Wanted(uint32_t now, uint32_t was) const {
  Want w;
  // Clear in the picture and clear in the file is no change, whatever
  // colour an editor hides behind opacity 0 (GIMP writes 0,0,0,0 there).
  if (now == was || ((now >> 24) == 0 && (was >> 24) == 0)) return w;
  uint32_t opacity = now >> 24;
  if (!l_.alpha && opacity != 0 && opacity != 255) {
    if (!options_.flatten) {
      w.kind = Want::kPartial;
      return w;
    }
    opacity = opacity >= 128 ? 255 : 0;
    w.flattened = true;
  }
  w.opacity = uint8_t(opacity);
  w.level = uint8_t((opacity + 8) / 17);
  if (opacity == 0 || (l_.alpha && w.level == 0)) {
    w.kind = Want::kClear;
    return w;
  }
  w.kind = Want::kColour;
  w.asked = w.colour = now & 0x00FFFFFFu;
  if (!l_.alpha) w.level = 15;
  // The game draws the transparent colour clear wherever it stands: a
  // visible pixel of that colour is refused, or with flatten moved one step
  // of blue off it (then placed as any new colour), an error counted as such.
  if (w.colour == key_) {
    if (!options_.flatten) {
      w.kind = Want::kKeyed;
      return w;
    }
    w.colour = (key_ & 0xFF) == 0xFF ? key_ - 1 : key_ + 1;
  }
  return w;
}

// Pixels that draw from one byte of the block must be given one colour: the
// first two places that are not, or "".
std::string FrameReskin::SharedBytesDiffer(const NewPicture& pic, const std::vector<Run>& runs) const {
  if (!RunsShareBytes(runs)) return "";
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  std::vector<uint32_t> first(size_t(l_.pixel_count), kNone);  // the first canvas place drawing from each byte
  for (const Run& r : runs)
    for (size_t t = 0; t < r.length; ++t) {
      uint32_t& at = first[r.block + t];
      const size_t here = r.canvas + t;
      if (at == kNone) {
        at = uint32_t(here);
        continue;
      }
      const uint32_t a = pic.pixels[at], b = pic.pixels[here];
      if (a == b || ((a >> 24) == 0 && (b >> 24) == 0)) continue;
      const size_t w = size_t(old_.width);
      const auto place = [w](size_t i) { return std::to_string(i % w) + "," + std::to_string(i / w); };
      return "pixels " + place(at) + " and " + place(here) + " are drawn from one byte of the file (rows " +
             std::to_string(at / w) + " and " + std::to_string(here / w) +
             " of the picture share their pixel bytes), but the picture gives them different colours; give both the "
             "same colour";
    }
  return "";
}

std::string FrameReskin::OutsideRuns(const NewPicture& pic, const std::vector<Run>& runs, FrameChange& change) {
  std::vector<uint8_t> covered(old_.PixelCount(), 0);
  for (const Run& r : runs) std::fill_n(covered.begin() + ptrdiff_t(r.canvas), r.length, 1);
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
  if (!outside) return "";
  return std::to_string(outside) + " visible pixels lie outside the frame's runs, where the file has no pixels";
}

// The palette's entries, then each changed pixel's index and level.
void FrameReskin::WriteChanges(const NewPicture& pic, const std::vector<Run>& runs,
                               const std::unordered_map<uint32_t, int>& chosen, FrameChange& change) {
  const int P = l_.palette_size;
  const uint32_t* was = old_.Pixels();
  for (int j = 1; j < P; ++j) {
    unsigned char* e = reinterpret_cast<unsigned char*>(out_.data()) + l_.palette_at + 3 * size_t(j);
    e[0] = uint8_t(entries_[j]);
    e[1] = uint8_t(entries_[j] >> 8);
    e[2] = uint8_t(entries_[j] >> 16);
  }
  for (const Run& r : runs)
    for (size_t t = 0; t < r.length; ++t) {
      const Want w = Wanted(pic.pixels[r.canvas + t], AsShown(was[r.canvas + t], key_));
      if (w.kind == Want::kKeep) continue;
      const size_t block = r.block + t;
      const bool clear = w.kind == Want::kClear;
      const uint8_t index = clear ? 0 : uint8_t(chosen.at(w.colour));
      const uint8_t level = clear ? 0 : w.level;
      ++change.changed;
      if (Index(block) >= P) ++change.carried;
      if (!clear) change.largest_error = std::max(change.largest_error, ChannelError(w.asked, entries_[index]));
      // An alpha frame holds 16 levels of opacity (0, 17, .. 255): any other is rounded to the nearest.
      if (const int off = std::abs(int(w.opacity) - 17 * int(level)); l_.alpha && off) {
        ++change.rounded;
        change.largest_opacity_error = std::max(change.largest_opacity_error, off);
      }
      out_[l_.pixels_at + block] = char(index);
      if (l_.alpha) {
        char& b = out_[l_.alpha_at + block / 2];
        b = char(block % 2 ? (uint8_t(b) & 0x0F) | (level << 4) : (uint8_t(b) & 0xF0) | level);
      }
    }
}

std::string FrameReskin::Apply(const NewPicture& pic, FrameChange& change) {
  if (pic.width != old_.width || pic.height != old_.height || pic.pixels.size() != old_.PixelCount())
    return "the picture is " + std::to_string(pic.width) + " x " + std::to_string(pic.height) + ", the frame " +
           std::to_string(old_.width) + " x " + std::to_string(old_.height);
  const std::vector<Run> runs = RunsOf(original_, l_, old_.width);
  if (std::string why = OutsideRuns(pic, runs, change); !why.empty()) return why;
  if (std::string why = SharedBytesDiffer(pic, runs); !why.empty()) return why;

  const int P = l_.palette_size;
  for (int j = 0; j < 256; ++j) entries_[j] = EntryAt(j);
  fixed_[0] = true;
  for (int j = 0; j < P; ++j) fixed_[size_t(j)] = fixed_[size_t(j)] || pinned_[size_t(j)];
  // First pass: what stays, what is refused, and the new colours with how often each is asked.
  const uint32_t* was = old_.Pixels();
  std::unordered_map<uint32_t, uint32_t> colours;
  uint64_t partial = 0;
  for (const Run& r : runs)
    for (size_t t = 0; t < r.length; ++t) {
      const Want w = Wanted(pic.pixels[r.canvas + t], AsShown(was[r.canvas + t], key_));
      switch (w.kind) {
        case Want::kKeep:
          // A pixel at alpha level 0 draws clear whatever its entry holds:
          // it leaves the entry free. (Clear in the transparent colour, it
          // does pin it: another colour there would show.)
          if (Index(r.block + t) < P && (was[r.canvas + t] >> 24) != 0) fixed_[Index(r.block + t)] = true;
          break;
        case Want::kPartial: ++partial; break;
        case Want::kKeyed: ++change.keyed; break;
        case Want::kColour:
          ++colours[w.colour];
          change.keyed += w.colour != w.asked;
          [[fallthrough]];
        case Want::kClear: change.flattened += w.flattened; break;
      }
    }
  change.partial = partial;
  if (partial)
    return std::to_string(partial) +
           " pixels are partly transparent, which a frame without alpha cannot hold (flatten rounds them)";
  if (change.keyed && !options_.flatten)
    return std::to_string(change.keyed) +
           " visible pixels have the frame's transparent colour, which the game draws clear (flatten moves them "
           "to the nearest other colour)";

  std::unordered_map<uint32_t, int> chosen;
  if (const std::string why = ChooseEntries(colours, chosen, change); !why.empty()) return why;

  WriteChanges(pic, runs, chosen, change);
  return "";
}

// Palette entries for the new colours: one that already holds the colour,
// else a free entry (one no kept pixel uses), else the colours are reduced to
// the free entries and each takes the nearest entry it may use.
std::string FrameReskin::ChooseEntries(const std::unordered_map<uint32_t, uint32_t>& colours,
                                       std::unordered_map<uint32_t, int>& chosen, FrameChange& change) {
  const int P = l_.palette_size;
  std::vector<uint32_t> missing;
  std::unordered_map<uint32_t, int> held;  // colour -> the first usable entry that holds it
  for (int j = 255; j >= 1; --j)
    if (Usable(j)) held[entries_[j]] = j;
  for (const auto& [c, count] : colours) {
    if (const auto at = held.find(c); at != held.end()) {
      chosen[c] = at->second;
      if (at->second < P) fixed_[size_t(at->second)] = true;
    } else {
      missing.push_back(c);
    }
  }
  // In a fixed order: the same pictures give the same bytes.
  std::sort(missing.begin(), missing.end());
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
    // The new colours with how often each occurs, reduced to the palette's
    // size with the entries in use held fixed.
    std::unique_ptr<liq_attr, void (*)(liq_attr*)> attr(liq_attr_create(), liq_attr_destroy);
    // Speed 8 of 10: a frame's few thousand colours need no slower search.
    if (!attr || liq_set_max_colors(attr.get(), P) != LIQ_OK || liq_set_speed(attr.get(), 8) != LIQ_OK)
      return "the colours cannot be reduced (libimagequant)";
    std::unique_ptr<liq_histogram, void (*)(liq_histogram*)> histogram(liq_histogram_create(attr.get()),
                                                                       liq_histogram_destroy);
    if (!histogram) return "the colours cannot be reduced (libimagequant)";
    std::vector<liq_histogram_entry> counted;
    for (uint32_t c : missing)
      counted.push_back({liq_color{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255}, colours.at(c)});
    if (liq_histogram_add_colors(histogram.get(), attr.get(), counted.data(), int(counted.size()), 0) != LIQ_OK)
      return "the colours cannot be reduced (libimagequant)";
    for (int j = 0; j < P; ++j)
      if (fixed_[size_t(j)])
        liq_histogram_add_fixed_color(
            histogram.get(),
            liq_color{uint8_t(entries_[j] >> 16), uint8_t(entries_[j] >> 8), uint8_t(entries_[j]), 255}, 0);
    liq_result* raw = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK || !raw)
      return "the colours cannot be reduced (libimagequant)";
    std::unique_ptr<liq_result, void (*)(liq_result*)> result(raw, liq_result_destroy);
    const liq_palette* palette = liq_get_palette(result.get());
    size_t next = 0;
    for (unsigned i = 0; i < palette->count && next < free.size(); ++i) {
      const liq_color& e = palette->entries[i];
      const uint32_t c = uint32_t(e.b) | (uint32_t(e.g) << 8) | (uint32_t(e.r) << 16);
      bool held_already = c == key_;  // an entry in the transparent colour would draw clear
      for (int j = 0; j < P && !held_already; ++j) held_already = fixed_[size_t(j)] && entries_[j] == c;
      if (!held_already) entries_[free[next++]] = c;
    }
  }
#endif
  // Each missing colour takes the nearest entry it may use. The entries in
  // order of green: the search walks out from the colour's green and stops
  // where green alone is farther than the best so far.
  std::vector<std::pair<int, int>> by_green;  // green, entry
  for (int j = 1; j < 256; ++j)
    if (Usable(j)) by_green.emplace_back(Channel(entries_[j], 8), j);
  if (by_green.empty())
    return "its palette has no entry a new colour can take (it sets only the transparent colour, and no frame "
           "before it sets more)";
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

ReskinResult Reskin(const std::string& original, ImageKind kind, PictureSource& pictures,
                    const ReskinOptions& options) {
  ReskinResult r;
  if (kind != ImageKind::Creature && kind != ImageKind::Layer) {
    r.Stop("only Creature (actor_sequence) and Layer (layers) files can be re-skinned");
    return r;
  }
  DecoderState state;
  NullProgress quiet;
  std::vector<FrameLayout> layout;
  DecodeResult decoded = DecodeFrames(original, kind, state, quiet, &layout);
  if (!decoded.Ok() || decoded.frames.size() != decoded.count) {
    r.Stop("the original does not decode: " + decoded.Reason());
    return r;
  }
  const auto unread = [&r](const std::string& why) {
    r.Stop(why);
    r.unread = true;
    r.bytes.clear();
    return r;
  };
  if (const std::string why = pictures.Start(decoded.frames); !why.empty()) return unread(why);

  std::string out = original;
  const std::vector<std::array<bool, 256>> pinned = PinnedSlots(original, layout);
  uint32_t carried[256] = {};          // the palette as the decoder holds it before each frame
  std::array<bool, 256> defined = {};  // the entries that this file's frames so far have set
  for (size_t k = 0; k < layout.size(); ++k) {
    const FrameLayout& l = layout[k];
    NewPicture picture;
    std::string why;
    if (pictures.Next(k, picture, why)) {
      FrameChange change;
      change.name = decoded.frames[k].name;
      FrameReskin frame(original, out, l, decoded.frames[k], pinned[k], carried, defined, options);
      if (why = frame.Apply(picture, change); !why.empty()) {
        r.Stop("frame " + std::to_string(k + 1) + " (" + change.name + "): " + why);
        r.partly_transparent = change.partial > 0;
        r.bytes.clear();
        return r;
      }
      r.frames.push_back(change);
    } else if (!why.empty()) {
      return unread(why);
    }
    for (int j = 0; j < l.palette_size; ++j) {
      carried[j] = EntryColour(reinterpret_cast<const unsigned char*>(out.data()) + l.palette_at + 3 * size_t(j));
      defined[size_t(j)] = true;
    }
  }
  decoded.frames = {};  // the check below decodes afresh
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

ReskinResult Reskin(const std::string& original, ImageKind kind, const std::vector<NewPicture>& pictures,
                    const ReskinOptions& options) {
  const std::unique_ptr<PictureSource> source = PicturesInMemory(pictures);
  ReskinResult r = Reskin(original, kind, *source, options);
  r.unread = false;  // pictures in memory: a mismatch is the re-skin's own refusal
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
    if (f.rounded)
      text += "; " + std::to_string(f.rounded) + " pixels' opacity rounded to the frame's 16 levels (largest " +
              "opacity error " + std::to_string(f.largest_opacity_error) + ")";
    if (f.flattened) text += "; " + std::to_string(f.flattened) + " partly transparent pixels rounded (flatten)";
    if (f.keyed)
      text +=
          "; " + std::to_string(f.keyed) + " visible pixels in the transparent colour moved one step of blue (flatten)";
    text += "\n";
  }
  return text;
}

}  // namespace vantrel::image
