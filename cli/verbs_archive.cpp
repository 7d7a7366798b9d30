// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli list / extract: the explorer's index reader and Extract all.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "explorer/core/extract.h"
#include "explorer/core/inspect.h"
#include "explorer/core/listing.h"
#include "explorer/core/workspace.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "progress_line.h"
#include "text.h"
#include "verbs.h"

namespace vantrel::cli {

namespace {

// diff --export: the mod was written, and some of its entries are damaged (as in NEW).
constexpr int kDamagedExport = 3;

// Prints each row as its six cells separated by tabs, escaped so that a name
// holding a tab or a line break cannot make a field or a row of its own.
class PrintRows final : public RowSink {
 public:
  explicit PrintRows(const std::string& name_pattern) : pattern_(name_pattern) {}
  uint32_t printed = 0;
  void AddEntryRow(const EntryRow& row, int) override {
    if (!pattern_.Matches(SearchedName(row.object_name, row.extra))) return;  // an empty pattern keeps every row
    ++printed;
    for (int c = 0; c < kEntryColumns; ++c) {
      const std::string cell = EscapeField(row.Cell(c));
      std::fwrite(cell.data(), 1, cell.size(), stdout);
      std::fputc(c == kEntryColumns - 1 ? '\n' : '\t', stdout);
    }
  }

 private:
  NamePattern pattern_;  // made once, tried on every row
};

class NoGame final : public GameRegistry {
 public:
  std::optional<std::filesystem::path> InstallFolder() override { return std::nullopt; }
};

// Extracts each listed row as the index reader hands it over: no row is kept,
// so memory stays flat however many records the index holds; failures are
// printed as they happen.
class ExtractRows final : public RowSink {
 public:
  ExtractRows(Extractor& x, const std::set<std::string>& wanted) : x_(x), wanted_(wanted) {}
  void AddEntryRow(const EntryRow& row, int) override {
    if (!wanted_.empty()) {
      if (!wanted_.count(row.object_name)) return;
      found.insert(row.object_name);
    }
    x_.Extract(row);  // after a fatal fault (the archive changed) it extracts nothing more
  }
  std::set<std::string> found;

 private:
  Extractor& x_;
  const std::set<std::string>& wanted_;
};

// With names given, the progress counts the entries asked for, not the
// index's records: the index reader's steps are passed over, and each row
// finished is one step.
class NamedProgress final : public ProgressSink {
 public:
  NamedProgress(ProgressSink& line, size_t names) : line_(line), names_(names) {}
  void Start(int64_t maximum) override { line_.Start(names_ ? int64_t(names_) : maximum); }
  void Step() override {
    if (!names_) line_.Step();
  }
  void RowDone() {
    if (names_) line_.Step();
  }
  void Finish() override { line_.Finish(); }
  bool Cancelled() override { return line_.Cancelled(); }

 private:
  ProgressSink& line_;
  size_t names_;
};

}  // namespace

int ListVerb(const ParsedArgs& a) {
  const char* verb = "list";
  if (a.operands.size() != 1) return Usage(verb);
  const std::string& archive = a.operands[0];
  WorkingOn(archive);
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  PrintRows rows(a.Option("--name"));
  NullProgress progress;
  const IndexReport report = ReadArchiveIndex(archive, a.Option("--type"), rows, progress);
  std::fflush(stdout);
  PrintMessages(report);
  std::fprintf(stderr, "%u\n", rows.printed);
  return report.Ok() ? 0 : 2;  // damage of any grade: the listing is not the whole archive
}

int ExtractVerb(const ParsedArgs& a) {
  const char* verb = "extract";
  int jobs = 0;
  if (a.operands.empty() || !JobsOption(a, jobs)) return Usage(verb);
  const std::string archive = a.operands[0];
  const std::string workspace_dir = a.Has("--workspace") ? a.Option("--workspace") : ".";
  CodePage page;
  if (!NamesCodePage(a, workspace_dir, page)) return Usage(verb);
  // The names asked for, as the archive holds them.
  std::set<std::string> wanted;
  for (auto it = a.operands.begin() + 1; it != a.operands.end(); ++it) wanted.insert(GameName(*it, page).value_or(*it));
  WorkingOn(archive);

  std::error_code ec;
  std::filesystem::create_directories(ToPath(workspace_dir), ec);
  Session vars;
  NoGame no_game;
  SetUpWorkspace(vars, std::filesystem::absolute(ToPath(workspace_dir), ec), no_game);

  // Index and payloads are read through this one open file: what is listed is
  // what is extracted, even when the archive is replaced meanwhile.
  std::string note;
  FilePtr file(OpenInputFile(archive, note));
  if (!file) {
    std::fprintf(stderr, "%s\n", TerminalSafe(CannotOpen(archive, note)).c_str());
    return 2;
  }
  Extractor x(file.get(), archive, vars.workspace, IdentityOf(file.get()), jobs, page);
  uint64_t failed = 0;
  ProgressLine progress("extract", "entries", a.Has("--quiet"));
  x.OnFailure = [&failed, &progress](const ExtractFailure& f) {
    progress.Finish();  // the line goes; the next step draws it again under the message
    std::fprintf(stderr, "%s\n", TerminalSafe(ExtractFailureMessage(f)).c_str());
    ++failed;
  };
  ExtractRows rows(x, wanted);
  NamedProgress counted(progress, wanted.size());
  x.OnRowDone = [&counted] { counted.RowDone(); };
  const IndexReport index = ReadArchiveIndex(file.get(), archive, a.Option("--type"), rows, counted);
  x.Finish();
  if (x.report.Fatal()) {
    std::fprintf(stderr, "%s\n", TerminalSafe(x.report.First(Grade::kFatal)).c_str());
    return ExitStatus(Grade::kFatal);
  }
  // Rows put in place with something left out (bytes after their member):
  // named, as verify names them, and the run ends with 1.
  bool warned = false;
  for (const Message& m : x.report.messages())
    if (m.grade == Grade::kWarning) {
      std::fprintf(stderr, "%s\n", TerminalSafe(m.text).c_str());
      warned = true;
    }
  // Damage in the index leaves entries out of the run: they failed.
  PrintMessages(index);
  int status = ExitStatus(index.Ok() && !warned ? Grade::kOk : Grade::kFailed);
  for (const std::string& name : wanted) {
    if (!rows.found.count(name)) {
      std::fprintf(stderr, "%s: no entry named %s\n", TerminalSafe(archive).c_str(),
                   TerminalSafe(GameToUtf8(name, page)).c_str());
      status = 1;
    }
  }
  std::fprintf(stderr, "%llu extracted, %llu failed\n",
               static_cast<unsigned long long>(uint64_t(x.report.attempted) - failed),
               static_cast<unsigned long long>(failed));
  return std::max(status, ExitStatus(x.report.grade()));
}

int VerifyVerb(const ParsedArgs& a) {
  const char* verb = "verify";
  int jobs = 0;
  if (a.operands.size() != 1 || !JobsOption(a, jobs)) return Usage(verb);
  const std::string& archive = a.operands[0];
  WorkingOn(archive);
  const VerifyReport r = [&] {
    ProgressLine progress("verify", "entries", a.Has("--quiet"));
    return VerifyArchive(archive, progress, jobs);
  }();
  for (const BadEntry& b : r.bad) {
    const std::string line =
        EscapeField(b.object_type) + "\t" + EscapeField(b.object_name) + "\t" + EscapeField(b.reason) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", TerminalSafe(VerifySummary(archive, r)).c_str());
  return ExitStatus(r.grade());
}

int DiffVerb(const ParsedArgs& a) {
  const char* verb = "diff";
  if (a.operands.size() != 2) return Usage(verb);
  WorkingOn(a.operands[1]);
  const DiffReport r = DiffArchives(a.operands[0], a.operands[1]);
  if (r.Fatal()) {
    PrintMessages(r);
    return 2;
  }
  for (const EntryChange& c : r.changes) {
    const std::string line =
        std::string(1, c.kind) + "\t" + EscapeField(c.object_type) + "\t" + EscapeField(c.object_name) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  std::fflush(stdout);
  std::fprintf(stderr, "%zu differences\n", r.changes.size());
  if (a.Has("--export")) {
    // The added and changed entries as a mod of their own.
    const std::string& mod = a.Option("--export");
    const ExportReport exported = ExportChanges(a.operands[1], r, mod);
    if (exported.Fatal()) {
      PrintMessages(exported);
      return 2;
    }
    PrintMessages(exported);  // damaged entries, as verify names them
    std::fprintf(
        stderr, "%u entries exported to %s%s\n", exported.exported, TerminalSafe(mod).c_str(),
        exported.damaged.empty() ? "" : ("; " + std::to_string(exported.damaged.size()) + " of them damaged").c_str());
    // A mod that carries damaged entries has a status of its own: a script
    // tells it from a clean export (1, "they differ").
    if (!exported.damaged.empty()) return kDamagedExport;
  }
  return r.changes.empty() ? 0 : 1;
}

int GameVerb(const ParsedArgs& a) {
  const char* verb = "game";
  if (!a.operands.empty()) return Usage(verb);
#ifdef _WIN32
  auto registry = SystemGameRegistry();
  const char* where = "the registry";
#else
  auto registry = std::make_unique<WineGameRegistry>(a.Has("--prefix") ? ToPath(a.Option("--prefix"))
                                                                       : WineGameRegistry::DefaultPrefix());
  const char* where = "the Wine prefix's registry";
#endif
  const GameInstall game = DetectGame(*registry);
  if (!game.found) {
    std::fprintf(stderr, "The game was not found: %s names no install folder (value %s).\n", where,
                 std::string(kGameRegistryValue).c_str());
    return 1;
  }
  const std::string line = EscapeField(game.data_folder) + "\t" + EscapeField(game.version) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}

}  // namespace vantrel::cli
