// vantrel: the archive explorer's program entry.
#include <QApplication>
#include <filesystem>

#include "application.h"
#include "codepage.h"
#include "dialogs.h"
#include "explorer/ui/MainForm.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  vantrel::ui::Application app(argc, argv);  // no exception reaches the event loop
  vantrel::RemoveScratchOnSignals();         // an interrupted extraction leaves no work file
  vantrel::KeepFreedMemory();
  QApplication::setApplicationName("Vantrel");
  vantrel::Variables vars;
  vantrel::ui::QtDialogs dialogs;
  auto registry = vantrel::SystemGameRegistry();
  std::error_code ec;
  vantrel::ui::TMainForm form(vars, dialogs, *registry, std::filesystem::current_path(ec));
  form.show();
  if (!form.PluginProblems().empty()) {
    QString text = "Some plug-in files were skipped:";
    for (const std::string& p : form.PluginProblems()) text += "\n" + vantrel::ui::FromMessage(p);
    dialogs.ShowError(&form, text);
  }
  // `vantrel ARCHIVE` opens that archive at once, as File > Open would.
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) form.OpenArchive(args[1]);
  return app.exec();
}
