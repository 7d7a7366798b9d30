// SPDX-License-Identifier: GPL-3.0-or-later
// The entry grid's model: the listed rows in display order, empty rows below
// them, grey extra-object rows, and header-click sorting that moves rows whole.
#include "entry_model.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <memory>

#include "codepage.h"
#include "explorer/core/inspect.h"
#include "h4r/format.h"
#include "text.h"
#include "texts.h"
#include "widgets.h"

namespace vantrel::ui {

EntryModel::EntryModel(QObject* parent) : QAbstractTableModel(parent) {}

int EntryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(ShownCount()) + blank_; }

int EntryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kEntryColumns; }

QVariant EntryModel::data(const QModelIndex& index, int role) const {
  if (index.row() < 0 || size_t(index.row()) >= ShownCount()) return {};
  const size_t row = Under(size_t(index.row()));
  const Change change = ChangeAt(index.row());
  if (change != Change::kNone) {
    switch (role) {
      case Qt::BackgroundRole:  // translucent: the palette's base shows through, light or dark
        return change == Change::kAdded      ? QColor(40, 170, 70, 80)
               : change == Change::kReplaced ? QColor(230, 160, 20, 90)
                                             : QColor(220, 50, 50, 80);
      case Qt::FontRole: {
        QFont f;
        f.setStrikeOut(change == Change::kRemoved);
        f.setItalic(change == Change::kAdded);
        return f;
      }
      case Qt::ToolTipRole: {
        const h4r::EntrySource* file = staged_->FileOf(SearchedName(rows_.Text(row, kColObjectName), rows_.Extra(row)));
        const QString from = file ? FromPath(file->file) : QString();
        return change == Change::kAdded      ? ExplorerText::tr("Added from %1 (not saved yet)").arg(from)
               : change == Change::kReplaced ? ExplorerText::tr("Replaced by %1 (not saved yet)").arg(from)
                                             : ExplorerText::tr("Removed (not saved yet)");
      }
      case Qt::ForegroundRole: return {};
      default: break;
    }
  }
  switch (role) {
    case Qt::DisplayRole:
      // An extra object's developer path cell is this program's word, not the archive's.
      if (index.column() == kColDeveloperPath && rows_.Extra(row)) return ExplorerText::tr(h4r::kExtraObjectsPath);
      return FromGame(rows_.Cell(row, index.column()));
    case Qt::BackgroundRole:
      // Extra-object rows (column 0 shows "0") are grey with black text; the
      // view draws the selection over this.
      if (!rows_.Extractable(row)) return extra_background_;
      return {};
    case Qt::ForegroundRole:
      if (!rows_.Extractable(row)) return ReadableTextOn(extra_background_);
      return {};
    default: return {};
  }
}

namespace {
// The core's texts that the explorer shows, for the translation tools: the
// grid's column titles (kColumnHeaders) and the kind filter's items (the
// kind table's display names). The windows look them up by their text.
[[maybe_unused]] const char* const kCoreTexts[] = {
    QT_TRANSLATE_NOOP("Explorer", "Offset"),
    QT_TRANSLATE_NOOP("Explorer", "Extra objects"),
    QT_TRANSLATE_NOOP("Explorer", "Size after compress"),
    QT_TRANSLATE_NOOP("Explorer", "Size before compress"),
    QT_TRANSLATE_NOOP("Explorer", "Object type"),
    QT_TRANSLATE_NOOP("Explorer", "Object name"),
    QT_TRANSLATE_NOOP("Explorer", "Comments  (Developers path)"),
    QT_TRANSLATE_NOOP("Explorer", "All items"),
    QT_TRANSLATE_NOOP("Explorer", "Tables"),
    QT_TRANSLATE_NOOP("Explorer", "Strings"),
    QT_TRANSLATE_NOOP("Explorer", "Sound"),
    QT_TRANSLATE_NOOP("Explorer", "Movies (bik)"),
    QT_TRANSLATE_NOOP("Explorer", "Maps"),
    QT_TRANSLATE_NOOP("Explorer", "Fonts"),
    QT_TRANSLATE_NOOP("Explorer", "Animation"),
    QT_TRANSLATE_NOOP("Explorer", "Creatures"),
    QT_TRANSLATE_NOOP("Explorer", "Creature sequence"),
    QT_TRANSLATE_NOOP("Explorer", "Creature combat"),
    QT_TRANSLATE_NOOP("Explorer", "Object"),
    QT_TRANSLATE_NOOP("Explorer", "Object combat"),
    QT_TRANSLATE_NOOP("Explorer", "Combat table"),
    QT_TRANSLATE_NOOP("Explorer", "Castles"),
    QT_TRANSLATE_NOOP("Explorer", "Terrain"),
    QT_TRANSLATE_NOOP("Explorer", "Battlefields"),
    QT_TRANSLATE_NOOP("Explorer", "Transition"),
    QT_TRANSLATE_NOOP("Explorer", "Layers"),
    QT_TRANSLATE_NOOP("Explorer", "Bitmaps"),
    QT_TRANSLATE_NOOP("Explorer", "Unknown"),  // the game version, when none is found
};
}  // namespace

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kEntryColumns)
    return ExplorerText::tr(kColumnHeaders[section]);
  return QAbstractTableModel::headerData(section, orientation, role);
}

Change EntryModel::ChangeAt(int row) const {
  if (!staged_ || staged_->empty() || row < 0 || size_t(row) >= ShownCount()) return Change::kNone;
  const size_t at = Under(size_t(row));
  return staged_->Of(SearchedName(rows_.Text(at, kColObjectName), rows_.Extra(at)));
}

void EntryModel::StagedChanged() {
  if (ShownCount() > 0) emit dataChanged(index(0, 0), index(int(ShownCount()) - 1, kEntryColumns - 1));
}

void EntryModel::AppendRows(const std::vector<EntryRow>& rows) {
  if (rows.empty()) return;
  beginResetModel();
  for (const EntryRow& r : rows) rows_.AddEntryRow(r, int(rows_.size()) + 1);
  blank_ = 0;
  Filter();
  endResetModel();
}

void EntryModel::DropUnsaved(const std::string& game_name) {
  EntryList kept;
  bool dropped = false;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const EntryRow r = rows_.At(i);
    if (!r.extra && r.offset == 0 && r.object_name == game_name)
      dropped = true;
    else
      kept.AddEntryRow(r, int(kept.size()) + 1);
  }
  if (!dropped) return;
  beginResetModel();
  rows_ = std::move(kept);
  blank_ = rows_.empty() ? 1 : 0;
  Filter();
  endResetModel();
}

void EntryModel::ClearTexts() {
  beginResetModel();
  blank_ += int(ShownCount());
  rows_ = EntryList();
  shown_.clear();
  endResetModel();
}

void EntryModel::SetListing(EntryList rows) {
  beginResetModel();
  rows_ = std::move(rows);
  blank_ = rows_.empty() ? 1 : 0;
  Filter();
  endResetModel();
}

void EntryModel::SetSearch(const std::string& pattern) {
  if (pattern == search_) return;
  beginResetModel();
  search_ = pattern;
  Filter();
  endResetModel();
}

void EntryModel::Filter() {
  shown_.clear();
  if (!Searching()) return;
  const NamePattern pattern(search_);
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (pattern.Matches(SearchedName(rows_.Text(i, kColObjectName), rows_.Extra(i)))) shown_.push_back(uint32_t(i));
  }
}

namespace {

// The order of rows by a number column: each row's key is its number (the
// complement when descending) above its row index, so equal numbers keep
// their order and one plain sort of integers does the work.
std::vector<uint32_t> NumberOrder(const EntryList& rows, int column, bool descending, PageBuffer& scratch) {
  const size_t n = rows.size();
  uint64_t* keys = static_cast<uint64_t*>(scratch.Get(n * sizeof(uint64_t)));
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = rows.Number(i, column);
    keys[i] = uint64_t(descending ? ~v : v) << 32 | i;
  }
  std::sort(keys, keys + n);
  std::vector<uint32_t> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = uint32_t(keys[k]);
  return order;
}

// The order of rows by a text column: blanks first, then without regard to
// ASCII case, then by bytes, equal texts in their old order.
//
// Rows are sorted by 16 folded bytes at a time, held as two integers in the
// row's key: first bytes 0..15; then, within each run that agrees on those
// and goes on, bytes 16..31; and so on. A row's text is read once per level,
// not once per comparison, and nothing is copied. Runs whose folded texts are
// equal are put in the order of their bytes (upper case first), then of
// their rows.
class TextSorter {
 public:
  TextSorter(const EntryList& rows, int column, bool descending, PageBuffer& scratch)
      : rows_(rows),
        column_(column),
        descending_(descending),
        n_(rows.size()),
        keys_(static_cast<Key*>(scratch.Get(n_ * sizeof(Key)))) {
    std::uninitialized_default_construct_n(keys_, n_);  // plain data: nothing is written
    for (size_t i = 0; i < n_; ++i) {
      keys_[i].row = uint32_t(i);
      if (i + kAhead < n_) Prefetch(uint32_t(i + kAhead), 0);
      Load(keys_[i], 0);
    }
  }

  std::vector<uint32_t> Order() {
    SortRun(keys_, keys_ + n_, 0);
    std::vector<uint32_t> order(n_);
    for (size_t k = 0; k < n_; ++k) order[k] = keys_[k].row;
    return order;
  }

 private:
  static constexpr uint32_t kChunk = 16;
  struct Key {
    uint64_t hi, lo;  // folded bytes [depth, depth + 16) of the text, big-endian, zero-padded
    uint32_t row;
    uint16_t lower;     // bit 15 - j: byte depth + j was not upper case
    uint8_t chunk;      // bytes of the text in hi and lo
    bool more;          // the text goes on past them
    bool cased_before;  // a byte before `depth` was upper case
  };
  using It = Key*;

  static constexpr ptrdiff_t kAhead = 8;
  // Asks the processor to fetch the bytes of a row's text that Load will read.
  void Prefetch(uint32_t row, uint32_t depth) const {
    const std::string_view t = rows_.Text(row, column_);
    if (t.size() > depth) __builtin_prefetch(t.data() + depth);
  }

  void Load(Key& k, uint32_t depth) {
    const std::string_view t = rows_.Text(k.row, column_);
    const size_t n = t.size() > depth ? std::min<size_t>(t.size() - depth, kChunk) : 0;
    k.cased_before = depth == 0 ? false : k.cased_before || k.lower != 0xFFFF;
    k.hi = k.lo = 0;
    k.lower = 0xFFFF;
    for (size_t j = 0; j < n; ++j) {
      const unsigned char c = static_cast<unsigned char>(t[depth + j]), f = AsciiFold(c);
      (j < 8 ? k.hi : k.lo) |= uint64_t(f) << (56 - 8 * (j % 8));
      if (f != c) k.lower &= uint16_t(~(1u << (15 - j)));
    }
    k.chunk = uint8_t(n);
    k.more = t.size() > depth + kChunk;
  }

  // Sorts a run whose folded texts agree on their first `depth` bytes.
  void SortRun(It first, It last, uint32_t depth) {
    const bool down = descending_;
    std::sort(first, last, [down](const Key& a, const Key& b) {
      if (a.hi != b.hi) return (a.hi < b.hi) != down;
      if (a.lo != b.lo) return (a.lo < b.lo) != down;
      if (a.chunk != b.chunk) return (a.chunk < b.chunk) != down;
      return a.row < b.row;
    });
    for (It run = first; run != last;) {
      It end = run + 1;
      while (end != last && end->hi == run->hi && end->lo == run->lo && end->chunk == run->chunk) ++end;
      if (end - run > 1) {
        if (std::any_of(run, end, [](const Key& k) { return k.more; })) {
          // Rows come in text order here, their records and texts from all
          // over memory: records are fetched two steps ahead of their texts.
          for (It k = run; k != end; ++k) {
            if (end - k > 2 * kAhead) rows_.PrefetchRow(k[2 * kAhead].row);
            if (end - k > kAhead) Prefetch(k[kAhead].row, depth + kChunk);
            Load(*k, depth + kChunk);
          }
          SortRun(run, end, depth + kChunk);
        } else {
          OrderEqualFolds(run, end);
        }
      }
      run = end;
    }
  }

  // Texts equal without regard to case: by their bytes (upper case first at
  // the first byte where they differ), then their rows (the order they are in).
  void OrderEqualFolds(It first, It last) {
    const bool down = descending_;
    if (std::none_of(first, last, [](const Key& k) { return k.cased_before; })) {
      // They differ, if at all, in the case of the last chunk's bytes.
      if (std::all_of(first, last, [&](const Key& k) { return k.lower == first->lower; })) return;
      std::sort(first, last, [down](const Key& a, const Key& b) {
        if (a.lower != b.lower) return (a.lower < b.lower) != down;
        return a.row < b.row;
      });
      return;
    }
    std::sort(first, last, [this](const Key& a, const Key& b) {
      const int c = rows_.Text(a.row, column_).compare(rows_.Text(b.row, column_));
      if (c != 0) return (c < 0) != descending_;
      return a.row < b.row;
    });
  }

  const EntryList& rows_;
  int column_;
  bool descending_;
  size_t n_;
  Key* keys_;  // in the model's scratch memory, filled by Load before any use
};

}  // namespace

void EntryModel::Sort(int column, bool descending) {
  if (rows_.size() < 2 || column < 0 || column >= kEntryColumns) return;
  emit layoutAboutToBeChanged();
  // Numbers as the grid shows them (extra objects count as 0), texts as text.
  const std::vector<uint32_t> order = IsNumberColumn(column)
                                          ? NumberOrder(rows_, column, descending, sort_scratch_)
                                          : TextSorter(rows_, column, descending, sort_scratch_).Order();
  const std::vector<uint32_t> shown_before = shown_;
  rows_.Reorder(order, sort_scratch_);
  Filter();  // the same rows, in their new order
  // The view's current row (and any other kept index) follows its entry.
  const QModelIndexList kept = persistentIndexList();
  if (!kept.isEmpty()) {
    std::vector<uint32_t> where(order.size());
    for (size_t k = 0; k < order.size(); ++k) where[order[k]] = uint32_t(k);
    std::vector<uint32_t> grid_row;  // while searching: listed row -> its grid row
    if (Searching()) {
      grid_row.assign(order.size(), 0);
      for (size_t k = 0; k < shown_.size(); ++k) grid_row[shown_[k]] = uint32_t(k);
    }
    const size_t shown = shown_before.size() + (Searching() ? 0 : order.size());
    QModelIndexList moved;
    for (const QModelIndex& i : kept) {
      if (size_t(i.row()) >= shown) {
        moved << i;
        continue;
      }
      const size_t listed = Searching() ? shown_before[size_t(i.row())] : size_t(i.row());
      const uint32_t now = where[listed];
      moved << index(int(Searching() ? grid_row[now] : now), i.column());
    }
    changePersistentIndexList(kept, moved);
  }
  emit layoutChanged();
}

}  // namespace vantrel::ui
