// SPDX-License-Identifier: GPL-3.0-or-later
// The mod packer window: a drive box, folder list and file list on the right,
// the entry list on the left, preset lists and Make in the menu.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "dialogs.h"
#include "gzip/stream.h"
#include "plugins/sabrel/core/pack_rows.h"

class QAction;
class QComboBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QUrl;

namespace vantrel::ui {
class FolderLists;
}

namespace vantrel::sabrel {

// The plug-in's process-wide texts.
struct PackerState {
  std::string workspace;  // the host's workspace folder, with its final separator
};

class PackerWindow final : public QDialog {
  Q_OBJECT
 public:
  // The choice of the Compression box.
  Compression ChosenCompression() const;
  // The developer path each row's entry records (the field, else the rule).
  std::function<std::string(const PackRow&)> DeveloperPaths() const;
  explicit PackerWindow(const std::string& workspace, QWidget* parent = nullptr);

  // Event handlers, public so that tests can drive them.
  void FormShow();
  void FileBoxDblClick();
  void Addall1Click();
  void Addselected1Click();
  void FreeGridDblClickCell(int row, int col);  // row 0 is the title row
  void Removeall1Click();
  void Load1Click();
  void Save1Click();
  void Exit1Click();
  void MakeClick();
  void Update1Click();  // File > Update archive...

  // The folder shown by the folder and file lists (text ends with a separator).
  void SetFolder(const QString& folder);
  QString Folder() const;
  const std::vector<PackRow>& Entries() const { return rows_; }
  int NextFreeRow() const { return int(rows_.size()) + 1; }

  // Closing (Exit, the close box) asks first while the list is in no preset or archive.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QMenuBar* BuildMenuBar();
  QWidget* BuildRowGrid();
  QWidget* BuildFolderPanel();
  QWidget* BuildStatusPanel();
  // Adds the named files of the shown folder in order; stops at the first one
  // that can't be measured (its error shown). Returns how many were added.
  int AddFiles(const QStringList& names);
  int AddFiles(const QString& folder, const QStringList& names);  // `folder` ends with a separator
  void AddDropped(const QList<QUrl>& urls);
  void DeleteRow(int entry_index);
  void ShowRows();

  PackerState vars_;
  ui::QtDialogs qt_dialogs_;
  ui::Dialogs& dialogs_;
  std::vector<PackRow> rows_;
  ui::FolderLists* folders_;
  QTableWidget* rowGrid_;
  QComboBox* driveBox_;
  QListWidget* folderList_;
  QListWidget* fileList_;
  QLabel* entryCount_;
  QProgressBar* progress_;
  QPushButton* cancelRun_;
  QComboBox* compression_;
  QLineEdit* developerPath_;  // the developer path every entry records; empty: the rule's  // how Make and Update
                              // deflate, kept per user
  bool shown_once_ = false;
  bool unsaved_ = false;  // the list changed since it was loaded, saved or packed
};

}  // namespace vantrel::sabrel
