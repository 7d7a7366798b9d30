// Entry extraction: each listed row becomes an ordinary file under
// workspace/extracted/<object type>/, in the form its object type calls for.
#include "decompiler.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "gzip/gzip.h"
#include "platform/files.h"
#include "procs.h"
#include "text.h"

namespace vantrel {

namespace fs = std::filesystem;

// One extraction run over an archive that is open for reading.
struct ExtractContext {
  std::FILE* archive = nullptr;
  std::string archive_path;
  std::string workspace;  // ends with '/'
  // The archive as it was listed: before an output is put in place the open
  // file must still be that one (not rewritten since).
  std::optional<FileIdentity> listed;
  std::string error;     // why the last row failed
  bool changed = false;  // the archive is no longer the listed one: the run stops
};

namespace {

// The archive is not the file that was listed (replaced or rewritten since):
// the rows' offsets no longer describe it.
std::string ChangedText(const std::string& path) { return path + " changed since it was listed; open it again"; }

// A name usable as one path component: not empty (unless `may_be_empty`), not
// "." or "..", without '/', '\', ':' or NUL.
bool IsSafeComponent(std::string_view name, bool may_be_empty) {
  if (name.empty()) return may_be_empty;
  if (name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

constexpr size_t kCopyBlock = 1 << 16;

// Paths and checks shared by the four routines.
struct Target {
  fs::path folder;     // workspace/extracted/T/
  std::string output;  // final output file
};

bool Prepare(ExtractContext& ctx, const EntryRow& row, std::string_view extension, Target& t) {
  if (!IsSafeComponent(row.object_type, true) || !IsSafeComponent(row.object_name, false)) {
    ctx.error = "the entry's name is not a safe file name (empty, \".\", \"..\", or holding /, \\, : or NUL)";
    return false;
  }
  t.folder = ToPath(ctx.workspace + "extracted/" + row.object_type + "/");
  t.output = ctx.workspace + "extracted/" + row.object_type + "/" + row.object_name + std::string(extension);
  // Another run may make the folder at the same moment: what counts is that it is there.
  std::error_code ec;
  fs::create_directory(t.folder, ec);
  if (ec || !fs::is_directory(t.folder, ec)) {
    ctx.error = "cannot create the folder " + PathText(t.folder);
    return false;
  }
  return true;
}

// The archive must still be the file that was listed; false (and
// ctx.changed) when it is not.
bool CheckListed(ExtractContext& ctx) {
  if (!ctx.listed) return true;
  const auto now = IdentityOf(ctx.archive);
  ctx.changed = !now || !(*now == *ctx.listed);
  return !ctx.changed;
}

// Why a row's payload cannot be read: it lies past the end of the archive.
std::string BeyondTheEnd(const EntryRow& row) {
  return "its data (offset " + std::to_string(row.offset) + ", " + std::to_string(row.stored_size) +
         " bytes) lies beyond the end of the archive";
}

// The payload of a row must lie inside the archive (as listed, when it was).
bool InArchive(ExtractContext& ctx, const EntryRow& row) {
  const std::optional<FileIdentity> id = ctx.listed ? ctx.listed : IdentityOf(ctx.archive);
  if (id && uint64_t(row.offset) + row.stored_size <= id->size) return true;
  ctx.error = BeyondTheEnd(row);
  return false;
}

// Copies the payload range [offset + skip, offset + stored) into `out`.
bool CopyPayload(ExtractContext& ctx, const EntryRow& row, uint32_t skip, std::FILE* out) {
  const uint64_t start = uint64_t(row.offset) + std::min(skip, row.stored_size);
  uint64_t length = row.stored_size - std::min(skip, row.stored_size);
  if (fseeko(ctx.archive, off_t(start), SEEK_SET) != 0) {
    ctx.error = "cannot read the archive at offset " + std::to_string(start);
    return false;
  }
  std::unique_ptr<char[]> buf(new char[kCopyBlock]);
  while (length > 0) {
    const size_t want = size_t(std::min<uint64_t>(length, kCopyBlock));
    const size_t got = std::fread(buf.get(), 1, want, ctx.archive);
    if (got && std::fwrite(buf.get(), 1, got, out) != got) {
      ctx.error = "cannot write into the folder of the output (disk full?)";
      return false;
    }
    if (got < want) {
      ctx.error = BeyondTheEnd(row);
      return false;
    }
    length -= got;
  }
  return true;
}

// Unpacks the gzip payload of a row into `out`, dropping its first `skip`
// unpacked bytes; the codec's failures become the reason.
bool UnpackPayload(ExtractContext& ctx, const EntryRow& row, uint64_t skip, std::FILE* out) {
  if (fseeko(ctx.archive, off_t(row.offset), SEEK_SET) != 0) {
    ctx.error = "cannot read the archive at offset " + std::to_string(row.offset);
    return false;
  }
  GzFileState* gz = OpenGzReader(ctx.archive, row.stored_size);
  if (!gz) throw std::bad_alloc();
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kCopyBlock]);
  bool damaged = false, write_failed = false;
  for (;;) {
    const int n = ReadGzFile(gz, buf.get(), unsigned(kCopyBlock));
    if (n < 0) damaged = true;
    if (n <= 0) break;
    const uint64_t drop = std::min<uint64_t>(skip, uint64_t(n));
    skip -= drop;
    const size_t keep = size_t(n) - size_t(drop);
    if (keep && std::fwrite(buf.get() + drop, 1, keep, out) != keep) {
      write_failed = true;
      break;
    }
  }
  std::string reason;
  if (CloseGzFile(gz, &reason) != 0 && !write_failed) damaged = true;
  if (write_failed)
    ctx.error = "cannot write the unpacked data (disk full?)";
  else if (damaged)
    ctx.error = "the packed data is damaged" + (reason.empty() ? "" : ": " + reason) + " (gzclose Error.)";
  return !write_failed && !damaged;
}

// One routine for every kind: the payload into a scratch file that becomes
// the output with the kind's extension; the kind's header is dropped, straight
// from the archive (stored kinds) or from the unpacked data.
bool ExtractKind(ExtractContext& ctx, const EntryRow& row, const h4r::EntryKind& kind) {
  Target t;
  if (!Prepare(ctx, row, kind.extension, t) || !InArchive(ctx, row)) return false;
  ScratchFile out(t.folder);
  if (!out.ok()) {
    ctx.error = "cannot create a work file in " + PathText(t.folder) + ": " + out.error();
    return false;
  }
  const bool ok = kind.gzipped ? UnpackPayload(ctx, row, kind.header_size, out.file())
                               : CopyPayload(ctx, row, kind.header_size, out.file());
  // Everything read came from the listed archive, or nothing is kept (and a
  // failure that a change of the archive caused is reported as that change).
  if (!CheckListed(ctx) || !ok) return false;
  return out.CommitTo(t.output, ctx.error);
}

}  // namespace

std::string ExtractedFileOf(const EntryRow& row) {
  return "extracted/" + row.object_type + "/" + row.object_name + std::string(h4r::KindOf(row.object_type).extension);
}

Extractor::Extractor(std::FILE* archive, const std::string& archive_path, const std::string& workspace,
                     std::optional<FileIdentity> listed)
    : ctx_(new ExtractContext{archive, archive_path, workspace, listed, {}, false}) {}

Extractor::~Extractor() = default;

bool Extractor::Extract(const EntryRow& row) {
  if (report.Fatal()) return false;
  if (!row.Extractable()) return true;
  ++report.attempted;
  ctx_->error.clear();
  if (ExtractKind(*ctx_, row, h4r::KindOf(row.object_type))) return true;
  if (ctx_->changed) {
    report.Stop(ChangedText(ctx_->archive_path), ctx_->archive_path);
    return false;
  }
  const ExtractFailure failure{row.object_name, ctx_->error};
  report.Fail(ExtractFailureMessage(failure), ctx_->archive_path, row.object_name);
  if (OnFailure)
    OnFailure(failure);
  else
    report.failed.push_back(failure);
  return true;
}

namespace {
// The archive opened for extracting, or nothing with the fatal message in `report`.
FilePtr OpenArchive(const std::string& path, const FileIdentity* listed, ExtractReport& report) {
  FilePtr f(OpenFile(path, "rb"));
  if (!f) {
    report.Stop(CannotOpenFile(path).what(), path);
    return nullptr;
  }
  if (listed) {
    const auto now = IdentityOf(f.get());
    if (!now || !(*now == *listed)) {
      report.Stop(ChangedText(path), path);
      return nullptr;
    }
  }
  return f;
}

std::optional<FileIdentity> Listed(const FileIdentity* listed) {
  return listed ? std::optional<FileIdentity>(*listed) : std::nullopt;
}
}  // namespace

ExtractReport ExtractRow(const std::string& archive_path, const std::string& workspace, const EntryRow& row,
                         const FileIdentity* listed) {
  ExtractReport report;
  FilePtr archive = OpenArchive(archive_path, listed, report);
  if (!archive) return report;
  Extractor x(archive.get(), archive_path, workspace, Listed(listed));
  x.Extract(row);
  return x.report;
}

namespace {
template <class RowAt>
ExtractReport ExtractEach(const std::string& archive_path, const std::string& workspace, size_t count, RowAt row_at,
                          ProgressSink& progress, const FileIdentity* listed) {
  ExtractReport report;
  FilePtr archive = OpenArchive(archive_path, listed, report);
  if (!archive) return report;
  Extractor x(archive.get(), archive_path, workspace, Listed(listed));
  progress.Start(int64_t(count));
  try {
    for (size_t i = 0; i < count && x.Extract(row_at(i)); ++i) progress.Step();
  } catch (...) {
    progress.Finish();
    throw;
  }
  progress.Finish();
  return x.report;
}
}  // namespace

ExtractReport ExtractAll(const std::string& archive_path, const std::string& workspace,
                         const std::vector<EntryRow>& rows, ProgressSink& progress, const FileIdentity* listed) {
  return ExtractEach(
      archive_path, workspace, rows.size(), [&](size_t i) -> const EntryRow& { return rows[i]; }, progress, listed);
}

ExtractReport ExtractAll(const std::string& archive_path, const std::string& workspace, const EntryList& rows,
                         ProgressSink& progress, const FileIdentity* listed) {
  return ExtractEach(
      archive_path, workspace, rows.size(), [&](size_t i) { return rows.Extractable(i) ? rows.At(i) : EntryRow{}; },
      progress, listed);
}

std::string ExtractFailureMessage(const ExtractFailure& f) {
  return "Cannot extract " + f.object_name + ": " + f.reason;
}

std::string ExtractAllMessage(const ExtractReport& report) {
  if (report.Fatal()) return report.First(Grade::kFatal);
  if (report.failed.empty()) return "All files sucesfully extracted.";
  std::vector<std::string> lines;
  for (const ExtractFailure& f : report.failed) lines.push_back(f.object_name + ": " + f.reason);
  return std::to_string(report.failed.size()) + " of " + std::to_string(report.attempted) +
         " files could not be extracted:" + FirstAndMore(lines, kFailuresShown);
}

}  // namespace vantrel
