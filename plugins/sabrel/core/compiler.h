// The archive writer: turns entry rows into a new ".h4r" archive (header,
// index, then the payloads back to back in index order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "h4r/format.h"
#include "platform/sinks.h"
#include "procs.h"

namespace vantrel::sabrel {

// The first bytes of the sound and map headers (the rest: sizes of the file).
inline constexpr unsigned char kSoundHeaderPrefix[10] = {0x01, 0x00, 0x00, 0x10, 0x02, 0x44, 0xAC, 0x00, 0x00, 0x00};
inline constexpr unsigned char kMapHeaderPrefix[12] = {0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x10, 0x27, 0, 0};

// The 19-byte sound header for an MP3 of `mp3_size` bytes; byte 12 is the size
// in units of 780000 bytes, rounded half to even, low 8 bits.
std::string SoundHeader(uint32_t mp3_size);
// The 16-byte map header for a campaign file of `size` bytes.
std::string MapHeader(uint32_t size);

// The source file of a row: folder + name + ".mp3" / ".bik" / ".h4c" / "".
std::string SourceFileOf(const PackRow& row);

// Nothing to pack: no rows, or row 1 has no object type.
bool NothingToPack(const std::vector<PackRow>& rows);

struct PackFailure {
  int row = 0;  // 1-based row of the entry list
  std::string object_name;
  std::string reason;
};

struct PackResult {
  bool written = false;               // the archive exists under output_path
  std::string output_path;            // the chosen name with ".h4r" as its extension
  std::string fatal;                  // why nothing was written (the run stopped)
  int rows = 0;                       // rows in the list
  int packed = 0;                     // entries in the archive
  std::vector<PackFailure> failed;    // rows left out
  std::vector<std::string> warnings;  // rows packed, but with a note (size cell out of date)
};

// One packing run over every row (empty ones included). Failing rows are left
// out and reported; the archive's count, index and payloads always agree. The
// archive is built beside its final name and renamed into place at the end;
// source files are only read. Progress: one step per row.
PackResult MakeArchive(const std::vector<PackRow>& rows, const std::string& chosen_output, ProgressSink& progress);

// "All files sucesfully packed." or what was left out and why.
std::string PackMessage(const PackResult& result);

}  // namespace vantrel::sabrel
