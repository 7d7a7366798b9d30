// vantrel-cli table: load a game table and save it, or export it as CSV or HTML.
#include <cstdio>

#include "plugins/oskary/core/procs.h"
#include "verbs.h"

namespace vantrel::cli {

using namespace vantrel::oskary;

int TableVerb(const Args& in) {
  const char* usage = "vantrel-cli table (resave | csv | html) TABLE OUT | vantrel-cli table import CSV TABLE";
  ParsedArgs a;
  if (!ParseArgs(in, {}, a)) return Usage(usage);
  const Args& args = a.operands;
  if (args.size() == 3 && args[0] == "import") {
    WorkingOn(args[1]);
    TableGrid grid;
    const LoadResult read = ImportCsvFile(args[1], grid);
    if (!read.Succeeded()) {
      PrintMessages(read);  // nothing is written
      return 2;
    }
    const Result saved = SaveTable(args[2], grid);
    PrintMessages(saved);
    return saved.Succeeded() ? 0 : 1;
  }
  if (args.size() != 3 || (args[0] != "resave" && args[0] != "csv" && args[0] != "html")) return Usage(usage);
  WorkingOn(args[1]);
  TableGrid grid;
  const LoadResult loaded = LoadTable(args[1], grid);
  if (!loaded.Succeeded()) {
    PrintMessages(loaded);
    return 2;
  }
  const Result saved = args[0] == "resave"
                           ? SaveTable(args[2], grid)
                           : WriteExport(args[2], args[0] == "csv" ? ExportCsv(grid) : ExportHtml(grid, {}));
  PrintMessages(saved);
  return saved.Succeeded() ? 0 : 1;  // the table was read; only its output failed
}

}  // namespace vantrel::cli
