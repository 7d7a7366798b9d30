// SPDX-License-Identifier: GPL-3.0-or-later
// Decoders of the game's Creature and Layer images into named 32-bit frames.
#include "image/decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__linux__) && !defined(VANTREL_SANITIZED)
#include <sys/mman.h>
#define VANTREL_FRAME_ARENA 1
#endif

#include "binio.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::image {

Frame Frame::Blank(int width, int height, uint32_t fill) {
  Frame f;
  f.width = width;
  f.height = height;
  f.storage.reset(new uint32_t[std::max<size_t>(f.PixelCount(), 1)]);
  std::fill_n(f.storage.get(), f.PixelCount(), fill);
  return f;
}

namespace {

// Windows colour value of a palette entry: red | green << 8 | blue << 16.
uint32_t PaletteColor(const DecoderState& state, int index) {
  const uint8_t* e = state.palette[index & 0xFF];
  return uint32_t(e[2]) | (uint32_t(e[1]) << 8) | (uint32_t(e[0]) << 16);
}

// Storage for the canvases of one decode. On Linux one reserved region (at
// most the frame data limit) asks for transparent huge pages, so the tens of
// megabytes of a long animation cost a few dozen page faults instead of
// thousands. Sanitizer builds keep one heap block a frame, so that every pixel
// store stays under the address checker.
class CanvasStore {
 public:
  std::shared_ptr<uint32_t[]> Take(size_t pixels) {
#ifdef VANTREL_FRAME_ARENA
    if (!region_ && !failed_) Reserve();
    if (region_) {
      const size_t bytes = (pixels * 4 + 63) & ~size_t(63);
      if (used_ + bytes <= size_) {
        auto* p = reinterpret_cast<uint32_t*>(static_cast<char*>(region_.get()) + used_);
        used_ += bytes;
        return std::shared_ptr<uint32_t[]>(region_, p);  // shares the region's lifetime
      }
    }
#endif
    return std::shared_ptr<uint32_t[]>(new uint32_t[std::max<size_t>(pixels, 1)]);
  }

 private:
#ifdef VANTREL_FRAME_ARENA
  void Reserve() {
    size_ = size_t(kMaxFrameDataBytes) + 4096;
    void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      failed_ = true;
      return;
    }
    madvise(p, size_, MADV_HUGEPAGE);
    const size_t size = size_;
    region_ = std::shared_ptr<void>(p, [size](void* q) { munmap(q, size); });
  }
  std::shared_ptr<void> region_;
  size_t size_ = 0, used_ = 0;
  bool failed_ = false;
#endif
};

// Frame type byte: 0, 1, 3 plain; 4 alpha; any other keeps the previous frame's setting.
constexpr uint8_t kAlphaFrame = 4;
constexpr uint16_t kMarker = 1;

struct Reader {
  const unsigned char* p;
  size_t size;
  size_t pos = 0;
  bool Has(uint64_t n) const { return n <= size - pos; }
  bool U8(uint8_t& v) {
    if (!Has(1)) return false;
    v = p[pos++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (!Has(2)) return false;
    v = GetLE16(p + pos);
    pos += 2;
    return true;
  }
  bool I32(int32_t& v) {
    if (!Has(4)) return false;
    v = int32_t(GetLE32(p + pos));
    pos += 4;
    return true;
  }
};

}  // namespace

DecodeResult DecodeFrames(const std::string& bytes, ImageKind kind, DecoderState& st, ProgressSink& progress) {
  DecodeResult res;
  Reader in{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  const bool creature = kind == ImageKind::Creature;
  auto bad = [&](const std::string& why) {
    res.Fail(why);  // the frames before the fault stay
    return res;
  };

  // Header.
  size_t next = 0;
  if (creature) {
    uint16_t skip, variant, stored;
    if (!in.U16(skip) || !in.U16(variant) || !in.U16(stored)) return bad("the file is too short for a header");
    res.count = uint16_t((uint32_t(stored) + 1) / 2);
    next = variant == 3 ? 12 : 6;
  } else {
    if (!in.U16(res.count)) return bad("the file is too short for a header");
    next = 2;
  }
  st.count = res.count;
  progress.Start(res.count);

  uint64_t pixel_bytes = 0;
  std::vector<uint8_t> alpha;
  CanvasStore store;
  for (int i = 1; i <= res.count; ++i) {
    const std::string at = "frame " + std::to_string(i) + ": ";
    if (next > in.size) return bad(at + "the record lies beyond the end of the file");
    in.pos = next;
    uint16_t palette_size, marker;
    if (!in.U16(palette_size) || !in.U16(marker)) return bad(at + "cut inside the record");
    if (palette_size > 256) return bad(at + "palette of " + std::to_string(palette_size) + " entries (256 at most)");
    if (!in.Has(3ull * palette_size)) return bad(at + "cut inside the palette");
    std::memcpy(st.palette, in.p + in.pos, 3ull * palette_size);
    in.pos += 3ull * palette_size;
    uint16_t name_len;
    if (!in.U16(name_len) || !in.Has(name_len)) return bad(at + "cut inside the name");
    Frame f;
    f.name.assign(reinterpret_cast<const char*>(in.p + in.pos), name_len);
    in.pos += name_len;
    uint8_t type;
    int32_t left, top, right, bottom;
    if (!in.U8(type) || !in.I32(left) || !in.I32(top) || !in.I32(right) || !in.I32(bottom))
      return bad(at + "cut inside the bounding box");
    if (type == 0 || type == 1 || type == 3)
      st.alpha = false;
    else if (type == kAlphaFrame)
      st.alpha = true;
    const bool alpha_frame = st.alpha;
    const int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
    st.last_width = int32_t(width);
    st.last_height = int32_t(height);
    if (height < 0) return bad(at + "negative height");
    // The canvas: right x bottom for a Creature (the box sits inside it), the box for a Layer.
    const int64_t cw = creature ? right : width, ch = creature ? bottom : height;
    if (cw < 0 || cw > 65535 || ch < 0 || ch > 65535)
      return bad(at + "canvas of " + std::to_string(cw) + " x " + std::to_string(ch) + " pixels (0..65535 each)");
    pixel_bytes += uint64_t(cw) * uint64_t(ch) * 4;
    if (pixel_bytes > kMaxFrameDataBytes) return bad(at + "the frames would need more than 96 MiB");
    f.width = int(cw);
    f.height = int(ch);
    f.transparent = PaletteColor(st, 0);
    const uint32_t fill =
        uint32_t(st.palette[0][0]) | (uint32_t(st.palette[0][1]) << 8) | (uint32_t(st.palette[0][2]) << 16);  // alpha 0
    f.storage = store.Take(f.PixelCount());
    std::fill_n(f.Pixels(), f.PixelCount(), fill);

    // Row table (8 bytes a row), then T palette indices, then the alpha block.
    const uint64_t h = uint64_t(height);
    if (!in.Has(h * 8)) return bad(at + "cut inside the row table");
    const unsigned char* rows = in.p + in.pos;
    in.pos += size_t(h * 8);
    int64_t t = 0;
    for (uint64_t r = 0; r < h; ++r) t += int64_t(GetLE16(rows + r * 8 + 2)) - int64_t(GetLE16(rows + r * 8));
    if (t < 0) return bad(at + "negative pixel count");
    if (!in.Has(uint64_t(t))) return bad(at + "cut inside the pixel block");
    const unsigned char* pix = in.p + in.pos;
    in.pos += size_t(t);
    if (alpha_frame) {
      const uint64_t ab = (uint64_t(t) + 1) / 2;
      if (!in.Has(ab)) return bad(at + "cut inside the alpha block");
      alpha.resize(size_t(ab) * 2);
      for (uint64_t k = 0; k < ab; ++k) {
        const uint8_t b = in.p[in.pos + k];
        alpha[size_t(2 * k)] = uint8_t((b & 0x0F) * 17);
        alpha[size_t(2 * k + 1)] = uint8_t((b >> 4) * 17);
      }
      in.pos += size_t(ab);
    }

    // Where the next record starts.
    if (alpha_frame && i < res.count) {
      if (!creature) {
        const uint64_t skip = (uint64_t(t) + 127) / 128 + 1;
        if (!in.Has(skip)) return bad(at + "no next record after the alpha block");
        in.pos += size_t(skip);
      }
      // The marker scan: the next record is 2 bytes before the first u16 equal to 1.
      size_t q = in.pos;
      while (q + 2 <= in.size && GetLE16(in.p + q) != kMarker) ++q;
      if (q + 2 > in.size) return bad(at + "no next record after the alpha block");
      if (q < 2) return bad(at + "no next record after the alpha block");
      next = q - 2;
    } else {
      next = in.pos;
    }

    // Draw: every run's pixels must lie inside the pixel block and the canvas.
    // The palette as ready-made blue-green-red words, opaque.
    uint32_t colour[256];
    for (int k = 0; k < 256; ++k)
      colour[k] = uint32_t(st.palette[k][0]) | (uint32_t(st.palette[k][1]) << 8) | (uint32_t(st.palette[k][2]) << 16) |
                  0xFF000000u;
    for (uint64_t r = 0; r < h; ++r) {
      const unsigned char* e = rows + r * 8;
      const int64_t start = GetLE16(e), end = GetLE16(e + 2), offset = int32_t(GetLE32(e + 4));
      if (start >= end) continue;
      const int64_t len = end - start;
      if (offset < 0 || offset + len > t)
        return bad(at + "row " + std::to_string(r + 1) + " reads past the pixel block");
      const int64_t x0 = creature ? int64_t(left) + start : start;
      const int64_t y = creature ? int64_t(top) + int64_t(r) : int64_t(r);
      if (x0 < 0 || x0 + len > cw || y < 0 || y >= ch)
        return bad(at + "row " + std::to_string(r + 1) + " lies outside the canvas");
      uint32_t* dst = f.Pixels() + size_t(y) * size_t(cw) + size_t(x0);
      const unsigned char* src = pix + offset;
      if (alpha_frame) {
        const uint8_t* a = alpha.data() + offset;
        for (int64_t k = 0; k < len; ++k) dst[k] = (colour[src[k]] & 0x00FFFFFFu) | (uint32_t(a[k]) << 24);
      } else {
        for (int64_t k = 0; k < len; ++k) dst[k] = colour[src[k]];
      }
    }
    res.frames.push_back(std::move(f));
    progress.Step();
  }
  return res;
}

namespace {
DecodeResult DecodeFile(const std::string& path, ImageKind kind, DecoderState& st, ProgressSink& progress) {
  DecodeResult res;
  std::string note;
  uint64_t size = 0;
  FilePtr f(OpenInputFile(path, note, &size));
  if (!f) {
    res.Stop("cannot open " + path + note, path);
    return res;
  }
  if (size > kMaxImageFile) {
    res.Stop(path + " is far larger than any image of the game", path);
    return res;
  }
  std::string bytes(size_t(size), '\0');
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    res.Stop("cannot read " + path, path);
    return res;
  }
  return DecodeFrames(bytes, kind, st, progress);
}
}  // namespace

DecodeResult LoadCreatureFrames(const std::string& path, DecoderState& st, ProgressSink& progress) {
  return DecodeFile(path, ImageKind::Creature, st, progress);
}

DecodeResult LoadLayerFrames(const std::string& path, DecoderState& st, ProgressSink& progress) {
  return DecodeFile(path, ImageKind::Layer, st, progress);
}

ImageKind ImageKindOf(const std::string& path) {
  // The name is what follows the last separator (or a drive's colon).
  const size_t sep = path.find_last_of("/\\:");
  const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  const std::string type = NthField(name, '.', 1);
  if (type == "layers") return ImageKind::Layer;
  if (type == "adv_object") return ImageKind::Object;
  if (type == "actor_sequence") return ImageKind::Creature;
  return ImageKind::NotSupported;
}

}  // namespace vantrel::image
