// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli table: load a game table and save it, or export it as CSV or HTML.
#include <cstdio>

#include "platform/files.h"
#include "table/csv_import.h"
#include "table/table_export.h"
#include "table/table_file.h"
#include "verbs.h"

namespace vantrel::cli {

using namespace vantrel::table;

int TableVerb(const ParsedArgs& a) {
  const char* verb = "table";
  const Args& args = a.operands;
  // With --codepage the CSV is UTF-8 (as spreadsheets write it) and the game
  // texts are turned from or into that page; without it, bytes as they are.
  std::optional<CodePage> page;
  if (a.Has("--codepage")) {
    page = ParseCodePage(a.Option("--codepage"));
    if (!page) {
      std::fprintf(stderr, "vantrel-cli: --codepage must be 1252 or 1251\n");
      return Usage(verb);
    }
    if (args.empty() || (args[0] != "csv" && args[0] != "import")) return Usage(verb);
  }
  if (args.size() == 3 && args[0] == "import") {
    WorkingOn(args[1]);
    std::string table;
    const LoadResult read = ImportCsvFileToTable(args[1], table, page);
    if (!read.Succeeded()) {
      PrintMessages(read);  // nothing is written
      return 2;
    }
    Result saved;
    Why why;
    if (!SaveWholeFile(args[2], table, "table", &why))
      saved.Stop(why.fault, SaveFailure(CannotCreate(args[2]), why), args[2]);
    PrintMessages(saved);
    return saved.Succeeded() ? 0 : 1;
  }
  if (args.size() != 3 || (args[0] != "resave" && args[0] != "csv" && args[0] != "html")) return Usage(verb);
  WorkingOn(args[1]);
  TableGrid grid;
  const LoadResult loaded = LoadTable(args[1], grid);
  if (!loaded.Succeeded()) {
    PrintMessages(loaded);
    return 2;
  }
  const Result saved = args[0] == "resave" ? SaveTable(args[2], grid)
                       : args[0] == "html" ? WriteExport(args[2], ExportHtml(grid, {}))
                       : page              ? WriteExport(args[2], ExportCsvUtf8(grid, *page))
                                           : WriteExport(args[2], ExportCsv(grid));
  PrintMessages(saved);
  return saved.Succeeded() ? 0 : 1;  // the table was read; only its output failed
}

}  // namespace vantrel::cli
