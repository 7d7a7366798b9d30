// The entry grid's model: the listed rows in display order, empty rows below
// them, grey extra-object rows, and header-click sorting that moves rows whole.
#include "EntryModel.h"

#include <QColor>
#include <algorithm>

#include "codepage.h"

namespace vantrel::ui {

EntryModel::EntryModel(QObject* parent) : QAbstractTableModel(parent) {}

int EntryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()) + blank_; }

int EntryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kEntryColumns; }

QVariant EntryModel::data(const QModelIndex& index, int role) const {
  if (index.row() < 0 || size_t(index.row()) >= rows_.size()) return {};
  const size_t row = size_t(index.row());
  switch (role) {
    case Qt::DisplayRole: return FromGame(rows_.Cell(row, index.column()));
    case Qt::BackgroundRole:
      // Extra-object rows (column 0 shows "0") are grey with black text; the
      // view draws the selection over this.
      if (!rows_.Extractable(row)) return QColor(220, 220, 220);
      return {};
    case Qt::ForegroundRole:
      if (!rows_.Extractable(row)) return QColor(Qt::black);
      return {};
    default: return {};
  }
}

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kEntryColumns)
    return QString::fromLatin1(kColumnHeaders[section]);
  return QAbstractTableModel::headerData(section, orientation, role);
}

void EntryModel::ClearTexts() {
  beginResetModel();
  blank_ += int(rows_.size());
  rows_ = EntryList();
  endResetModel();
}

void EntryModel::SetListing(EntryList rows) {
  beginResetModel();
  rows_ = std::move(rows);
  blank_ = rows_.empty() ? 1 : 0;
  endResetModel();
}

namespace {
// Text order: blanks first, then without regard to ASCII case, then bytes.
int CompareText(std::string_view a, std::string_view b) {
  if (a.empty() != b.empty()) return a.empty() ? -1 : 1;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}
}  // namespace

void EntryModel::Sort(int column, bool descending) {
  if (rows_.size() < 2 || column < 0 || column >= kEntryColumns) return;
  emit layoutAboutToBeChanged();
  // Numbers as the grid shows them (extra objects count as 0), texts as text.
  auto cmp = [this, column](uint32_t a, uint32_t b) {
    if (IsNumberColumn(column)) {
      const uint32_t x = rows_.Number(a, column), y = rows_.Number(b, column);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    return CompareText(rows_.Text(a, column), rows_.Text(b, column));
  };
  std::vector<uint32_t> order(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  if (descending)
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return cmp(b, a) < 0; });
  else
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return cmp(a, b) < 0; });
  rows_.Reorder(order);
  // The view's current row (and any other kept index) follows its entry.
  const QModelIndexList kept = persistentIndexList();
  if (!kept.isEmpty()) {
    std::vector<uint32_t> where(order.size());
    for (size_t k = 0; k < order.size(); ++k) where[order[k]] = uint32_t(k);
    QModelIndexList moved;
    for (const QModelIndex& i : kept)
      moved << (size_t(i.row()) < where.size() ? index(int(where[size_t(i.row())]), i.column()) : i);
    changePersistentIndexList(kept, moved);
  }
  emit layoutChanged();
}

}  // namespace vantrel::ui
