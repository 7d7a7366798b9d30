// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel: the archive explorer's program entry.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMenu>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "application.h"
#include "buildinfo.h"
#include "codepage.h"
#include "dialogs.h"
#include "explorer/core/listing.h"
#include "explorer/core/workspace.h"
#include "explorer/ui/entry_model.h"
#include "explorer/ui/main_window.h"
#include "language.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/registry.h"
#include "texts.h"

namespace {

void Help() {
  std::printf(
      "usage: vantrel [--workspace DIR] [ARCHIVE.h4r]\n"
      "       vantrel --list-plugins [--workspace DIR] | --version | --help\n\n"
      "The archive explorer of the Vantrel modding tool set; ARCHIVE is opened at once.\n\n"
      "The workspace holds extracted/, packed/, presets/ and plug-ins of your own (*.vnp):\n"
      "  --workspace DIR           that folder;\n"
      "  else the current folder,  when it already holds one of them;\n"
      "  else the data folder      $XDG_DATA_HOME/vantrel (by default ~/.local/share/vantrel),\n"
      "                            as when started from the application menu.\n"
      "Plug-ins come from the workspace and from the installed plug-in folder; a workspace\n"
      "plug-in with the same file name or menu text is used in place of the installed one.\n\n"
      "  --list-plugins   print the Plugins menu (menu text, tab, file) and exit; with an\n"
      "                   archive, list it first and print its path and entry count\n"
      "  --version        print the version and exit\n");
}

// The dialogs of a run without a window (--list-plugins): questions are
// answered no, messages go to stderr.
class PrintDialogs final : public vantrel::ui::Dialogs {
 public:
  std::optional<vantrel::ui::FileChoice> OpenFile(QWidget*, const vantrel::ui::FileDialogSpec&) override {
    return std::nullopt;
  }
  std::optional<vantrel::ui::FileChoice> SaveFile(QWidget*, const vantrel::ui::FileDialogSpec&) override {
    return std::nullopt;
  }
  bool Confirm(QWidget*, const QString&, vantrel::ui::Enter) override { return false; }
  vantrel::ui::ConflictAnswer AskConflict(QWidget*, const QString&, bool) override {
    return {vantrel::ui::Conflict::kCancel, true};
  }
  void Message(QWidget*, const QString& caption, const QString& text) override { Print(caption + ": " + text); }
  void ShowError(QWidget*, const QString& text) override {
    errors = true;
    Print(text);
  }
  void CodecError(QWidget*, const QString& text) override { ShowError(nullptr, text); }
  bool errors = false;

 private:
  static void Print(const QString& text) { std::fprintf(stderr, "vantrel: %s\n", text.toUtf8().constData()); }
};

// What Qt left of the arguments: the options, then at most one archive.
struct CommandLine {
  std::string workspace;  // --workspace, or empty
  bool list_plugins = false;
  QString archive;
};

// False, with a line on stderr, for an unknown option or a second archive.
bool ParseCommandLine(CommandLine& line) {
  QStringList args = QApplication::arguments();
  args.removeFirst();
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == "--workspace" && i + 1 < args.size()) {
      line.workspace = vantrel::ui::ToPathText(args[++i]);
    } else if (args[i] == "--list-plugins") {
      line.list_plugins = true;
    } else if (args[i] == "--") {
      if (i + 1 < args.size()) line.archive = args[i + 1];
      break;
    } else if (args[i].startsWith("-") || !line.archive.isEmpty()) {
      std::fprintf(stderr, "vantrel: unknown option or second archive '%s' (see vantrel --help)\n",
                   args[i].toLocal8Bit().constData());
      return false;
    } else {
      line.archive = args[i];
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window system is needed.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--version")) {
      std::printf("vantrel %s\n", VANTREL_VERSION);
      return 0;
    }
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Help();
      return 0;
    }
    // --list-plugins only prints: it needs no display, and runs in a plain
    // shell (an SSH session, a container) on Qt's offscreen platform.
    if (!std::strcmp(argv[i], "--list-plugins") && !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  vantrel::ui::Application app(argc, argv);  // no exception reaches the event loop
  vantrel::RemoveScratchOnSignals();         // an interrupted extraction leaves no work file
  vantrel::KeepFreedMemory();
  QApplication::setApplicationName("Vantrel");
  QApplication::setOrganizationName("Vantrel");  // the per-user settings: ~/.config/Vantrel/Vantrel.conf
  QApplication::setDesktopFileName("vantrel");
  QApplication::setWindowIcon(QIcon::fromTheme("vantrel"));
  // The windows' language (the system's, or the one chosen under View > Language).
  vantrel::ui::InstallTranslations();

  CommandLine line;
  if (!ParseCommandLine(line)) return 64;
  const std::string& chosen = line.workspace;
  const bool list_plugins = line.list_plugins;
  const QString& archive = line.archive;

  vantrel::ui::QtDialogs window_dialogs;
  PrintDialogs print_dialogs;
  vantrel::ui::Dialogs& dialogs = list_plugins ? static_cast<vantrel::ui::Dialogs&>(print_dialogs) : window_dialogs;
  std::error_code ec;
  const std::filesystem::path workspace = vantrel::ChooseWorkspace(std::filesystem::current_path(ec), chosen,
                                                                   std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!std::filesystem::is_directory(workspace, ec) && !std::filesystem::create_directories(workspace, ec)) {
    dialogs.ShowError(
        nullptr, vantrel::ui::ExplorerText::tr("Cannot create the workspace folder %1: %2")
                     .arg(vantrel::ui::FromPath(vantrel::PathText(workspace)), QString::fromStdString(ec.message())));
    return 2;
  }
  // Installed plug-ins: a folder at a fixed place beside the program's own.
  std::string installed =
      vantrel::ui::ToPathText(QDir::cleanPath(QApplication::applicationDirPath() + "/" + VANTREL_PLUGIN_DIR_FROM_BIN)) +
      "/";
  if (!std::filesystem::is_directory(vantrel::ToPath(installed), ec)) installed.clear();

  vantrel::Session vars;
  auto registry = vantrel::SystemGameRegistry();
  vantrel::ui::MainWindow form(vars, dialogs, *registry, std::filesystem::absolute(workspace, ec), installed);
  if (list_plugins) {
    // The Plugins menu as it stands, top to bottom; then the archive, when one
    // was given, as it was listed.
    for (QAction* a : form.findChild<QMenu*>("Plugins1")->actions()) {
      std::printf("%s\t%s\n", a->property("vantrelCaption").toString().toUtf8().constData(),
                  a->statusTip().toUtf8().constData());
    }
    for (const std::string& p : form.PluginProblems()) std::fprintf(stderr, "vantrel: skipped %s\n", p.c_str());
    if (!archive.isEmpty()) {
      form.OpenArchive(archive);
      if (print_dialogs.errors) return 2;
      std::printf("%s\t%d entries\n", archive.toUtf8().constData(), form.Model()->rowCount());
    }
    return 0;
  }
  form.show();
  if (!form.PluginProblems().empty()) {
    QString text = vantrel::ui::ExplorerText::tr("Some plug-in files were skipped:");
    for (const std::string& p : form.PluginProblems()) text += "\n" + vantrel::ui::FromMessage(p);
    dialogs.ShowError(&form, text);
  }
  // `vantrel ARCHIVE` opens that archive at once, as File > Open would.
  if (!archive.isEmpty()) form.OpenArchive(archive);
  return app.exec();
}
