// The explorer's procedures: workspace set-up and game detection, and the
// archive index reader that lists an archive's records as entry rows.
#include "procs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "binio.h"
#include "h4r/record.h"
#include "platform/files.h"
#include "platform/peversion.h"
#include "platform/registry.h"
#include "text.h"

namespace vantrel {

namespace fs = std::filesystem;

// Turns an archive's index into rows for a grid, holds such rows compactly, and prepares the
// workspace paths. ReadArchiveIndex finds the index through the file header, decodes record after
// record through the buffered IndexReader and hands each wanted one to the sink's AddEntryRow.
// EntryList's AddEntryRow splits a row into a fixed-size Packed and its texts, which share large
// blocks; Text, Number, Cell and At put the values together again on demand. Reordering therefore
// moves only the Packed records. SetUpWorkspace is independent of the listing.
std::string EntryRow::Cell(int column) const {
  switch (column) {
    case kColOffset: return extra ? "0" : U32ToText(offset);
    case kColStoredSize: return extra ? "0" : U32ToText(stored_size);
    case kColUnpackedSize: return extra ? "0" : U32ToText(unpacked_size);
    case kColObjectType: return object_type;
    case kColObjectName: return object_name;
    case kColDeveloperPath: return developer_path;
    default: return {};
  }
}

// The object type is not stored: only its length is kept, and it is read back as the start of the
// name. So `object_type` must be a prefix of `object_name`, as "table" is of "table.skills".
// ObjectTypeOf gives such a prefix.
void EntryList::AddEntryRow(const EntryRow& row, int) {
  constexpr size_t kRowsPerBlock = size_t(1) << kRowShift, kTextBlock = size_t(1) << kTextShift;
  // Extra objects share one constant path, which Text supplies, so theirs takes no room. Other
  // paths are cut at 65535 bytes because `dev_len` has 16 bits.
  const size_t dev_len = row.extra ? 0 : std::min<size_t>(row.developer_path.size(), 0xFFFF);
  const size_t bytes = row.object_name.size() + dev_len;
  // Name and path must lie together in one block, since Texts cuts both from a single string. A
  // row longer than a whole block goes into a fresh one, which then grows past its reserve.
  if (text_.empty() || text_.back().size() + bytes > kTextBlock) {
    text_.emplace_back();
    text_.back().reserve(kTextBlock);
  }
  std::string& text = text_.back();
  Packed p{};
  // Block number in the high bits, place within the block in the low kTextShift bits: place 100 in
  // the third block is (2 << kTextShift) | 100.
  p.text_at = (uint64_t(text_.size() - 1) << kTextShift) | text.size();
  p.offset = row.offset;
  p.stored = row.stored_size;
  p.unpacked = row.unpacked_size;
  p.name_len = uint32_t(row.object_name.size());
  p.type_len = uint32_t(row.object_type.size()) & 0x7FFFFFFF;
  p.extra = row.extra ? 1 : 0;
  p.dev_len = uint16_t(dev_len);
  text += row.object_name;
  text.append(row.developer_path, 0, dev_len);
  // A new block starts only when the last is full, so each block before the last holds exactly
  // kRowsPerBlock rows.
  if (rows_.empty() || rows_.back().size() == kRowsPerBlock) {
    rows_.emplace_back();
    rows_.back().reserve(kRowsPerBlock);
  }
  rows_.back().push_back(p);
  ++count_;
}

// `skip` counts from the start of the row's name: for a name of 12 bytes the developer path begins
// at skip 12. The view points into the list's own block, so it must not outlive the list's texts.
std::string_view EntryList::Texts(const Packed& p, size_t skip, size_t length) const {
  const std::string& block = text_[p.text_at >> kTextShift];
  return std::string_view(block).substr((p.text_at & ((uint64_t(1) << kTextShift) - 1)) + skip, length);
}

// Any column other than the first two gives the unpacked size, so callers check IsNumberColumn
// first.
uint32_t EntryList::Number(size_t i, int column) const {
  const Packed& p = Row(i);
  if (p.extra) return 0;
  return column == kColOffset ? p.offset : column == kColStoredSize ? p.stored : p.unpacked;
}

std::string_view EntryList::Text(size_t i, int column) const {
  const Packed& p = Row(i);
  switch (column) {
    case kColObjectType: return Texts(p, 0, p.type_len);
    case kColObjectName: return Texts(p, 0, p.name_len);
    case kColDeveloperPath: return p.extra ? std::string_view(h4r::kExtraObjectsPath) : Texts(p, p.name_len, p.dev_len);
    default: return {};
  }
}

std::string EntryList::Cell(size_t i, int column) const {
  if (IsNumberColumn(column)) return Extra(i) ? "0" : U32ToText(Number(i, column));
  return std::string(Text(i, column));
}

// The row is rebuilt from what was packed: an extra object gets 0 for its three numbers whatever
// was added, and a long developer path comes back cut.
EntryRow EntryList::At(size_t i) const {
  EntryRow r;
  r.extra = Extra(i);
  r.offset = Number(i, kColOffset);
  r.stored_size = Number(i, kColStoredSize);
  r.unpacked_size = Number(i, kColUnpackedSize);
  r.object_type = Text(i, kColObjectType);
  r.object_name = Text(i, kColObjectName);
  r.developer_path = Text(i, kColDeveloperPath);
  return r;
}

std::vector<EntryRow> EntryList::ToVector() const {
  std::vector<EntryRow> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.push_back(At(i));
  return out;
}

// `order[k]` is the present index of the row that is to stand at k: {2, 0, 1} turns A, B, C into
// C, A, B. It must name each row once, or rows are lost or doubled. The sorted copy is built in
// `scratch` first, because writing in place would overwrite rows still to be read.
void EntryList::Reorder(const std::vector<uint32_t>& order, PageBuffer& scratch) {
  Packed* sorted = static_cast<Packed*>(scratch.Get(order.size() * sizeof(Packed)));
  std::uninitialized_default_construct_n(sorted, order.size());  // plain data: nothing is written
  constexpr size_t kAhead = 16;                                  // rows are read out of order: fetch ahead
  for (size_t k = 0; k < order.size(); ++k) {
    if (k + kAhead < order.size()) PrefetchRow(order[k + kAhead]);
    sorted[k] = Row(order[k]);
  }
  for (size_t k = 0; k < order.size(); ++k) Row(k) = sorted[k];
}

void SetUpWorkspace(Variables& vars, const fs::path& current_dir, GameRegistry& registry) {
  // The workspace is the current directory with one separator appended, always.
  vars.workspace = PathText(current_dir) + "/";

  // This stays when there is no install folder, no executable in it, or no version to be read from
  // it.
  vars.game_version = "Unknown";
  if (auto folder = registry.InstallFolder()) {
    std::string text = PathText(*folder);
    if (text.empty() || text.back() != '/') text += '/';
    const fs::path exe = ResolveNoCase(ToPath(text), "heroes4.exe");
    std::error_code ec;
    if (fs::is_regular_file(exe, ec)) {
      const std::string version = ReadFileVersion(PathText(exe));
      if (!version.empty()) vars.game_version = version;
    }
    // Set even when the executable is missing: a registered install folder is enough.
    vars.game_data_folder = PathText(ResolveNoCase(ToPath(text), "Data")) + "/";
  } else {
    // No game here: the dialogs start in the home folder.
    const char* home = std::getenv("HOME");
    // An unset or empty HOME gives "/", which already ends in a separator and gets no second one.
    vars.game_data_folder = std::string(home && *home ? home : "/");
    if (vars.game_data_folder.back() != '/') vars.game_data_folder += '/';
  }

  for (const char* name : {"extracted", "packed", "presets"}) {
    std::error_code ec;
    const fs::path folder = ToPath(vars.workspace + name);
    if (!fs::is_directory(folder, ec)) fs::create_directory(folder, ec);  // a failure shows later, where it is written
  }
  vars.window_title = " Vantrel v1.4 ";
}

// Only the length of the suffix counts; its characters are not compared. A name too short to hold
// it gives an empty view.
std::string_view ObjectNameOf(std::string_view stored_name) {
  if (stored_name.size() < size_t(h4r::kSuffixLength)) return {};
  return stored_name.substr(0, stored_name.size() - h4r::kSuffixLength);
}

// The part before the first dot: "table.skills" gives "table". A name without a dot is its own
// type, and one that starts with a dot has none.
std::string_view ObjectTypeOf(std::string_view object_name) {
  if (!object_name.empty() && object_name.front() == '.') return {};
  return object_name.substr(0, object_name.find('.'));
}

namespace {

// Reads an archive's index through one large buffer: records are small and
// many, so each field must not cost a call into the C library.
class IndexReader {
 public:
  // The file is borrowed and stays open when the reader goes.
  explicit IndexReader(std::FILE* f) : f_(f), buf_(new unsigned char[kSize]) {}

  bool Seek(uint64_t offset) {
    // Buffered bytes belong to the old place and are dropped.
    pos_ = len_ = 0;
    file_pos_ = offset;
    return fseeko(f_, off_t(offset), SEEK_SET) == 0;
  }

  // Pointer to the next n contiguous bytes (n <= kSize), or nullptr at the end of the file.
  const unsigned char* Take(size_t n) {
    if (len_ - pos_ < n) {
      // The unread tail moves to the front so that the n bytes are contiguous. With 2 bytes left,
      // Take(4) keeps those 2 and reads on behind them. This also means that a pointer from an
      // earlier Take is no longer valid.
      std::memmove(buf_.get(), buf_.get() + pos_, len_ - pos_);
      len_ -= pos_;
      pos_ = 0;
      while (len_ < n) {
        // Someone else may have read elsewhere in the file since the last refill.
        if (fseeko(f_, off_t(file_pos_), SEEK_SET) != 0) return nullptr;
        const size_t got = std::fread(buf_.get() + len_, 1, kSize - len_, f_);
        // End of file and a read error look the same to the caller.
        if (got == 0) return nullptr;
        len_ += got;
        file_pos_ += got;
      }
    }
    const unsigned char* p = buf_.get() + pos_;
    pos_ += n;
    return p;
  }

  bool U32(uint32_t& v) {
    // On failure `v` keeps its old value.
    const unsigned char* p = Take(4);
    if (p) v = GetLE32(p);
    return p != nullptr;
  }

 private:
  static constexpr size_t kSize = 1 << 18;  // > 2 + 65535, so any counted text fits
  std::FILE* f_;
  std::unique_ptr<unsigned char[]> buf_;
  size_t pos_ = 0, len_ = 0;
  uint64_t file_pos_ = 0;  // file offset of the byte after the buffered ones
};

}  // namespace

IndexReport ReadArchiveIndex(const std::string& path, std::string_view kind_filter, RowSink& rows,
                             ProgressSink& progress) {
  FilePtr file(OpenFile(path, "rb"));
  if (!file) {
    IndexReport report;
    report.Stop("Cannot open file " + path, path);
    return report;
  }
  return ReadArchiveIndex(file.get(), path, kind_filter, rows, progress);
}

IndexReport ReadArchiveIndex(std::FILE* file, const std::string& path, std::string_view kind_filter, RowSink& rows,
                             ProgressSink& progress) {
  IndexReport report;
  report.opened = true;  // the rows read before any fault stay listed
  report.identity = IdentityOf(file).value_or(FileIdentity{});
  const uint64_t file_size = report.identity.size;
  IndexReader in(file);

  uint32_t index_pos = 0, raw_count = 0;
  // The header holds the index's position, and the record count stands at that position, directly
  // before the records.
  if (!in.Seek(h4r::kIndexPositionAt) || !in.U32(index_pos)) {
    report.Stop(path + ": not an archive: the file is too short to hold a header", path, "header");
    return report;
  }
  if (!in.Seek(index_pos) || !in.U32(raw_count)) {
    report.Stop(path + ": damaged archive: the index position " + U32ToText(index_pos) +
                    " lies beyond the end of the file (" + std::to_string(file_size) + " bytes)",
                path, "index");
    return report;
  }
  // The count is signed in the format: zero or negative means no records.
  const int32_t count = int32_t(raw_count);
  // A stored 0xFFFFFFFF is read as -1 and gives no records.
  const uint64_t records = count > 0 ? uint64_t(count) : 0;
  // Progress runs to the count, but never past what the file could hold.
  const uint64_t room = file_size > uint64_t(index_pos) + h4r::kCountSize
                            ? (file_size - index_pos - h4r::kCountSize) / h4r::kRecordFixedSize
                            : 0;
  progress.Start(int64_t(std::min(records, room)));

  EntryRow row;
  h4r::Record rec;  // reused: its texts keep their capacity from record to record
  int row_number = 1;
  // The loop trusts the count only as an upper bound: a count too large for the file ends at the
  // first record that can't be decoded.
  for (uint64_t k = 1; k <= records; ++k) {
    const bool ok = h4r::DecodeRecord(in, rec);
    if (ok) {
      // Both views point into `rec.name`, which the next decode overwrites; the row takes copies.
      const std::string_view object_name = ObjectNameOf(rec.name);
      const std::string_view type = ObjectTypeOf(object_name);
      // The type must match the filter in full and in case; an empty filter takes all.
      const bool wanted = kind_filter.empty() || type == kind_filter;
      if (wanted) {
        row.extra = rec.IsExtra();
        row.offset = rec.offset;
        row.stored_size = rec.stored;
        row.unpacked_size = rec.unpacked;
        row.object_type.assign(type);
        row.object_name.assign(object_name);
        if (row.extra) {
          row.object_name += h4r::kLinkSeparator;
          row.object_name += ObjectNameOf(rec.link);
          row.developer_path = h4r::kExtraObjectsPath;
        } else {
          row.developer_path = rec.developer_path;
        }
      }
      // Checked for filtered-out records too, so damage is reported whichever kind is listed. This
      // is Fail, not Stop: the index itself is still readable, so the row is listed and the loop
      // goes on.
      if (!rec.IsExtra() && uint64_t(rec.offset) + rec.stored > file_size) {
        report.Fail(path + ": damaged archive: record " + std::to_string(k) + " (" + std::string(object_name) +
                        "): its data (offset " + U32ToText(rec.offset) + ", " + U32ToText(rec.stored) +
                        " bytes) lies beyond the end of the file (" + std::to_string(file_size) + " bytes)",
                    path, "record " + std::to_string(k));
      }
      if (wanted) {
        rows.AddEntryRow(row, row_number++);
        ++report.listed;
      }
    }
    if (!ok) {
      report.Stop(path + ": damaged archive: the file ends inside record " + std::to_string(k) + " of " +
                      std::to_string(records),
                  path, "record " + std::to_string(k));
      // Records vary in length, so without this one's end the next can't be found.
      break;
    }
    // Counts each decoded record, while `listed` counts those that passed the filter.
    ++report.records;
    progress.Step();
  }
  progress.Finish();
  return report;
}

}  // namespace vantrel
