// Entry extraction: each listed row becomes an ordinary file under
// workspace/extracted/<object type>/, in the form its object type calls for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Variables.h"
#include "h4r/format.h"
#include "platform/files.h"
#include "platform/sinks.h"
#include "result.h"

namespace vantrel {

// One extraction run over an archive that is open for reading.
struct ExtractContext {
  std::FILE* archive = nullptr;
  std::string archive_path;
  std::string workspace;  // ends with '/'
  std::string error;      // why the last routine failed
  // The archive as it was listed: before an output is put in place the open
  // file must still be that one (not rewritten since), else ArchiveChanged.
  std::optional<FileIdentity> listed;
};

// The archive is not the file that was listed (replaced or rewritten since):
// the rows' offsets no longer describe it. "<path> changed since it was
// listed; open it again".
class ArchiveChanged : public PlatformError {
 public:
  explicit ArchiveChanged(const std::string& path);
};

// A name usable as one path component: not empty (unless `may_be_empty`), not
// "." or "..", without '/', '\', ':' or NUL.
bool IsSafeComponent(std::string_view name, bool may_be_empty);

// Dispatches on the object type (exact: "sound", "bink", "game_maps", any
// other). Each routine returns false and sets ctx.error on failure; a failed
// routine leaves no scratch file and never a partial output under the final name.
// Each output is written once, into one scratch file beside it (held by its
// descriptor), straight from the archive, then renamed into place (a file
// there before keeps its permissions; a read-only one is not replaced).
// Throws ArchiveChanged when ctx.listed no longer matches the open archive.
bool ExtractEntry(ExtractContext& ctx, const EntryRow& row);
bool ExtractSound(ExtractContext& ctx, const EntryRow& row);
bool ExtractBink(ExtractContext& ctx, const EntryRow& row);
bool ExtractGameMap(ExtractContext& ctx, const EntryRow& row);
bool ExtractGzipped(ExtractContext& ctx, const EntryRow& row);

// The output file of a row, relative to the workspace ("extracted/sound/sound.x.mp3").
std::string ExtractedFileOf(const EntryRow& row);

struct ExtractFailure {
  std::string object_name;
  std::string reason;
};

// How an extraction went. Failed: rows that could not be extracted, each
// named ("Cannot extract <name>: <reason>"). Fatal: the archive cannot be
// opened, or it changed since it was listed (the run stops there; files
// extracted before stay).
struct ExtractReport : Result {
  int attempted = 0;  // rows that could be extracted (not extra objects, not empty)
  std::vector<ExtractFailure> failed;
};

// Extracts rows one by one from an archive that is open, for callers that
// list and extract in one pass (rows are not kept).
class Extractor {
 public:
  Extractor(std::FILE* archive, const std::string& archive_path, const std::string& workspace,
            std::optional<FileIdentity> listed);
  // Extracts the row when it is extractable (not an extra object, not empty).
  // False when the run cannot go on (the archive changed: fatal in report).
  bool Extract(const EntryRow& row);
  ExtractReport report;
  // When set, failures go here instead of into report.failed (which then
  // stays empty however many rows fail).
  std::function<void(const ExtractFailure&)> OnFailure;

 private:
  ExtractContext ctx_;
};

// Extract current / double-click: one row. Fatal "Cannot open file ..." when
// the archive cannot be opened, the ArchiveChanged text when `listed` is given
// and the archive is no longer that file (nothing is written then).
ExtractReport ExtractRow(const std::string& archive_path, const std::string& workspace, const EntryRow& row,
                         const FileIdentity* listed = nullptr);

// Extract all: every extractable row in the order given, one progress step per
// row (skipped ones too). Fatal as ExtractRow; a change found midway stops
// the run.
ExtractReport ExtractAll(const std::string& archive_path, const std::string& workspace,
                         const std::vector<EntryRow>& rows, ProgressSink& progress,
                         const FileIdentity* listed = nullptr);

// The same over a compact listing (the explorer's grid).
class EntryList;
ExtractReport ExtractAll(const std::string& archive_path, const std::string& workspace, const EntryList& rows,
                         ProgressSink& progress, const FileIdentity* listed = nullptr);

// "All files sucesfully extracted." or how many and which rows failed; the
// fatal message when the run could not go on.
std::string ExtractAllMessage(const ExtractReport& report);
// The message for one failed row: "Cannot extract <name>: <reason>".
std::string ExtractFailureMessage(const ExtractFailure& failure);

}  // namespace vantrel
