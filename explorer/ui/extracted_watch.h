// SPDX-License-Identifier: GPL-3.0-or-later
// Files extracted from the open archive, watched: when one is changed on
// disk (by a plug-in or an image editor), the bar above the grid names it
// and offers to take it back into the archive.
#pragma once

#include <QFrame>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "explorer/core/extract.h"
#include "explorer/core/session.h"
#include "h4r/entry_packer.h"

class QFileInfo;
class QFileSystemWatcher;
class QLabel;
class QTimer;

namespace vantrel::ui {

class ExtractedWatch final : public QFrame {
  Q_OBJECT
 public:
  // Every file an extraction of more rows than this wrote is not watched.
  static constexpr size_t kWatchedMost = 4096;

  // `writable`: whether the open archive may be changed (checks and Take are off while not).
  ExtractedWatch(QWidget* parent, Session& vars, std::function<bool()> writable);

  // Files extracted from the open archive under `root` (the workspace, its
  // files under extracted/; or a folder chosen, its <object type>/ folders).
  // No rows: the files watched were all written again from the archive.
  // Files in `kept` (left as the user made them) keep their watch as it was.
  void Watch(const std::vector<EntryRow>& rows, const std::string& root, const KeptOutputs* kept = nullptr);
  void Stop();  // another archive: nothing is watched
  // Looks at the files now; the bar names those changed since extracted.
  void Check();
  QStringList ChangedFiles() const;
  // The changed files as the entries they replace, by the entry's name; the
  // bar goes, and each is watched again as it is now.
  std::vector<std::pair<std::string, h4r::EntrySource>> TakeChanged();
  // For a file watched: whether it differs from what was extracted (none: not watched).
  std::optional<bool> Edited(const std::string& file) const;
  bool Watching() const { return !watched_.empty(); }
  // Looked at shortly (a save comes as several events; the window's activation).
  void CheckSoon();

 signals:
  void TakeClicked();

 private:
  struct Watched {
    EntryRow row;            // the entry it came from
    FileIdentity listed;     // the archive its row was listed from
    std::string root;        // the folder holding its <object type>/ folder
    std::string type, name;  // as text
    int64_t stamp_ms = 0;    // the file as last looked at
    uint64_t size = 0;
    bool offered = false;  // its bytes differ from the entry's
    bool racy = false;     // as the entry, its time too close to the look to show a change by itself
  };
  // The file's time and size as looked at now; `as_entry`: it holds the
  // entry's bytes (so that a comparison at the next look tells a change).
  static void Record(Watched& w, const QFileInfo& info, bool as_entry);
  // Whether the file's time or size is not as last looked at.
  static bool Moved(const Watched& w, const QFileInfo& info);
  // Check; `racy_too`: also compares the files whose time was too close to
  // the last look (not right after they were recorded, as written from the archive).
  void Look(bool racy_too);
  // Whether the file's bytes differ from its entry's in the archive open
  // (what cannot be compared counts as changed).
  bool DiffersFromEntry(const std::string& file, const Watched& w) const;
  Session& vars_;
  std::map<std::string, Watched> watched_;  // by file
  QFileSystemWatcher* watcher_;
  QTimer* timer_;
  QLabel* text_;
  std::function<bool()> writable_;
};

}  // namespace vantrel::ui
