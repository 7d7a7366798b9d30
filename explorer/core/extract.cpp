// SPDX-License-Identifier: GPL-3.0-or-later
// Entry extraction: each listed row becomes an ordinary file under
// workspace/extracted/<object type>/, in the form its object type calls for.
#include "extract.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>

#include "h4r/index.h"
#include "h4r/payload.h"
#include "listing.h"
#include "ordered_pool.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel {

namespace fs = std::filesystem;

// One extraction run over an archive that is open for reading.
struct ExtractContext {
  std::FILE* archive = nullptr;
  std::string archive_path;
  std::string workspace;  // ends with '/'
  std::string root;       // gets the <object type>/ folders: the workspace's extracted/, or a folder chosen
  // The archive as it was listed: before an output is put in place the open
  // file must still be that one (not rewritten since).
  std::optional<FileIdentity> listed;
  // The object names' code page: a file is named by the name's text, in the
  // platform's own form.
  CodePage page = CodePage::Windows1252;
  // The <object type>/ folders this run has made or found: each is looked
  // for once, not once per entry.
  mutable std::mutex folders_lock{};
  mutable std::set<std::string> folders{};
  const OutputChoices* choices = nullptr;  // outputs left as they are, or written beside
  // With choices->seen_all: the outputs this run has put in place, as they
  // were then (a second row of one name finds the first one's file, not the
  // user's). Used in row order.
  std::unordered_map<std::string, FileIdentity> written{};
  // Where the file system folds names together (Windows): the outputs this run
  // has written or kept, by the file system's key of their path below the
  // root, with the row that claimed each. Two rows whose outputs differ but
  // share a key would be one file: the later one fails. Used in row order.
  struct Claim {
    std::string object_name, output;
  };
  std::unordered_map<std::string, Claim> claimed{};
  std::set<std::string> kept_keys{};  // the kept outputs' keys, where names fold
};

// One row on its way: made by a worker, finished in row order.
struct ExtractItem {
  EntryRow row;          // extractable: other rows never become items
  bool made = false;     // the scratch file holds the whole output
  bool changed = false;  // the archive is no longer the listed one: the run stops
  bool kept = false;     // the output is one the user keeps: not written
  bool beside = false;   // written under another name, beside a kept file (Keep both)
  std::string error;     // why the row failed
  std::string warning;   // what was left out of a row put in place (bytes after its member)
  std::unique_ptr<ScratchFile> out;
  std::string output;  // final output file
  std::string key;     // its key where file names fold (kFileNamesFold), else empty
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

// Where file names fold: the file system's key of the output <type>/<file>
// below the root; empty when either is a name the system reduces to nothing.
std::string OutputKey(const std::string& type, const std::string& file) {
  const std::string type_key = FileNameKey(type), file_key = FileNameKey(file);
  if ((!type.empty() && type_key.empty()) || file_key.empty()) return {};
  return type_key + "/" + file_key;
}

// The output's folder (made when missing) and name; false with the reason.
bool Prepare(const ExtractContext& ctx, ExtractItem& item, std::string_view extension, fs::path& folder) {
  const EntryRow& row = item.row;
  const std::string type = GameToUtf8(row.object_type, ctx.page), name = GameToUtf8(row.object_name, ctx.page);
  if (!IsSafeComponent(type, true) || !IsSafeComponent(name, false)) {
    item.error = "the entry's name is not a safe file name (empty, \".\", \"..\", or holding /, \\, : or NUL)";
    return false;
  }
  if constexpr (kFileNamesFold) {
    item.key = OutputKey(type, name + std::string(extension));
    if (item.key.empty()) {
      item.error = "the entry's name is not a file name on this system (only dots and spaces)";
      return false;
    }
  }
  folder = ToPath(ctx.root + type + "/");
  item.output = ctx.root + type + "/" + name + std::string(extension);
  {
    std::lock_guard<std::mutex> hold(ctx.folders_lock);
    if (ctx.folders.contains(type)) return true;
  }
  // Another run (or worker) may make the folder at the same moment: what
  // counts is that it is there.
  std::error_code ec;
  fs::create_directory(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    item.error = "cannot create the folder " + PathText(folder);
    return false;
  }
  std::lock_guard<std::mutex> hold(ctx.folders_lock);
  ctx.folders.insert(type);
  return true;
}

// The archive must still be the file that was listed; false (and
// item.changed) when it is not.
bool CheckListed(const ExtractContext& ctx, std::FILE* archive, ExtractItem& item) {
  if (!ctx.listed) return true;
  const auto now = IdentityOf(archive);
  item.changed = !now || !(*now == *ctx.listed);
  return !item.changed;
}

// The payload of a row must lie inside the archive (as listed, when it was).
bool InArchive(const ExtractContext& ctx, std::FILE* archive, ExtractItem& item) {
  const std::optional<FileIdentity> id = ctx.listed ? ctx.listed : IdentityOf(archive);
  if (id && uint64_t(item.row.offset) + item.row.stored_size <= id->size) return true;
  item.error = h4r::BeyondTheEnd(item.row.offset, item.row.stored_size);
  return false;
}

// One routine for every kind: the payload into a scratch file beside the
// output; the kind's header is dropped, straight from the archive (stored
// kinds) or from the unpacked data. The scratch file is put in place later,
// in row order (see Finish).
void MakeOutput(const ExtractContext& ctx, ExtractItem& item) {
  const h4r::EntryKind& kind = h4r::KindOf(item.row.object_type);
  std::FILE* archive = ctx.archive;
  fs::path folder;
  if (!Prepare(ctx, item, kind.extension, folder)) return;
  if (ctx.choices && (ctx.choices->kept.contains(item.output) || ctx.kept_keys.contains(item.key))) {
    item.kept = true;
    return;
  }
  if (ctx.choices) {
    if (const auto other = ctx.choices->beside.find(item.output); other != ctx.choices->beside.end()) {
      item.output = other->second;
      item.beside = true;
      if constexpr (kFileNamesFold) item.key.clear();  // a name of its own, chosen free
    }
  }
  if (!InArchive(ctx, archive, item)) return;
  item.out = std::make_unique<ScratchFile>(folder);
  if (!item.out->ok()) {
    item.error = "cannot create a work file in " + PathText(folder) + ": " + item.out->error();
    item.out.reset();
    return;
  }
  // Read by position: every worker reads through the one open archive.
  h4r::PayloadReader payload(archive, item.row.offset, item.row.stored_size, kind.gzipped, item.row.unpacked_size);
  bool ok = payload.CopyTo(item.out->file(), kind.header_size);
  if (!ok) item.error = payload.Reason() + (payload.fault() == h4r::PayloadFault::kDamaged ? " (gzclose Error.)" : "");
  // Bytes after the member (tape padding, junk) are no part of the entry, as
  // verify says: the file gets the member's bytes, the row a warning.
  if (const uint64_t after = ok ? payload.after_members() : 0) {
    std::fflush(item.out->file());
    const off_t end = ftello(item.out->file());
    ok = end >= 0 && uint64_t(end) >= after && TruncateFile(item.out->file(), uint64_t(end) - after);
    if (!ok) item.error = "cannot cut the bytes after its gzip member from the output";
    item.warning = std::to_string(after) + " bytes follow the gzip member; they were left out of the file";
  }
  // Everything read came from the listed archive, or nothing is kept (and a
  // failure that a change of the archive caused is reported as that change).
  item.made = CheckListed(ctx, archive, item) && ok;
  if (!item.made) item.out.reset();
}

}  // namespace

std::string OutputFileOf(const EntryRow& row, CodePage page) {
  return GameToUtf8(row.object_type, page) + "/" + GameToUtf8(row.object_name, page) +
         std::string(h4r::KindOf(row.object_type).extension);
}

std::string ExtractedFileOf(const EntryRow& row, CodePage page) { return "extracted/" + OutputFileOf(row, page); }

struct Extractor::Pool : OrderedPool<ExtractItem> {
  using OrderedPool::OrderedPool;
};

Extractor::Extractor(std::FILE* archive, const std::string& archive_path, const std::string& workspace,
                     std::optional<FileIdentity> listed, int jobs, std::optional<CodePage> page)
    : ctx_(new ExtractContext{archive, archive_path, workspace, workspace + "extracted/", listed,
                              page ? *page : WorkspaceCodePage(workspace)}) {
  pool_ = std::make_unique<Pool>(
      jobs, [this](ExtractItem& item, int) { MakeOutput(*ctx_, item); },
      [this](ExtractItem& item) { return Finished(item); });
}

Extractor::~Extractor() = default;

bool Extractor::Extract(const EntryRow& row) {
  if (report.Fatal() || pool_->stopped()) return false;
  // A row with nothing to unpack (an extra object) is settled here: handing
  // each to the pool would cost more than the row itself.
  if (!row.Extractable()) {
    if (OnRowDone) OnRowDone();
    return true;
  }
  ExtractItem item;
  item.row = row;
  return pool_->Submit(std::move(item));
}

void Extractor::Finish() { pool_->Finish(); }

void Extractor::SetRoot(const std::string& folder) { ctx_->root = folder; }

void Extractor::SetChoices(const OutputChoices* choices) {
  ctx_->choices = choices;
  ctx_->kept_keys.clear();
  if (!kFileNamesFold || !choices) return;
  // A kept file is kept under every name the system takes for it.
  for (const std::string& file : choices->kept) {
    if (!file.starts_with(ctx_->root)) continue;
    const std::string below = file.substr(ctx_->root.size());
    const size_t slash = below.find('/');
    if (slash == std::string::npos) continue;
    const std::string key = OutputKey(below.substr(0, slash), below.substr(slash + 1));
    if (!key.empty()) ctx_->kept_keys.insert(key);
  }
}

namespace {
// Where file names fold: true (the row failed, its reason in item.error) when
// an earlier row's output of another name is the same file on this system.
// Rows with one output name do not collide: the later one's file stays, as on
// every system.
bool Collides(const ExtractContext& ctx, ExtractItem& item) {
  if (item.key.empty()) return false;
  const auto at = ctx.claimed.find(item.key);
  if (at == ctx.claimed.end() || at->second.output == item.output) return false;
  item.error = "its file is the same file as " + at->second.object_name + "'s on this system (" +
               PathText(ToPath(at->second.output).make_preferred()) +
               "): file names that differ only in case or in trailing dots or spaces are one name here";
  return true;
}

// The row's output is written or kept: later rows are looked at against it.
void Claim(ExtractContext& ctx, const ExtractItem& item) {
  if (!item.key.empty()) ctx.claimed[item.key] = {item.row.object_name, item.output};
}

// The version of the output the user was asked about (or this run wrote),
// which the commit may replace; nothing when any may be. True when the
// output is there now but was not then: made since, so the user's.
bool AppearedSince(const ExtractContext& ctx, const std::string& output, std::optional<FileIdentity>& expected) {
  if (!ctx.choices || !ctx.choices->seen_all) return false;
  if (const auto own = ctx.written.find(output); own != ctx.written.end()) {
    expected = own->second;
    return false;
  }
  if (const auto seen = ctx.choices->seen.find(output); seen != ctx.choices->seen.end()) {
    expected = seen->second;
    return false;
  }
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(ToPath(output), ec));
}

// Puts the row's scratch file in place; false with item.error, or with
// item.kept when the output changed on disk since the user was asked.
bool Commit(ExtractContext& ctx, ExtractItem& item) {
  std::optional<FileIdentity> expected;
  if (AppearedSince(ctx, item.output, expected)) {
    item.kept = true;
    return false;
  }
  Why why;
  if (!item.out->CommitTo(item.output, why, expected ? &*expected : nullptr)) {
    if (why.fault == Fault::kChanged)
      item.kept = true;
    else
      item.error = why.text;
    return false;
  }
  if (ctx.choices && ctx.choices->seen_all) {
    if (const auto now = IdentityOfFile(item.output)) ctx.written[item.output] = *now;
  }
  return true;
}
}  // namespace

bool Extractor::Finished(ExtractItem& item) {
  // A kept row writes nothing, so it cannot overwrite another's file.
  if (item.made && Collides(*ctx_, item)) {
    item.made = false;
    item.out.reset();
  }
  // Outputs are put in place in row order: of two rows with one output
  // name, the later one's stays, as when they are extracted one by one.
  if (!item.kept && item.made && !Commit(*ctx_, item)) item.made = false;
  item.out.reset();
  if (item.kept) {
    report.kept.push_back(item.row.object_name);
    report.kept_files.push_back(item.output);
    Claim(*ctx_, item);
  } else {
    ++report.attempted;
    if (item.made) Claim(*ctx_, item);
    if (item.made && item.beside) report.written_beside.push_back(item.output);
    if (item.made && !item.warning.empty())
      report.Warn(item.row.object_name + ": " + item.warning, ctx_->archive_path, item.row.object_name);
    if (item.changed) {
      report.Stop(ChangedText(ctx_->archive_path), ctx_->archive_path);
      return false;
    }
    if (!item.made) {
      const ExtractFailure failure{item.row.object_name, item.error};
      report.AddFailure(failure, ctx_->archive_path, !OnFailure);
      if (OnFailure) OnFailure(failure);
    }
  }
  if (OnRowDone) OnRowDone();
  return true;
}

FilePtr OpenListedArchive(const std::string& path, const FileIdentity* listed, Result& report) {
  std::string note;
  FilePtr f(OpenInputFile(path, note));
  if (!f) {
    report.Stop(CannotOpen(path, note), path);
    return nullptr;
  }
  if (listed) {
    // The same file, and its index still the bytes that were listed.
    const auto now = IdentityOf(f.get());
    if (!now || !(*now == *listed) || !h4r::IndexAsListed(f.get(), *listed)) {
      report.Stop(ChangedText(path), path);
      return nullptr;
    }
  }
  return f;
}

namespace {
std::optional<FileIdentity> Listed(const FileIdentity* listed) {
  return listed ? std::optional<FileIdentity>(*listed) : std::nullopt;
}
}  // namespace

ExtractReport ExtractRow(const std::string& archive_path, const std::string& workspace, const EntryRow& row,
                         const FileIdentity* listed, const OutputChoices* choices) {
  ExtractReport report;
  FilePtr archive = OpenListedArchive(archive_path, listed, report);
  if (!archive) return report;
  Extractor x(archive.get(), archive_path, workspace, Listed(listed), 1);
  x.SetChoices(choices);
  x.Extract(row);
  x.Finish();
  return x.report;
}

namespace {
template <class RowAt>
ExtractReport ExtractEach(const std::string& archive_path, const std::string& workspace, size_t count, RowAt row_at,
                          ProgressSink& progress, const FileIdentity* listed, int jobs,
                          std::optional<CodePage> page = std::nullopt, const std::string* root = nullptr,
                          const OutputChoices* choices = nullptr) {
  ExtractReport report;
  FilePtr archive = OpenListedArchive(archive_path, listed, report);
  if (!archive) return report;
  Extractor x(archive.get(), archive_path, workspace, Listed(listed), jobs, page);
  if (root) x.SetRoot(*root);
  x.SetChoices(choices);
  size_t rows_done = 0;
  x.OnRowDone = [&progress, &rows_done] {
    ++rows_done;
    progress.Step();
  };
  progress.Start(int64_t(count));
  bool cancelled = false;
  try {
    for (size_t i = 0; i < count; ++i) {
      // Rows handed over before the call-off are finished: their files are whole.
      if ((cancelled = progress.Cancelled()) || !x.Extract(row_at(i))) break;
    }
    x.Finish();
  } catch (...) {
    progress.Finish();
    throw;
  }
  progress.Finish();
  if (cancelled && !x.report.Fatal())
    x.report.Cancel("Cancelled after " + std::to_string(rows_done) + " of " + std::to_string(count) + " rows: " +
                        std::to_string(x.report.attempted - int(x.report.failed.size())) + " files extracted to " +
                        (root ? *root : PathText(fs::path(workspace) / "extracted")) + ", none half-written.",
                    archive_path);
  return x.report;
}
}  // namespace

ExtractReport ExtractAll(const std::string& archive_path, const std::string& workspace,
                         const std::vector<EntryRow>& rows, ProgressSink& progress, const FileIdentity* listed,
                         int jobs, std::optional<CodePage> page, const OutputChoices* choices) {
  return ExtractEach(
      archive_path, workspace, rows.size(), [&](size_t i) -> const EntryRow& { return rows[i]; }, progress, listed,
      jobs, page, nullptr, choices);
}

ExtractReport ExtractAllInto(const std::string& archive_path, const std::string& folder, CodePage page,
                             const std::vector<EntryRow>& rows, ProgressSink& progress, const FileIdentity* listed,
                             int jobs, const OutputChoices* choices) {
  const std::string root = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  return ExtractEach(
      archive_path, root, rows.size(), [&](size_t i) -> const EntryRow& { return rows[i]; }, progress, listed, jobs,
      page, &root, choices);
}

ExtractReport ExtractAll(const std::string& archive_path, const std::string& workspace, const EntryList& rows,
                         ProgressSink& progress, const FileIdentity* listed, int jobs, const OutputChoices* choices) {
  return ExtractEach(
      archive_path, workspace, rows.size(), [&](size_t i) { return rows.Extractable(i) ? rows.At(i) : EntryRow{}; },
      progress, listed, jobs, std::nullopt, nullptr, choices);
}

namespace {
// True when the file `output` exists and its bytes are not what the row's
// entry unpacks to (its kind's header dropped). An entry that cannot be read
// counts as the same: its extraction fails and replaces nothing.
bool OutputDiffers(std::FILE* archive, const EntryRow& row, const std::string& output) {
  std::string note;
  FilePtr file(OpenInputFile(output, note));
  if (!file) return false;  // not there, or not a regular file (which extraction does not replace)
  const h4r::EntryKind& kind = h4r::KindOf(row.object_type);
  h4r::PayloadReader payload(archive, row.offset, row.stored_size, kind.gzipped, row.unpacked_size);
  constexpr size_t kBlock = 64 * 1024;
  std::vector<unsigned char> unpacked(kBlock), held(kBlock);
  uint64_t skip = kind.header_size;
  for (;;) {
    int64_t n = payload.Read(unpacked.data(), kBlock);
    if (n < 0) return false;
    if (n == 0) break;
    size_t from = 0;
    if (skip > 0) {
      from = size_t(std::min<uint64_t>(skip, uint64_t(n)));
      skip -= from;
    }
    const size_t want = size_t(n) - from;
    if (want == 0) continue;
    if (std::fread(held.data(), 1, want, file.get()) != want) return true;  // the file is shorter
    if (std::memcmp(held.data(), unpacked.data() + from, want) != 0) return true;
  }
  return std::fgetc(file.get()) != EOF;  // longer
}

template <class RowAt>
EditedOutputs FindEdited(const std::string& archive_path, const std::string& root, CodePage page, size_t count,
                         RowAt row_at, ProgressSink& progress, const FileIdentity* listed, const KnownOutput& known) {
  EditedOutputs found;
  FilePtr archive = OpenListedArchive(archive_path, listed, found);
  if (!archive) return found;
  const std::string folder = root.empty() || root.back() == '/' ? root : root + "/";
  // The outputs already there (a look each): most extractions write new
  // files, and only those there are compared, with progress.
  std::vector<std::pair<size_t, std::string>> there;
  for (size_t i = 0; i < count; ++i) {
    const EntryRow row = row_at(i);
    if (!row.Extractable()) continue;
    std::string output = folder + OutputFileOf(row, page);
    std::error_code ec;
    if (!fs::is_regular_file(ToPath(output), ec)) continue;
    // As it is when the user is asked: an extraction replaces only this version.
    if (const auto id = IdentityOfFile(output)) found.seen[output] = *id;
    there.emplace_back(i, std::move(output));
  }
  if (there.empty()) return found;
  progress.Start(int64_t(there.size()));
  for (const auto& [i, output] : there) {
    if (progress.Cancelled()) {
      found.Cancel("Cancelled while looking for changed files in " + folder, archive_path);
      break;
    }
    const EntryRow row = row_at(i);
    const std::optional<bool> settled = known ? known(output) : std::nullopt;
    if (settled ? *settled : OutputDiffers(archive.get(), row, output)) {
      found.files.push_back(output);
      found.object_names.push_back(row.object_name);
      found.beside.push_back(BesideName(output, h4r::KindOf(row.object_type).extension));
    }
    progress.Step();
  }
  progress.Finish();
  return found;
}
}  // namespace

EditedOutputs FindEditedOutputs(const std::string& archive_path, const std::string& root, CodePage page,
                                const std::vector<EntryRow>& rows, ProgressSink& progress, const FileIdentity* listed,
                                const KnownOutput& known) {
  return FindEdited(
      archive_path, root, page, rows.size(), [&](size_t i) -> const EntryRow& { return rows[i]; }, progress, listed,
      known);
}

EditedOutputs FindEditedOutputs(const std::string& archive_path, const std::string& root, CodePage page,
                                const EntryList& rows, ProgressSink& progress, const FileIdentity* listed,
                                const KnownOutput& known) {
  return FindEdited(
      archive_path, root, page, rows.size(), [&](size_t i) { return rows.Extractable(i) ? rows.At(i) : EntryRow{}; },
      progress, listed, known);
}

std::string BesideName(const std::string& file, std::string_view extension) {
  const bool has_extension = !extension.empty() && file.size() > extension.size() && file.ends_with(extension);
  const std::string stem = has_extension ? file.substr(0, file.size() - extension.size()) : file;
  const std::string end = has_extension ? std::string(extension) : std::string();
  std::string name;
  for (int n = 1; n < 10000; ++n) {
    name = stem + (n == 1 ? " (archive)" : " (archive " + std::to_string(n) + ")") + end;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(ToPath(name), ec))) break;
  }
  return name;
}

void ExtractReport::AddFailure(const ExtractFailure& failure, const std::string& archive, bool keep) {
  Fail(ExtractFailureMessage(failure), archive, failure.object_name);
  if (keep) failed.push_back(failure);
}

std::string ExtractFailureMessage(const ExtractFailure& f) {
  return "Cannot extract " + f.object_name + ": " + f.reason;
}

std::string ExtractAllMessage(const ExtractReport& report) {
  if (report.Fatal()) return report.First(Grade::kFatal);
  if (report.failed.empty() && report.grade() == Grade::kWarning) {
    std::vector<std::string> lines;
    for (const Message& m : report.messages())
      if (m.grade == Grade::kWarning) lines.push_back(m.text);
    return "Every file was extracted; " + std::to_string(lines.size()) +
           " with a warning:" + FirstAndMore(lines, kFailuresShown);
  }
  if (report.failed.empty()) return "All files sucesfully extracted.";
  std::vector<std::string> lines;
  for (const ExtractFailure& f : report.failed) lines.push_back(f.object_name + ": " + f.reason);
  return std::to_string(report.failed.size()) + " of " + std::to_string(report.attempted) +
         " files could not be extracted:" + FirstAndMore(lines, kFailuresShown);
}

}  // namespace vantrel
