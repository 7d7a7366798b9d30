// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one entry's payload out of an archive.
#include "h4r/payload.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "gzip/stream.h"
#include "h4r/format.h"
#include "h4r/index.h"
#include "platform/files.h"

namespace vantrel::h4r {

namespace {
constexpr size_t kBlock = 1 << 16;

std::atomic<uint64_t> g_whole_held{0};

// Takes `n` bytes of the whole-member budget; false (nothing taken) when they do not fit.
bool TakeWholeBudget(uint64_t n) {
  uint64_t held = g_whole_held.load();
  do {
    if (held + n > PayloadReader::kWholeBudget) return false;
  } while (!g_whole_held.compare_exchange_weak(held, held + n));
  return true;
}
void GiveWholeBudget(uint64_t n) { g_whole_held.fetch_sub(n); }

bool GzippedKind(const Record& r) { return KindOf(ObjectTypeOf(ObjectNameOf(r.name))).gzipped; }
}  // namespace

std::string BeyondTheEnd(uint64_t offset, uint64_t stored) {
  return "its data (offset " + std::to_string(offset) + ", " + std::to_string(stored) +
         " bytes) lies beyond the end of the archive";
}

PayloadReader::PayloadReader(std::FILE* archive, uint64_t offset, uint64_t stored, bool gzipped,
                             std::optional<uint64_t> unpacked)
    : archive_(archive), offset_(offset), stored_(stored), gzipped_(gzipped), unpacked_(unpacked) {}

PayloadReader::PayloadReader(std::FILE* archive, const Record& r)
    : PayloadReader(archive, r.offset, r.stored, GzippedKind(r), r.unpacked) {}

PayloadReader::~PayloadReader() { DropWhole(); }

int64_t PayloadReader::Fail(PayloadFault fault) {
  fault_ = fault;
  return -1;
}

int64_t PayloadReader::Read(unsigned char* to, size_t n) {
  if (fault_ != PayloadFault::kNone) return -1;
  if (gzipped_) return ReadGzip(to, n);
  const size_t want = size_t(std::min<uint64_t>(n, stored_ - at_));
  if (want == 0) return 0;
  const int64_t got = ReadAt(archive_, offset_ + at_, to, want);
  if (got < 0) return Fail(PayloadFault::kReadFailed);
  if (got == 0) return Fail(PayloadFault::kBeyondEnd);
  at_ += uint64_t(got);
  return got;
}

void PayloadReader::Begin() {
  if (begun_) return;
  begun_ = true;
  if (UnpackWhole()) return;
  gz_ = GzFile::ReadRange(archive_, offset_, stored_);
  if (!gz_) throw std::bad_alloc();
}

uint64_t PayloadReader::WholeBytesHeld() { return g_whole_held.load(); }

bool PayloadReader::UnpackWhole() {
  if (!GzCanUnpackWhole() || !unpacked_ || *unpacked_ > kWholeMember || stored_ > kWholeMember || stored_ == 0)
    return false;
  const uint64_t out_bytes = std::max<uint64_t>(*unpacked_, 1);
  if (!TakeWholeBudget(stored_ + out_bytes)) return false;
  whole_budget_ = out_bytes;
  // Not zero-filled: every byte is written by the read and the unpacking.
  std::unique_ptr<unsigned char[]> member(new (std::nothrow) unsigned char[size_t(stored_)]);
  whole_.reset(new (std::nothrow) unsigned char[size_t(out_bytes)]);
  const bool done =
      member && whole_ && ReadAt(archive_, offset_, member.get(), size_t(stored_)) == int64_t(stored_) &&
      GzUnpackWhole({reinterpret_cast<const char*>(member.get()), size_t(stored_)}, whole_.get(), size_t(*unpacked_));
  member.reset();
  GiveWholeBudget(stored_);
  if (done)
    whole_size_ = size_t(*unpacked_);
  else
    DropWhole();
  return done;
}

void PayloadReader::DropWhole() {
  whole_.reset();
  whole_size_ = whole_at_ = 0;
  GiveWholeBudget(whole_budget_);
  whole_budget_ = 0;
}

int64_t PayloadReader::ReadGzip(unsigned char* to, size_t n) {
  Begin();
  if (!gz_) {
    // Unpacked whole (or read to its end before, and nothing is held).
    const size_t take = std::min(n, whole_size_ - whole_at_);
    if (take) std::copy_n(whole_.get() + whole_at_, take, to);
    whole_at_ += take;
    if (whole_at_ == whole_size_) DropWhole();
    return int64_t(take);
  }
  const int got = gz_.Read(to, unsigned(std::min<size_t>(n, kBlock)));
  if (got > 0) return got;
  after_members_ = gz_.BytesAfterMembers();
  const int closed = gz_.Close(&gzip_reason_);
  if (got < 0 || closed != 0) return Fail(PayloadFault::kDamaged);
  return 0;
}

bool PayloadReader::CopyTo(std::FILE* out, uint64_t skip) {
  if (!gzipped_) {
    const uint64_t start = offset_ + std::min(skip, stored_);
    const uint64_t length = stored_ - std::min(skip, stored_);
    switch (CopyRange(archive_, start, length, out)) {
      case CopyEnd::kDone: at_ = stored_; return true;
      case CopyEnd::kShortSource: Fail(PayloadFault::kBeyondEnd); return false;
      case CopyEnd::kReadFailed: Fail(PayloadFault::kReadFailed); return false;
      case CopyEnd::kWriteFailed: Fail(PayloadFault::kWriteFailed); return false;
    }
  }
  // Unpacked whole (and nothing read from it yet): written from its buffer as it is.
  const bool first = !begun_;
  Begin();
  if (first && whole_) {
    const size_t drop = size_t(std::min<uint64_t>(skip, whole_size_));
    const size_t keep = whole_size_ - drop;
    const bool written = keep == 0 || std::fwrite(whole_.get() + drop, 1, keep, out) == keep;
    DropWhole();
    if (!written) Fail(PayloadFault::kWriteFailed);
    return written;
  }
  // Unpacked into a large block before each write: few system calls an entry.
  constexpr size_t kWriteBlock = 2 * kBlock;
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kWriteBlock]);
  for (bool end = false; !end;) {
    size_t have = 0;
    while (have < kWriteBlock) {
      const int64_t n = Read(buf.get() + have, kWriteBlock - have);
      if (n < 0) return false;
      if (n == 0) {
        end = true;
        break;
      }
      have += size_t(n);
    }
    const size_t drop = size_t(std::min<uint64_t>(skip, have));
    skip -= drop;
    const size_t keep = have - drop;
    if (keep && std::fwrite(buf.get() + drop, 1, keep, out) != keep) {
      Fail(PayloadFault::kWriteFailed);
      return false;
    }
  }
  return true;
}

std::string PayloadReader::Reason() const {
  switch (fault_) {
    case PayloadFault::kNone: return "";
    case PayloadFault::kBeyondEnd: return BeyondTheEnd(offset_, stored_);
    case PayloadFault::kReadFailed: return "cannot read the archive at offset " + std::to_string(offset_ + at_);
    case PayloadFault::kDamaged:
      return "the packed data is damaged" + (gzip_reason_.empty() ? "" : ": " + gzip_reason_);
    case PayloadFault::kWriteFailed: break;
  }
  return "cannot write the unpacked data (disk full?)";
}

}  // namespace vantrel::h4r
