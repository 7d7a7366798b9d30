// SPDX-License-Identifier: GPL-3.0-or-later
// Entry extraction: each listed row becomes an ordinary file under
// workspace/extracted/<object type>/, in the form its object type calls for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gametext.h"
#include "h4r/format.h"
#include "platform/files.h"
#include "platform/sinks.h"
#include "result.h"
#include "session.h"

namespace vantrel {

// Each output is written once, into one scratch file beside it (held by its
// descriptor), straight from the archive, then renamed into place (a file
// there before keeps its permissions; a read-only one is not replaced); a row
// that fails leaves no scratch file and never a partial output. Names that
// are not safe file names (empty, ".", "..", holding /, \, : or NUL) are
// refused. Where the file system folds names together (Windows: case, and
// trailing dots and spaces), a row whose output is the same file as an
// earlier row's of another name fails, naming both; rows with one output name
// write it in turn (the later one's stays).

// The output file of a row, relative to the workspace ("extracted/sound/sound.x.mp3"):
// the object type and name are read in the object names' code page (the
// workspace's, see WorkspaceCodePage) and named in UTF-8.
std::string ExtractedFileOf(const EntryRow& row, CodePage page = CodePage::Windows1252);

// The same below a folder that holds the <object type>/ folders ("sound/sound.x.mp3").
std::string OutputFileOf(const EntryRow& row, CodePage page = CodePage::Windows1252);

// Output files (full paths) an extraction leaves as they are: files the user
// chose to keep (they hold edits of their own).
using KeptOutputs = std::set<std::string>;

// What the user chose for the outputs already there, and how they were when
// asked. Files kept stay as they are; files in `beside` are kept too, the
// entry written under the other name given (Keep both). With `seen_all`,
// `seen` holds every output that was there when the user was asked, with its
// identity: just before its rename each output is looked at again, and one
// changed since (or made since) is kept as the user left it.
struct OutputChoices {
  KeptOutputs kept;
  std::map<std::string, std::string> beside;
  std::unordered_map<std::string, FileIdentity> seen;
  bool seen_all = false;
};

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
  // Every row that failed (messages keep the first 100; this keeps them all).
  std::vector<ExtractFailure> failed;
  // Rows not extracted because their output is one of the kept files, or
  // changed on disk after the user was asked (neither attempted nor
  // failed), by object name; `kept_files` their outputs, in the same order.
  std::vector<std::string> kept;
  std::vector<std::string> kept_files;
  // Entries written beside a kept file (Keep both): the names written.
  std::vector<std::string> written_beside;
  // A row that failed: its message (about the entry, in `archive`), and the
  // row in `failed` when `keep`.
  void AddFailure(const ExtractFailure& failure, const std::string& archive, bool keep = true);
};

// Extracts rows handed over one by one from an archive that is open, for
// callers that list and extract in one pass (rows are not kept). `jobs`
// threads unpack at once (0: one per core; 1: all on the caller's thread);
// outputs are put in place, and failures reported, in the order the rows
// came, so the outcome is the same whatever the number. Every thread reads
// through the one open archive (by position).
class Extractor {
 public:
  // `page`: the object names' code page; the workspace's when not given.
  Extractor(std::FILE* archive, const std::string& archive_path, const std::string& workspace,
            std::optional<FileIdentity> listed, int jobs = 1, std::optional<CodePage> page = std::nullopt);
  ~Extractor();
  // Extracts the row when it is extractable (not an extra object, not empty).
  // False when the run cannot go on (the archive changed: fatal in report).
  bool Extract(const EntryRow& row);
  // Waits for every row handed over; `report` is complete after it.
  void Finish();
  // Outputs go into `folder` (ending with '/'), under <object type>/, in place
  // of the workspace's extracted/. Before the first row.
  void SetRoot(const std::string& folder);
  // Outputs kept there are left as they are (report.kept); where file names
  // fold (Windows), so are those of another name that are the same file.
  // Outputs `beside` names are written under their other name; with
  // `seen_all`, an output changed since it was seen is kept. After SetRoot,
  // before the first row.
  void SetChoices(const OutputChoices* choices);
  ExtractReport report;
  // When set, failures go here instead of into report.failed (which then
  // stays empty however many rows fail). Called on the caller's thread.
  std::function<void(const ExtractFailure&)> OnFailure;
  // Called for each row handed over once it is finished, in order.
  std::function<void()> OnRowDone;

 private:
  bool Finished(struct ExtractItem& item);
  struct Pool;
  std::unique_ptr<struct ExtractContext> ctx_;  // the run's state (extract.cpp)
  std::unique_ptr<Pool> pool_;
};

// The archive opened for reading its entries, or nothing with the fatal
// message in `report`: "Cannot open file ...", or, when `listed` is given and
// the file is no longer that one, "<path> changed since it was listed; open it again".
FilePtr OpenListedArchive(const std::string& path, const FileIdentity* listed, Result& report);

// Extract current / double-click: one row. Fatal "Cannot open file ..." when
// the archive cannot be opened, "<path> changed since it was listed; open it
// again" when `listed` is given and the archive is no longer that file
// (nothing is written then).
ExtractReport ExtractRow(const std::string& archive_path, const std::string& workspace, const EntryRow& row,
                         const FileIdentity* listed = nullptr, const OutputChoices* choices = nullptr);

// Extract all: every extractable row in the order given, one progress step per
// row (skipped ones too) as rows finish. Fatal as ExtractRow; a change found
// midway stops the run. `jobs` as for Extractor (0: one per core); `page`
// names the files as in that code page (by default, the workspace's).
ExtractReport ExtractAll(const std::string& archive_path, const std::string& workspace,
                         const std::vector<EntryRow>& rows, ProgressSink& progress,
                         const FileIdentity* listed = nullptr, int jobs = 0,
                         std::optional<CodePage> page = std::nullopt, const OutputChoices* choices = nullptr);

// Extract to...: as ExtractAll, into the <object type>/ folders of `folder`
// in place of the workspace's extracted/, the names in code page `page`.
ExtractReport ExtractAllInto(const std::string& archive_path, const std::string& folder, CodePage page,
                             const std::vector<EntryRow>& rows, ProgressSink& progress,
                             const FileIdentity* listed = nullptr, int jobs = 0,
                             const OutputChoices* choices = nullptr);

// The same over a compact listing (the explorer's grid).
class EntryList;
ExtractReport ExtractAll(const std::string& archive_path, const std::string& workspace, const EntryList& rows,
                         ProgressSink& progress, const FileIdentity* listed = nullptr, int jobs = 0,
                         const OutputChoices* choices = nullptr);

// Before an extraction writes over files: the outputs (below `root`, the
// folder holding the <object type>/ folders) that exist and hold other bytes
// than the row's entry unpacks to: work of the user's that an extraction
// would destroy. `known` may settle a file without reading it (true: edited,
// false: the archive's bytes, nothing: compare). An entry that cannot be read
// does not count (its extraction fails and replaces nothing). One progress
// step per row; fatal as ExtractAll. `seen` records every output there
// (each looked at once), for OutputChoices.
struct EditedOutputs : Result {
  std::vector<std::string> files;         // full paths, in row order
  std::vector<std::string> object_names;  // their entries
  std::vector<std::string> beside;        // the name a Keep both would give each entry (BesideName)
  std::unordered_map<std::string, FileIdentity> seen;
};

// The name a Keep both gives the archive's entry beside `file`: " (archive)"
// before the kind's extension (or at the end), numbered when that name is
// taken too ("table.one (archive 2)").
std::string BesideName(const std::string& file, std::string_view extension);
using KnownOutput = std::function<std::optional<bool>(const std::string& file)>;
EditedOutputs FindEditedOutputs(const std::string& archive_path, const std::string& root, CodePage page,
                                const std::vector<EntryRow>& rows, ProgressSink& progress, const FileIdentity* listed,
                                const KnownOutput& known = {});
EditedOutputs FindEditedOutputs(const std::string& archive_path, const std::string& root, CodePage page,
                                const EntryList& rows, ProgressSink& progress, const FileIdentity* listed,
                                const KnownOutput& known = {});

// "All files sucesfully extracted." or how many and which rows failed; the
// fatal message when the run could not go on.
std::string ExtractAllMessage(const ExtractReport& report);
// The message for one failed row: "Cannot extract <name>: <reason>".
std::string ExtractFailureMessage(const ExtractFailure& failure);

}  // namespace vantrel
