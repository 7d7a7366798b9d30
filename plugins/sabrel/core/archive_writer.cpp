// SPDX-License-Identifier: GPL-3.0-or-later
// The archive writer: turns entry rows into a new ".h4r" archive (header,
// index, then the payloads back to back in index order).
#include "archive_writer.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "binio.h"
#include "gametext.h"
#include "gzip/stream.h"
#include "h4r/record.h"
#include "h4r/writer.h"
#include "ordered_pool.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::sabrel {

namespace fs = std::filesystem;

std::string SourceFileOf(const PackRow& row) {
  if (!row.source_file.empty()) return row.source_file;
  return row.source_folder + row.object_name + std::string(h4r::KindOf(row.object_type).extension);
}

namespace {

constexpr size_t kBlock = 1 << 16;

// The developer path each row records, asked for once per row.
std::vector<std::string> DeveloperPaths(const std::vector<PackRow>& rows, const PackOptions& options) {
  std::vector<std::string> paths;
  paths.reserve(rows.size());
  for (const PackRow& row : rows)
    paths.push_back(row.developer_path       ? *row.developer_path
                    : options.developer_path ? options.developer_path(row)
                                             : row.source_folder);
  return paths;
}

// The size of a row's record in the index: its stored name (object name and
// suffix) and its developer path; never less than the record written, whose
// name in the game's code page takes at most a byte a character.
uint64_t RecordSizeOf(const PackRow& row, const std::string& developer_path) {
  return h4r::RecordSize(row.object_name.size() + h4r::kNameSuffix.size(), developer_path.size());
}

// One index record, kept in memory until the payload area's start is known.
struct IndexEntry {
  uint64_t payload_at;  // within the payload scratch file
  h4r::Record record;   // its offset is set when the index is written
};

// Appends one row's payload to `payloads`; false with `why` on failure, in
// which case the payload file is cut back to where it was.
class PayloadWriter {
 public:
  PayloadWriter(std::FILE* f, CodePage page, const Compression& compression)
      : f_(f), page_(page), mode_("w" + compression.Letters()) {}

  bool Pack(const PackRow& row, const std::string& developer_path, IndexEntry& e, std::string& why,
            std::string& warning) {
    const off_t start = ftello(f_);
    const bool ok = start >= 0 && PackInto(row, developer_path, e, why, warning);
    if (!ok) {
      // Leave the payload file as it was before this row.
      std::fflush(f_);
      if (start >= 0) {
        fseeko(f_, start, SEEK_SET);
        if (!TruncateFile(f_, uint64_t(start))) why += " (and the work file could not be cut back)";
      }
      return false;
    }
    e.payload_at = uint64_t(start);
    return true;
  }

 private:
  bool PackInto(const PackRow& row, const std::string& developer_path, IndexEntry& e, std::string& why,
                std::string& warning) {
    h4r::Record& rec = e.record;
    // The name on disk, back in the game's code page; never guessed.
    const std::optional<std::string> game_name = GameName(row.object_name, page_, &why);
    if (!game_name) return false;
    rec.name = *game_name + std::string(h4r::kNameSuffix);
    rec.developer_path = developer_path;
    if (rec.name.size() > h4r::kMaxText) {
      why = "the object name is longer than 65531 bytes, which the archive cannot hold";
      return false;
    }
    if (!rec.TextsFit()) {
      why = "the source folder is longer than 65535 bytes, which the archive cannot hold";
      return false;
    }
    // FIFOs, devices, sockets and folders are refused before any open can block.
    const std::string source = SourceFileOf(row);
    uint64_t size = 0;
    FilePtr in(OpenRegularFile(source, why, &size));
    if (!in) return false;
    const auto cell = ParseI64(row.size);
    if (!cell) {
      why = NotAValidInteger(row.size);
      return false;
    }
    const h4r::EntryKind& kind = h4r::KindOf(row.object_type);
    if (size + kind.header_size > h4r::kMaxArchive) {
      why = source + " is " + h4r::kTooLargeText;
      return false;
    }
    const uint32_t actual = uint32_t(size);
    if (*cell < 0 || uint64_t(*cell) != size) {
      // Headers and sizes follow the file as it is now, never a stale cell.
      warning = row.object_name + ": the list says " + row.size + " bytes, the file now has " + std::to_string(actual) +
                "; the file's size was used";
    }
    const bool gzip = kind.gzipped;
    // The kinds with a header: the sound header and the map header.
    const std::string header = h4r::PayloadHeader(kind, actual);
    if (!gzip && size + kind.header_size > room_) {
      // Known before a byte is copied: the archive cannot take this file.
      too_big_ = true;
      why = source + " does not fit: the archive would be " + h4r::kTooLargeText;
      return false;
    }
    rec.unpacked = actual + uint32_t(header.size());
    rec.storage = gzip ? h4r::kStoredGzip : h4r::kStoredUnchanged;
    const off_t before = ftello(f_);
    uint64_t copied = 0;
    if (!(gzip ? Gzip(*game_name, header, in.get(), copied, why) : Store(header, in.get(), copied, why))) return false;
    if (copied != size) {
      why = source + " changed while it was being packed";
      return false;
    }
    const off_t after = ftello(f_);
    if (uint64_t(after - before) > room_) {
      too_big_ = true;
      why = std::string("the archive would be ") + h4r::kTooLargeText;
      return false;
    }
    rec.stored = uint32_t(after - before);
    return true;
  }

  // A gzip member whose stored name is the object name, made as the codec
  // makes it: default strategy, FNAME only, at the level chosen (6, the
  // default, gives the game's own tools' bytes).
  bool Gzip(const std::string& stored_name, const std::string& header, std::FILE* in, uint64_t& copied,
            std::string& why) {
    GzFileState* gz = OpenGzStream(f_, mode_, kGzFlagName);
    if (!gz) {
      why = "cannot start the gzip member";
      return false;
    }
    bool ok = WriteGzRaw(gz, stored_name.c_str(), unsigned(stored_name.size() + 1));
    if (ok && !header.empty()) ok = WriteGzFile(gz, header.data(), unsigned(header.size())) == int(header.size());
    std::unique_ptr<char[]> buf(new char[kBlock]);
    while (ok) {
      const size_t n = std::fread(buf.get(), 1, kBlock, in);
      if (n == 0) {
        if (std::ferror(in)) {
          why = "a read from the source failed";
          ok = false;
        }
        break;
      }
      copied += n;
      ok = WriteGzFile(gz, buf.get(), unsigned(n)) == int(n);
    }
    if (CloseGzFile(gz) != 0) ok = false;
    if (!ok && why.empty()) {
      why = "cannot write the work file (disk full?)";
      write_failed_ = true;
    }
    return ok;
  }

  bool Store(const std::string& header, std::FILE* in, uint64_t& copied, std::string& why) {
    if (!header.empty() && std::fwrite(header.data(), 1, header.size(), f_) != header.size()) {
      why = "cannot write the work file (disk full?)";
      write_failed_ = true;
      return false;
    }
    std::unique_ptr<char[]> buf(new char[kBlock]);
    for (;;) {
      const size_t n = std::fread(buf.get(), 1, kBlock, in);
      if (n == 0) {
        if (std::ferror(in)) {
          why = "a read from the source failed";
          return false;
        }
        return true;
      }
      copied += n;
      if (std::fwrite(buf.get(), 1, n, f_) != n) {
        why = "cannot write the work file (disk full?)";
        write_failed_ = true;
        return false;
      }
    }
  }

  std::FILE* f_;
  CodePage page_;
  std::string mode_;  // the gzip members' mode letters
  bool write_failed_ = false;
  bool too_big_ = false;
  uint64_t room_ = h4r::kMaxArchive;

 public:
  // The work file could not be written: the disk, not the row, is at fault.
  bool WriteFailed() const { return write_failed_; }
  // The archive would pass 4 GiB: no later row can be packed either.
  bool TooBig() const { return too_big_; }
  // Bytes the next payload may take before the archive passes 4 GiB.
  void SetRoom(uint64_t room) { room_ = room; }
};

// One row's payload on its way into the archive.
struct PackItem {
  size_t row = 0;  // index into the rows
  bool ok = false;
  bool write_failed = false;  // a work file could not be written: the run stops
  bool too_big = false;       // the archive would pass 4 GiB: the run stops
  IndexEntry entry{};
  std::string why, warning;
  std::unique_ptr<ScratchFile> member;  // the payload, when made apart from the payload file
};

// What the stored (not compressed) rows alone put into the archive, with the
// header and every row's record: when this passes 4 GiB, no run can succeed.
uint64_t KnownArchiveSize(const std::vector<PackRow>& rows, const std::vector<std::string>& developer_paths,
                          const std::vector<h4r::Record>& extra_objects) {
  uint64_t total = h4r::kHeaderSize + h4r::kCountSize;
  for (const h4r::Record& extra : extra_objects) total += extra.Size();
  for (size_t i = 0; i < rows.size(); ++i) {
    const PackRow& row = rows[i];
    total += RecordSizeOf(row, developer_paths[i]);
    const h4r::EntryKind& kind = h4r::KindOf(row.object_type);
    if (kind.gzipped) continue;
    const auto size = FileSizeOf(SourceFileOf(row));
    // A file too large for any archive fails its own row and is not counted.
    if (size && *size + kind.header_size <= h4r::kMaxArchive) total += *size + kind.header_size;
  }
  return total;
}

bool CopyAll(std::FILE* from, std::FILE* to) {
  if (fseeko(from, 0, SEEK_SET) != 0) return false;
  std::unique_ptr<char[]> buf(new char[kBlock * 4]);
  size_t n;
  while ((n = std::fread(buf.get(), 1, kBlock * 4, from)) > 0)
    if (std::fwrite(buf.get(), 1, n, to) != n) return false;
  return !std::ferror(from);
}

}  // namespace

PackedEntry PackEntry(const PackRow& row, const std::string& developer_path, std::FILE* out, CodePage page,
                      const Compression& compression) {
  PackedEntry p;
  PayloadWriter writer(out, page, compression);
  IndexEntry e{};
  p.ok = writer.Pack(row, developer_path, e, p.why, p.warning);
  p.write_failed = writer.WriteFailed();
  p.record = std::move(e.record);
  return p;
}

void PackResult::AddFailure(PackFailure failure, const std::string& source) {
  Fail(PackFailureLine(failure), source, "row " + std::to_string(failure.row));
  failed.push_back(std::move(failure));
}

std::string PackFailureLine(const PackFailure& f) {
  return "row " + std::to_string(f.row) + " (" + f.object_name + "): " + f.reason;
}

namespace {

// One run of MakeArchive: the output's checks; the rows' payloads made in
// parallel, each into a scratch file of its own, and appended to the payload
// file in row order (with one job each goes straight into the payload file);
// then header, index and payloads written beside the output and renamed into
// place. The archive's bytes are those of one thread.
class ArchiveBuild {
 public:
  ArchiveBuild(const std::vector<PackRow>& rows, ProgressSink& progress, const PackOptions& options, PackResult& r)
      : rows_(rows), progress_(progress), options_(options), r_(r) {}
  bool CheckOutput();  // false: the run is stopped (r says why)
  bool PackRows();     // false: stopped, or nothing to write
  void WriteArchive();

 private:
  void PackInto(PackItem& item, std::FILE* out, uint64_t room);
  void PackApart(PackItem& item);
  void Append(PackItem& item);
  bool Settle(PackItem& item);
  // The archive's bytes before row i's payload may start, and what is left for it.
  uint64_t Used(size_t i) const {
    return h4r::kHeaderSize + index_size_ + RecordSizeOf(rows_[i], developer_paths_[i]) + payload_size_;
  }
  uint64_t RoomFor(size_t i) const { return Used(i) < h4r::kMaxArchive ? h4r::kMaxArchive - Used(i) : 0; }

  const std::vector<PackRow>& rows_;
  ProgressSink& progress_;
  const PackOptions& options_;
  PackResult& r_;
  fs::path out_path_, folder_;
  FilePtr existing_;  // the archive replaced, locked until its successor is in place
  std::string too_big_;
  std::vector<std::string> developer_paths_;
  std::unique_ptr<ScratchFile> payload_file_, archive_file_;
  std::vector<IndexEntry> index_;
  uint64_t index_size_ = h4r::kCountSize;
  uint64_t payload_size_ = 0;
};

bool ArchiveBuild::CheckOutput() {
  // A link keeps pointing at the new archive: the file at its end is replaced.
  out_path_ = ToPath(SaveTarget(r_.output_path));
  std::error_code ec;
  if (fs::exists(out_path_, ec) && !fs::is_regular_file(out_path_, ec)) {
    r_.Stop(CannotCreate(r_.output_path, ": it is not a regular file"), r_.output_path);
    return false;
  }
  folder_ = out_path_.has_parent_path() ? out_path_.parent_path() : fs::current_path(ec);
  if (IsReadOnlyForUser(PathText(out_path_))) {
    r_.Stop(CannotCreate(r_.output_path, kReadOnlyNote), r_.output_path);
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
  too_big_ = r_.output_path + " would be " + h4r::kTooLargeText + "; nothing was written.";
  for (const h4r::Record& extra : options_.extra_objects) {
    if (!extra.IsExtra() || !extra.TextsFit()) {
      r_.Stop(CannotCreate(r_.output_path, ": an extra object's record is not one the archive can hold"),
              r_.output_path);
      return false;
    }
    index_size_ += extra.Size();
  }
  developer_paths_ = DeveloperPaths(rows_, options_);
  if (KnownArchiveSize(rows_, developer_paths_, options_.extra_objects) > h4r::kMaxArchive) {
    r_.Stop(too_big_, r_.output_path);
    return false;
  }
  return true;
}

void ArchiveBuild::PackInto(PackItem& item, std::FILE* out, uint64_t room) {
  PayloadWriter writer(out, options_.page, options_.compression);
  writer.SetRoom(room);
  item.ok = writer.Pack(rows_[item.row], developer_paths_[item.row], item.entry, item.why, item.warning);
  item.write_failed = writer.WriteFailed();
  item.too_big = writer.TooBig();
}

void ArchiveBuild::PackApart(PackItem& item) {
  item.member = std::make_unique<ScratchFile>(folder_, "member");
  if (!item.member->ok()) {
    item.why = "cannot create a work file beside " + r_.output_path + ": " + item.member->error();
    item.write_failed = true;
    return;
  }
  PackInto(item, item.member->file(), h4r::kMaxArchive);
  if (item.ok && std::fflush(item.member->file()) != 0) {
    item.ok = false;
    item.write_failed = true;
    item.why = "cannot write the work file (disk full?)";
  }
}

// A payload made apart joins the payload file, if the archive has room for it.
void ArchiveBuild::Append(PackItem& item) {
  if (item.ok) {
    std::FILE* payloads = payload_file_->file();
    const off_t at = ftello(payloads);
    if (item.entry.record.stored > RoomFor(item.row)) {
      item.ok = false;
      item.too_big = true;
      item.why = h4r::KindOf(rows_[item.row].object_type).gzipped
                     ? std::string("the archive would be ") + h4r::kTooLargeText
                     : SourceFileOf(rows_[item.row]) + " does not fit: the archive would be " + h4r::kTooLargeText;
    } else if (at < 0 || CopyRange(item.member->file(), 0, item.entry.record.stored, payloads) != CopyEnd::kDone) {
      item.ok = false;
      item.write_failed = true;
      item.why = "cannot write the work file (disk full?)";
    } else {
      item.entry.payload_at = uint64_t(at);
    }
  }
  item.member.reset();
}

// Takes row i's outcome, in row order: false when the run must stop.
bool ArchiveBuild::Settle(PackItem& item) {
  const size_t i = item.row;
  if (item.ok) {
    index_size_ += item.entry.record.Size();  // the name as written, in the game's code page
    payload_size_ += item.entry.record.stored;
    index_.push_back(std::move(item.entry));
    if (!item.warning.empty()) r_.Warn(item.warning, SourceFileOf(rows_[i]), "row " + std::to_string(i + 1));
  } else {
    r_.AddFailure({int(i) + 1, rows_[i].object_name, item.why}, SourceFileOf(rows_[i]));
    if (item.write_failed || item.too_big) {
      // Going on would only leave the rows after this one out as well.
      r_.Stop(item.too_big
                  ? too_big_
                  : "Cannot write the work file beside " + r_.output_path + " (disk full?); nothing was written.",
              r_.output_path);
      return false;
    }
  }
  progress_.Step();
  if (progress_.Cancelled()) {
    r_.Cancel("Cancelled after " + std::to_string(i + 1) + " of " + std::to_string(rows_.size()) + " files; " +
                  r_.output_path + " was not written.",
              r_.output_path);
    return false;
  }
  return true;
}

bool ArchiveBuild::PackRows() {
  // The archive and its payloads are built under unique scratch names beside
  // the output, so that the rename at the end is one step on one file system.
  payload_file_ = std::make_unique<ScratchFile>(folder_, "payloads");
  archive_file_ = std::make_unique<ScratchFile>(folder_, "archive");
  if (!payload_file_->file() || !archive_file_->file()) {
    r_.Stop(CannotCreate(r_.output_path), r_.output_path);
    return false;
  }
  progress_.Start(int64_t(rows_.size()));
  bool straight = false;  // one job: work and settling alternate on this thread
  OrderedPool<PackItem> pool(
      options_.jobs,
      [&](PackItem& item, int) {
        if (straight)
          PackInto(item, payload_file_->file(), RoomFor(item.row));
        else
          PackApart(item);
      },
      [&](PackItem& item) {
        if (!straight) Append(item);
        return Settle(item);
      });
  straight = pool.jobs() == 1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    PackItem item;
    item.row = i;
    if (!pool.Submit(std::move(item))) break;
  }
  pool.Finish();
  progress_.Finish();
  if (r_.Fatal()) return false;
  if (index_.empty() && rows_.empty()) r_.Stop("Nothing to pack.");
  return !index_.empty();
}

void ArchiveBuild::WriteArchive() {
  std::FILE* payloads = payload_file_->file();
  std::FILE* archive = archive_file_->file();
  const off_t payload_bytes = ftello(payloads);
  const uint64_t first_payload = h4r::FirstPayloadAt(index_size_);
  if (payload_bytes < 0 || std::fflush(payloads) != 0) {
    r_.Stop("Cannot write the work file beside " + r_.output_path + " (disk full?)", r_.output_path);
    return;
  }
  if (first_payload + uint64_t(payload_bytes) > h4r::kMaxArchive) {
    r_.Stop(too_big_, r_.output_path);
    return;
  }
  // Header and index, the entries' records first, then the extra objects.
  h4r::IndexWriter head(archive, uint32_t(index_.size() + options_.extra_objects.size()));
  for (IndexEntry& e : index_) {
    e.record.offset = uint32_t(first_payload + e.payload_at);
    head.Add(e.record);
  }
  for (const h4r::Record& extra : options_.extra_objects) head.Add(extra);
  if (!head.Finish() || !CopyAll(payloads, archive)) {
    r_.Stop("Cannot write " + r_.output_path + " (disk full?); nothing was written.", r_.output_path);
    return;
  }
  std::string why;
#ifdef _WIN32
  existing_.reset();  // Windows does not replace a file that is open
#endif
  if (!archive_file_->CommitTo(PathText(out_path_), why)) {
    r_.Stop(SaveFailure(CannotCreate(r_.output_path), why), r_.output_path);
    return;
  }
  r_.written = true;
  r_.packed = int(index_.size());
}

}  // namespace

PackResult MakeArchive(const std::vector<PackRow>& rows, const std::string& chosen_output, ProgressSink& progress,
                       const PackOptions& options) {
  PackResult r;
  r.rows = int(rows.size());
  r.output_path = ChangeFileExt(chosen_output, ".h4r");
  ArchiveBuild build(rows, progress, options, r);
  if (build.CheckOutput() && build.PackRows()) build.WriteArchive();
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

}  // namespace vantrel::sabrel
