// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer's changes to the open archive: files added, entries replaced
// and removed, collected (the grid marks them) and written by Save in one
// update, or exported as a mod while they wait.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "explorer/core/listing.h"
#include "explorer/core/session.h"
#include "explorer/core/staging.h"

class QWidget;

namespace vantrel::ui {

class Dialogs;
class EntryModel;
class StatusPanel;

class ChangeController final : public QObject {
  Q_OBJECT
 public:
  // What the window does for the changes.
  class Host {
   public:
    virtual std::string KindFilterType() const = 0;  // the object type the grid lists ("" = all)
    virtual void Relist() = 0;                       // the archive listed again, after a save
    virtual void SavedAs(const QString& path) = 0;   // the archive open is now this one
    virtual void ChangesShown() = 0;                 // marks, count, title and commands follow the changes

   protected:
    ~Host() = default;
  };

  ChangeController(Session& vars, Dialogs& dialogs, QWidget* window, EntryModel* model, StatusPanel* status,
                   Host& host);

  // Whether the archive just opened can be changed (and why not).
  void NoteWritable();
  const QString& ReadOnly() const { return read_only_; }
  bool Unsaved() const { return !staged_.empty(); }
  const StagedChanges& Staged() const { return staged_; }
  void Clear() { staged_.Clear(); }

  // Each file as the packer names it; files of entries the archive holds
  // replace them (asked once, naming them). False when nothing was staged.
  bool AddFiles(const QStringList& files);
  void AddFilesClick();
  // A chosen file becomes the data row's entry.
  bool ReplaceEntry(int data_row, const QString& file);
  void ReplaceEntryClick(int data_row);
  // The rows removed, after a confirmation naming how many.
  void RemoveRows(const std::vector<EntryRow>& rows);
  // Files changed on disk, each replacing (or, for an added one, staying) its entry.
  void TakeFiles(std::vector<std::pair<std::string, h4r::EntrySource>> files);
  // The changes written (save_as empty: into the archive itself); the grid
  // read again and the changed entries verified. False when nothing was written.
  bool Save(const QString& save_as = {});
  void SaveAsClick();
  // Save, Discard or Cancel (false) before the changes would go.
  bool Settle();
  // The entries added or replaced, as a mod (the archive open is the original).
  void ExportStaged();
  // Where Export changes... writes (none: cancelled).
  std::optional<std::string> ChooseModFile();
  // After a listing: the added entries (not saved yet) that the kind filter shows.
  void ShowAddedRows();

 private:
  Session& vars_;
  Dialogs& dialogs_;
  QWidget* window_;
  EntryModel* model_;
  StatusPanel* status_;
  Host& host_;
  StagedChanges staged_;
  QString read_only_;  // why the open archive cannot be changed ("" when it can)
};

}  // namespace vantrel::ui
