// SPDX-License-Identifier: GPL-3.0-or-later
// bench-sort ARCHIVE: lists the archive into the explorer's model, then sorts
// it by every column both ways, printing the seconds each sort takes.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>

#include "explorer/core/listing.h"
#include "explorer/ui/entry_model.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-sort ARCHIVE\n");
    return 64;
  }
  QCoreApplication app(argc, argv);
  vantrel::KeepFreedMemory();  // as the explorer does
  vantrel::EntryList rows;
  vantrel::NullProgress progress;
  const vantrel::IndexReport r = vantrel::ReadArchiveIndex(argv[1], "", rows, progress);
  if (!r.Ok()) {
    std::fprintf(stderr, "%s\n", r.messages().front().text.c_str());
    return 1;
  }
  const size_t n = rows.size();
  double worst = 0;
  {
    // The first sort after opening pays for the sort's memory.
    vantrel::ui::EntryModel fresh;
    fresh.SetListing(rows);
    const auto start = std::chrono::steady_clock::now();
    fresh.Sort(vantrel::kColObjectName, false);
    worst = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("first sort after opening, by Object name: %.3f s\n", worst);
  }
  vantrel::ui::EntryModel model;
  model.SetListing(std::move(rows));
  for (int column = 0; column < vantrel::kEntryColumns; ++column) {
    for (bool descending : {false, true}) {
      const auto start = std::chrono::steady_clock::now();
      model.Sort(column, descending);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      worst = std::max(worst, s);
      std::printf("sort %zu rows by %-28s %s %.3f s\n", n, vantrel::kColumnHeaders[column],
                  descending ? "descending" : "ascending ", s);
    }
  }
  std::printf("slowest sort: %.3f s\n", worst);
  return 0;
}
