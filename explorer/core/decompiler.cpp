// Entry extraction: each listed row becomes an ordinary file under
// workspace/extracted/<object type>/, in the form its object type calls for.
#include "decompiler.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "gzip/gzip.h"
#include "platform/files.h"

namespace vantrel {

namespace fs = std::filesystem;

bool IsSafeComponent(std::string_view name, bool may_be_empty) {
  if (name.empty()) return may_be_empty;
  if (name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

namespace {

constexpr size_t kCopyBlock = 1 << 16;

enum class CopyResult { kOk, kShortRead, kWriteFailed };

// Copies `length` bytes of `in` from `offset` to the end of `out`.
CopyResult CopyRange(std::FILE* in, uint64_t offset, uint64_t length, std::FILE* out) {
  if (fseeko(in, off_t(offset), SEEK_SET) != 0) return CopyResult::kShortRead;
  std::unique_ptr<char[]> buf(new char[kCopyBlock]);
  while (length > 0) {
    const size_t want = size_t(std::min<uint64_t>(length, kCopyBlock));
    const size_t got = std::fread(buf.get(), 1, want, in);
    if (got && std::fwrite(buf.get(), 1, got, out) != got) return CopyResult::kWriteFailed;
    if (got < want) return CopyResult::kShortRead;
    length -= got;
  }
  return CopyResult::kOk;
}

// Paths and checks shared by the four routines.
struct Target {
  fs::path folder;     // workspace/extracted/T/
  std::string output;  // final output file
};

bool Prepare(ExtractContext& ctx, const EntryRow& row, const char* extension, Target& t) {
  if (!IsSafeComponent(row.object_type, true) || !IsSafeComponent(row.object_name, false)) {
    ctx.error = "the entry's name is not a safe file name (empty, \".\", \"..\", or holding /, \\, : or NUL)";
    return false;
  }
  t.folder = ToPath(ctx.workspace + "extracted/" + row.object_type + "/");
  t.output = ctx.workspace + "extracted/" + row.object_type + "/" + row.object_name + extension;
  std::error_code ec;
  if (!fs::is_directory(t.folder, ec) && !fs::create_directory(t.folder, ec)) {
    ctx.error = "cannot create the folder " + PathText(t.folder);
    return false;
  }
  return true;
}

// Writes the payload range [offset + skip, offset + stored) into `scratch`.
bool CopyPayload(ExtractContext& ctx, const EntryRow& row, uint32_t skip, const ScratchFile& scratch) {
  FilePtr out(OpenFile(scratch.path(), "wb"));
  if (!out) {
    ctx.error = "cannot create a file in the folder of " + scratch.path();
    return false;
  }
  const uint64_t start = uint64_t(row.offset) + std::min(skip, row.stored_size);
  const uint64_t length = row.stored_size - std::min(skip, row.stored_size);
  const CopyResult r = CopyRange(ctx.archive, start, length, out.get());
  const bool closed = std::fclose(out.release()) == 0;
  if (r == CopyResult::kShortRead) {
    ctx.error = "its data (offset " + std::to_string(row.offset) + ", " + std::to_string(row.stored_size) +
                " bytes) lies beyond the end of the archive";
    return false;
  }
  if (r == CopyResult::kWriteFailed || !closed) {
    ctx.error = "cannot write into the folder of the output (disk full?)";
    return false;
  }
  return true;
}

// Unpacks the gzip file `packed` into `out` with the codec; its messages become the reason.
bool Unpack(ExtractContext& ctx, const std::string& packed, const std::string& out) {
  TGzip gz;
  gz.WindowOnError = false;
  gz.FileSource = packed;
  gz.FileDestination = out;
  gz.DeleteSource = false;  // the scratch copy is removed by its owner
  switch (gz.Decompress()) {
    case TGzip::kOk: return true;
    case TGzip::kReadFailed:
    case TGzip::kCloseFailed: ctx.error = "the packed data is damaged (gzclose Error.)"; return false;
    case TGzip::kShortWrite: ctx.error = "cannot write the unpacked data (disk full?)"; return false;
    default: ctx.error = "cannot create the unpacked file"; return false;
  }
}

bool Commit(ExtractContext& ctx, ScratchFile& scratch, const std::string& output) {
  if (!ReplaceFile(scratch.path(), output)) {
    ctx.error = "cannot replace " + output;
    return false;
  }
  scratch.Release();
  return true;
}

bool SkipInto(ExtractContext& ctx, const std::string& from, uint64_t skip, const ScratchFile& to) {
  FilePtr in(OpenFile(from, "rb"));
  FilePtr out(OpenFile(to.path(), "wb"));
  if (!in || !out) {
    ctx.error = "cannot open a work file";
    return false;
  }
  const uint64_t size = FileSizeOf(from).value_or(0);
  const uint64_t length = size > skip ? size - skip : 0;
  const CopyResult r = CopyRange(in.get(), std::min(skip, size), length, out.get());
  if (r != CopyResult::kOk || std::fclose(out.release()) != 0) {
    ctx.error = "cannot write the output (disk full?)";
    return false;
  }
  return true;
}

}  // namespace

bool ExtractSound(ExtractContext& ctx, const EntryRow& row) {
  Target t;
  if (!Prepare(ctx, row, ".mp3", t)) return false;
  ScratchFile packed(t.folder), work(t.folder), out(t.folder);
  if (!packed.ok() || !work.ok() || !out.ok()) {
    ctx.error = "cannot create a work file in " + PathText(t.folder);
    return false;
  }
  return CopyPayload(ctx, row, 0, packed) && Unpack(ctx, packed.path(), work.path()) &&
         SkipInto(ctx, work.path(), kSoundHeaderSize, out) && Commit(ctx, out, t.output);
}

bool ExtractBink(ExtractContext& ctx, const EntryRow& row) {
  Target t;
  if (!Prepare(ctx, row, ".bik", t)) return false;
  ScratchFile out(t.folder);
  if (!out.ok()) {
    ctx.error = "cannot create a work file in " + PathText(t.folder);
    return false;
  }
  return CopyPayload(ctx, row, 0, out) && Commit(ctx, out, t.output);
}

bool ExtractGameMap(ExtractContext& ctx, const EntryRow& row) {
  Target t;
  if (!Prepare(ctx, row, ".h4c", t)) return false;
  ScratchFile out(t.folder);
  if (!out.ok()) {
    ctx.error = "cannot create a work file in " + PathText(t.folder);
    return false;
  }
  // The map header is dropped straight from the archive.
  return CopyPayload(ctx, row, kMapHeaderSize, out) && Commit(ctx, out, t.output);
}

bool ExtractGzipped(ExtractContext& ctx, const EntryRow& row) {
  Target t;
  if (!Prepare(ctx, row, "", t)) return false;
  ScratchFile packed(t.folder), out(t.folder);
  if (!packed.ok() || !out.ok()) {
    ctx.error = "cannot create a work file in " + PathText(t.folder);
    return false;
  }
  return CopyPayload(ctx, row, 0, packed) && Unpack(ctx, packed.path(), out.path()) && Commit(ctx, out, t.output);
}

bool ExtractEntry(ExtractContext& ctx, const EntryRow& row) {
  ctx.error.clear();
  if (row.object_type == "sound") return ExtractSound(ctx, row);
  if (row.object_type == "bink") return ExtractBink(ctx, row);
  if (row.object_type == "game_maps") return ExtractGameMap(ctx, row);
  return ExtractGzipped(ctx, row);
}

std::string ExtractedFileOf(const EntryRow& row) {
  const char* ext = row.object_type == "sound"       ? ".mp3"
                    : row.object_type == "bink"      ? ".bik"
                    : row.object_type == "game_maps" ? ".h4c"
                                                     : "";
  return "extracted/" + row.object_type + "/" + row.object_name + ext;
}

namespace {
FilePtr OpenArchive(const std::string& path) {
  FilePtr f(OpenFile(path, "rb"));
  if (!f) throw CannotOpenFile(path);
  return f;
}

void RunOne(ExtractContext& ctx, const EntryRow& row, ExtractReport& report, Variables* vars) {
  if (!row.Extractable()) return;
  if (vars) vars->current = row;
  ++report.attempted;
  if (!ExtractEntry(ctx, row)) report.failed.push_back({row.object_name, ctx.error});
}
}  // namespace

ExtractReport ExtractRow(const std::string& archive_path, const std::string& workspace, const EntryRow& row,
                         Variables* vars) {
  FilePtr archive = OpenArchive(archive_path);
  ExtractContext ctx{archive.get(), archive_path, workspace, {}};
  ExtractReport report;
  RunOne(ctx, row, report, vars);
  return report;
}

ExtractReport ExtractAll(const std::string& archive_path, const std::string& workspace,
                         const std::vector<EntryRow>& rows, ProgressSink& progress, Variables* vars) {
  FilePtr archive = OpenArchive(archive_path);
  ExtractContext ctx{archive.get(), archive_path, workspace, {}};
  ExtractReport report;
  progress.Start(int64_t(rows.size()));
  for (const EntryRow& row : rows) {
    RunOne(ctx, row, report, vars);
    progress.Step();
  }
  progress.Finish();
  return report;
}

std::string ExtractFailureMessage(const ExtractFailure& f) { return "Cannot extract " + f.object_name + ": " + f.reason; }

std::string ExtractAllMessage(const ExtractReport& report) {
  if (report.failed.empty()) return "All files sucesfully extracted.";
  constexpr size_t kShown = 15;
  std::string msg = std::to_string(report.failed.size()) + " of " + std::to_string(report.attempted) +
                    " files could not be extracted:";
  for (size_t i = 0; i < report.failed.size() && i < kShown; ++i)
    msg += "\n" + report.failed[i].object_name + ": " + report.failed[i].reason;
  if (report.failed.size() > kShown) msg += "\n... and " + std::to_string(report.failed.size() - kShown) + " more";
  return msg;
}

}  // namespace vantrel
