// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's commands: the File / Action / View / Plugins / Help menus,
// the grid's pop-up menu, and which commands are open when. The window
// wires each command once; the pop-up's items (named apart, as the menus'
// are) go to the same handlers and are enabled by the same rule.
#pragma once

#include <QString>

class QAction;
class QMainWindow;
class QMenu;

namespace vantrel::ui {

// What decides which commands are open.
struct ActionState {
  bool open = false;           // an archive is open
  bool has_rows = false;       // the grid shows rows
  bool has_selection = false;  // rows are selected
  QString read_only;           // why the open archive cannot be changed ("" when it can)
  bool unsaved = false;        // changes wait
};

struct ExplorerActions {
  // Makes the menus of `window` and the pop-up (its parent `window`).
  explicit ExplorerActions(QMainWindow *window);

  // Every command enabled (with its reason as the hint when not) in one place.
  void Enable(const ActionState &state) const;

  QMenu *file, *action, *view, *plugins, *help, *recent, *row, *language;
  // File
  QAction *open, *reread, *save, *saveAs, *exportChanges, *exit;
  // Action, and the pop-up's items for the same commands
  QAction *extractCurrent, *extractSelected, *extractAll, *extractSelectedTo, *extractAllTo;
  QAction *addFiles, *replace, *remove, *verify;
  QAction *popupExtractCurrent, *popupExtractSelected, *popupExtractAll, *popupReplace, *popupRemove;
  QAction *openInViewer, *openInTables;  // pop-up only, each shown for the entries it opens
  // The current entry in the desktop's program for its file; its properties (Alt+Enter)
  QAction *openWith, *properties, *popupOpenWith, *popupProperties;
  QMenu *columns;  // View > Columns and the pop-up's: each column shown or hidden
  // View, Help, and Ctrl+F
  QAction *preview, *about, *find;
  // View > Language
  QAction *languageSystem, *languageEnglish, *languageRussian;
};

}  // namespace vantrel::ui
