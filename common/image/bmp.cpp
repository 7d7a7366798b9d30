// SPDX-License-Identifier: GPL-3.0-or-later
// BMP files of frames: the names of a sequence and the 24-bit writer.
#include <filesystem>
#include <set>

#include "binio.h"
#include "image/writers.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::image {

// Each frame becomes one file. SaveBmpSequence derives all the names first, in frame order, then
// SaveSequence hands names[i] and frames[i] to the writer and stops at the first failure, leaving
// the files already written. WriteBmp builds a whole file in memory before saving it.
std::string BmpNameFor(const std::string& base, const std::string& frame_name) {
  std::string safe = frame_name;
  // Different frame names can become equal here ("a/b" and "a:b" both give "a_b"); BmpNamesFor
  // tells them apart.
  for (char& c : safe)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') c = '_';
  return base + "_" + safe + ".bmp";
}

Result WriteBmp(const std::string& path, const Frame& frame) {
  const uint32_t w = uint32_t(frame.width), h = uint32_t(frame.height);
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, so the stride is 16.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  const uint32_t data_size = stride * h;
  std::string out;
  out.reserve(54 + data_size);
  out += "BM";
  AppendLE32(out, 54 + data_size);
  AppendLE32(out, 0);
  AppendLE32(out, 54);
  AppendLE32(out, 40);  // BITMAPINFOHEADER
  AppendLE32(out, w);
  AppendLE32(out, h);  // positive: rows bottom-up
  AppendLE16(out, 1);
  AppendLE16(out, 24);
  AppendLE32(out, 0);  // BI_RGB
  AppendLE32(out, data_size);
  AppendLE32(out, 2835);  // 72 dpi
  AppendLE32(out, 2835);
  AppendLE32(out, 0);
  AppendLE32(out, 0);
  std::string row(stride, '\0');
  // Tests y before lowering it, so the unsigned counter ends after row 0 and a height of 0 writes
  // no row.
  for (uint32_t y = h; y-- > 0;) {
    const uint32_t* src = frame.Pixels() + size_t(y) * w;
    for (uint32_t x = 0; x < w; ++x) {
      // Blue, green, red; the alpha byte is dropped.
      row[x * 3] = char(src[x] & 0xFF);
      row[x * 3 + 1] = char((src[x] >> 8) & 0xFF);
      row[x * 3 + 2] = char((src[x] >> 16) & 0xFF);
    }
    out += row;
  }
  Result written;
  Why why;
  if (!SaveWholeFile(path, out, "bmp", &why)) written.Stop(why.fault, SaveFailure(CannotCreate(path), why), path);
  return written;
}

std::vector<std::string> BmpNamesFor(const std::string& base, const std::vector<Frame>& frames) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const Frame& f : frames) {
    std::string name = BmpNameFor(base, f.name);
    const std::string stem = name.substr(0, name.size() - 4);  // without ".bmp"
    // insert both tests and claims a name: a second "a_x.bmp" becomes "a_x~2.bmp", a third
    // "a_x~3.bmp".
    for (int k = 2; !taken.insert(name).second; ++k) name = stem + "~" + std::to_string(k) + ".bmp";
    names.push_back(std::move(name));
  }
  return names;
}

// `names` needs at least one entry per frame; `step` may be empty and runs only after a successful
// write.
BmpSaveReport SaveSequence(const std::vector<std::string>& names, const std::vector<Frame>& frames,
                           Result (*write)(const std::string&, const Frame&), const std::function<void()>& step) {
  BmpSaveReport r;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Result written = write(names[i], frames[i]);
    if (!written.Succeeded()) {
      r.StopWith(written, names[i]);
      return r;
    }
    ++r.written;
    if (step) step();
  }
  return r;
}

BmpSaveReport SaveBmpSequence(const std::string& base, const std::vector<Frame>& frames,
                              const std::function<void()>& step) {
  return SaveSequence(BmpNamesFor(base, frames), frames, WriteBmp, step);
}

}  // namespace vantrel::image
