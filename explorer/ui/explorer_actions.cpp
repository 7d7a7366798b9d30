// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's menus, pop-up and the rule that enables their commands.
#include "explorer_actions.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "widgets.h"

namespace vantrel::ui {

namespace {
QMenu* AddMenu(QMainWindow* window, const char* name, const QString& title) {
  QMenu* menu = window->menuBar()->addMenu(title);
  menu->setObjectName(name);
  menu->setToolTipsVisible(true);  // a greyed command says why
  return menu;
}
}  // namespace

ExplorerActions::ExplorerActions(QMainWindow* w) {
  file = AddMenu(w, "File1", "&File");
  open = MakeAction(w, "OpenData", "&Open");
  open->setShortcut(QKeySequence::Open);  // Ctrl+O
  recent = new QMenu("Open r&ecent", file);
  recent->setObjectName("OpenRecent1");
  reread = MakeAction(w, "Reread", "&Read again");  // F5: listed anew, the kind filter kept
  reread->setShortcut(Qt::Key_F5);
  save = MakeAction(w, "FileSave", "&Save");
  save->setShortcut(QKeySequence::Save);  // Ctrl+S
  saveAs = MakeAction(w, "FileSaveAs", "Save &as...");
  saveAs->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
  exportChanges = MakeAction(w, "ExportChanges", "Export &changes...");
  exit = MakeAction(w, "Exit1", "E&xit");
  exit->setShortcut(Qt::CTRL | Qt::Key_Q);
  file->addAction(open);
  file->addMenu(recent);
  file->addAction(reread);
  file->addAction(save);
  file->addAction(saveAs);
  file->addAction(exportChanges);
  file->addSeparator()->setObjectName("S1");
  file->addAction(exit);

  action = AddMenu(w, "Edit1", "&Action");
  extractCurrent = MakeAction(w, "MainExtrCur", "Extract &current");
  extractSelected = MakeAction(w, "MainExtrSel", "Extract &selected");
  extractAll = MakeAction(w, "MainExtrAll", "Extract &all");
  extractSelectedTo = MakeAction(w, "MainExtrSelTo", "Extract selected &to...");
  extractAllTo = MakeAction(w, "MainExtrAllTo", "Extract all t&o...");
  addFiles = MakeAction(w, "MainAddFiles", "A&dd files...");
  replace = MakeAction(w, "MainReplace", "&Replace entry...");
  remove = MakeAction(w, "MainDelete", "De&lete");
  remove->setShortcut(QKeySequence::Delete);
  remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);  // the grid's Delete, not the search box's
  verify = MakeAction(w, "MainVerify", "&Verify archive");
  action->addActions({extractCurrent, extractSelected, extractAll, extractSelectedTo, extractAllTo});
  action->addSeparator();
  action->addActions({addFiles, replace, remove});
  action->addSeparator();
  action->addAction(verify);

  view = AddMenu(w, "View1", "&View");
  preview = MakeAction(w, "ViewPreview", "&Preview");
  preview->setCheckable(true);
  view->addAction(preview);
  plugins = AddMenu(w, "Plugins1", "&Plugins");
  help = AddMenu(w, "Help1", "&Help");
  about = MakeAction(w, "About1", "&About");
  help->addAction(about);
  find = MakeAction(w, "FindEntry", "Find");
  find->setShortcut(QKeySequence::Find);  // Ctrl+F: the cursor in the search box
  w->addAction(find);

  row = new QMenu(w);
  row->setObjectName("PopMenu");
  popupExtractCurrent = MakeAction(w, "Extractcurrent2", "Extract current");
  popupExtractSelected = MakeAction(w, "Extractselected1", "Extract selected");
  popupExtractAll = MakeAction(w, "Extractall1", "Extract all");
  openInViewer = MakeAction(w, "OpenInViewer", "Open in Image converter");
  openInTables = MakeAction(w, "OpenInTables", "Open in Tables editor");
  popupReplace = MakeAction(w, "PopReplace", "Replace entry...");
  popupRemove = MakeAction(w, "PopDelete", "Delete");
  row->addActions({popupExtractCurrent, popupExtractSelected, popupExtractAll});
  row->addSeparator();
  row->addActions({openInViewer, openInTables});
  row->addSeparator();
  row->addActions({popupReplace, popupRemove});
}

void ExplorerActions::Enable(const ActionState& s) const {
  // Extraction, once the grid shows rows; Extract selected once some are selected.
  for (QAction* a : {extractCurrent, extractAll, popupExtractCurrent, popupExtractAll}) a->setEnabled(s.has_rows);
  for (QAction* a : {extractSelected, popupExtractSelected}) a->setEnabled(s.has_rows && s.has_selection);
  verify->setEnabled(s.open);
  // Changes, where the archive can be written; the hint says why not.
  const bool can = s.open && s.read_only.isEmpty();
  const QString why = !s.open ? QString("No archive is open") : s.read_only;
  for (QAction* a : {addFiles, replace, remove, popupReplace, popupRemove}) {
    a->setEnabled(can);
    a->setToolTip(can ? a->text().remove('&').remove("...") : why);
  }
  save->setEnabled(can && s.unsaved);
  save->setToolTip(can ? "Write the changes into the archive" : why);
  saveAs->setEnabled(s.open);
}

}  // namespace vantrel::ui
