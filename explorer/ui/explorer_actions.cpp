// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's menus, pop-up and the rule that enables their commands.
#include "explorer_actions.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "texts.h"
#include "widgets.h"

namespace vantrel::ui {

namespace {
// The object name stays the same in every language while the title is translated, so code that
// looks a menu up by name does not depend on the language. The menu bar owns the menu it returns.
QMenu* AddMenu(QMainWindow* window, const char* name, const QString& title) {
  QMenu* menu = window->menuBar()->addMenu(title);
  menu->setObjectName(name);
  menu->setToolTipsVisible(true);  // a greyed command says why
  return menu;
}
}  // namespace

// Creates every menu and action once and keeps the pointers in members that Enable later
// dereferences, so each must be set here. The order of the add calls is the order on screen.
// Nothing is connected to a slot here.
ExplorerActions::ExplorerActions(QMainWindow* w) {
  file = AddMenu(w, "File1", ExplorerText::tr("&File"));
  open = MakeAction(w, "OpenData", ExplorerText::tr("&Open"));
  open->setShortcut(QKeySequence::Open);  // Ctrl+O
  // QMenu::addMenu does not take ownership of a menu passed to it; the parent given here is what
  // frees it.
  recent = new QMenu(ExplorerText::tr("Open r&ecent"), file);
  recent->setObjectName("OpenRecent1");
  reread = MakeAction(w, "Reread", ExplorerText::tr("&Read again"));  // F5: listed anew, the kind filter kept
  reread->setShortcut(Qt::Key_F5);
  save = MakeAction(w, "FileSave", ExplorerText::tr("&Save"));
  save->setShortcut(QKeySequence::Save);  // Ctrl+S
  saveAs = MakeAction(w, "FileSaveAs", ExplorerText::tr("Save &as..."));
  saveAs->setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
  exportChanges = MakeAction(w, "ExportChanges", ExplorerText::tr("Export &changes..."));
  exit = MakeAction(w, "Exit1", ExplorerText::tr("E&xit"));
  exit->setShortcut(Qt::CTRL | Qt::Key_Q);
  file->addAction(open);
  file->addMenu(recent);
  file->addAction(reread);
  file->addAction(save);
  file->addAction(saveAs);
  file->addAction(exportChanges);
  file->addSeparator()->setObjectName("S1");
  file->addAction(exit);

  action = AddMenu(w, "Edit1", ExplorerText::tr("&Action"));
  extractCurrent = MakeAction(w, "MainExtrCur", ExplorerText::tr("Extract &current"));
  extractSelected = MakeAction(w, "MainExtrSel", ExplorerText::tr("Extract &selected"));
  extractAll = MakeAction(w, "MainExtrAll", ExplorerText::tr("Extract &all"));
  extractSelectedTo = MakeAction(w, "MainExtrSelTo", ExplorerText::tr("Extract selected &to..."));
  extractAllTo = MakeAction(w, "MainExtrAllTo", ExplorerText::tr("Extract all t&o..."));
  addFiles = MakeAction(w, "MainAddFiles", ExplorerText::tr("A&dd files..."));
  replace = MakeAction(w, "MainReplace", ExplorerText::tr("&Replace entry..."));
  remove = MakeAction(w, "MainDelete", ExplorerText::tr("De&lete"));
  remove->setShortcut(QKeySequence::Delete);
  // With this context the key works only while the focus is in a widget that holds the action, or
  // in a child of it. Being in the menu is not enough: the grid must have the action added to it
  // as well.
  remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);  // the grid's Delete, not the search box's
  verify = MakeAction(w, "MainVerify", ExplorerText::tr("&Verify archive"));
  action->addActions({extractCurrent, extractSelected, extractAll, extractSelectedTo, extractAllTo});
  action->addSeparator();
  action->addActions({addFiles, replace, remove});
  openWith = MakeAction(w, "OpenWith", ExplorerText::tr("Open &with..."));
  openWith->setToolTip(ExplorerText::tr("The entry's extracted file in the program this desktop opens it with"));
  properties = MakeAction(w, "EntryProperties", ExplorerText::tr("P&roperties"));
  // Return and the keypad's Enter are different key codes, so both are bound. EntryView's event
  // filter lets Enter through when Alt is held, which leaves these combinations to this action.
  properties->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
  action->addSeparator();
  action->addActions({openWith, properties});
  action->addSeparator();
  action->addAction(verify);

  view = AddMenu(w, "View1", ExplorerText::tr("&View"));
  preview = MakeAction(w, "ViewPreview", ExplorerText::tr("&Preview"));
  preview->setCheckable(true);
  view->addAction(preview);
  // Parented to the window, not to View, because the row pop-up below shows this same menu too; a
  // change to its items appears in both places.
  columns = new QMenu(ExplorerText::tr("&Columns"), w);
  columns->setObjectName("ColumnsMenu");
  view->addMenu(columns);
  // The windows' language: the system's, or one chosen (names in their own language).
  language = new QMenu(ExplorerText::tr("&Language"), view);
  language->setObjectName("Language1");
  languageSystem = MakeAction(w, "LanguageSystem", ExplorerText::tr("&System"));
  languageEnglish = MakeAction(w, "LanguageEnglish", "&English");
  languageRussian = MakeAction(w, "LanguageRussian", QString::fromUtf8("&Русский"));
  // A QActionGroup is exclusive by default, so checking one language unchecks the others. None is
  // checked here.
  auto* languages = new QActionGroup(language);
  for (QAction* a : {languageSystem, languageEnglish, languageRussian}) {
    a->setCheckable(true);
    languages->addAction(a);
    language->addAction(a);
  }
  view->addMenu(language);
  plugins = AddMenu(w, "Plugins1", ExplorerText::tr("&Plugins"));
  help = AddMenu(w, "Help1", ExplorerText::tr("&Help"));
  about = MakeAction(w, "About1", ExplorerText::tr("&About"));
  help->addAction(about);
  find = MakeAction(w, "FindEntry", ExplorerText::tr("Find"));
  find->setShortcut(QKeySequence::Find);  // Ctrl+F: the cursor in the search box
  // Find is in no menu, and a shortcut works only for an action that some widget holds.
  w->addAction(find);

  // The pop-up's commands are actions separate from their twins in the Action menu, without
  // mnemonics or shortcuts, so a state change has to be made on both.
  row = new QMenu(w);
  row->setObjectName("PopMenu");
  popupExtractCurrent = MakeAction(w, "Extractcurrent2", ExplorerText::tr("Extract current"));
  popupExtractSelected = MakeAction(w, "Extractselected1", ExplorerText::tr("Extract selected"));
  popupExtractAll = MakeAction(w, "Extractall1", ExplorerText::tr("Extract all"));
  openInViewer = MakeAction(w, "OpenInViewer", ExplorerText::tr("Open in Image converter"));
  openInTables = MakeAction(w, "OpenInTables", ExplorerText::tr("Open in Tables editor"));
  popupReplace = MakeAction(w, "PopReplace", ExplorerText::tr("Replace entry..."));
  popupRemove = MakeAction(w, "PopDelete", ExplorerText::tr("Delete"));
  row->addActions({popupExtractCurrent, popupExtractSelected, popupExtractAll});
  row->addSeparator();
  row->addActions({openInViewer, openInTables});
  row->addSeparator();
  row->addActions({popupReplace, popupRemove});
  popupOpenWith = MakeAction(w, "PopOpenWith", ExplorerText::tr("Open with..."));
  popupProperties = MakeAction(w, "PopProperties", ExplorerText::tr("Properties"));
  row->addSeparator();
  row->addActions({popupOpenWith, popupProperties});
  row->addMenu(columns);
}

// Works from the given state alone and remembers nothing, so it has to be called again whenever
// the rows, selection, archive or staged changes differ. Commands not named here keep the state
// they have.
void ExplorerActions::Enable(const ActionState& s) const {
  // Extraction, once the grid shows rows; Extract selected once some are selected.
  for (QAction* a : {extractCurrent, extractAll, popupExtractCurrent, popupExtractAll}) a->setEnabled(s.has_rows);
  // Both flags are needed: the grid can hold blank rows, which can be selected but have no entry
  // behind them.
  for (QAction* a : {extractSelected, popupExtractSelected}) a->setEnabled(s.has_rows && s.has_selection);
  for (QAction* a : {openWith, properties, popupOpenWith, popupProperties}) a->setEnabled(s.has_rows);
  // Verifying only reads, so a read-only archive or an empty listing does not disable it.
  verify->setEnabled(s.open);
  // Changes, where the archive can be written; the hint says why not.
  const bool can = s.open && s.read_only.isEmpty();
  // A missing archive takes precedence over the read-only reason. With a writable archive open
  // this is empty, and not used.
  const QString why = !s.open ? QString(ExplorerText::tr("No archive is open")) : s.read_only;
  for (QAction* a : {addFiles, replace, remove, popupReplace, popupRemove}) {
    a->setEnabled(can);
    // Set on both paths, so an old reason does not linger once changes are possible. text()
    // returns a copy, so the label keeps its marks: "&Replace entry..." gives the hint "Replace
    // entry".
    a->setToolTip(can ? a->text().remove('&').remove("...") : why);
  }
  // The hint follows `can` alone: with a writable archive and nothing staged, Save is grey but
  // keeps its usual hint.
  save->setEnabled(can && s.unsaved);
  save->setToolTip(can ? ExplorerText::tr("Write the changes into the archive") : why);
  // Needs no writable archive, since the result goes to another file.
  saveAs->setEnabled(s.open);
}

}  // namespace vantrel::ui
