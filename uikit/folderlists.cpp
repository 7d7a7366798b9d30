// SPDX-License-Identifier: GPL-3.0-or-later
// The linked drive box, folder list and file list of the plug-in windows.
#include "folderlists.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QStorageInfo>

#include "platform/files.h"

namespace vantrel::ui {

namespace {
// Drive data, folder items and folder_ all take this form, so one folder has one spelling and
// findData can match it: "/home" becomes "/home/", while "/" stays as it is.
QString WithSeparator(QString folder) {
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}
}  // namespace

FolderLists::FolderLists(QComboBox* drives, QListWidget* folders, QListWidget* files, QObject* parent)
    : QObject(parent), drives_(drives), folders_(folders), files_(files) {
  drives_->addItem(QDir::homePath(), WithSeparator(QDir::homePath()));
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (v.isValid() && v.isReady()) drives_->addItem(v.rootPath(), WithSeparator(v.rootPath()));
  }
  connect(folders_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { SetFolder(item->data(Qt::UserRole).toString()); });
  // activated comes only from a user's pick, so the setCurrentIndex in SetFolder does not call
  // back into SetFolder.
  connect(drives_, &QComboBox::activated, this, [this](int i) { SetFolder(drives_->itemData(i).toString()); });
}

void FolderLists::SetFolder(const QString& folder_text) {
  const QDir dir(WithSeparator(QDir::cleanPath(folder_text)));
  folder_ = WithSeparator(dir.absolutePath());
  folders_->clear();
  QStringList chain;
  // Climbs to the root, so "/home/ann" gives "/", "/home", "/home/ann", shown with 0, 1 and 2
  // leading spaces; sub-folders follow with 3.
  for (QDir d = dir;; d.cdUp()) {
    chain.prepend(d.absolutePath());
    if (d.isRoot()) break;
  }
  for (int i = 0; i < chain.size(); ++i) {
    const QString name = i == 0 ? chain[i] : QDir(chain[i]).dirName();
    auto* item = new QListWidgetItem(QString(i, ' ') + name, folders_);
    item->setData(Qt::UserRole, WithSeparator(chain[i]));
  }
  folders_->setCurrentRow(int(chain.size()) - 1);
  for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
    auto* item = new QListWidgetItem(QString(int(chain.size()), ' ') + sub, folders_);
    item->setData(Qt::UserRole, WithSeparator(dir.absoluteFilePath(sub)));
  }
  // Listeners on the file list hear nothing while it is half filled; FolderChanged is their
  // notice.
  files_->blockSignals(true);
  files_->clear();
  // Work files of this tool set (a run in progress, or one that was killed)
  // are never offered as inputs.
  QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  names.removeIf([](const QString& n) { return IsScratchName(n.toStdString()); });
  files_->addItems(names);
  files_->blockSignals(false);
  // The match is against the root of the path, not its nearest entry: picking the home entry
  // "/home/ann/" moves the box to "/" if that is listed. With no match the box stays put.
  const int drive = drives_->findData(WithSeparator(chain.first()));
  if (drive >= 0) drives_->setCurrentIndex(drive);
  // Last, so that a slot finds folder_ and all three lists already up to date.
  emit FolderChanged(folder_);
}

}  // namespace vantrel::ui
