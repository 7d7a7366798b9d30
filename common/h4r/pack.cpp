// SPDX-License-Identifier: GPL-3.0-or-later
// Packing files into a new ".h4r" archive.
#include "h4r/pack.h"

#include <filesystem>
#include <memory>

#include "h4r/writer.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::h4r {

namespace fs = std::filesystem;

namespace {

// What the stored (not compressed) entries alone put into the archive, with
// the header and every record: when this passes 4 GiB, no run can succeed.
uint64_t KnownArchiveSize(const std::vector<EntrySource>& entries, const std::vector<Record>& extra_objects) {
  uint64_t total = kHeaderSize + kCountSize;
  for (const Record& extra : extra_objects) total += extra.Size();
  for (const EntrySource& e : entries) {
    total += RecordSizeOf(e);
    const EntryKind& kind = KindOf(e.object_type);
    if (kind.gzipped) continue;
    const auto size = FileSizeOf(e.file);
    // A file too large for any archive fails its own entry and is not counted.
    if (size && *size + kind.header_size <= kMaxArchive) total += *size + kind.header_size;
  }
  return total;
}

// One entry of the new archive: its record and its payload's place in the payload file.
struct Packed {
  uint64_t payload_at;
  Record record;
};

// One run of PackArchive: the output's checks; the entries packed (see
// PackEntries); then header, index and payloads written beside the output and
// renamed into place.
class ArchivePack {
 public:
  ArchivePack(const std::vector<EntrySource>& entries, ProgressSink& progress, const PackOptions& options,
              PackResult& r)
      : entries_(entries), progress_(progress), options_(options), r_(r) {}
  bool CheckOutput();  // false: the run is stopped (r says why)
  bool PackAll();      // false: stopped, or nothing to write
  void Write();

 private:
  bool Settle(size_t i, PackedEntry& e, uint64_t at);
  // The archive's bytes before entry i's payload may start, and what is left for it.
  uint64_t Used(size_t i) const { return kHeaderSize + index_size_ + RecordSizeOf(entries_[i]) + payload_size_; }
  uint64_t RoomFor(size_t i) const { return Used(i) < kMaxArchive ? kMaxArchive - Used(i) : 0; }

  const std::vector<EntrySource>& entries_;
  ProgressSink& progress_;
  const PackOptions& options_;
  PackResult& r_;
  fs::path out_path_, folder_;
  FilePtr existing_;  // the archive replaced, locked until its successor is in place
  std::string too_big_;
  std::unique_ptr<ScratchFile> payload_file_, archive_file_;
  std::vector<Packed> index_;
  uint64_t index_size_ = kCountSize;
  uint64_t payload_size_ = 0;
};

bool ArchivePack::CheckOutput() {
  // A link keeps pointing at the new archive: the file at its end is replaced.
  out_path_ = ToPath(SaveTarget(r_.output_path));
  std::error_code ec;
  if (fs::exists(out_path_, ec) && !fs::is_regular_file(out_path_, ec)) {
    r_.Stop(Fault::kNotRegular, CannotCreate(r_.output_path, ": it is not a regular file"), r_.output_path);
    return false;
  }
  folder_ = out_path_.has_parent_path() ? out_path_.parent_path() : fs::current_path(ec);
  if (IsReadOnlyForUser(PathText(out_path_))) {
    r_.Stop(Fault::kReadOnly, CannotCreate(r_.output_path, kReadOnlyNote), r_.output_path);
    return false;
  }
  // An existing archive being updated by another run is not replaced under it;
  // the lock is held until the new archive is in place.
  std::string note;
  existing_.reset(fs::exists(out_path_, ec) ? OpenInputFile(PathText(out_path_), note) : nullptr);
  if (existing_ && !TryLockForUpdate(existing_.get())) {
    r_.Stop(r_.output_path + " is being updated by another program; nothing was written.", r_.output_path);
    return false;
  }
  too_big_ = r_.output_path + " would be " + kTooLargeText + "; nothing was written.";
  for (const Record& extra : options_.extra_objects) {
    if (!extra.IsExtra() || !extra.TextsFit()) {
      r_.Stop(CannotCreate(r_.output_path, ": an extra object's record is not one the archive can hold"),
              r_.output_path);
      return false;
    }
    index_size_ += extra.Size();
  }
  if (KnownArchiveSize(entries_, options_.extra_objects) > kMaxArchive) {
    r_.Stop(Fault::kTooLarge, too_big_, r_.output_path);
    return false;
  }
  return true;
}

// Takes entry i's outcome, in order: false when the run must stop.
bool ArchivePack::Settle(size_t i, PackedEntry& e, uint64_t at) {
  const EntrySource& entry = entries_[i];
  if (e.ok) {
    index_size_ += e.record.Size();  // the name as written, in the game's code page
    payload_size_ += e.record.stored;
    index_.push_back({at, std::move(e.record)});
    if (!e.warning.empty()) r_.Warn(e.warning, entry.file, "row " + std::to_string(i + 1));
  } else {
    r_.AddFailure({int(i) + 1, entry.object_name, e.why}, entry.file);
    if (e.write_failed || e.too_big) {
      // Going on would only leave the entries after this one out as well.
      r_.Stop(e.too_big ? Fault::kTooLarge : Fault::kDiskFull,
              e.too_big ? too_big_ : CannotWrite("the work file beside " + r_.output_path) + "; nothing was written.",
              r_.output_path);
      return false;
    }
  }
  progress_.Step();
  if (progress_.Cancelled()) {
    r_.Cancel("Cancelled after " + std::to_string(i + 1) + " of " + std::to_string(entries_.size()) + " files; " +
                  r_.output_path + " was not written.",
              r_.output_path);
    return false;
  }
  return true;
}

bool ArchivePack::PackAll() {
  // The archive and its payloads are built under unique scratch names beside
  // the output, so that the rename at the end is one step on one file system.
  payload_file_ = std::make_unique<ScratchFile>(folder_, "payloads");
  archive_file_ = std::make_unique<ScratchFile>(folder_, "archive");
  if (!payload_file_->file() || !archive_file_->file()) {
    r_.Stop(CannotCreate(r_.output_path), r_.output_path);
    return false;
  }
  progress_.Start(int64_t(entries_.size()));
  PackEntries(
      entries_, payload_file_->file(), folder_, {options_.page, options_.compression, options_.jobs, r_.output_path},
      [this](size_t i) { return RoomFor(i); },
      [this](size_t i, PackedEntry& e, uint64_t at) { return Settle(i, e, at); });
  progress_.Finish();
  if (r_.Fatal()) return false;
  if (index_.empty() && entries_.empty()) r_.Stop("Nothing to pack.");
  return !index_.empty();
}

void ArchivePack::Write() {
  std::FILE* payloads = payload_file_->file();
  if (std::fflush(payloads) != 0) {
    r_.Stop(Fault::kDiskFull, CannotWrite("the work file beside " + r_.output_path), r_.output_path);
    return;
  }
  // The entries' records first, then the extra objects.
  const std::vector<Record>& extras = options_.extra_objects;
  const ArchiveRows rows{index_.size() + extras.size(), index_size_,
                         [&](size_t i) { return i < index_.size() ? index_[i].record : extras[i - index_.size()]; },
                         [&](size_t i) {
                           return i < index_.size()
                                      ? PayloadPlace{payloads, index_[i].payload_at, index_[i].record.stored}
                                      : PayloadPlace{};
                         }};
  const WriteFault fault = WriteArchive(archive_file_->file(), rows);
  if (fault != WriteFault::kNone) {
    r_.Stop(fault == WriteFault::kTooBig ? Fault::kTooLarge : Fault::kDiskFull,
            fault == WriteFault::kTooBig ? too_big_ : CannotWrite(r_.output_path) + "; nothing was written.",
            r_.output_path);
    return;
  }
  Why why;
#ifdef _WIN32
  existing_.reset();  // Windows does not replace a file that is open
#endif
  if (!archive_file_->CommitTo(PathText(out_path_), why)) {
    r_.Stop(why.fault, SaveFailure(CannotCreate(r_.output_path), why), r_.output_path);
    return;
  }
  r_.written = true;
  r_.packed = int(index_.size());
}

}  // namespace

void PackResult::AddFailure(PackFailure failure, const std::string& source) {
  Fail(PackFailureLine(failure), source, "row " + std::to_string(failure.row));
  failed.push_back(std::move(failure));
}

std::string PackFailureLine(const PackFailure& f) {
  return "row " + std::to_string(f.row) + " (" + f.object_name + "): " + f.reason;
}

PackResult PackArchive(const std::vector<EntrySource>& entries, const std::string& chosen_output,
                       ProgressSink& progress, const PackOptions& options) {
  PackResult r;
  r.rows = int(entries.size());
  r.output_path = ChangeFileExt(chosen_output, ".h4r");
  ArchivePack run(entries, progress, options, r);
  if (run.CheckOutput() && run.PackAll()) run.Write();
  return r;
}

std::string PackMessage(const PackResult& r) {
  std::string msg;
  if (r.Fatal())
    msg = r.First(Grade::kFatal);
  else if (!r.written)
    msg = "No file could be packed; " + r.output_path + " was not written.";
  else if (r.failed.empty())
    msg = "All files sucesfully packed.";
  else
    msg = std::to_string(r.failed.size()) + " of " + std::to_string(r.rows) +
          " files could not be packed and were left out of " + r.output_path + ":";
  std::vector<std::string> lines;
  for (const PackFailure& f : r.failed) lines.push_back(PackFailureLine(f));
  msg += FirstAndMore(lines, kFailuresShown);
  for (const std::string& w : r.Texts(Grade::kWarning)) msg += "\n" + w;
  return msg;
}

}  // namespace vantrel::h4r
