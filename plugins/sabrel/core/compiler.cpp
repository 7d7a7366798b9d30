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
  const std::string base = row.source_folder + row.object_name;
  if (row.object_type == "sound") return base + ".mp3";
  if (row.object_type == "bink") return base + ".bik";
  if (row.object_type == "game_maps") return base + ".h4c";
  return base;
}

bool NothingToPack(const std::vector<PackRow>& rows) { return rows.empty() || rows[0].object_type.empty(); }

namespace {

constexpr size_t kBlock = 1 << 16;
constexpr uint64_t kMaxArchive = 0xFFFFFFFFull;  // offsets and sizes are 32-bit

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
    const auto cell = ParseI32(row.size);
    if (!cell) {
      why = "'" + row.size + "' is not a valid integer value";
      return false;
    }
    e.name = row.object_name + ".h4d";
    e.folder = row.source_folder;
    if (e.name.size() > 0xFFFF) {
      why = "the object name is longer than 65531 bytes, which the archive cannot hold";
      return false;
    }
    if (e.folder.size() > 0xFFFF) {
      why = "the source folder is longer than 65535 bytes, which the archive cannot hold";
      return false;
    }
    const std::string source = SourceFileOf(row);
    FilePtr in(OpenFile(source, "rb"));
    const auto size = FileSizeOf(source);
    if (!in || !size) {
      why = "cannot open " + source;
      return false;
    }
    if (*size > 0xFFFFFFFFull - 19) {
      why = source + " is larger than the archive format allows (4 GiB)";
      return false;
    }
    const uint32_t actual = uint32_t(*size);
    if (uint64_t(uint32_t(*cell)) != actual) {
      // Headers and sizes follow the file as it is now, never a stale cell.
      warning = row.object_name + ": the list says " + row.size + " bytes, the file now has " +
                std::to_string(actual) + "; the file's size was used";
    }
    std::string header;
    bool gzip = true;
    if (row.object_type == "sound") {
      header = SoundHeader(actual);
    } else if (row.object_type == "bink") {
      gzip = false;
    } else if (row.object_type == "game_maps") {
      header = MapHeader(actual);
      gzip = false;
    }
    e.unpacked = actual + uint32_t(header.size());
    e.storage = gzip ? kStoredGzip : kStoredUnchanged;
    const off_t before = ftello(f_);
    uint64_t copied = 0;
    if (!(gzip ? Gzip(row.object_name, header, in.get(), copied, why) : Store(header, in.get(), copied, why)))
      return false;
    if (copied != actual) {
      why = source + " changed while it was being packed";
      return false;
    }
    const off_t after = ftello(f_);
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

 public:
  // The work file could not be written: the disk, not the row, is at fault.
  bool WriteFailed() const { return write_failed_; }
};

uint64_t RecordSize(const IndexEntry& e) { return 26 + e.name.size() + e.folder.size(); }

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

  // The archive and its payloads are built under unique scratch names beside
  // the output, so that the rename at the end is one step on one file system.
  ScratchFile payload_file(folder, "payloads"), archive_file(folder, "archive");
  FilePtr payloads(payload_file.ok() ? OpenFile(payload_file.path(), "w+b") : nullptr);
  FilePtr archive(archive_file.ok() ? OpenFile(archive_file.path(), "wb") : nullptr);
  if (!payloads || !archive) {
    r.fatal = "Cannot create file " + r.output_path;
    return r;
  }

  progress.Start(int64_t(rows.size()));
  PayloadWriter writer(payloads.get());
  std::vector<IndexEntry> index;
  uint64_t index_size = 4;
  for (size_t i = 0; i < rows.size(); ++i) {
    IndexEntry e;
    std::string why, warning;
    if (writer.Pack(rows[i], e, why, warning)) {
      index_size += RecordSize(e);
      index.push_back(std::move(e));
      if (!warning.empty()) r.warnings.push_back(warning);
    } else {
      r.failed.push_back({int(i) + 1, rows[i].object_name, why});
      if (writer.WriteFailed()) {
        // Going on would only leave the rows after this one out as well.
        progress.Finish();
        r.fatal = "Cannot write the work file beside " + r.output_path + " (disk full?); nothing was written.";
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
  const off_t payload_bytes = ftello(payloads.get());
  const uint64_t first_payload = 8 + index_size;
  if (payload_bytes < 0 || std::fflush(payloads.get()) != 0) {
    r.fatal = "Cannot write the work file beside " + r.output_path + " (disk full?)";
    return r;
  }
  if (first_payload + uint64_t(payload_bytes) > kMaxArchive) {
    r.fatal = "The archive would be larger than 4 GiB, which the format cannot address; nothing was written.";
    return r;
  }

  std::string head(reinterpret_cast<const char*>(kArchiveHeader), sizeof kArchiveHeader);
  AppendLE32(head, uint32_t(index.size()));
  bool ok = std::fwrite(head.data(), 1, head.size(), archive.get()) == head.size();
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
    ok = ok && std::fwrite(rec.data(), 1, rec.size(), archive.get()) == rec.size();
  }
  ok = ok && CopyAll(payloads.get(), archive.get());
  ok = (std::fclose(archive.release()) == 0) && ok;
  if (!ok) {
    r.fatal = "Cannot write " + r.output_path + " (disk full?); nothing was written.";
    return r;
  }
  if (!ReplaceFile(archive_file.path(), PathText(out_path))) {
    r.fatal = "Cannot create file " + r.output_path;
    return r;
  }
  archive_file.Release();
  r.written = true;
  r.packed = int(index.size());
  return r;
}

std::string PackMessage(const PackResult& r) {
  std::string msg;
  if (!r.written) msg = r.fatal;
  else if (r.failed.empty()) msg = "All files sucesfully packed.";
  else
    msg = std::to_string(r.failed.size()) + " of " + std::to_string(r.rows) +
          " files could not be packed and were left out of " + r.output_path + ":";
  constexpr size_t kShown = 15;
  for (size_t i = 0; i < r.failed.size() && i < kShown; ++i)
    msg += "\nrow " + std::to_string(r.failed[i].row) + " (" + r.failed[i].object_name + "): " + r.failed[i].reason;
  if (r.failed.size() > kShown) msg += "\n... and " + std::to_string(r.failed.size() - kShown) + " more";
  for (const std::string& w : r.warnings) msg += "\n" + w;
  return msg;
}

}  // namespace vantrel::sabrel
