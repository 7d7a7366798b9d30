// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip stream layer: one gzip file (or a gzip range of an open file) read
// or written through a state, RFC 1952 framing around raw deflate and inflate.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel {

constexpr unsigned kGzBufferSize = 16384;  // file blocks and copy loops

// Header flag bits (RFC 1952 FLG).
constexpr uint8_t kGzFlagText = 0x01;
constexpr uint8_t kGzFlagHeaderCrc = 0x02;
constexpr uint8_t kGzFlagExtra = 0x04;
constexpr uint8_t kGzFlagName = 0x08;
constexpr uint8_t kGzFlagComment = 0x10;
constexpr uint8_t kGzFlagReserved = 0xE0;

// How members are deflated: zlib at `level` (0 stores the data in deflate's
// stored blocks; 6, the default, makes the bytes the game's own tools make);
// when `fast`, libdeflate at kFastLevel (drafts: many times quicker, a little
// larger); when `best`, libdeflate at kBestLevel (release mods: smaller than
// zlib's 9). Where libdeflate is not built, or for a member longer than
// 256 MiB, fast is ISA-L's level 3 (else zlib's 1) and best zlib's 9.
struct Compression {
  static constexpr int kFastLevel = 4;
  static constexpr int kBestLevel = 12;
  int level = 6;
  bool fast = false;
  bool best = false;
  bool operator==(const Compression&) const = default;
  // The mode letters after 'w': "6", "d4", "x".
  std::string Letters() const {
    return fast ? "d" + std::to_string(kFastLevel) : best ? std::string("x") : std::to_string(level);
  }
  // "level 6", "fast (libdeflate level 4)", "smallest (libdeflate level 12)".
  std::string Name() const;
};

// A gzip member whose unpacked size is known, unpacked in one call where the
// build can (libdeflate): true with `out` filled with exactly `unpacked` bytes
// when `member` is one whole, sound member of that size and nothing else;
// false otherwise (read it through GzFile, which says what is wrong).
bool GzUnpackWhole(std::string_view member, unsigned char* out, size_t unpacked);
// The CRC-32 of gzip (zlib's crc32 value), by the quickest the build has
// (ISA-L's where it is built, else zlib's); `crc` 0 to start.
uint32_t GzCrc32(uint32_t crc, const void* data, size_t n);
// Whether this build can (else GzUnpackWhole is always false).
bool GzCanUnpackWhole();

struct GzFileState;

// One gzip file, or a gzip range of an open file, read or written: it owns
// its state and finishes it when it goes (Close says how that went).
class GzFile {
 public:
  // Opens `path` for reading ('r') or writing ('w') as chosen by `mode`, read
  // left to right, the last letter of each kind winning: 'r'/'w' the
  // direction, '0'..'9' the deflate level, 'f' filtered, 'h' Huffman only,
  // 'i' ISA-L's deflate (its levels 1..3; without ISA-L, zlib's level 1..3),
  // 'd' libdeflate's (its levels 1..9), 'x' libdeflate's level 12 (see
  // Compression for where they are not built); other letters are ignored. Writing creates or empties
  // the file and writes the 10-byte header with `flags` as FLG. Reading
  // checks the header; a bad header does not fail here but makes the first
  // read fail. Not open (false) when the mode has no direction letter, the
  // path is empty or the file cannot be opened.
  static GzFile Open(const std::string& path, std::string_view mode, uint8_t flags);
  // Writing into a file that is already open (at its current position), which
  // it borrows: Close finishes the member but does not close the file.
  static GzFile WriteInto(std::FILE* file, std::string_view mode, uint8_t flags);
  // Reading the next `length` bytes of a file that is already open (from its
  // current position) as gzip data, as Open reads a whole file: nothing past
  // those bytes is read, and the file stays open after Close.
  static GzFile ReadFrom(std::FILE* file, uint64_t length);
  // The same for the `length` bytes at `offset`, read by position: the file's
  // own position is neither used nor moved, so several readers (on several
  // threads) may share one open file.
  static GzFile ReadRange(std::FILE* file, uint64_t offset, uint64_t length);

  GzFile() = default;
  GzFile(GzFile&&) noexcept;
  GzFile& operator=(GzFile&&) noexcept;
  ~GzFile();  // finishes it as Close does, the status unheard
  explicit operator bool() const { return s_ != nullptr; }

  // The count of unpacked bytes placed in `buf` (at most `len`), 0 at the
  // end of the data, -1 after a data or file error, -2 when not open for reading.
  int Read(void* buf, unsigned len);
  // Compresses `len` bytes; how many were taken (fewer after a file error),
  // -2 when not open for writing.
  int Write(const void* buf, unsigned len);
  // Writes bytes straight to the file behind the header (stored name,
  // comment) before any data; false after a file error.
  bool WriteRaw(const void* buf, unsigned len);
  // Reading: how many bytes after the last whole gzip member were handed on
  // unchanged so far (bytes that are not a member: garbage, zero padding and
  // whatever follows it); 0 for a file that holds no member at all.
  uint64_t BytesAfterMembers() const;
  // Finishes it (writing: final flush, CRC-32, ISIZE); it is not open after.
  // 0 on success, else a nonzero status (-2 when it was not open). Damaged,
  // cut-short or mismatching data read earlier is reported here; `reason`,
  // when given, receives why (reading: the first fault as found, such as
  // "wrong CRC-32: ...", "bad header byte 2: ...", "the file ends inside the
  // compressed data"; empty when there was none).
  int Close(std::string* reason = nullptr);

 private:
  explicit GzFile(GzFileState* s);
  struct Closer {
    void operator()(GzFileState* s) const;
  };
  std::unique_ptr<GzFileState, Closer> s_;
};

}  // namespace vantrel
