// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one entry's payload out of an archive: its gzip member inflated or
// its stored bytes, by position (several readers may share one open archive),
// with the reason of a fault in one wording for every tool.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "gzip/stream.h"
#include "h4r/record.h"

namespace vantrel {}

namespace vantrel::h4r {

enum class PayloadFault {
  kNone,
  kBeyondEnd,    // the file ends before the stored bytes do
  kReadFailed,   // the system could not read the archive
  kDamaged,      // the gzip member is damaged (wrong CRC-32, cut short...)
  kWriteFailed,  // CopyTo: the output could not be written
};

// The reason for a payload that lies past the end of the archive.
std::string BeyondTheEnd(uint64_t offset, uint64_t stored);

class PayloadReader {
 public:
  // Members this size or smaller (packed and unpacked) whose unpacked size
  // the index gives are unpacked in one call (GzUnpackWhole); larger ones,
  // and any that call refuses, stream, so memory stays flat and a damaged
  // member is refused as the stream layer words it. Past about 2 MiB the
  // stream, whose buffers stay in the cache, is the quicker of the two
  // (bench/large_entries.sh).
  static constexpr uint64_t kWholeMember = uint64_t(1) << 20;
  // What every reader together may hold of members unpacked whole: slots of
  // twice kWholeMember (the member and what it unpacks to), made once and
  // kept; a reader that finds none free streams, so memory stays flat
  // whatever the number of threads.
  static constexpr uint64_t kWholeBudget = uint64_t(16) << 20;
  // Bytes of that budget held now (for the tests).
  static uint64_t WholeBytesHeld();

  // The `stored` bytes at `offset`, inflated when `gzipped`; `unpacked`, the
  // size the index gives the unpacked data, when known.
  PayloadReader(std::FILE* archive, uint64_t offset, uint64_t stored, bool gzipped,
                std::optional<uint64_t> unpacked = std::nullopt);
  // A record's payload; its kind (from the name) says whether it is gzipped.
  PayloadReader(std::FILE* archive, const Record& r);
  ~PayloadReader();
  PayloadReader(const PayloadReader&) = delete;
  PayloadReader& operator=(const PayloadReader&) = delete;

  // The next unpacked bytes (up to n), 0 at the end, -1 on a fault.
  int64_t Read(unsigned char* to, size_t n);
  // Writes the unpacked bytes into `out`, the first `skip` of them dropped
  // (stored kinds are copied file to file, in the kernel where it can).
  bool CopyTo(std::FILE* out, uint64_t skip);

  PayloadFault fault() const { return fault_; }
  // Why the payload could not be read, as the tools report it: "its data
  // (offset O, N bytes) lies beyond the end of the archive", "cannot read the
  // archive at offset O", "the packed data is damaged: <the gzip layer's
  // reason>", "cannot write the unpacked data (disk full?)"; "" without a fault.
  std::string Reason() const;
  // Gzipped payloads, once read to the end: the bytes after the last whole
  // gzip member (handed on as they were).
  uint64_t after_members() const { return after_members_; }

 private:
  int64_t Fail(PayloadFault fault);
  int64_t ReadGzip(unsigned char* to, size_t n);
  // Before the first read of a gzipped payload: the member unpacked whole
  // where it can be, else the stream opened (only then: a member unpacked
  // whole costs no stream state and no read of its head).
  void Begin();
  bool UnpackWhole();  // the member in one call, into whole_; false: stream it
  void DropWhole();    // whole_ let go

  std::FILE* archive_;
  uint64_t offset_, stored_;
  bool gzipped_;
  uint64_t at_ = 0;  // stored bytes read
  GzFile gz_;
  PayloadFault fault_ = PayloadFault::kNone;
  std::string gzip_reason_;
  uint64_t after_members_ = 0;
  std::optional<uint64_t> unpacked_;
  bool begun_ = false;
  // The member unpacked in one call (in a slot of the budget), its size, how far read.
  unsigned char* slot_ = nullptr;
  unsigned char* whole_ = nullptr;
  size_t whole_size_ = 0, whole_at_ = 0;
};

}  // namespace vantrel::h4r
