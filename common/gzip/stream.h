// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip stream layer: one gzip file (or a gzip range of an open file) read
// or written through a state, RFC 1952 framing around raw deflate and inflate.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vantrel {

// ---- gzip stream layer -------------------------------------------------
// One open gzip file, created by OpenGzFile and freed by CloseGzFile.
struct GzFileState;

constexpr unsigned kGzBufferSize = 16384;  // file blocks and copy loops

// Header flag bits (RFC 1952 FLG).
constexpr uint8_t kGzFlagText = 0x01;
constexpr uint8_t kGzFlagHeaderCrc = 0x02;
constexpr uint8_t kGzFlagExtra = 0x04;
constexpr uint8_t kGzFlagName = 0x08;
constexpr uint8_t kGzFlagComment = 0x10;
constexpr uint8_t kGzFlagReserved = 0xE0;

// Opens `path` for reading ('r') or writing ('w') as chosen by `mode`, read
// left to right, the last letter of each kind winning: 'r'/'w' the direction,
// '0'..'9' the deflate level, 'f' filtered, 'h' Huffman only, 'i' ISA-L's
// deflate in place of zlib's (its levels 1..3; without ISA-L, zlib's level
// 1..3); other letters are ignored. Writing creates or empties the file and writes the 10-byte header
// with `flags` as FLG. Reading checks the header; a bad header does not fail
// here but makes the first read fail. Returns nullptr when the mode has no
// direction letter, the path is empty or the file cannot be opened.
GzFileState* OpenGzFile(const std::string& path, std::string_view mode, uint8_t flags);

// How members are deflated: zlib at `level` (0 stores the data in deflate's
// stored blocks; 6, the default, makes the bytes the game's own tools make),
// or, when `fast`, ISA-L's deflate at kFastLevel.
struct Compression {
  static constexpr int kFastLevel = 3;
  int level = 6;
  bool fast = false;
  bool operator==(const Compression&) const = default;
  // The mode letters after 'w': "6", "i3", ...
  std::string Letters() const { return fast ? "i" + std::to_string(kFastLevel) : std::to_string(level); }
  // "level 6", "fast (ISA-L level 3)".
  std::string Name() const;
};

// Writing into a file that is already open (at its current position), which
// the state borrows: CloseGzFile finishes the member but does not close it.
GzFileState* OpenGzStream(std::FILE* file, std::string_view mode, uint8_t flags);

// Reading the next `length` bytes of a file that is already open (from its
// current position) as gzip data, as OpenGzFile reads a whole file: nothing
// past those bytes is read, and the file stays open after CloseGzFile.
GzFileState* OpenGzReader(std::FILE* file, uint64_t length);
// The same for the `length` bytes at `offset`, read by position: the file's
// own position is neither used nor moved, so several readers (on several
// threads) may share one open file.
GzFileState* OpenGzReaderAt(std::FILE* file, uint64_t offset, uint64_t length);

// Returns the count of unpacked bytes placed in `buf` (at most `len`), 0 at the
// end of the data, -1 after a data or file error, -2 when `s` is missing or not
// open for reading.
int ReadGzFile(GzFileState* s, void* buf, unsigned len);

// Compresses `len` bytes; returns how many were taken (fewer after a file
// error), -2 when `s` is missing or not open for writing.
int WriteGzFile(GzFileState* s, const void* buf, unsigned len);

// Writes bytes straight to the file behind the header (stored name, comment)
// before any data; returns false after a file error.
bool WriteGzRaw(GzFileState* s, const void* buf, unsigned len);

// Reading: how many bytes after the last whole gzip member were handed on
// unchanged so far (bytes that are not a member: garbage, zero padding and
// whatever follows it); 0 for a file that holds no member at all.
uint64_t GzBytesAfterMembers(const GzFileState* s);

// Finishes the file (writing: final flush, CRC-32, ISIZE) and frees the state.
// Returns 0 on success, else a nonzero status (-2 for a missing state).
// Damaged, cut-short or mismatching data read earlier is reported here;
// `reason`, when given, receives why (reading: the first fault as found, such
// as "wrong CRC-32: ...", "bad header byte 2: ...", "the file ends inside the
// compressed data"; empty when there was none).
int CloseGzFile(GzFileState* s, std::string* reason = nullptr);

}  // namespace vantrel
