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
#include "h4r/format.h"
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

// One decode, step by step: the header, then for each frame its record
// (palette, name, bounding box, canvas), its blocks (row table, palette
// indices, alpha), where the next record starts, and the drawing. A step's
// fault is its reason; "" when it holds.
class FrameDecoder {
 public:
  FrameDecoder(const std::string& bytes, ImageKind kind, DecoderState& st)
      : in_{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
        creature_(kind == ImageKind::Creature),
        st_(st) {}
  std::string Header(uint16_t& count);
  std::string DecodeOne(bool last, Frame& f);
  const FrameLayout& Layout() const { return layout_; }

 private:
  std::string ReadRecord(Frame& f);
  std::string ReadBlocks();
  void MakeCanvas(Frame& f);
  std::string FindNext(bool last);
  std::string Draw(Frame& f) const;

  Reader in_;
  bool creature_;
  DecoderState& st_;
  size_t next_ = 0;  // where the next record starts
  uint64_t pixel_bytes_ = 0;
  std::vector<uint8_t> alpha_;
  CanvasStore store_;
  // The frame being decoded.
  bool alpha_frame_ = false;
  int32_t left_ = 0, top_ = 0;
  uint64_t height_ = 0;
  int64_t canvas_width_ = 0, canvas_height_ = 0;
  const unsigned char* rows_ = nullptr;  // the row table, 8 bytes a row
  const unsigned char* pixels_ = nullptr;
  int64_t pixel_count_ = 0;
  FrameLayout layout_;
};

std::string FrameDecoder::Header(uint16_t& count) {
  if (creature_) {
    uint16_t skip, variant, stored;
    if (!in_.U16(skip) || !in_.U16(variant) || !in_.U16(stored)) return "the file is too short for a header";
    count = uint16_t((uint32_t(stored) + 1) / 2);
    next_ = variant == 3 ? 12 : 6;
  } else {
    if (!in_.U16(count)) return "the file is too short for a header";
    next_ = 2;
  }
  return "";
}

std::string FrameDecoder::DecodeOne(bool last, Frame& f) {
  if (next_ > in_.size) return "the record lies beyond the end of the file";
  in_.pos = next_;
  layout_ = {};
  layout_.record_at = next_;
  std::string why = ReadRecord(f);
  if (why.empty()) why = ReadBlocks();
  if (why.empty()) why = FindNext(last);
  if (why.empty()) MakeCanvas(f);
  if (why.empty()) why = Draw(f);
  return why;
}

// Palette, name, frame type and bounding box; the canvas's size (its budget
// counted), made later by MakeCanvas.
std::string FrameDecoder::ReadRecord(Frame& f) {
  uint16_t palette_size, marker;
  if (!in_.U16(palette_size) || !in_.U16(marker)) return "cut inside the record";
  if (palette_size > 256) return "palette of " + std::to_string(palette_size) + " entries (256 at most)";
  if (!in_.Has(3ull * palette_size)) return "cut inside the palette";
  layout_.palette_at = in_.pos;
  layout_.palette_size = palette_size;
  std::memcpy(st_.palette, in_.p + in_.pos, 3ull * palette_size);
  in_.pos += 3ull * palette_size;
  uint16_t name_len;
  if (!in_.U16(name_len) || !in_.Has(name_len)) return "cut inside the name";
  f.name.assign(reinterpret_cast<const char*>(in_.p + in_.pos), name_len);
  in_.pos += name_len;
  uint8_t type;
  int32_t right, bottom;
  if (!in_.U8(type) || !in_.I32(left_) || !in_.I32(top_) || !in_.I32(right) || !in_.I32(bottom))
    return "cut inside the bounding box";
  if (type == 0 || type == 1 || type == 3)
    st_.alpha = false;
  else if (type == kAlphaFrame)
    st_.alpha = true;
  alpha_frame_ = st_.alpha;
  layout_.alpha = alpha_frame_;
  layout_.x0 = creature_ ? left_ : 0;
  layout_.y0 = creature_ ? top_ : 0;
  const int64_t width = int64_t(right) - left_, height = int64_t(bottom) - top_;
  st_.last_width = int32_t(width);
  st_.last_height = int32_t(height);
  if (height < 0) return "negative height";
  height_ = uint64_t(height);
  // The canvas: right x bottom for a Creature (the box sits inside it), the box for a Layer.
  canvas_width_ = creature_ ? right : width;
  canvas_height_ = creature_ ? bottom : height;
  if (canvas_width_ < 0 || canvas_width_ > 65535 || canvas_height_ < 0 || canvas_height_ > 65535)
    return "canvas of " + std::to_string(canvas_width_) + " x " + std::to_string(canvas_height_) +
           " pixels (0..65535 each)";
  pixel_bytes_ += uint64_t(canvas_width_) * uint64_t(canvas_height_) * 4;
  if (pixel_bytes_ > kMaxFrameDataBytes) return "the frames would need more than 96 MiB";
  f.width = int(canvas_width_);
  f.height = int(canvas_height_);
  f.left = left_;
  f.top = top_;
  f.right = right;
  f.bottom = bottom;
  f.transparent = PaletteColor(st_, 0);
  return "";
}

// The canvas, filled with palette entry 0 at alpha 0: made only once the
// frame's blocks are known to hold, so that a frame found damaged costs no
// canvas (up to the frames' whole budget) that is thrown away unread.
void FrameDecoder::MakeCanvas(Frame& f) {
  const uint32_t fill =
      uint32_t(st_.palette[0][0]) | (uint32_t(st_.palette[0][1]) << 8) | (uint32_t(st_.palette[0][2]) << 16);
  f.storage = store_.Take(f.PixelCount());
  std::fill_n(f.Pixels(), f.PixelCount(), fill);
}

// Row table (8 bytes a row), then T palette indices, then (alpha frames) the
// alpha block, two 4-bit levels a byte.
std::string FrameDecoder::ReadBlocks() {
  if (!in_.Has(height_ * 8)) return "cut inside the row table";
  layout_.rows_at = in_.pos;
  layout_.rows = height_;
  rows_ = in_.p + in_.pos;
  in_.pos += size_t(height_ * 8);
  pixel_count_ = 0;
  for (uint64_t r = 0; r < height_; ++r)
    pixel_count_ += int64_t(GetLE16(rows_ + r * 8 + 2)) - int64_t(GetLE16(rows_ + r * 8));
  if (pixel_count_ < 0) return "negative pixel count";
  if (!in_.Has(uint64_t(pixel_count_))) return "cut inside the pixel block";
  pixels_ = in_.p + in_.pos;
  layout_.pixels_at = in_.pos;
  layout_.pixel_count = pixel_count_;
  in_.pos += size_t(pixel_count_);
  if (!alpha_frame_) return "";
  layout_.alpha_at = in_.pos;
  const uint64_t ab = (uint64_t(pixel_count_) + 1) / 2;
  if (!in_.Has(ab)) return "cut inside the alpha block";
  alpha_.resize(size_t(ab) * 2);
  for (uint64_t k = 0; k < ab; ++k) {
    const uint8_t b = in_.p[in_.pos + k];
    alpha_[size_t(2 * k)] = uint8_t((b & 0x0F) * 17);
    alpha_[size_t(2 * k + 1)] = uint8_t((b >> 4) * 17);
  }
  in_.pos += size_t(ab);
  return "";
}

// Where the next record starts: right behind this one, or, after an alpha
// frame, 2 bytes before the first u16 equal to 1 (a Layer skips a mask first).
std::string FrameDecoder::FindNext(bool last) {
  if (!alpha_frame_ || last) {
    next_ = in_.pos;
    return "";
  }
  if (!creature_) {
    const uint64_t skip = (uint64_t(pixel_count_) + 127) / 128 + 1;
    if (!in_.Has(skip)) return "no next record after the alpha block";
    in_.pos += size_t(skip);
  }
  size_t q = in_.pos;
  while (q + 2 <= in_.size && GetLE16(in_.p + q) != kMarker) ++q;
  if (q + 2 > in_.size || q < 2) return "no next record after the alpha block";
  next_ = q - 2;
  return "";
}

// Every run's pixels must lie inside the pixel block and the canvas.
std::string FrameDecoder::Draw(Frame& f) const {
  // The palette as ready-made blue-green-red words, opaque.
  uint32_t colour[256];
  for (int k = 0; k < 256; ++k)
    colour[k] = uint32_t(st_.palette[k][0]) | (uint32_t(st_.palette[k][1]) << 8) | (uint32_t(st_.palette[k][2]) << 16) |
                0xFF000000u;
  for (uint64_t r = 0; r < height_; ++r) {
    const unsigned char* e = rows_ + r * 8;
    const int64_t start = GetLE16(e), end = GetLE16(e + 2), offset = int32_t(GetLE32(e + 4));
    if (start >= end) continue;
    const int64_t len = end - start;
    if (offset < 0 || offset + len > pixel_count_)
      return "row " + std::to_string(r + 1) + " reads past the pixel block";
    const int64_t x0 = creature_ ? int64_t(left_) + start : start;
    const int64_t y = creature_ ? int64_t(top_) + int64_t(r) : int64_t(r);
    if (x0 < 0 || x0 + len > canvas_width_ || y < 0 || y >= canvas_height_)
      return "row " + std::to_string(r + 1) + " lies outside the canvas";
    uint32_t* dst = f.Pixels() + size_t(y) * size_t(canvas_width_) + size_t(x0);
    const unsigned char* src = pixels_ + offset;
    if (alpha_frame_) {
      const uint8_t* a = alpha_.data() + offset;
      for (int64_t k = 0; k < len; ++k) dst[k] = (colour[src[k]] & 0x00FFFFFFu) | (uint32_t(a[k]) << 24);
    } else {
      for (int64_t k = 0; k < len; ++k) dst[k] = colour[src[k]];
    }
  }
  return "";
}

}  // namespace

DecodeResult DecodeFrames(const std::string& bytes, ImageKind kind, DecoderState& st, ProgressSink& progress,
                          std::vector<FrameLayout>* layout) {
  DecodeResult res;
  FrameDecoder decoder(bytes, kind, st);
  if (const std::string why = decoder.Header(res.count); !why.empty()) {
    res.Fail(why);
    return res;
  }
  st.count = res.count;
  progress.Start(res.count);
  for (int i = 1; i <= res.count; ++i) {
    Frame f;
    if (const std::string why = decoder.DecodeOne(i == res.count, f); !why.empty()) {
      res.Fail("frame " + std::to_string(i) + ": " + why);  // the frames before the fault stay
      return res;
    }
    res.frames.push_back(std::move(f));
    if (layout) layout->push_back(decoder.Layout());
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

bool ReadImageBytes(const std::string& path, std::string& bytes, std::string* note) {
  std::string why;
  uint64_t size = 0;
  FilePtr f(OpenInputFile(path, why, &size));
  if (note) *note = why;
  if (!f || size > kMaxImageFile) return false;
  bytes.assign(size_t(size), '\0');
  return std::fread(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
}

ImageKind ImageKindOf(const std::string& path) {
  // The name is what follows the last separator (or a drive's colon).
  const size_t sep = path.find_last_of("/\\:");
  const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  switch (h4r::KindOf(NthField(name, '.', 1)).content) {
    case h4r::Content::kLayerFrames: return ImageKind::Layer;
    case h4r::Content::kObjectFrames: return ImageKind::Object;
    case h4r::Content::kCreatureFrames: return ImageKind::Creature;
    default: return ImageKind::NotSupported;
  }
}

}  // namespace vantrel::image
