// The archive writer: turns entry rows into a new ".h4r" archive (header,
// index, then the payloads back to back in index order).
#include "compiler.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "binio.h"
#include "gzip/gzip.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::sabrel {

namespace fs = std::filesystem;

std::string SoundHeader(uint32_t mp3_size) {
  std::string h(reinterpret_cast<const char*>(kSoundHeaderPrefix), sizeof kSoundHeaderPrefix);
  AppendLE16(h, 0);
  // nearbyint rounds half to even in the default rounding mode.
  const double units = std::nearbyint(double(mp3_size) / 780000.0);
  h.push_back(char(uint32_t(units) & 0xFF));
  AppendLE16(h, 1);
  AppendLE32(h, mp3_size);
  return h;
}

std::string MapHeader(uint32_t size) {
  std::string h(reinterpret_cast<const char*>(kMapHeaderPrefix), sizeof kMapHeaderPrefix);
  AppendLE32(h, size);
  return h;
}

std::string SourceFileOf(const PackRow& row) {
  return row.source_folder + row.object_name + std::string(h4r::KindOf(row.object_type).extension);
}

bool NothingToPack(const std::vector<PackRow>& rows) { return rows.empty() || rows[0].object_type.empty(); }

namespace {

constexpr size_t kBlock = 1 << 16;
constexpr uint64_t kMaxArchive = 0xFFFFFFFFull;  // offsets and sizes are 32-bit

// The size of a row's record in the index: its stored name (object name and
// suffix) and its folder as the developer path.
uint64_t RecordSizeOf(const PackRow& row) {
  return h4r::RecordSize(row.object_name.size() + h4r::kNameSuffix.size(), row.source_folder.size());
}

// One index record, kept in memory until the payload area's start is known.
struct IndexEntry {
  uint64_t payload_at;  // within the payload scratch file
  uint32_t stored, unpacked, storage;
  std::string name, folder;
};

// Appends one row's payload to `payloads`; false with `why` on failure, in
// which case the payload file is cut back to where it was.
class PayloadWriter {
 public:
  explicit PayloadWriter(std::FILE* f) : f_(f) {}

  bool Pack(const PackRow& row, IndexEntry& e, std::string& why, std::string& warning) {
    const off_t start = ftello(f_);
    const bool ok = start >= 0 && PackInto(row, e, why, warning);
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
  bool PackInto(const PackRow& row, IndexEntry& e, std::string& why, std::string& warning) {
    e.name = row.object_name + std::string(h4r::kNameSuffix);
    e.folder = row.source_folder;
    if (e.name.size() > 0xFFFF) {
      why = "the object name is longer than 65531 bytes, which the archive cannot hold";
      return false;
    }
    if (e.folder.size() > 0xFFFF) {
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
      why = "'" + row.size + "' is not a valid integer value";
      return false;
    }
    const h4r::EntryKind& kind = h4r::KindOf(row.object_type);
    if (size + kind.header_size > kMaxArchive) {
      why = source + " is larger than an archive can hold (4 GiB)";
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
    const std::string header = kind.object_type == "sound"       ? SoundHeader(actual)
                               : kind.object_type == "game_maps" ? MapHeader(actual)
                                                                 : std::string();
    if (!gzip && size + kind.header_size > room_) {
      // Known before a byte is copied: the archive cannot take this file.
      too_big_ = true;
      why = source + " does not fit: the archive would be larger than an archive can hold (4 GiB)";
      return false;
    }
    e.unpacked = actual + uint32_t(header.size());
    e.storage = gzip ? h4r::kStoredGzip : h4r::kStoredUnchanged;
    const off_t before = ftello(f_);
    uint64_t copied = 0;
    if (!(gzip ? Gzip(row.object_name, header, in.get(), copied, why) : Store(header, in.get(), copied, why)))
      return false;
    if (copied != size) {
      why = source + " changed while it was being packed";
      return false;
    }
    const off_t after = ftello(f_);
    if (uint64_t(after - before) > room_) {
      too_big_ = true;
      why = "the archive would be larger than an archive can hold (4 GiB)";
      return false;
    }
    e.stored = uint32_t(after - before);
    return true;
  }

  // A gzip member whose stored name is the object name, made as the codec
  // makes it: level 6, default strategy, FNAME only.
  bool Gzip(const std::string& stored_name, const std::string& header, std::FILE* in, uint64_t& copied,
            std::string& why) {
    GzFileState* gz = OpenGzStream(f_, "w6 ", kGzFlagName);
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
  bool write_failed_ = false;
  bool too_big_ = false;
  uint64_t room_ = kMaxArchive;

 public:
  // The work file could not be written: the disk, not the row, is at fault.
  bool WriteFailed() const { return write_failed_; }
  // The archive would pass 4 GiB: no later row can be packed either.
  bool TooBig() const { return too_big_; }
  // Bytes the next payload may take before the archive passes 4 GiB.
  void SetRoom(uint64_t room) { room_ = room; }
};

// What the stored (not compressed) rows alone put into the archive, with the
// header and every row's record: when this passes 4 GiB, no run can succeed.
uint64_t KnownArchiveSize(const std::vector<PackRow>& rows) {
  uint64_t total = h4r::kHeaderSize + h4r::kCountSize;
  for (const PackRow& row : rows) {
    total += RecordSizeOf(row);
    const h4r::EntryKind& kind = h4r::KindOf(row.object_type);
    if (kind.gzipped) continue;
    const auto size = FileSizeOf(SourceFileOf(row));
    // A file too large for any archive fails its own row and is not counted.
    if (size && *size + kind.header_size <= kMaxArchive) total += *size + kind.header_size;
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

PackResult MakeArchive(const std::vector<PackRow>& rows, const std::string& chosen_output, ProgressSink& progress) {
  PackResult r;
  r.rows = int(rows.size());
  r.output_path = ChangeFileExt(chosen_output, ".h4r");
  // A link keeps pointing at the new archive: the file at its end is replaced.
  const fs::path out_path = ToPath(SaveTarget(r.output_path));
  std::error_code ec;
  if (fs::exists(out_path, ec) && !fs::is_regular_file(out_path, ec)) {
    r.fatal = "Cannot create file " + r.output_path + ": it is not a regular file";
    return r;
  }
  const fs::path folder = out_path.has_parent_path() ? out_path.parent_path() : fs::current_path(ec);
  if (IsReadOnlyForUser(PathText(out_path))) {
    r.fatal = "Cannot create file " + r.output_path + kReadOnlyNote;
    return r;
  }
  const std::string too_big = r.output_path + " would be larger than an archive can hold (4 GiB); nothing was written.";
  if (KnownArchiveSize(rows) > kMaxArchive) {
    r.fatal = too_big;
    return r;
  }

  // The archive and its payloads are built under unique scratch names beside
  // the output, so that the rename at the end is one step on one file system.
  ScratchFile payload_file(folder, "payloads"), archive_file(folder, "archive");
  std::FILE* payloads = payload_file.file();
  std::FILE* archive = archive_file.file();
  if (!payloads || !archive) {
    r.fatal = "Cannot create file " + r.output_path;
    return r;
  }

  progress.Start(int64_t(rows.size()));
  PayloadWriter writer(payloads);
  std::vector<IndexEntry> index;
  uint64_t index_size = h4r::kCountSize;
  uint64_t payload_size = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    IndexEntry e;
    std::string why, warning;
    const uint64_t record = RecordSizeOf(rows[i]);
    const uint64_t used = h4r::kHeaderSize + index_size + record + payload_size;
    writer.SetRoom(used < kMaxArchive ? kMaxArchive - used : 0);
    if (writer.Pack(rows[i], e, why, warning)) {
      index_size += record;
      payload_size += e.stored;
      index.push_back(std::move(e));
      if (!warning.empty()) r.warnings.push_back(warning);
    } else {
      r.failed.push_back({int(i) + 1, rows[i].object_name, why});
      if (writer.WriteFailed() || writer.TooBig()) {
        // Going on would only leave the rows after this one out as well.
        progress.Finish();
        r.fatal = writer.TooBig()
                      ? too_big
                      : "Cannot write the work file beside " + r.output_path + " (disk full?); nothing was written.";
        return r;
      }
    }
    progress.Step();
  }
  progress.Finish();

  if (index.empty()) {
    r.fatal = rows.empty() ? "Nothing to pack." : "No file could be packed; " + r.output_path + " was not written.";
    return r;
  }
  const off_t payload_bytes = ftello(payloads);
  const uint64_t first_payload = h4r::kHeaderSize + index_size;
  if (payload_bytes < 0 || std::fflush(payloads) != 0) {
    r.fatal = "Cannot write the work file beside " + r.output_path + " (disk full?)";
    return r;
  }
  if (first_payload + uint64_t(payload_bytes) > kMaxArchive) {
    r.fatal = too_big;
    return r;
  }

  std::string head(reinterpret_cast<const char*>(h4r::kSignature), sizeof h4r::kSignature);
  AppendLE32(head, h4r::kHeaderSize);  // the index follows the header
  AppendLE32(head, uint32_t(index.size()));
  bool ok = std::fwrite(head.data(), 1, head.size(), archive) == head.size();
  std::string rec;
  for (const IndexEntry& e : index) {
    rec.clear();
    AppendLE32(rec, uint32_t(first_payload + e.payload_at));
    AppendLE32(rec, e.stored);
    AppendLE32(rec, e.unpacked);
    AppendLE32(rec, 0);
    AppendLE16(rec, uint16_t(e.name.size()));
    rec += e.name;
    AppendLE16(rec, uint16_t(e.folder.size()));
    rec += e.folder;
    AppendLE16(rec, 0);  // no link name
    AppendLE32(rec, e.storage);
    ok = ok && std::fwrite(rec.data(), 1, rec.size(), archive) == rec.size();
  }
  ok = ok && CopyAll(payloads, archive);
  if (!ok) {
    r.fatal = "Cannot write " + r.output_path + " (disk full?); nothing was written.";
    return r;
  }
  std::string why;
  if (!archive_file.CommitTo(PathText(out_path), why)) {
    r.fatal = SaveFailure("Cannot create file " + r.output_path, why);
    return r;
  }
  r.written = true;
  r.packed = int(index.size());
  return r;
}

std::string PackMessage(const PackResult& r) {
  std::string msg;
  if (!r.written)
    msg = r.fatal;
  else if (r.failed.empty())
    msg = "All files sucesfully packed.";
  else
    msg = std::to_string(r.failed.size()) + " of " + std::to_string(r.rows) +
          " files could not be packed and were left out of " + r.output_path + ":";
  std::vector<std::string> lines;
  for (const PackFailure& f : r.failed)
    lines.push_back("row " + std::to_string(f.row) + " (" + f.object_name + "): " + f.reason);
  msg += FirstAndMore(lines, kFailuresShown);
  for (const std::string& w : r.warnings) msg += "\n" + w;
  return msg;
}

}  // namespace vantrel::sabrel
