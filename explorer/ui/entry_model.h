// SPDX-License-Identifier: GPL-3.0-or-later
// The entry grid's model: the listed rows in display order, empty rows below
// them, grey extra-object rows, and header-click sorting that moves rows whole.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <optional>
#include <vector>

#include "explorer/core/listing.h"
#include "explorer/core/session.h"
#include "explorer/core/staging.h"
#include "platform/memory.h"

namespace vantrel::ui {

class EntryModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit EntryModel(QObject* parent = nullptr);
  // The extra-object rows' background (grey; a darker grey under a dark palette).
  void SetExtraBackground(const QColor& colour) { extra_background_ = colour; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Rows can be dragged (out to a file manager, which gets them extracted).
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return QAbstractTableModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
  }

  // Empties every row's texts; the row count stays.
  void ClearTexts();
  // The new listing; an empty one keeps one empty row.
  void SetListing(EntryList rows);
  // Sorts the listed rows by a column (numbers as numbers, blanks first when
  // ascending); nothing happens with fewer than two rows.
  void Sort(int column, bool descending);

  // Shows only the rows whose object name (an extra object's own) matches
  // `pattern`, in the game's code page (see NamePattern); "" shows every row.
  // The listing is kept: clearing the search shows every row again.
  void SetSearch(const std::string& pattern);
  bool Searching() const { return !search_.empty(); }
  size_t ShownCount() const { return Searching() ? shown_.size() : rows_.size(); }

  // The changes not yet saved: their rows are marked (a tint that reads on
  // light and dark palettes, removed rows struck through, a tooltip saying
  // what will happen). Null: none.
  void SetStaged(const StagedChanges* staged) { staged_ = staged; }
  // The marks changed: the grid is drawn again.
  void StagedChanged();
  // Rows appended (added entries, not yet in the archive).
  void AppendRows(const std::vector<EntryRow>& rows);
  // Every row whose object name is `game_name` and that is not in the
  // archive (offset 0, not an extra object) dropped.
  void DropUnsaved(const std::string& game_name);
  // The change staged for a shown row.
  Change ChangeAt(int row) const;

  // Every listed row, shown or not.
  const EntryList& Rows() const { return rows_; }
  // The shown row at a grid row.
  std::optional<EntryRow> Row(int row) const {
    if (row < 0 || size_t(row) >= ShownCount()) return std::nullopt;
    return rows_.At(Under(size_t(row)));
  }

 private:
  size_t Under(size_t row) const { return Searching() ? shown_[row] : row; }
  void Filter();  // shown_ from search_ and rows_

  EntryList rows_;
  std::string search_;
  std::vector<uint32_t> shown_;  // while searching: the listed rows shown, in order
  PageBuffer sort_scratch_;      // a sort's keys, kept for the next sort
  int blank_ = 24;               // the grid starts with empty rows
  const StagedChanges* staged_ = nullptr;
  QColor extra_background_{220, 220, 220};
};

}  // namespace vantrel::ui
