// SPDX-License-Identifier: GPL-3.0-or-later
// The raw deflate and inflate engines under the gzip framing of stream.cpp:
// zlib's; ISA-L's inflate where it is built (engines_isal.cpp; else
// engines_zlib_only.cpp picks zlib's for everything); libdeflate's for
// --fast and --best where it is built (engines_libdeflate.cpp; else
// engines_libdeflate_none.cpp). Inside the gzip layer only.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace vantrel::gz_engine {

// Bytes of room the framing keeps in front of its input: an inflater may hand
// back there the whole bytes it read past the end of a member's deflate data.
constexpr unsigned kPushBack = 8;

// Raw inflate over the framing's buffers (a z_stream's next_in, avail_in,
// next_out, avail_out and msg; nothing else of it is used).
class Inflater {
 public:
  virtual ~Inflater() = default;
  // One step, answering as zlib's inflate(Z_NO_FLUSH) would: Z_STREAM_END at
  // the end of the member's deflate data (with next_in at the first byte
  // after it), Z_DATA_ERROR for damaged data (msg saying why, or null),
  // Z_BUF_ERROR when nothing could be done, else Z_OK.
  virtual int Step(z_stream& io) = 0;
  virtual void Reset() = 0;               // for the next member
  virtual uint32_t TotalOut() const = 0;  // bytes of this member so far, modulo 2^32
};

// Raw deflate writing its blocks to a file.
class Deflater {
 public:
  virtual ~Deflater() = default;
  // Takes up to `len` bytes; the count taken (fewer after a failure, `err`
  // then saying which: Z_ERRNO for the file, else the engine's status).
  virtual unsigned Write(const unsigned char* in, unsigned len, std::FILE* out, int& err) = 0;
  // Ends the deflate data, every block written: Z_OK, or the failure.
  virtual int Finish(std::FILE* out) = 0;
  virtual uint64_t TotalIn() const = 0;  // bytes taken
};

// Which deflate: zlib's (its levels 0..9, its strategies), ISA-L's (its
// levels 1..3) or libdeflate's (its levels 1..12, whole members at a time).
enum class Engine { kZlib, kIsal, kLibdeflate };

// The build's engines: null when one cannot start (out of memory). An engine
// the build lacks gives way to the nearest it has (ISA-L's to zlib's level
// 1..3; libdeflate's to ISA-L's level 3 or zlib's level 1 for its fast
// levels, to zlib's level 9 for 7..12).
std::unique_ptr<Inflater> MakeInflater();
std::unique_ptr<Deflater> MakeDeflater(Engine engine, int level, int strategy);
// The gzip CRC-32 (zlib's crc32 value).
uLong Crc(uLong crc, const unsigned char* data, size_t n);

// libdeflate's at `level`; null in a build without it. A member longer than
// kWholeMember is handed, as it grows past that, to `larger` (its bytes so
// far first), so memory stays bounded.
constexpr size_t kWholeMember = size_t(256) << 20;
std::unique_ptr<Deflater> MakeLibdeflateDeflater(int level, std::unique_ptr<Deflater> larger,
                                                 size_t whole = kWholeMember);

// One whole gzip member (`in`, every byte of it) unpacked at once into `out`,
// which it must fill exactly, its CRC-32 and length checked, by the inflate
// engine the stream uses (so the verdict is the stream's); false for anything
// else (damaged data, another size, bytes after the member, a build without
// ISA-L): the caller then streams it, which says why.
bool UnpackWholeMember(const unsigned char* in, size_t in_len, unsigned char* out, size_t out_len);
extern const bool kCanUnpackWhole;  // whether the build has it

// zlib's, in every build.
std::unique_ptr<Inflater> MakeZlibInflater();
std::unique_ptr<Deflater> MakeZlibDeflater(int level, int strategy);
uLong ZlibCrc(uLong crc, const unsigned char* data, size_t n);

}  // namespace vantrel::gz_engine
