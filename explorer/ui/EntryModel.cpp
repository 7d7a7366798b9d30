// The entry grid's model: the listed rows in display order, empty rows below
// them, grey extra-object rows, and header-click sorting that moves rows whole.
#include "EntryModel.h"

#include <QColor>
#include <algorithm>
#include <cstring>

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

// The order of rows by a number column: each row's key is its number (the
// complement when descending) above its row index, so equal numbers keep
// their order and one plain sort of integers does the work.
std::vector<uint32_t> NumberOrder(const EntryList& rows, int column, bool descending) {
  std::vector<uint64_t> keys(rows.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const uint32_t v = rows.Number(i, column);
    keys[i] = uint64_t(descending ? ~v : v) << 32 | i;
  }
  std::sort(keys.begin(), keys.end());
  std::vector<uint32_t> order(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) order[k] = uint32_t(keys[k]);
  return order;
}

// The order of rows by a text column: blanks first, then without regard to
// ASCII case, then by bytes, equal texts in their old order. Each row's key
// holds its first 16 folded bytes as two integers and, for those bytes, which
// were upper case: texts of up to 16 bytes compare on the key alone. Longer
// ones are copied once, folded and as they are, side by side into one block,
// so a comparison reads one place instead of the listing's scattered blocks.
std::vector<uint32_t> TextOrder(const EntryList& rows, int column, bool descending) {
  constexpr uint32_t kInKey = 16;
  struct Key {
    uint64_t head[2];  // the first 16 folded bytes, big-endian, zero-padded
    uint64_t at;       // longer texts: of the folded text in `texts`; the text as it is follows it
    uint32_t length;
    uint16_t lower;  // bit 15 - j: byte j was not upper case (upper sorts first among equal folds)
    uint32_t row;
  };
  std::vector<Key> keys(rows.size());
  std::string texts;
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string_view t = rows.Text(i, column);
    Key& k = keys[i];
    k.head[0] = k.head[1] = 0;
    k.lower = 0xFFFF;
    k.length = uint32_t(t.size());
    k.row = uint32_t(i);
    k.at = texts.size();
    for (size_t j = 0; j < t.size() && j < kInKey; ++j) {
      const unsigned char c = static_cast<unsigned char>(t[j]);
      const unsigned char f = static_cast<unsigned char>(std::tolower(c));
      k.head[j / 8] |= uint64_t(f) << (56 - 8 * (j % 8));
      if (f != c) k.lower &= uint16_t(~(1u << (15 - j)));
    }
    if (t.size() > kInKey) {
      for (const char c : t) texts.push_back(char(std::tolower(static_cast<unsigned char>(c))));
      texts.append(t);
    }
  }
  const char* base = texts.data();
  // -1, 0, 1 as the texts compare (the row index not counted).
  auto compare = [base](const Key& a, const Key& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0] ? -1 : 1;
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1] ? -1 : 1;
    if (a.length <= kInKey && b.length <= kInKey) {
      if (a.length != b.length) return a.length < b.length ? -1 : 1;
      return a.lower == b.lower ? 0 : a.lower < b.lower ? -1 : 1;
    }
    const uint32_t n = std::min(a.length, b.length);
    if (n > kInKey) {
      if (const int c = std::memcmp(base + a.at + kInKey, base + b.at + kInKey, n - kInKey)) return c < 0 ? -1 : 1;
    }
    if (a.length != b.length) return a.length < b.length ? -1 : 1;
    const int c = std::memcmp(base + a.at + a.length, base + b.at + b.length, a.length);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  };
  // Equal texts keep their old order either way.
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    const int c = descending ? compare(b, a) : compare(a, b);
    return c < 0 || (c == 0 && a.row < b.row);
  });
  std::vector<uint32_t> order(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) order[k] = keys[k].row;
  return order;
}

}  // namespace

void EntryModel::Sort(int column, bool descending) {
  if (rows_.size() < 2 || column < 0 || column >= kEntryColumns) return;
  emit layoutAboutToBeChanged();
  // Numbers as the grid shows them (extra objects count as 0), texts as text.
  const std::vector<uint32_t> order =
      IsNumberColumn(column) ? NumberOrder(rows_, column, descending) : TextOrder(rows_, column, descending);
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
