// SPDX-License-Identifier: GPL-3.0-or-later
// Reading one entry's payload out of an archive.
#include "h4r/payload.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "gzip/stream.h"
#include "h4r/format.h"
#include "h4r/index.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace vantrel::h4r {

namespace {
constexpr size_t kBlock = 1 << 16;

// The slots of the whole-member budget, made from whole pages on first use
// and kept for the next member: the memory they take never passes the budget
// (the heap would keep a freed block in each thread's arena), and no member
// faults in fresh pages.
class WholeSlots {
 public:
  static constexpr size_t kSlot = size_t(2 * PayloadReader::kWholeMember);
  static constexpr size_t kCount = size_t(PayloadReader::kWholeBudget) / kSlot;
  static_assert(kCount >= 1);

  // A free slot, or nullptr when all are taken (or no memory is left for one).
  unsigned char* Take() {
    const std::lock_guard lock(mutex_);
    if (free_.empty()) {
      if (made_.size() == kCount) return nullptr;
      try {
        auto buffer = std::make_unique<PageBuffer>();
        free_.push_back(static_cast<unsigned char*>(buffer->Get(kSlot)));
        made_.push_back(std::move(buffer));
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
    unsigned char* slot = free_.back();
    free_.pop_back();
    held_ += kSlot;
    return slot;
  }
  void Give(unsigned char* slot) {
    const std::lock_guard lock(mutex_);
    free_.push_back(slot);
    held_ -= kSlot;
  }
  uint64_t Held() {
    const std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<PageBuffer>> made_;
  std::vector<unsigned char*> free_;
  uint64_t held_ = 0;
};

// Never destroyed: a reader may be let go while the process ends.
WholeSlots& Slots() {
  static WholeSlots* slots = new WholeSlots;
  return *slots;
}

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

uint64_t PayloadReader::WholeBytesHeld() { return Slots().Held(); }

bool PayloadReader::UnpackWhole() {
  if (!GzCanUnpackWhole() || !unpacked_ || *unpacked_ > kWholeMember || stored_ > kWholeMember || stored_ == 0)
    return false;
  slot_ = Slots().Take();
  if (!slot_) return false;
  // The member in the slot's first half, what it unpacks to in the second.
  unsigned char* member = slot_;
  whole_ = slot_ + kWholeMember;
  const bool done = ReadAt(archive_, offset_, member, size_t(stored_)) == int64_t(stored_) &&
                    GzUnpackWhole({reinterpret_cast<const char*>(member), size_t(stored_)}, whole_, size_t(*unpacked_));
  if (done)
    whole_size_ = size_t(*unpacked_);
  else
    DropWhole();
  return done;
}

void PayloadReader::DropWhole() {
  if (slot_) Slots().Give(slot_);
  slot_ = whole_ = nullptr;
  whole_size_ = whole_at_ = 0;
}

int64_t PayloadReader::ReadGzip(unsigned char* to, size_t n) {
  Begin();
  if (!gz_) {
    // Unpacked whole (or read to its end before, and nothing is held).
    const size_t take = std::min(n, whole_size_ - whole_at_);
    if (take) std::copy_n(whole_ + whole_at_, take, to);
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
    const bool written = keep == 0 || std::fwrite(whole_ + drop, 1, keep, out) == keep;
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
  return CannotWrite("the unpacked data", false);
}

}  // namespace vantrel::h4r
