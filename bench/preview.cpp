// SPDX-License-Identifier: GPL-3.0-or-later
// bench-preview ARCHIVE: the explorer window (offscreen) with its preview pane
// on. First the Down key through every row, as a user holding it (the time of
// each step: the key and the events it causes); then a stop on every row (the
// time to preview that row's entry). Prints the slowest of each.
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "dialogs.h"
#include "explorer/ui/entry_model.h"
#include "explorer/ui/main_window.h"
#include "explorer/ui/preview_pane.h"
#include "platform/registry.h"

namespace {
class NoInstall final : public vantrel::GameRegistry {
 public:
  std::optional<std::filesystem::path> InstallFolder() override { return std::nullopt; }
};
double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench-preview ARCHIVE\n");
    return 64;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Vantrel");
  QApplication::setApplicationName("Vantrel bench");  // settings of its own
  const std::filesystem::path workspace = std::filesystem::temp_directory_path() / "vantrel-bench-preview";
  std::filesystem::create_directories(workspace);
  vantrel::Session vars;
  vantrel::ui::ScriptedDialogs dialogs;
  NoInstall registry;
  vantrel::ui::MainWindow window(vars, dialogs, registry, workspace);
  window.show();
  window.OpenArchive(QString::fromLocal8Bit(argv[1]));
  vantrel::ui::PreviewPane* pane = window.Preview();
  if (!pane->isVisible()) pane->show();
  auto* grid = window.findChild<QTableView*>("AGrid");
  const int rows = window.Model()->rowCount();
  grid->setFocus();
  grid->setCurrentIndex(window.Model()->index(0, 4));

  double slowest_step = 0;
  int slowest_step_row = 0;
  for (int r = 1; r < rows; ++r) {
    const auto t = std::chrono::steady_clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
    QApplication::processEvents();
    const double s = Since(t);
    if (s > slowest_step) slowest_step = s, slowest_step_row = r;
  }
  std::printf("Down through %d rows: slowest step %.1f ms (row %d), the preview waiting for the key to rest\n", rows,
              slowest_step * 1000, slowest_step_row);

  // Per row: the time until the pane shows the entry (its first rows, for a
  // large table), and until it shows all of it (the rest comes in the events after).
  double slowest = 0, slowest_whole = 0, total = 0;
  int slowest_row = 0, slowest_whole_row = 0;
  QString slowest_summary;
  for (int r = 0; r < rows; ++r) {
    grid->setCurrentIndex(window.Model()->index(r, 4));
    const auto t = std::chrono::steady_clock::now();
    window.PreviewCurrent();
    const double s = Since(t);
    const QString first = pane->Summary();
    QApplication::processEvents();
    const double whole = Since(t);
    total += s;
    if (s > slowest) slowest = s, slowest_row = r, slowest_summary = first;
    if (whole > slowest_whole) slowest_whole = whole, slowest_whole_row = r;
  }
  std::printf("preview of each of %d rows: mean %.2f ms, slowest %.1f ms (%s: %s)\n", rows, total / rows * 1000,
              slowest * 1000, window.Model()->Row(slowest_row)->object_name.c_str(),
              slowest_summary.toStdString().c_str());
  std::printf("until the whole entry is shown: slowest %.1f ms (%s)\n", slowest_whole * 1000,
              window.Model()->Row(slowest_whole_row)->object_name.c_str());
  std::filesystem::remove_all(workspace);
  return 0;
}
