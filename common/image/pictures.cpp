// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures for a re-skin read back from the files the export wrote: a PNG
// sequence, or a sprite sheet and its list (JSON, read by nlohmann's json).
#include <cmath>
#include <limits>
#include <map>

#ifndef VANTREL_NO_IMAGE_CODECS
#include <nlohmann/json.hpp>
#endif

#include "image/reskin.h"
#include "image/writers.h"
#include "platform/files.h"

namespace vantrel::image {

namespace {

// Turns replacement artwork into pictures matched to a decoded file's frames, whether the artwork
// is already in memory, in numbered PNG files or in one sheet with a JSON list. Every source
// follows the same two steps: Start checks the material against the frames and returns a reason or
// an empty string, then Next hands over the picture for frame k. Next needs the state Start left
// behind, so it must not be called first. A false from Next with no reason means the frame has no
// new picture; with a reason it means the read failed. Sheet lists are checked in full before any
// sheet pixel is decoded.
class InMemory : public PictureSource {
 public:
  explicit InMemory(const std::vector<NewPicture>& pictures) : pictures_(pictures) {}

  // Pictures without a frame number are matched by name in order of appearance. With frames A, B,
  // A and two pictures named A, the first goes to frame 0 and the second to frame 2; a third finds
  // no place and is reported as "frame 3 named A".
  std::string Start(const std::vector<Frame>& frames) override {
    picture_of_.assign(frames.size(), nullptr);
    std::map<std::string, std::vector<size_t>> frames_named;
    for (size_t k = 0; k < frames.size(); ++k) frames_named[frames[k].name].push_back(k);
    // Counts only the pictures matched by name: a numbered one does not advance it, and where two
    // land on the same frame the later in the list wins.
    std::map<std::string, size_t> used;
    for (const NewPicture& p : pictures_) {
      if (p.frame >= 0) {
        // The number alone is not enough: the name must agree too, so pictures taken from another
        // file are refused. Numbers count from 0 here and from 1 in the message.
        if (size_t(p.frame) >= frames.size() || frames[size_t(p.frame)].name != p.name)
          return "the file has no frame " + std::to_string(p.frame + 1) + " named " + p.name;
        picture_of_[size_t(p.frame)] = &p;
        continue;
      }
      const auto at = frames_named.find(p.name);
      const size_t nth = used[p.name]++;
      if (at == frames_named.end() || nth >= at->second.size())
        return "the file has no " + (nth ? "frame " + std::to_string(nth + 1) + " named " : "frame named ") + p.name;
      picture_of_[at->second[nth]] = &p;
    }
    return "";
  }

  bool Next(size_t k, NewPicture& picture, std::string&) override {
    if (k >= picture_of_.size() || !picture_of_[k]) return false;
    picture = *picture_of_[k];
    return true;
  }

 private:
  // Borrowed, and picture_of_ points into its elements: the caller's vector must outlive this
  // source and not be resized while it is in use.
  const std::vector<NewPicture>& pictures_;
  std::vector<const NewPicture*> picture_of_;
};

class Sequence : public PictureSource {
 public:
  explicit Sequence(std::string base) : base_(std::move(base)) {}

  // One existing file is enough to go on, since a partial sequence is allowed. The names are kept
  // in frame order, so Next can look up file and frame with the same k.
  std::string Start(const std::vector<Frame>& frames) override {
    frames_ = &frames;
    names_ = PngNamesFor(base_, frames);
    for (const std::string& name : names_)
      if (FileSizeOf(name)) return "";
    // Not one: a mistyped base, not a file left as it was.
    if (names_.empty()) return "";
    return "no frame file was found under " + base_ + " (the PNG sequence names them " + names_.front() +
           (names_.size() > 1 ? " to " + names_.back() : std::string()) + ")";
  }

  bool Next(size_t k, NewPicture& picture, std::string& why) override {
    if (k >= names_.size() || !FileSizeOf(names_[k])) return false;  // a frame not given stays as it is
    const Frame& f = (*frames_)[k];
    // The pixel vector starts empty and the PNG is decoded straight into it, without a Frame in
    // between.
    picture = NewPicture{f.name, f.width, f.height, {}, int(k)};
    // A picture of another size is refused from its header: a huge one is never decoded.
    why = ReadPngPixels(names_[k], f.width, f.height, picture.pixels);
    return why.empty();
  }

 private:
  std::string base_;
  // Set by Start and not owned: the frames must stay alive until the last Next.
  const std::vector<Frame>* frames_ = nullptr;
  std::vector<std::string> names_;
};

class Sheet : public PictureSource {
 public:
  explicit Sheet(std::string path) : sheet_path_(std::move(path)), json_path_(SheetListPath(sheet_path_)) {}

  std::string Start(const std::vector<Frame>& frames) override {
    // The list first: a sheet that does not fit the frames is never decoded.
    if (const std::string why = ReadList(frames); !why.empty()) return why;
    const PngRead sheet = ReadPng(sheet_path_);
    if (!sheet.Succeeded()) return sheet.First(Grade::kFatal);
    sheet_ = sheet.frame;
    // Coordinates are 64-bit and ReadSheetList caps each at 2147483647, so these sums cannot
    // overflow. Passing here is what lets Next copy rows without a bounds check of its own.
    for (size_t k = 0; k < cells_.size(); ++k)
      if (cells_[k].x + cells_[k].width > sheet_.width || cells_[k].y + cells_[k].height > sheet_.height)
        return "cell " + std::to_string(k + 1) + " of " + json_path_ + " lies outside the sheet";
    return "";
  }

  bool Next(size_t k, NewPicture& picture, std::string&) override {
    if (k >= cells_.size()) return false;
    const SheetCell& c = cells_[k];
    picture = NewPicture{c.name, int(c.width), int(c.height), {}, int(k)};
    picture.pixels.reserve(size_t(c.width) * size_t(c.height));
    for (int64_t r = 0; r < c.height; ++r) {
      // Rows lie one after another: in a sheet 256 pixels wide, a cell at x 64, y 32 begins at
      // pixel 32 * 256 + 64 = 8256.
      const uint32_t* row = sheet_.Pixels() + size_t(c.y + r) * size_t(sheet_.width) + size_t(c.x);
      picture.pixels.insert(picture.pixels.end(), row, row + c.width);
    }
    // Dropping the last reference frees the canvas, so the last cell has to be asked for last, and
    // once per Start.
    if (k + 1 == cells_.size()) sheet_ = Frame();  // the last cell: the sheet is no longer needed
    return true;
  }

 private:
  std::string ReadList(const std::vector<Frame>& frames) {
    std::string text;
    if (!ReadImageBytes(json_path_, text)) return "cannot read " + json_path_ + ", the sheet's frame list";
    return ReadSheetList(text, json_path_, frames, cells_);
  }

  // The order matters: members are initialised as declared, and json_path_ is derived from
  // sheet_path_ after the parameter has been moved from.
  std::string sheet_path_, json_path_;
  std::vector<SheetCell> cells_;
  Frame sheet_;
};

// Every picture of a source, read whole.
std::string ReadAllPictures(PictureSource& source, const std::vector<Frame>& frames,
                            std::vector<NewPicture>& pictures) {
  // Pictures are appended without clearing the vector, and those read before a failure stay in it.
  if (std::string why = source.Start(frames); !why.empty()) return why;
  for (size_t k = 0; k < frames.size(); ++k) {
    NewPicture p;
    std::string why;
    if (source.Next(k, p, why))
      pictures.push_back(std::move(p));
    else if (!why.empty())
      return why;
  }
  return "";
}

}  // namespace

#ifdef VANTREL_NO_IMAGE_CODECS
std::string ReadSheetList(const std::string&, const std::string& list_path, const std::vector<Frame>&,
                          std::vector<SheetCell>&) {
  return "cannot read " + list_path + " in this build";
}
#else
namespace {

// A frame name as the list holds it: the export writes each byte as the
// character of its value (\u00e9 for 0xE9), so characters past U+00FF name
// no frame. False for those.
bool NameBytes(const std::string& utf8, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = uint8_t(utf8[i]);
    if (c < 0x80) {
      bytes += char(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      // Both lead bytes carry the top two bits of the result: C3 A9 gives (3 << 6) | 0x29 = 0xE9,
      // and C2 80 gives 0x80.
      bytes += char(((c & 0x03) << 6) | (uint8_t(utf8[++i]) & 0x3F));
    } else {
      return false;
    }
  }
  return true;
}

// Bounds on a list that JSON could make costly: no sheet list of a real
// file comes near them (65535 frames of a dozen fields).
constexpr uint64_t kMaxListBytes = 32ull << 20;
constexpr uint64_t kMaxListParts = 8u << 20;
// A list as WriteSpriteSheet writes it nests three deep: the outer object, the frames array and a
// cell.
constexpr int kMaxListDepth = 16;
// Not derived from the JSON library's exceptions, so that the catch clauses can tell a list over
// the limits from a syntax error.
struct ListTooLarge {};

// A value from the list as a message quotes it: at most 80 bytes of it.
std::string Quoted(std::string text) {
  // The size is read before the assignment, so a 200-byte value ends in "... (200 bytes)".
  if (text.size() > 80) text = text.substr(0, 80) + "... (" + std::to_string(text.size()) + " bytes)";
  return text;
}

}  // namespace

std::string ReadSheetList(const std::string& text, const std::string& list_path, const std::vector<Frame>& frames,
                          std::vector<SheetCell>& cells_out) {
  // Cleared first and filled only at the very end from a local vector, so any failure leaves the
  // caller with no cells.
  cells_out.clear();
  if (text.size() > kMaxListBytes) return list_path + " is far larger than any sheet's frame list";
  nlohmann::json list;
  uint64_t parts = 0;
  try {
    // The parser calls this at each event, so an array or object counts at both its start and its
    // end. Throwing abandons the parse midway, before the rest of the tree is built; returning
    // true keeps the value.
    list = nlohmann::json::parse(text, [&parts](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
      if (depth > kMaxListDepth || ++parts > kMaxListParts) throw ListTooLarge();
      return true;
    });
  } catch (const ListTooLarge&) {
    return list_path + " is not a sheet's frame list: it nests deeper or holds far more than one does";
  } catch (const nlohmann::json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 4: ..." without its tag.
    std::string what = e.what();
    if (const size_t tag = what.find("] "); what.starts_with("[json.exception") && tag != std::string::npos)
      what.erase(0, tag + 2);
    return list_path + " is not valid JSON: " + what;
  }
  if (!list.is_object() || !list.contains("frames") || !list["frames"].is_array())
    return list_path + " has no \"frames\" list";
  const nlohmann::json& cells = list["frames"];
  // Cells and frames are paired by index below, so the counts must agree before frames[k] is read.
  if (cells.size() != frames.size())
    return list_path + " lists " + std::to_string(cells.size()) + " frames, the file has " +
           std::to_string(frames.size());
  std::vector<SheetCell> out;
  for (size_t k = 0; k < cells.size(); ++k) {
    const std::string cell_text = "cell " + std::to_string(k + 1) + " of " + list_path;
    const nlohmann::json& cell = cells[k];
    if (!cell.is_object()) return cell_text + " is not an object";
    SheetCell c;
    const auto field = [&](const char* key, int64_t& value) -> std::string {
      const auto at = cell.find(key);
      if (at == cell.end()) return cell_text + " has no \"" + std::string(key) + "\"";
      // A whole number, also when written as 12.0.
      const bool whole =
          at->is_number_integer() || (at->is_number_float() && std::floor(at->get<double>()) == at->get<double>());
      // A value that is not whole becomes -1. The range is tested as a double because converting
      // one that does not fit an int64_t is undefined.
      const double v = whole ? at->get<double>() : -1;
      if (!whole || v < 0 || v > double(std::numeric_limits<int32_t>::max()))
        return cell_text + ": \"" + std::string(key) + "\" is " + Quoted(at->dump(-1, ' ', true)) +
               ", not a whole number of pixels from 0 to 2147483647";
      value = int64_t(v);
      return "";
    };
    for (const auto& [key, value] :
         {std::pair<const char*, int64_t*>{"x", &c.x}, {"y", &c.y}, {"width", &c.width}, {"height", &c.height}})
      if (const std::string why = field(key, *value); !why.empty()) return why;
    const auto name = cell.find("name");
    if (name == cell.end() || !name->is_string()) return cell_text + " has no \"name\" string";
    if (!NameBytes(name->get<std::string>(), c.name))
      return cell_text + " is named " + Quoted(name->get<std::string>()) + ", the frame " + frames[k].name;
    if (c.name != frames[k].name) return cell_text + " is named " + Quoted(c.name) + ", the frame " + frames[k].name;
    // Next sizes its picture from the cell, so this check is what makes the pixels fit the frame
    // they replace.
    if (c.width != frames[k].width || c.height != frames[k].height)
      return cell_text + " is " + std::to_string(c.width) + " x " + std::to_string(c.height) + ", the frame " +
             std::to_string(frames[k].width) + " x " + std::to_string(frames[k].height);
    out.push_back(std::move(c));
  }
  cells_out = std::move(out);
  return "";
}
#endif

// The result refers to `pictures` rather than copying it; the two path-based sources below keep
// their own strings.
std::unique_ptr<PictureSource> PicturesInMemory(const std::vector<NewPicture>& pictures) {
  return std::make_unique<InMemory>(pictures);
}
std::unique_ptr<PictureSource> PngSequence(const std::string& base) { return std::make_unique<Sequence>(base); }
std::unique_ptr<PictureSource> SpriteSheet(const std::string& sheet_path) {
  return std::make_unique<Sheet>(sheet_path);
}

std::string ReadPngPictures(const std::string& base, const std::vector<Frame>& frames,
                            std::vector<NewPicture>& pictures) {
  Sequence source(base);
  return ReadAllPictures(source, frames, pictures);
}

std::string ReadSheetPictures(const std::string& sheet_path, const std::vector<Frame>& frames,
                              std::vector<NewPicture>& pictures) {
  Sheet source(sheet_path);
  return ReadAllPictures(source, frames, pictures);
}

}  // namespace vantrel::image
