// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an archive: header, index and payloads, and files packed into entries.
#include "h4r/writer.h"

#include <memory>

#include "binio.h"
#include "h4r/format.h"
#include "ordered_pool.h"
#include "platform/files.h"

namespace vantrel::h4r {

namespace {
constexpr size_t kBlock = size_t(1) << 20;
}

IndexWriter::IndexWriter(std::FILE* out, uint32_t records) : out_(out), block_(EncodeHeader(kHeaderSize)) {
  AppendLE32(block_, records);
}

void IndexWriter::Add(const Record& r) {
  EncodeRecord(r, block_);
  if (block_.size() >= kBlock) Flush();
}

void IndexWriter::Flush() {
  ok_ = ok_ && std::fwrite(block_.data(), 1, block_.size(), out_) == block_.size();
  block_.clear();
}

bool IndexWriter::Finish() {
  Flush();
  return ok_;
}

}  // namespace vantrel::h4r

namespace vantrel::h4r {

WriteFault WriteArchive(std::FILE* out, const ArchiveRows& rows) {
  const uint64_t first_payload = FirstPayloadAt(rows.index_bytes);
  uint64_t cursor = first_payload;
  for (size_t i = 0; i < rows.count; ++i) {
    cursor += rows.payload(i).stored;
    if (cursor > kMaxArchive) return WriteFault::kTooBig;
  }
  IndexWriter head(out, uint32_t(rows.count));
  cursor = first_payload;
  for (size_t i = 0; i < rows.count; ++i) {
    Record rec = rows.record(i);
    // A data entry gets its place even when its payload is empty (an empty
    // stored file): only a row without a payload keeps offset 0.
    if (rows.payload(i).from) {
      rec.offset = uint32_t(cursor);
      cursor += rec.stored;
    }
    head.Add(rec);
  }
  if (!head.Finish()) return WriteFault::kWrite;
  // Payloads that follow each other in one file are copied in one go.
  PayloadPlace run;
  uint64_t run_length = 0;
  const auto flush = [&] {
    const bool ok = run_length == 0 || CopyRange(run.from, run.at, run_length, out) == CopyEnd::kDone;
    run_length = 0;
    return ok;
  };
  for (size_t i = 0; i < rows.count; ++i) {
    const PayloadPlace p = rows.payload(i);
    if (!p.from || p.stored == 0) continue;
    if (run_length > 0 && p.from == run.from && p.at == run.at + run_length) {
      run_length += p.stored;
      continue;
    }
    if (!flush()) return WriteFault::kWrite;
    run = p;
    run_length = p.stored;
  }
  return flush() && std::fflush(out) == 0 ? WriteFault::kNone : WriteFault::kWrite;
}

namespace {

// One entry's payload on its way into the payload file.
struct PackItem {
  size_t entry = 0;
  PackedEntry packed;
  uint64_t at = 0;                      // in the payload file
  std::unique_ptr<ScratchFile> member;  // the payload, when made apart from the payload file
};

}  // namespace

void PackEntries(const std::vector<EntrySource>& entries, std::FILE* payload_file, const std::filesystem::path& folder,
                 const PackSettings& settings, const std::function<uint64_t(size_t)>& room,
                 const std::function<bool(size_t, PackedEntry&, uint64_t)>& settle) {
  bool straight = false;  // one job: work and settling alternate on this thread
  const auto pack_straight = [&](PackItem& item) {
    const off_t at = ftello(payload_file);
    if (at < 0) {
      item.packed.why = WorkFileNotWritten();
      item.packed.write_failed = true;
      return;
    }
    item.at = uint64_t(at);
    item.packed = PackEntry(entries[item.entry], payload_file, settings.page, settings.compression, room(item.entry));
  };
  const auto pack_apart = [&](PackItem& item) {
    item.member = std::make_unique<ScratchFile>(folder, "member");
    if (!item.member->ok()) {
      item.packed.why = "cannot create a work file beside " + settings.beside + ": " + item.member->error();
      item.packed.write_failed = true;
      return;
    }
    item.packed = PackEntry(entries[item.entry], item.member->file(), settings.page, settings.compression);
    if (item.packed.ok && std::fflush(item.member->file()) != 0) {
      item.packed.ok = false;
      item.packed.write_failed = true;
      item.packed.why = WorkFileNotWritten();
    }
  };
  // A payload made apart joins the payload file, if the archive has room for it.
  const auto append = [&](PackItem& item) {
    PackedEntry& p = item.packed;
    if (p.ok) {
      const off_t at = ftello(payload_file);
      const EntrySource& e = entries[item.entry];
      if (p.record.stored > room(item.entry)) {
        p.ok = false;
        p.too_big = true;
        p.why = KindOf(e.object_type).gzipped ? std::string("the archive would be ") + kTooLargeText
                                              : e.file + " does not fit: the archive would be " + kTooLargeText;
      } else if (at < 0 || CopyRange(item.member->file(), 0, p.record.stored, payload_file) != CopyEnd::kDone) {
        p.ok = false;
        p.write_failed = true;
        p.why = WorkFileNotWritten();
      } else {
        item.at = uint64_t(at);
      }
    }
    item.member.reset();
  };
  OrderedPool<PackItem> pool(
      settings.jobs, [&](PackItem& item, int) { straight ? pack_straight(item) : pack_apart(item); },
      [&](PackItem& item) {
        if (!straight) append(item);
        return settle(item.entry, item.packed, item.at);
      });
  straight = pool.jobs() == 1;
  for (size_t i = 0; i < entries.size(); ++i) {
    PackItem item;
    item.entry = i;
    if (!pool.Submit(std::move(item))) break;
  }
  pool.Finish();
}

}  // namespace vantrel::h4r
