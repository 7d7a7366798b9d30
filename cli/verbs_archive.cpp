// vantrel-cli list / extract: the explorer's index reader and Extract all.
#include <cstdio>
#include <filesystem>
#include <set>

#include "explorer/core/decompiler.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "explorer/core/procs.h"
#include "verbs.h"

namespace vantrel::cli {

namespace {

// Prints each row as its six cells separated by tabs.
class PrintRows final : public RowSink {
 public:
  void AddEntryRow(const EntryRow& row, int) override {
    for (int c = 0; c < 6; ++c) {
      const std::string cell = row.Cell(c);
      std::fwrite(cell.data(), 1, cell.size(), stdout);
      std::fputc(c == 5 ? '\n' : '\t', stdout);
    }
  }
};

// Reads "--name VALUE" options out of args; what is left are operands.
bool TakeOption(Args& args, const std::string& name, std::string& value) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      if (i + 1 >= args.size()) return false;
      value = args[i + 1];
      args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
      return true;
    }
  }
  return true;
}

class NoGame final : public GameRegistry {
 public:
  std::optional<std::filesystem::path> InstallFolder() override { return std::nullopt; }
};

}  // namespace

int ListVerb(const Args& in) {
  const char* usage = "vantrel-cli list ARCHIVE [--type TYPE]";
  Args args = in;
  std::string type;
  if (!TakeOption(args, "--type", type) || args.size() != 1) return Usage(usage);
  static char buffer[1 << 20];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  PrintRows rows;
  NullProgress progress;
  const IndexReport report = ReadArchiveIndex(args[0], type, rows, progress);
  std::fflush(stdout);
  for (const std::string& fault : report.faults) std::fprintf(stderr, "%s\n", fault.c_str());
  std::fprintf(stderr, "%u\n", report.listed);
  return report.opened && report.faults.empty() ? 0 : 2;
}

int ExtractVerb(const Args& in) {
  const char* usage = "vantrel-cli extract ARCHIVE [--workspace DIR] [--type TYPE] [OBJECT_NAME...]";
  Args args = in;
  std::string type, workspace_dir = ".";
  if (!TakeOption(args, "--type", type) || !TakeOption(args, "--workspace", workspace_dir) || args.empty())
    return Usage(usage);
  const std::string archive = args[0];
  const std::set<std::string> wanted(args.begin() + 1, args.end());

  std::error_code ec;
  std::filesystem::create_directories(ToPath(workspace_dir), ec);
  Variables vars;
  NoGame no_game;
  SetUpWorkspace(vars, std::filesystem::absolute(ToPath(workspace_dir), ec), no_game);

  RowList list;
  NullProgress progress;
  const IndexReport index = ReadArchiveIndex(archive, type, list, progress);
  if (!index.opened) {
    std::fprintf(stderr, "%s\n", index.faults.front().c_str());
    return 2;
  }
  for (const std::string& fault : index.faults) std::fprintf(stderr, "%s\n", fault.c_str());

  std::vector<EntryRow> rows;
  std::set<std::string> found;
  for (const EntryRow& row : list.rows) {
    if (!wanted.empty() && !wanted.count(row.object_name)) continue;
    found.insert(row.object_name);
    rows.push_back(row);
  }
  int status = index.faults.empty() ? 0 : 1;
  for (const std::string& name : wanted) {
    if (!found.count(name)) {
      std::fprintf(stderr, "%s: no entry named %s\n", archive.c_str(), name.c_str());
      status = 1;
    }
  }
  ExtractReport report;
  try {
    report = ExtractAll(archive, vars.workspace, rows, progress, &vars);
  } catch (const PlatformError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  for (const ExtractFailure& f : report.failed) std::fprintf(stderr, "%s\n", ExtractFailureMessage(f).c_str());
  std::fprintf(stderr, "%d extracted, %zu failed\n", report.attempted - int(report.failed.size()), report.failed.size());
  return report.failed.empty() ? status : 1;
}

}  // namespace vantrel::cli
