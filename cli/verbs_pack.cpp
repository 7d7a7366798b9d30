// vantrel-cli pack / preset: the mod packer's archive writer and preset lists.
#include <cstdio>
#include <filesystem>

#include "plugins/sabrel/core/compiler.h"
#include "platform/files.h"
#include "plugins/sabrel/core/procs.h"
#include "verbs.h"

namespace vantrel::cli {

using namespace vantrel::sabrel;

namespace {

// Rows for files as the packer window adds them: the file's folder (absolute,
// with a final separator) and its name. Files that can't be measured are named
// on stderr and left out.
std::vector<PackRow> RowsFromFiles(const Args& files, bool& all_ok) {
  std::vector<PackRow> rows;
  for (const std::string& f : files) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(ToPath(f), ec);
    try {
      rows.push_back(MakeRowFromFile(PathText(p.parent_path()) + "/", PathText(p.filename())));
    } catch (const PlatformError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      all_ok = false;
    }
  }
  return rows;
}

}  // namespace

int PackVerb(const Args& args) {
  const char* usage = "vantrel-cli pack OUTPUT (FILE... | --preset LIST.set)";
  if (args.size() < 2) return Usage(usage);
  bool all_ok = true;
  std::vector<PackRow> rows;
  if (args[1] == "--preset") {
    if (args.size() != 3) return Usage(usage);
    PresetGrid grid;
    std::string error;
    if (!LoadPresetList(args[2], grid, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    rows = RowsFromPreset(grid);
  } else {
    rows = RowsFromFiles(Args(args.begin() + 1, args.end()), all_ok);
  }
  if (NothingToPack(rows)) {
    std::fprintf(stderr, "Nothing to pack: the first entry has no object type.\n");
    return 1;
  }
  NullProgress progress;
  const PackResult r = MakeArchive(rows, args[0], progress);
  std::fprintf(stderr, "%s\n", PackMessage(r).c_str());
  if (!r.written) return r.failed.size() == rows.size() ? 1 : 2;
  return r.failed.empty() && all_ok ? 0 : 1;
}

int PresetVerb(const Args& args) {
  const char* usage = "vantrel-cli preset save LIST.set FILE... | vantrel-cli preset show LIST.set";
  if (args.size() >= 3 && args[0] == "save") {
    bool all_ok = true;
    const std::vector<PackRow> rows = RowsFromFiles(Args(args.begin() + 2, args.end()), all_ok);
    std::string error;
    const std::string path = ChangeFileExt(args[1], ".set");
    if (!WritePresetList(path, PresetFromRows(rows), error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    return all_ok ? 0 : 1;
  }
  if (args.size() == 2 && args[0] == "show") {
    PresetGrid grid;
    std::string error;
    if (!LoadPresetList(args[1], grid, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    for (const PackRow& r : RowsFromPreset(grid))
      std::printf("%s\t%s\t%s\t%s\n", r.object_type.c_str(), r.object_name.c_str(), r.size.c_str(),
                  r.source_folder.c_str());
    return 0;
  }
  return Usage(usage);
}

}  // namespace vantrel::cli
