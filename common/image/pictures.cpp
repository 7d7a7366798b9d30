// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures for a re-skin read back from the files the export wrote: a PNG
// sequence, or a sprite sheet and its list.
#include <cstdio>
#include <regex>
#include <string_view>

#include "image/reskin.h"
#include "image/writers.h"
#include "platform/files.h"

namespace vantrel::image {

namespace {

// "\u00e9" and the other escapes of the sheet's JSON strings back to bytes.
std::string JsonBytes(std::string_view quoted) {
  std::string out;
  for (size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 >= quoted.size()) {
      out += quoted[i];
      continue;
    }
    const char e = quoted[++i];
    if (e == 'u' && i + 4 < quoted.size()) {
      out += char(std::stoi(std::string(quoted.substr(i + 1, 4)), nullptr, 16) & 0xFF);
      i += 4;
    } else {
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    }
  }
  return out;
}

}  // namespace

std::string ReadPngPictures(const std::string& base, const std::vector<Frame>& frames,
                            std::vector<NewPicture>& pictures) {
  const std::vector<std::string> names = PngNamesFor(base, frames);
  for (size_t k = 0; k < frames.size(); ++k) {
    if (!FileSizeOf(names[k])) continue;  // a frame not given stays as it is
    // A picture of another size is refused from its header: a huge one is never decoded.
    const PngRead png = ReadPng(names[k], frames[k].width, frames[k].height);
    if (!png.Succeeded()) return png.First(Grade::kFatal);
    const Frame& f = png.frame;
    pictures.push_back({frames[k].name, f.width, f.height, {f.Pixels(), f.Pixels() + f.PixelCount()}, int(k)});
  }
  // Not one: a mistyped base, not a file left as it was.
  if (pictures.empty() && !names.empty())
    return "no frame file was found under " + base + " (the PNG sequence names them " + names.front() +
           (names.size() > 1 ? " to " + names.back() : std::string()) + ")";
  return "";
}

std::string ReadSheetPictures(const std::string& sheet_path, const std::vector<Frame>& frames,
                              std::vector<NewPicture>& pictures) {
  const size_t dot = sheet_path.rfind('.'), slash = sheet_path.find_last_of('/');
  const std::string json_path =
      (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? sheet_path.substr(0, dot)
                                                                               : sheet_path) +
      ".json";
  std::string json;
  if (!ReadImageBytes(json_path, json)) return "cannot read " + json_path + ", the sheet's frame list";
  const PngRead sheet = ReadPng(sheet_path);
  if (!sheet.Succeeded()) return sheet.First(Grade::kFatal);
  static const std::regex cell(
      R"re(\{"name": "((?:[^"\\]|\\.)*)", "x": (\d+), "y": (\d+), "width": (\d+), "height": (\d+))re");
  size_t k = 0;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), cell); it != std::sregex_iterator(); ++it, ++k) {
    const std::smatch& m = *it;
    const std::string name = JsonBytes(m[1].str());
    const int x = std::stoi(m[2]), y = std::stoi(m[3]), w = std::stoi(m[4]), h = std::stoi(m[5]);
    const std::string cell_text = "cell " + std::to_string(k + 1) + " of " + json_path;
    if (k >= frames.size())
      return cell_text + " has no frame in the file (it has " + std::to_string(frames.size()) + ")";
    if (name != frames[k].name) return cell_text + " is named " + name + ", the frame " + frames[k].name;
    if (w != frames[k].width || h != frames[k].height)
      return cell_text + " is " + std::to_string(w) + " x " + std::to_string(h) + ", the frame " +
             std::to_string(frames[k].width) + " x " + std::to_string(frames[k].height);
    if (int64_t(x) + w > sheet.frame.width || int64_t(y) + h > sheet.frame.height)
      return cell_text + " lies outside the sheet";
    NewPicture p{name, w, h, {}, int(k)};
    for (int r = 0; r < h; ++r) {
      const uint32_t* row = sheet.frame.Pixels() + size_t(y + r) * size_t(sheet.frame.width) + size_t(x);
      p.pixels.insert(p.pixels.end(), row, row + w);
    }
    pictures.push_back(std::move(p));
  }
  if (k != frames.size())
    return json_path + " lists " + std::to_string(k) + " frames, the file has " + std::to_string(frames.size());
  return "";
}

}  // namespace vantrel::image
