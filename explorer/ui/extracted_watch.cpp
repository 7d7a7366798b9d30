// SPDX-License-Identifier: GPL-3.0-or-later
// Files extracted from the open archive, watched and offered back.
#include "extracted_watch.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "codepage.h"
#include "explorer/core/workspace.h"
#include "gametext.h"
#include "texts.h"
#include "widgets.h"

namespace vantrel::ui {

namespace {
int64_t StampOf(const QFileInfo& info) { return info.lastModified().toMSecsSinceEpoch(); }

// File systems keep times in steps of the system's clock tick (4 ms on
// Linux, 15.6 ms on Windows): a file changed this soon after it was looked
// at may keep its time and size, so it is compared with its entry at the
// next look. (FAT's 2 s steps are left to the size and the next change.)
constexpr int64_t kStampStepMs = 100;
}  // namespace

void ExtractedWatch::Record(Watched& w, const QFileInfo& info, bool as_entry) {
  w.stamp_ms = StampOf(info);
  w.size = uint64_t(info.size());
  w.racy = as_entry && w.stamp_ms + kStampStepMs >= QDateTime::currentMSecsSinceEpoch();
}

bool ExtractedWatch::Moved(const Watched& w, const QFileInfo& info) {
  return StampOf(info) != w.stamp_ms || uint64_t(info.size()) != w.size;
}

ExtractedWatch::ExtractedWatch(QWidget* parent, Session& vars, std::function<bool()> writable)
    : QFrame(parent), vars_(vars), writable_(std::move(writable)) {
  setObjectName("ChangedBar");
  setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 2, 6, 2);
  text_ = new QLabel(this);
  text_->setObjectName("ChangedText");
  text_->setWordWrap(true);
  auto* take = new QPushButton(ExplorerText::tr("&Take into the archive"), this);
  take->setObjectName("TakeChanged");
  take->setToolTip(ExplorerText::tr("Each file named replaces its entry; Save writes the archive"));
  auto* ignore = new QPushButton(ExplorerText::tr("Ignore"), this);
  ignore->setObjectName("IgnoreChanged");
  row->addWidget(text_, 1);
  row->addWidget(take);
  row->addWidget(ignore);
  connect(take, &QPushButton::clicked, this, &ExtractedWatch::TakeClicked);
  connect(ignore, &QPushButton::clicked, this, [this] {
    Watch({}, vars_.workspace);  // as they are now: offered again only when changed again
    hide();
  });
  hide();
  watcher_ = new QFileSystemWatcher(this);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(300);  // a save comes as several events: looked at once they settle
  connect(timer_, &QTimer::timeout, this, &ExtractedWatch::Check);
  connect(watcher_, &QFileSystemWatcher::fileChanged, timer_, qOverload<>(&QTimer::start));
  connect(watcher_, &QFileSystemWatcher::directoryChanged, timer_, qOverload<>(&QTimer::start));
}

void ExtractedWatch::CheckSoon() {
  if (!watched_.empty()) timer_->start();
}

void ExtractedWatch::Stop() {
  watched_.clear();
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  hide();
}

void ExtractedWatch::Watch(const std::vector<EntryRow>& rows, const std::string& root, const KeptOutputs* kept) {
  const auto is_kept = [kept](const std::string& file) { return kept && kept->contains(file); };
  if (rows.empty()) {  // every file (an extraction too large to list) written anew from the archive
    for (auto& [file, w] : watched_) {
      if (is_kept(file)) continue;
      const QFileInfo info(FromPath(file));
      w.offered = false;
      Record(w, info, false);  // or ignored as it is
    }
    Look(false);
    return;
  }
  // A large extraction is not watched, but the files it wrote over are the archive's again.
  const bool watch_new = rows.size() <= kWatchedMost;
  const CodePage page = WorkspaceCodePage(vars_.workspace);
  const std::string prefix = "extracted/";
  QStringList files, folders;
  for (const EntryRow& r : rows) {
    if (!r.Extractable()) continue;
    std::string rel = ExtractedFileOf(r, page);
    // The workspace keeps its extracted/ folder; a folder chosen holds the kinds' folders itself.
    if (root != vars_.workspace && rel.starts_with(prefix)) rel.erase(0, prefix.size());
    const std::string file = root + rel;
    if (!watch_new && !watched_.contains(file)) continue;
    if (is_kept(file) && watched_.contains(file)) continue;  // still the user's, as the watch saw it
    const QFileInfo info(FromPath(file));
    if (!info.isFile()) continue;
    Watched& w =
        watched_[file] = {r, vars_.current_archive_identity, root + (root == vars_.workspace ? prefix : std::string()),
                          GameToUtf8(r.object_type, page), GameToUtf8(r.object_name, page)};
    Record(w, info, !is_kept(file));
    files << info.absoluteFilePath();
    if (!folders.contains(info.absolutePath())) folders << info.absolutePath();
  }
  // A program that saves by writing a new file and renaming it over the old
  // one ends the watch on the file: the folder's watch sees that.
  files.removeIf([this](const QString& f) { return watcher_->files().contains(f); });
  folders.removeIf([this](const QString& f) { return watcher_->directories().contains(f); });
  if (!files.isEmpty()) watcher_->addPaths(files);
  if (!folders.isEmpty()) watcher_->addPaths(folders);
  Look(false);  // a file written again from the archive leaves the bar at once
}

bool ExtractedWatch::DiffersFromEntry(const std::string& file, const Watched& w) const {
  // The row's place is only good in the archive it was listed from (a Save
  // since wrote another): the file is offered without a comparison then.
  if (!(w.listed == vars_.current_archive_identity)) return true;
  NullProgress quiet;
  const EditedOutputs found = FindEditedOutputs(vars_.current_archive_path, w.root, WorkspaceCodePage(vars_.workspace),
                                                {w.row}, quiet, &vars_.current_archive_identity);
  if (found.Fatal()) return true;  // the archive changed or cannot be read: the file is offered
  return std::find(found.files.begin(), found.files.end(), file) != found.files.end();
}

void ExtractedWatch::Check() { Look(true); }

void ExtractedWatch::Look(bool racy_too) {
  if (watched_.empty()) return hide();
  if (!writable_()) return;
  QStringList changed;
  for (auto& [file, w] : watched_) {
    const QFileInfo info(FromPath(file));
    if (!info.isFile()) continue;
    // Changed since the last look: compared with the entry again (an edit
    // undone, or the archive's bytes put back, is no change).
    if (Moved(w, info) || (racy_too && w.racy)) {
      w.offered = DiffersFromEntry(file, w);
      Record(w, info, !w.offered);
    }
    if (w.offered) changed << info.fileName();
    // Watched again after a save by rename.
    if (!watcher_->files().contains(info.absoluteFilePath())) watcher_->addPath(info.absoluteFilePath());
  }
  if (changed.isEmpty()) return hide();
  text_->setText((changed.size() == 1
                      ? ExplorerText::tr("%n file extracted from this archive changed on disk: %1.", nullptr, 1)
                      : ExplorerText::tr("%n files extracted from this archive changed on disk: %1.", nullptr,
                                         int(changed.size())))
                     .arg(NameList(changed)));
  show();
}

QStringList ExtractedWatch::ChangedFiles() const {
  QStringList files;
  for (const auto& [file, w] : watched_)
    if (w.offered) files << FromPath(file);
  return files;
}

std::vector<std::pair<std::string, h4r::EntrySource>> ExtractedWatch::TakeChanged() {
  std::vector<std::pair<std::string, h4r::EntrySource>> taken;
  if (!writable_()) return taken;
  for (auto& [file, w] : watched_) {
    if (!w.offered) continue;
    const QFileInfo info(FromPath(file));
    w.offered = false;
    Record(w, info, false);  // the archive on disk has the entry as it was until it is saved
    if (!info.isFile()) continue;
    taken.emplace_back(w.row.object_name,
                       h4r::EntrySource{w.type, w.name, w.row.developer_path, file, int64_t(info.size())});
  }
  hide();
  return taken;
}

std::optional<bool> ExtractedWatch::Edited(const std::string& file) const {
  const auto at = watched_.find(file);
  if (at == watched_.end()) return std::nullopt;
  const QFileInfo info(FromPath(file));
  if (!info.isFile()) return false;
  const Watched& w = at->second;
  if (Moved(w, info) || w.racy) return std::nullopt;  // compared anew
  return w.offered;
}

}  // namespace vantrel::ui
