// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip stream layer: RFC 1952 framing (header, CRC-32, length, members
// one after another, what follows them) around the raw deflate and inflate
// engines of engines.h.
#include "gzip/stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "gzip/engines.h"
#include "platform/files.h"
#include "platform/sinks.h"

namespace vantrel {

namespace {
constexpr unsigned char kMagic0 = 0x1F;
constexpr unsigned char kMagic1 = 0x8B;
constexpr int kDeflated = 8;
constexpr int kEof = -1;  // get_byte's end-of-file value
using gz_engine::Crc;
using gz_engine::kPushBack;
}  // namespace

struct GzFileState {
  // Reading: the input and output buffers (next_in, avail_in, next_out,
  // avail_out, msg) the inflater works on.
  z_stream strm{};
  std::unique_ptr<gz_engine::Inflater> inflater;  // reading
  std::unique_ptr<gz_engine::Deflater> deflater;  // writing

  // Sticky status: Z_OK, Z_STREAM_END (end of data), Z_ERRNO (file error),
  // Z_DATA_ERROR, or zlib's own (Z_BUF_ERROR when input ended mid-stream).
  int z_err = Z_OK;
  bool z_eof = false;  // a read from the file returned nothing

  std::FILE* file = nullptr;
  bool owns_file = true;                 // false: borrowed from the caller, left open
  uint64_t remaining = UINT64_MAX;       // reading: bytes of the file that belong to this data
  int64_t read_at = -1;                  // reading at this offset (positional reads), or from the position
  bool read_failed = false;              // a read from the file failed
  std::unique_ptr<unsigned char[]> buf;  // input buffer (reading) or output buffer (writing)

  uLong crc = 0;  // running CRC-32 of the unpacked bytes of the current member
  std::string path;
  std::string reason;        // reading: why the data was refused, set where the first fault is found
  bool transparent = false;  // reading: bytes are copied unchanged (not gzip)
  uint64_t members = 0;      // reading: whole members read so far
  uint64_t passed = 0;       // reading: bytes copied unchanged
  char mode = 0;             // 'r' or 'w'
};

namespace {

// Records a fault: the sticky status and, for the first fault only, why.
void Fault(GzFileState* s, int err, std::string why) {
  s->z_err = err;
  if (s->reason.empty()) s->reason = std::move(why);
}

constexpr const char* kReadError = "a read from the file failed";

// Frees the state; returns zlib's end status or Z_ERRNO when closing the file failed.
int DestroyState(GzFileState* s) {
  int err = Z_OK;
  if (s->file && s->owns_file && std::fclose(s->file) != 0) err = Z_ERRNO;
  if (s->file && !s->owns_file && s->mode == 'w' && std::fflush(s->file) != 0) err = Z_ERRNO;
  if (s->z_err < 0) err = s->z_err;
  delete s;
  return err;
}

// Reads up to `n` bytes of the input (never past `remaining`); returns the count.
size_t ReadIn(GzFileState* s, void* to, size_t n) {
  if (n > s->remaining) n = size_t(s->remaining);
  if (n == 0) return 0;
  size_t got;
  if (s->read_at >= 0) {
    const int64_t r = ReadAt(s->file, uint64_t(s->read_at), to, n);
    if (r < 0) s->read_failed = true;
    got = r < 0 ? 0 : size_t(r);
    s->read_at += int64_t(got);
  } else {
    got = std::fread(to, 1, n, s->file);
    if (got < n && std::ferror(s->file)) s->read_failed = true;
  }
  s->remaining -= got;
  return got;
}

// Fills the input buffer when it is empty. Returns false after a read error
// (recorded); at the end of the file it sets z_eof and returns true.
bool Refill(GzFileState* s) {
  if (s->strm.avail_in != 0 || s->z_eof) return true;
  const size_t n = ReadIn(s, s->buf.get() + kPushBack, kGzBufferSize);
  if (n == 0) {
    s->z_eof = true;
    if (s->read_failed) {
      Fault(s, Z_ERRNO, kReadError);
      return false;
    }
  }
  s->strm.avail_in = unsigned(n);
  s->strm.next_in = s->buf.get() + kPushBack;
  return true;
}

// Next byte of the input, refilling the buffer; kEof (and z_eof set) at the end.
int GetByte(GzFileState* s) {
  if (s->z_eof) return kEof;
  if (s->strm.avail_in == 0 && (!Refill(s) || s->strm.avail_in == 0)) return kEof;
  s->strm.avail_in--;
  return *s->strm.next_in++;
}

// Reads a little-endian 32-bit number; false when the input runs out.
bool GetLong(GzFileState* s, uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = GetByte(s);
    if (c == kEof) return false;
    out |= uint32_t(c) << (8 * i);
  }
  return true;
}

// Looks at what follows (the start of the file, or the end of a member):
//  - nothing: end of data (Z_STREAM_END);
//  - bytes that are not the gzip magic: pass-through from here on;
//  - a lone 0x1F: left for inflate, which rejects it as damaged data;
//  - a gzip header: checked and skipped; Z_OK, or Z_DATA_ERROR when it is bad
//    or the file ends inside it.
void CheckHeader(GzFileState* s) {
  // Make sure two bytes are buffered so the magic can be peeked at.
  if (s->strm.avail_in < 2) {
    unsigned have = s->strm.avail_in;
    unsigned char* in = s->buf.get() + kPushBack;
    if (have) in[0] = s->strm.next_in[0];
    if (!s->z_eof) {
      const size_t n = ReadIn(s, in + have, kGzBufferSize - have);
      if (n == 0) {
        s->z_eof = true;
        if (s->read_failed) {
          Fault(s, Z_ERRNO, kReadError);
          return;
        }
      }
      have += unsigned(n);
    }
    s->strm.avail_in = have;
    s->strm.next_in = in;
    if (have == 0) {
      s->z_err = Z_STREAM_END;
      return;
    }
    if (have == 1) {
      if (s->strm.next_in[0] != kMagic0) s->transparent = true;
      s->z_err = Z_OK;
      return;
    }
  }
  if (s->strm.next_in[0] != kMagic0 || s->strm.next_in[1] != kMagic1) {
    s->transparent = true;
    s->z_err = Z_OK;
    return;
  }
  s->strm.avail_in -= 2;
  s->strm.next_in += 2;

  // Header bytes are numbered from the member's start (RFC 1952): 2 is CM, 3 is FLG.
  const int method = GetByte(s);
  const int flags = GetByte(s);
  if (flags == kEof) {
    Fault(s, Z_DATA_ERROR, "the file ends inside a member's header");
    return;
  }
  if (method != kDeflated) {
    Fault(s, Z_DATA_ERROR,
          "bad header byte 2: compression method " + std::to_string(method) + " (only 8, deflate, is known)");
    return;
  }
  if ((flags & kGzFlagReserved) != 0) {
    Fault(s, Z_DATA_ERROR, "bad header byte 3: reserved flag bits are set");
    return;
  }
  for (int i = 0; i < 6; ++i) GetByte(s);  // MTIME, XFL, OS: not used
  if (flags & kGzFlagExtra) {
    unsigned len = unsigned(GetByte(s) & 0xFF);
    len |= unsigned(GetByte(s) & 0xFF) << 8;
    while (len-- != 0 && GetByte(s) != kEof) {
    }
  }
  if (flags & kGzFlagName) {
    int c;
    while ((c = GetByte(s)) != 0 && c != kEof) {
    }
  }
  if (flags & kGzFlagComment) {
    int c;
    while ((c = GetByte(s)) != 0 && c != kEof) {
    }
  }
  if (flags & kGzFlagHeaderCrc) {
    GetByte(s);
    GetByte(s);
  }
  if (s->z_eof)
    Fault(s, Z_DATA_ERROR, "the file ends inside a member's header");
  else
    s->z_err = Z_OK;
}

bool PutLong(std::FILE* f, uint32_t v) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
  return std::fwrite(b, 1, 4, f) == 4;
}

// Opens a state on `path`, or on the borrowed `borrowed` file when given
// (reading: at most `limit` bytes of it).
GzFileState* OpenState(const std::string& path, std::FILE* borrowed, std::string_view mode, uint8_t flags,
                       uint64_t limit = UINT64_MAX, int64_t read_at = -1) {
  if ((path.empty() && !borrowed) || mode.empty()) return nullptr;
  char direction = 0;
  int level = Z_DEFAULT_COMPRESSION;
  int strategy = Z_DEFAULT_STRATEGY;
  gz_engine::Engine engine = gz_engine::Engine::kZlib;
  for (char c : mode) {
    if (c == 'r' || c == 'w')
      direction = c;
    else if (c == 'i')
      engine = gz_engine::Engine::kIsal;
    else if (c == 'd')
      engine = gz_engine::Engine::kLibdeflate;
    else if (c == 'x')
      engine = gz_engine::Engine::kLibdeflate, level = Compression::kBestLevel;
    else if (c >= '0' && c <= '9')
      level = c - '0';
    else if (c == 'f')
      strategy = Z_FILTERED;
    else if (c == 'h')
      strategy = Z_HUFFMAN_ONLY;
  }
  if (!direction) return nullptr;

  auto s = std::make_unique<GzFileState>();
  s->mode = direction;
  s->path = path;
  if (direction == 'w') {
    s->deflater = gz_engine::MakeDeflater(engine, level, strategy);
    if (!s->deflater) return nullptr;
    s->owns_file = borrowed == nullptr;
    s->file = borrowed ? borrowed : OpenFile(path, "wb");
    if (!s->file) {
      DestroyState(s.release());
      return nullptr;
    }
    const unsigned char header[10] = {kMagic0, kMagic1, kDeflated, flags, 0, 0, 0, 0, 0, 0};
    if (std::fwrite(header, 1, sizeof header, s->file) != sizeof header) s->z_err = Z_ERRNO;
  } else {
    s->buf.reset(new (std::nothrow) unsigned char[kGzBufferSize + kPushBack]);
    s->inflater = gz_engine::MakeInflater();
    if (!s->buf || !s->inflater) return nullptr;
    s->strm.next_in = s->buf.get() + kPushBack;
    s->strm.avail_in = 0;
    s->owns_file = borrowed == nullptr;
    s->remaining = limit;
    s->read_at = read_at;
    s->file = borrowed ? borrowed : OpenFile(path, "rb");
    if (!s->file) {
      DestroyState(s.release());
      return nullptr;
    }
    CheckHeader(s.get());
  }
  s->crc = crc32(0L, Z_NULL, 0);
  return s.release();
}

}  // namespace

std::string Compression::Name() const {
  return fast   ? "fast (libdeflate level " + std::to_string(kFastLevel) + ")"
         : best ? "smallest (libdeflate level " + std::to_string(kBestLevel) + ")"
                : "level " + std::to_string(level);
}

bool GzUnpackWhole(std::string_view member, unsigned char* out, size_t unpacked) {
  return gz_engine::UnpackWholeMember(reinterpret_cast<const unsigned char*>(member.data()), member.size(), out,
                                      unpacked);
}

bool GzCanUnpackWhole() { return gz_engine::kCanUnpackWhole; }

uint32_t GzCrc32(uint32_t crc, const void* data, size_t n) {
  return uint32_t(gz_engine::Crc(crc, static_cast<const unsigned char*>(data), n));
}

GzFile GzFile::Open(const std::string& path, std::string_view mode, uint8_t flags) {
  return GzFile(OpenState(path, nullptr, mode, flags));
}

GzFile GzFile::WriteInto(std::FILE* file, std::string_view mode, uint8_t flags) {
  return GzFile(file && mode.find('r') == std::string_view::npos ? OpenState("", file, mode, flags) : nullptr);
}

GzFile GzFile::ReadFrom(std::FILE* file, uint64_t length) {
  return GzFile(file ? OpenState("", file, "r", 0, length) : nullptr);
}

GzFile GzFile::ReadRange(std::FILE* file, uint64_t offset, uint64_t length) {
  return GzFile(file && offset <= uint64_t(INT64_MAX) ? OpenState("", file, "r", 0, length, int64_t(offset)) : nullptr);
}

namespace {

// Pass-through step (the input is not gzip): copies the buffered bytes, then
// reads straight from the file into the output. Sets z_eof at the end of the
// file; records a read error.
void PassThrough(GzFileState* s) {
  const unsigned n = std::min(s->strm.avail_in, s->strm.avail_out);
  s->passed += n;
  if (n) {
    std::memcpy(s->strm.next_out, s->strm.next_in, n);
    s->strm.next_out += n;
    s->strm.next_in += n;
    s->strm.avail_out -= n;
    s->strm.avail_in -= n;
  }
  if (s->strm.avail_out && !s->z_eof) {
    const size_t got = ReadIn(s, s->strm.next_out, s->strm.avail_out);
    if (got < s->strm.avail_out) {
      s->z_eof = true;
      if (s->read_failed) Fault(s, Z_ERRNO, kReadError);
    }
    s->strm.next_out += got;
    s->strm.avail_out -= unsigned(got);
    s->passed += got;
  }
}

// The end of a member (its CRC-32 already covers every unpacked byte): checks
// the trailer, then looks at what follows and, for another member, starts
// over. A trailer that is cut or disagrees is recorded as damaged data.
void FinishMember(GzFileState* s) {
  const uint32_t produced = s->inflater->TotalOut();  // ISIZE is modulo 2^32
  uint32_t stored_crc = 0, stored_size = 0;
  if (!GetLong(s, stored_crc) || !GetLong(s, stored_size)) {
    Fault(s, Z_DATA_ERROR, "the file ends inside a member's trailer (CRC-32 and length)");
    return;
  }
  if (stored_crc != uint32_t(s->crc)) {
    char why[96];
    std::snprintf(why, sizeof why, "wrong CRC-32: the member says %08X, its data gives %08X", unsigned(stored_crc),
                  unsigned(s->crc));
    Fault(s, Z_DATA_ERROR, why);
    return;
  }
  if (stored_size != produced) {
    Fault(s, Z_DATA_ERROR,
          "wrong length: the member says " + std::to_string(stored_size) + " bytes, its data gives " +
              std::to_string(produced));
    return;
  }
  ++s->members;
  CheckHeader(s);
  if (s->z_err == Z_OK) {
    s->inflater->Reset();
    s->crc = crc32(0L, Z_NULL, 0);
  }
}

// Records why inflate stopped, for the statuses that end the data.
void InflateFault(GzFileState* s) {
  switch (s->z_err) {
    case Z_DATA_ERROR:
      Fault(s, Z_DATA_ERROR,
            std::string("the compressed data is damaged") + (s->strm.msg ? " (" + std::string(s->strm.msg) + ")" : ""));
      break;
    case Z_MEM_ERROR: Fault(s, Z_MEM_ERROR, "out of memory"); break;
    case Z_BUF_ERROR:
      if (s->z_eof) Fault(s, Z_BUF_ERROR, "the file ends inside the compressed data");
      break;
    default: break;
  }
}

}  // namespace

int GzFile::Read(void* buf, unsigned len) {
  GzFileState* s = s_.get();
  if (!s || s->mode != 'r') return -2;
  if (s->z_err == Z_DATA_ERROR || s->z_err == Z_ERRNO) return -1;
  if (s->z_err == Z_STREAM_END) return 0;

  auto* out = static_cast<unsigned char*>(buf);
  unsigned char* start = out;  // first byte not yet in the CRC
  s->strm.next_out = out;
  s->strm.avail_out = len;

  while (s->strm.avail_out != 0) {
    if (s->transparent) {
      PassThrough(s);
      break;
    }
    if (!Refill(s)) break;
    s->z_err = s->inflater->Step(s->strm);
    if (s->z_err == Z_STREAM_END) {
      s->crc = Crc(s->crc, start, size_t(s->strm.next_out - start));
      start = s->strm.next_out;
      FinishMember(s);
    } else {
      InflateFault(s);
    }
    if (s->z_err != Z_OK || (s->z_eof && !s->transparent && s->strm.avail_in == 0)) break;
  }
  // Bytes inflated since the last CRC update (none after a switch to pass-through,
  // which only happens right at the end of a member).
  if (!s->transparent) s->crc = Crc(s->crc, start, size_t(s->strm.next_out - start));
  const int produced = int(len - s->strm.avail_out);
  if (produced == 0 && (s->z_err == Z_DATA_ERROR || s->z_err == Z_ERRNO)) return -1;
  return produced;
}

int GzFile::Write(const void* buf, unsigned len) {
  GzFileState* s = s_.get();
  if (!s || s->mode != 'w') return -2;
  if (s->z_err != Z_OK) return 0;  // sticky: nothing more is taken after a failure
  int err = Z_OK;
  const unsigned taken = s->deflater->Write(static_cast<const unsigned char*>(buf), len, s->file, err);
  s->z_err = err;
  s->crc = Crc(s->crc, static_cast<const unsigned char*>(buf), taken);
  return int(taken);
}

bool GzFile::WriteRaw(const void* buf, unsigned len) {
  GzFileState* s = s_.get();
  if (!s || s->mode != 'w' || s->z_err != Z_OK) return false;
  if (std::fwrite(buf, 1, len, s->file) != len) {
    s->z_err = Z_ERRNO;
    return false;
  }
  return true;
}

uint64_t GzFile::BytesAfterMembers() const { return s_ && s_->members ? s_->passed : 0; }

namespace {
int CloseState(GzFileState* s, std::string* reason) {
  if (!s) return -2;
  if (reason) *reason = s->reason;
  if (s->mode == 'w') {
    int err = s->z_err == Z_OK ? s->deflater->Finish(s->file) : s->z_err;
    if (err == Z_OK) {
      const uint64_t total = s->deflater->TotalIn();  // ISIZE is modulo 2^32
      if (!PutLong(s->file, uint32_t(s->crc)) || !PutLong(s->file, uint32_t(total))) err = Z_ERRNO;
    }
    s->z_err = err;
    return DestroyState(s);
  }
  // Reading: a negative state (file, data or buffer error) is the result.
  return DestroyState(s);
}

}  // namespace

GzFile::GzFile(GzFileState* s) : s_(s) {}
GzFile::GzFile(GzFile&&) noexcept = default;
GzFile& GzFile::operator=(GzFile&&) noexcept = default;
GzFile::~GzFile() = default;

void GzFile::Closer::operator()(GzFileState* s) const { CloseState(s, nullptr); }

int GzFile::Close(std::string* reason) { return CloseState(s_.release(), reason); }

}  // namespace vantrel
