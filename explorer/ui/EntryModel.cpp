// The entry grid's model: the listed rows in display order, empty rows below
// them, grey extra-object rows, and header-click sorting that moves rows whole.
#include "EntryModel.h"

#include <QColor>
#include <algorithm>

#include "codepage.h"

namespace vantrel::ui {

EntryModel::EntryModel(QObject* parent) : QAbstractTableModel(parent) {}

int EntryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size()) + blank_;
}

int EntryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant EntryModel::data(const QModelIndex& index, int role) const {
  const EntryRow* row = Row(index.row());
  if (!row) return {};
  switch (role) {
    case Qt::DisplayRole:
      return FromGame(row->Cell(index.column()));
    case Qt::BackgroundRole:
      // Extra-object rows (column 0 shows "0") are grey with black text; the
      // view draws the selection over this.
      if (!row->Extractable()) return QColor(220, 220, 220);
      return {};
    case Qt::ForegroundRole:
      if (!row->Extractable()) return QColor(Qt::black);
      return {};
    default:
      return {};
  }
}

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
    return QString::fromLatin1(kColumnHeaders[section]);
  return QAbstractTableModel::headerData(section, orientation, role);
}

void EntryModel::ClearTexts() {
  beginResetModel();
  blank_ += int(rows_.size());
  rows_.clear();
  endResetModel();
}

void EntryModel::SetListing(std::vector<EntryRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  blank_ = rows_.empty() ? 1 : 0;
  endResetModel();
}

namespace {
// Numbers as the grid shows them: extra objects count as 0.
uint32_t Number(const EntryRow& r, int column) {
  if (r.extra) return 0;
  return column == 0 ? r.offset : column == 1 ? r.stored_size : r.unpacked_size;
}

const std::string& Text(const EntryRow& r, int column) {
  return column == 3 ? r.object_type : column == 4 ? r.object_name : r.developer_path;
}

// Text order: blanks first, then without regard to ASCII case, then bytes.
int CompareText(const std::string& a, const std::string& b) {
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
  if (rows_.size() < 2 || column < 0 || column > 5) return;
  emit layoutAboutToBeChanged();
  auto cmp = [column](const EntryRow& a, const EntryRow& b) {
    if (column <= 2) return Number(a, column) < Number(b, column) ? -1 : Number(a, column) > Number(b, column) ? 1 : 0;
    return CompareText(Text(a, column), Text(b, column));
  };
  if (descending)
    std::stable_sort(rows_.begin(), rows_.end(), [&](const EntryRow& a, const EntryRow& b) { return cmp(b, a) < 0; });
  else
    std::stable_sort(rows_.begin(), rows_.end(), [&](const EntryRow& a, const EntryRow& b) { return cmp(a, b) < 0; });
  emit layoutChanged();
}

}  // namespace vantrel::ui
