// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli pack / preset: the mod packer's archive writer and preset lists.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "plugins/sabrel/core/preset_list.h"
#include "progress_line.h"
#include "text.h"
#include "verbs.h"

namespace vantrel::cli {

using namespace vantrel::sabrel;

namespace {

// A file named on the command line as the packer window sees it: its folder
// (absolute, with a final separator) and its name.
struct FolderAndName {
  std::string folder, name;
};
FolderAndName SplitFile(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(ToPath(file), ec);
  return {PathText(p.parent_path()) + char(std::filesystem::path::preferred_separator), PathText(p.filename())};
}

// Rows for files as the packer window adds them. A file that can't be measured keeps
// its row (with no size), so the packing run names it among the rows left
// out; `unmeasured` is set then. Work files of an interrupted run are never
// inputs: they are skipped with a note.
std::vector<PackRow> RowsFromFiles(const Args& files, bool& unmeasured) {
  std::vector<PackRow> rows;
  for (const std::string& f : files) {
    const auto [folder, name] = SplitFile(f);
    if (IsScratchName(name)) {
      std::fprintf(stderr, "%s skipped: a work file of an interrupted run, not an input\n", f.c_str());
      continue;
    }
    Result measured;
    rows.push_back(MakeRowFromFile(folder, name, &measured));
    if (!measured.Succeeded()) unmeasured = true;
  }
  return rows;
}

// Prints a preset list's rows: object type, object name, size, folder.
void PrintPresetRows(const PresetGrid& grid) {
  for (const PackRow& r : RowsFromPreset(grid)) {
    const std::string line = EscapeField(r.object_type) + "\t" + EscapeField(r.object_name) + "\t" +
                             EscapeField(r.size) + "\t" + EscapeField(r.source_folder) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

// The developer path every entry records: --developer-path, else the rule
// over the workspace (--workspace, else the current folder).
std::function<std::string(const PackRow&)> DeveloperPaths(const ParsedArgs& a, CodePage page) {
  const std::string workspace = a.Has("--workspace") ? a.Option("--workspace") : ".";
  std::optional<std::string> chosen;
  if (a.Has("--developer-path")) chosen = a.Option("--developer-path");
  return DeveloperPathRule(workspace, chosen, page);
}

}  // namespace

int PackVerb(const ParsedArgs& a) {
  const char* verb = "pack";
  int jobs = 0;
  CodePage page;
  Compression compression;
  if (a.operands.empty() || !JobsOption(a, jobs) || !NamesCodePage(a, ".", page) || !CompressionOption(a, compression))
    return Usage(verb);
  const bool from_preset = a.Has("--preset");
  if (from_preset ? a.operands.size() != 1 : a.operands.size() < 2) return Usage(verb);
  const std::string& output = a.operands[0];
  WorkingOn(output);
  bool unmeasured = false;
  std::vector<PackRow> rows;
  if (from_preset) {
    PresetGrid grid;
    const Result loaded = LoadPresetList(a.Option("--preset"), grid);
    if (!loaded.Succeeded()) {
      PrintMessages(loaded);
      return ExitStatus(loaded.grade());
    }
    rows = EntriesOfPreset(grid);
  } else {
    rows = RowsFromFiles(Args(a.operands.begin() + 1, a.operands.end()), unmeasured);
  }
  if (NothingToPack(rows)) {
    std::fprintf(stderr, "Nothing to pack: the first entry has no object type.\n");
    return 1;
  }
  PackOptions options;
  options.jobs = jobs;
  options.page = page;
  options.compression = compression;
  options.developer_path = DeveloperPaths(a, page);
  const PackResult r = [&] {
    ProgressLine progress("pack", "files", a.Has("--quiet"));
    return MakeArchive(rows, output, progress, options);
  }();
  std::fprintf(stderr, "%s\n", TerminalSafe(PackMessage(r)).c_str());
  return std::max(ExitStatus(r.grade()), ExitStatus(unmeasured ? Grade::kFailed : Grade::kOk));
}

int UpdateVerb(const ParsedArgs& a) {
  const char* verb = "update";
  // The arguments after --remove (up to "--") are names to remove; the others files.
  const Args& files = a.operands;
  const std::vector<std::string>& remove = a.Rest("--remove");
  if (files.empty() || (files.size() == 1 && remove.empty())) return Usage(verb);
  const std::string archive = files[0];
  WorkingOn(archive);
  bool unmeasured = false;
  CodePage page;
  UpdateOptions options;
  if (!NamesCodePage(a, ".", page) || !CompressionOption(a, options.compression)) return Usage(verb);
  const std::vector<PackRow> rows = RowsFromFiles(Args(files.begin() + 1, files.end()), unmeasured);
  const UpdateResult r = [&] {
    ProgressLine progress("update", "files", a.Has("--quiet"));
    return UpdateArchive(archive, rows, remove, progress, page, options, DeveloperPaths(a, page));
  }();
  std::fprintf(stderr, "%s\n", TerminalSafe(UpdateSummary(archive, r)).c_str());
  return std::max(ExitStatus(r.grade()), ExitStatus(unmeasured && !r.Fatal() ? Grade::kFailed : Grade::kOk));
}

int PresetVerb(const ParsedArgs& a) {
  const char* verb = "preset";
  CodePage page;
  if (!NamesCodePage(a, ".", page)) return Usage(verb);
  const Args& args = a.operands;
  if (args.size() >= 3 && args[0] == "save") {
    WorkingOn(args[1]);
    bool all_ok = true;
    std::vector<PackRow> rows;
    for (const std::string& f : Args(args.begin() + 2, args.end())) {
      const auto [folder, name] = SplitFile(f);
      Result measured;
      const PackRow row = MakeRowFromFile(folder, name, &measured);
      PrintMessages(measured);
      if (measured.Succeeded())
        rows.push_back(row);
      else
        all_ok = false;
    }
    const std::string path = ChangeFileExt(args[1], ".set");
    // A name the archive could not hold in the code page would fail every pack of the list.
    for (size_t i = 0; i < rows.size(); ++i) {
      std::string why;
      if (!GameName(rows[i].object_name, page, &why)) {
        std::fprintf(stderr, "Cannot Create %s: row %zu (%s): %s; nothing was written.\n", path.c_str(), i + 1,
                     rows[i].object_name.c_str(), why.c_str());
        return 2;
      }
    }
    const Result saved = WritePresetList(path, PresetFromRows(rows));
    if (!saved.Succeeded()) {
      PrintMessages(saved);
      return ExitStatus(saved.grade());
    }
    return all_ok ? 0 : 1;
  }
  if (args.size() == 2 && args[0] == "show") {
    WorkingOn(args[1]);
    PresetGrid grid;
    const Result loaded = LoadPresetList(args[1], grid);
    if (!loaded.Succeeded()) {
      PrintMessages(loaded);
      return ExitStatus(loaded.grade());
    }
    PrintPresetRows(grid);
    return 0;
  }
  return Usage(verb);
}

}  // namespace vantrel::cli
