// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's plug-ins: the Plugins menu as the scan found them, their
// windows beside the explorer (each library loaded until its window goes),
// and Open in..., which starts the plug-in that opens an entry's content.
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include "codepage.h"
#include "dialogs.h"
#include "entry_model.h"
#include "explorer/core/extract.h"
#include "explorer/core/workspace.h"
#include "explorer_actions.h"
#include "extracted_watch.h"
#include "main_window.h"
#include "platform/library.h"
#include "text.h"
#include "texts.h"
#include "widgets.h"

namespace vantrel::ui {

MainWindow::~MainWindow() {
  // Plug-in windows still open go before their libraries do.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("vantrelPluginWindow").toBool()) delete w;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  plugin_windows_.clear();
}

namespace {
// The captions of the tool set's plug-ins, for the translation tools.
[[maybe_unused]] const char* const kPluginCaptions[] = {
    QT_TRANSLATE_NOOP("Explorer", "Mod maker"), QT_TRANSLATE_NOOP("Explorer", "Gzip utility"),
    QT_TRANSLATE_NOOP("Explorer", "Tables editor"), QT_TRANSLATE_NOOP("Explorer", "Image converter")};
}  // namespace

void MainWindow::AddPluginItems(const PluginScan& scan) {
  for (const PluginItem& item : scan.items) {
    // The tool set's own plug-ins are named in the windows' language; any
    // other keeps the caption it gives (--list-plugins prints it as given).
    const QString translated = ExplorerText::tr(item.caption.c_str());
    auto* a = new QAction(translated != QString::fromUtf8(item.caption.c_str()) ? translated : FromGame(item.caption),
                          actions_->plugins);
    a->setProperty("vantrelCaption", FromGame(item.caption));
    a->setData(FromPath(item.path));  // the item's link to its file
    // What it opens from the grid (Open in...), as GetOpens said.
    QStringList opens;
    for (const std::string& o : item.opens) opens << QString::fromStdString(o);
    a->setProperty("vantrelOpens", opens);
    a->setProperty("vantrelOpenSection", QString::fromStdString(item.open_section));
    a->setStatusTip(FromPath(item.path));
    connect(a, &QAction::triggered, this, [this, a] { MenuClick(a); });
    // Each new item goes to the top: the menu lists the reverse of the scan order.
    const auto actions = actions_->plugins->actions();
    actions_->plugins->insertAction(actions.isEmpty() ? nullptr : actions.first(), a);
  }
}

void MainWindow::OpenInPlugin(int data_row) {
  const std::optional<EntryRow> row = model_->Row(data_row);
  if (!row || !row->Extractable()) return;
  const h4r::Content content = h4r::KindOf(row->object_type).content;
  if (content != h4r::Content::kTable && content != h4r::Content::kCreatureFrames &&
      content != h4r::Content::kLayerFrames)
    return;
  // The plug-in that says it opens this content (GetOpens); the first in the menu.
  const std::string_view word = h4r::ContentName(content);
  QAction* plugin = nullptr;
  for (QAction* a : actions_->plugins->actions())
    if (!plugin &&
        a->property("vantrelOpens").toStringList().contains(QString::fromUtf8(word.data(), qsizetype(word.size()))))
      plugin = a;
  if (!plugin) {
    dialogs_.ShowError(
        this, content == h4r::Content::kTable
                  ? ExplorerText::tr("No plug-in in the Plugins menu opens tables.")
                  : ExplorerText::tr("No plug-in in the Plugins menu opens creature animations or layered bitmaps."));
    return;
  }
  const std::string file = vars_.workspace + ExtractedFileOf(*row, WorkspaceCodePage(vars_.workspace));
  KeptOutputs kept{file};  // not extracted again (No): the file stays as the watch knew it
  if (!QFileInfo::exists(FromPath(file)) ||
      dialogs_.Confirm(this, ExplorerText::tr("Extract file  %1  ?").arg(FromGame(row->object_name)))) {
    const std::vector<EntryRow> entry{*row};
    const std::optional<OutputChoices> edited = KeepEdited(&entry, vars_.workspace + "extracted/");
    if (!edited) return;  // called off: the plug-in is not started either
    const ExtractReport report =
        ExtractRow(vars_.current_archive_path, vars_.workspace, *row, &vars_.current_archive_identity, &*edited);
    if (report.kept.empty() && !report.Ok())
      return dialogs_.ShowError(this, FromMessage(report.messages().front().text));
    kept = KeptAfter(*edited, report);
  }
  watch_->Watch({*row}, vars_.workspace, &kept);
  ui::AskPluginToOpen(vars_.workspace, plugin->property("vantrelOpenSection").toString().toUtf8().constData(),
                      FromPath(file));
  MenuClick(plugin);
}

void MainWindow::MenuClick(QAction* item) {
  const std::string file = ToPathText(item->data().toString());
  // Beside this window when the plug-in can (Replace entry and Save stay at
  // hand while it is open); else modally, as every plug-in can.
  auto slot = std::make_unique<PluginWindowSlot>(PluginWindowSlot{this, next_plugin_window_});
  PluginWindow window = OpenPluginWindow(vars_.workspace, file, &MainWindow::PluginWindowClosed, slot.get());
  if (window.opened) {
    plugin_windows_[next_plugin_window_++] = {std::move(window.library), std::move(slot)};
    return;
  }
  if (window.supported || window.Fatal()) {
    if (window.Fatal()) ui::ShowResult(dialogs_, this, window, false, window.First(Grade::kFatal));
    return;  // the plug-in said why its window did not open
  }
  const Result run = RunPlugin(vars_.workspace, file, [] {
    // Nothing of the plug-in may outlive its library.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
  if (!run.Succeeded()) ui::ShowResult(dialogs_, this, run, false, run.First(Grade::kFatal));
}

void MainWindow::PluginWindowClosed(void* slot) {
  // Called from the plug-in's code: its library is let go later, from the event loop.
  const auto* s = static_cast<PluginWindowSlot*>(slot);
  QMetaObject::invokeMethod(
      s->host,
      [host = s->host, id = s->id] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // nothing of it may outlive its library
        host->plugin_windows_.erase(id);
      },
      Qt::QueuedConnection);
}

bool MainWindow::ClosePluginWindows() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("vantrelPluginWindow").toBool() && w->isVisible() && !w->close()) return false;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return true;
}

}  // namespace vantrel::ui
