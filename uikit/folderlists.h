// SPDX-License-Identifier: GPL-3.0-or-later
// The linked drive box, folder list and file list of the plug-in windows: the
// drives are the home folder and the mounted volumes; the folder list shows
// the path from the root down and the sub-folders (double-click opens one);
// the file list shows the folder's files, hidden ones included, by name.
#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QListWidget;

namespace vantrel::ui {

class FolderLists final : public QObject {
  Q_OBJECT
 public:
  FolderLists(QComboBox* drives, QListWidget* folders, QListWidget* files, QObject* parent);
  void SetFolder(const QString& folder);
  QString Folder() const { return folder_; }  // ends with a separator

 signals:
  void FolderChanged(const QString& folder);

 private:
  QComboBox* drives_;
  QListWidget* folders_;
  QListWidget* files_;
  QString folder_;
};

}  // namespace vantrel::ui
