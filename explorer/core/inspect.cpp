// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-archive checks that write nothing: verification, comparison, search.
#include "inspect.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "extract.h"
#include "h4r/index.h"
#include "h4r/payload.h"
#include "h4r/writer.h"
#include "ordered_pool.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// Whether `name` matches `pattern` from its first byte to its last.
bool WholeMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || AsciiFold(static_cast<unsigned char>(pattern[p])) ==
                                                               AsciiFold(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

// Anywhere in the name: as if the pattern had '*' on both sides.
NamePattern::NamePattern(std::string_view pattern) {
  whole_.reserve(pattern.size() + 2);
  whole_ += '*';
  whole_ += pattern;
  whole_ += '*';
}

bool NamePattern::Matches(std::string_view name) const { return whole_.size() == 2 || WholeMatch(whole_, name); }

bool NameMatches(std::string_view pattern, std::string_view name) { return NamePattern(pattern).Matches(name); }

std::string_view SearchedName(std::string_view object_name, bool extra) {
  return extra ? object_name.substr(0, object_name.find(h4r::kLinkSeparator)) : object_name;
}

namespace {

constexpr size_t kBlock = 1 << 16;

}  // namespace

std::string CheckEntryContent(std::FILE* archive, const h4r::Record& r, const ContentSink& sink) {
  const h4r::EntryKind& kind = h4r::KindOf(h4r::ObjectTypeOf(h4r::ObjectNameOf(r.name)));
  unsigned char magic[2] = {0, 0};
  if (kind.gzipped && (ReadAt(archive, r.offset, magic, 2) != 2 || magic[0] != 0x1f || magic[1] != 0x8b))
    return "its data is not a gzip member";
  if (!kind.gzipped && r.stored != r.unpacked)
    return "its stored size " + std::to_string(r.stored) + " differs from its unpacked size " +
           std::to_string(r.unpacked) + " (its kind is stored as it is)";
  h4r::PayloadReader in(archive, r);
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kBlock]);
  std::string head;  // the first bytes, for the kind's header
  uint64_t total = 0;
  for (;;) {
    const int64_t n = in.Read(buf.get(), kBlock);
    if (n < 0) return in.Reason();
    if (n == 0) break;
    if (head.size() < kind.header_size)
      head.append(reinterpret_cast<const char*>(buf.get()),
                  size_t(std::min<int64_t>(n, kind.header_size - head.size())));
    total += uint64_t(n);
    // Only a gzip member's end has something to check (its CRC-32 and length).
    if (sink && !sink(buf.get(), size_t(n)) && !kind.gzipped && head.size() >= kind.header_size) {
      total = r.unpacked;
      break;
    }
  }
  if (total != r.unpacked && in.after_members())
    return std::to_string(in.after_members()) + " bytes follow the gzip member (it unpacks to " +
           std::to_string(total) + " bytes, the index says " + std::to_string(r.unpacked) + ")";
  if (total != r.unpacked)
    return "it unpacks to " + std::to_string(total) + " bytes, the index says " + std::to_string(r.unpacked);
  if (kind.header_size) {
    const char* what = kind.head == h4r::PayloadHead::kSound ? "sound" : "map";
    if (total < kind.header_size) return std::string("it is too short for its ") + what + " header";
    if (head != h4r::PayloadHeader(kind, uint32_t(total - kind.header_size)))
      return std::string("its ") + what + " header does not match its size (" +
             std::to_string(total - kind.header_size) + " bytes)";
  }
  return {};
}

namespace {

// A payload's place, for the layout checks: `row` is its record's place in
// the index; `fault` what is wrong with the place, and for an overlap, the
// row whose payload it overlaps.
enum class PlaceFault : uint8_t { kNone, kBeyondTheEnd, kOverTheIndex, kInTheHeader, kOverlap };
struct Span {
  uint32_t offset, stored;
  uint32_t row;
  PlaceFault fault = PlaceFault::kNone;
  uint32_t other = 0;
};

// The spans that start inside an earlier one's (by offset), each with the
// row whose payload it overlaps, as pairs of index places. Only spans with
// stored bytes count.
std::vector<std::pair<uint32_t, uint32_t>> Overlaps(std::vector<Span> spans) {
  std::erase_if(spans, [](const Span& s) { return s.stored == 0; });
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
  std::vector<std::pair<uint32_t, uint32_t>> found;
  uint64_t reach = 0;
  uint32_t reach_owner = 0;
  for (const Span& s : spans) {
    if (s.offset < reach) found.emplace_back(s.row, reach_owner);
    if (uint64_t(s.offset) + s.stored > reach) {
      reach = uint64_t(s.offset) + s.stored;
      reach_owner = s.row;
    }
  }
  return found;
}

struct VerifyItem {
  h4r::Record record;
  std::string reason;  // set before the content check when the layout is already at fault
};

// Verify's first pass over the index: only the data rows' places are kept
// (an index of extra objects, however long, keeps nothing).
class SpanSink final : public h4r::RecordSink {
 public:
  void AddRecord(const h4r::Record& r, uint64_t k) override {
    if (!r.IsExtra()) spans.push_back({r.offset, r.stored, uint32_t(k - 1)});
  }
  std::vector<Span> spans;  // in index order
};

// A pass that keeps the stored names of some rows (those another row overlaps).
class NameSink final : public h4r::RecordSink {
 public:
  explicit NameSink(std::map<uint32_t, std::string>& names) : names_(names) {}
  void AddRecord(const h4r::Record& r, uint64_t k) override {
    const auto it = names_.find(uint32_t(k - 1));
    if (it != names_.end()) it->second = r.name;
  }

 private:
  std::map<uint32_t, std::string>& names_;
};

// The last pass: each record to the pool, with its layout fault in words.
class CheckSink final : public h4r::RecordSink {
 public:
  CheckSink(OrderedPool<VerifyItem>& pool, const std::vector<Span>& spans, const h4r::IndexRead& index,
            const std::map<uint32_t, std::string>& owners)
      : pool_(pool), spans_(spans), index_(index), owners_(owners) {}
  void AddRecord(const h4r::Record& r, uint64_t k) override {
    std::string reason;
    while (next_ < spans_.size() && spans_[next_].row < uint32_t(k - 1)) ++next_;
    if (next_ < spans_.size() && spans_[next_].row == uint32_t(k - 1)) reason = Reason(spans_[next_]);
    pool_.Submit({r, std::move(reason)});
  }

 private:
  std::string Reason(const Span& s) const {
    const std::string place =
        "its data (offset " + std::to_string(s.offset) + ", " + std::to_string(s.stored) + " bytes)";
    switch (s.fault) {
      case PlaceFault::kNone: return {};
      case PlaceFault::kBeyondTheEnd:
        return place + " lies beyond the end of the archive (" + std::to_string(index_.identity.size) + " bytes)";
      case PlaceFault::kOverTheIndex:
        return place + " overlaps the index (" + std::to_string(index_.index_at) + " to " +
               std::to_string(index_.index_end) + ")";
      case PlaceFault::kInTheHeader: return "its data (offset " + std::to_string(s.offset) + ") lies inside the header";
      case PlaceFault::kOverlap: {
        const auto owner = owners_.find(s.other);
        return "its data overlaps that of " +
               std::string(h4r::ObjectNameOf(owner == owners_.end() ? std::string_view() : owner->second));
      }
    }
    return {};
  }
  OrderedPool<VerifyItem>& pool_;
  const std::vector<Span>& spans_;
  const h4r::IndexRead& index_;
  const std::map<uint32_t, std::string>& owners_;
  size_t next_ = 0;
};

// A later pass read the index the first pass read; fatal in `report` when the
// file changed in between.
bool SameFile(const h4r::IndexRead& later, const h4r::IndexRead& first, const std::string& path, VerifyReport& report) {
  if (later.records == first.records && later.identity == first.identity) return true;
  report.Stop(path + " changed while it was being verified", path);
  return false;
}

}  // namespace

VerifyReport VerifyArchive(const std::string& path, ProgressSink& progress, int jobs,
                           const std::function<bool(std::string_view object_name)>& contents_of) {
  VerifyReport report;
  std::string note;
  FilePtr file(OpenInputFile(path, note));
  if (!file) {
    report.Stop(CannotOpen(path, note), path);
    return report;
  }
  // The index is read in passes, as list reads it: first the data rows'
  // places, then (only when payloads overlap) the names of the rows they
  // overlap, then every record for its content check. Memory follows the
  // data rows, never the index's length.
  NullProgress quiet;
  SpanSink places;
  const h4r::IndexRead index = h4r::ReadIndex(file.get(), path, places, quiet);
  if (index.Fatal()) {
    report.StopWith(index, path);
    return report;
  }
  const uint64_t file_size = index.identity.size;

  // Layout first: each payload inside the file, after the index, apart from the others.
  if (const std::string fault = h4r::IndexPlaceFault(index, path); !fault.empty()) {
    report.Stop(fault, path, "index");
    return report;
  }
  std::vector<Span>& spans = places.spans;  // in index order
  for (Span& r : spans) {
    if (uint64_t(r.offset) + r.stored > file_size)
      r.fault = PlaceFault::kBeyondTheEnd;
    else if (r.stored > 0 && r.offset < index.index_end && uint64_t(r.offset) + r.stored > index.index_at)
      r.fault = PlaceFault::kOverTheIndex;  // the index may stand before the payloads (as we write it) or after them
    else if (r.stored > 0 && r.offset < h4r::kHeaderSize)
      r.fault = PlaceFault::kInTheHeader;
  }
  std::map<uint32_t, std::string> owners;  // rows another row's payload overlaps -> their stored names
  for (const auto& [row, other] : Overlaps(spans)) {
    Span& s = *std::lower_bound(spans.begin(), spans.end(), row, [](const Span& a, uint32_t r) { return a.row < r; });
    if (s.fault != PlaceFault::kNone) continue;
    s.fault = PlaceFault::kOverlap;
    s.other = other;
    owners[other];
  }
  if (!owners.empty()) {
    NameSink names(owners);
    if (!SameFile(h4r::ReadIndex(file.get(), path, names, quiet), index, path, report)) return report;
  }
  std::erase_if(spans, [](const Span& s) { return s.fault == PlaceFault::kNone; });
  spans.shrink_to_fit();

  progress.Start(int64_t(index.records));
  OrderedPool<VerifyItem> pool(
      jobs,
      [&](VerifyItem& item, int) {
        if (item.reason.empty() && !item.record.IsExtra() &&
            (!contents_of || contents_of(h4r::ObjectNameOf(item.record.name))))
          item.reason = CheckEntryContent(file.get(), item.record);
      },
      [&](VerifyItem& item) {
        ++report.checked;
        if (!item.reason.empty()) {
          const std::string_view name = h4r::ObjectNameOf(item.record.name);
          report.AddBad({std::string(h4r::ObjectTypeOf(name)), std::string(name), item.reason}, path);
        }
        progress.Step();
        return !progress.Cancelled();  // called off: the entries not yet checked are dropped
      });
  try {
    CheckSink check(pool, spans, index, owners);
    const h4r::IndexRead again = h4r::ReadIndex(file.get(), path, check, quiet);
    pool.Finish();
    SameFile(again, index, path, report);
  } catch (...) {
    progress.Finish();
    throw;
  }
  progress.Finish();
  if (pool.stopped() && !report.Fatal())
    report.Cancel("Verify cancelled after " + std::to_string(report.checked) + " of " + std::to_string(index.records) +
                      " entries; " + std::to_string(report.bad.size()) + " of them bad.",
                  path);
  return report;
}

void VerifyReport::AddBad(BadEntry entry, const std::string& archive) {
  Fail(entry.object_name + ": " + entry.reason, archive, entry.object_name);
  bad.push_back(std::move(entry));
}

std::string VerifySummary(const std::string& path, const VerifyReport& report) {
  if (report.Fatal()) return report.First(Grade::kFatal);
  if (report.bad.empty()) return path + ": all " + std::to_string(report.checked) + " entries hold together.";
  return path + ": " + std::to_string(report.bad.size()) + " of " + std::to_string(report.checked) +
         " entries are bad.";
}

namespace {

// The entry a record stands for: object type and object name.
std::pair<std::string, std::string> KeyOf(const h4r::Record& r) {
  const std::string_view name = h4r::ObjectNameOf(r.name);
  return {std::string(h4r::ObjectTypeOf(name)), std::string(name)};
}

// Whether two data entries unpack to the same bytes. When either cannot be
// read: false, and `unreadable` says why (the entry and the archive named).
bool SameContent(std::FILE* a_file, const h4r::Record& a, const std::string& a_path, std::FILE* b_file,
                 const h4r::Record& b, const std::string& b_path, std::string& unreadable) {
  h4r::PayloadReader as(a_file, a), bs(b_file, b);
  std::unique_ptr<unsigned char[]> abuf(new unsigned char[kBlock]), bbuf(new unsigned char[kBlock]);
  size_t a_at = 0, a_len = 0, b_at = 0, b_len = 0;
  uint64_t a_total = 0, b_total = 0;
  bool a_end = false, b_end = false;
  // A row that unpacks past its listed size is not read on: it is damaged
  // (or a bomb), whatever the other side holds.
  // Refills a side's buffer when it is used up; false once the side cannot be read.
  auto fill = [&unreadable](h4r::PayloadReader& s, unsigned char* buf, size_t& at, size_t& len, uint64_t& total,
                            bool& end, const h4r::Record& r, const std::string& path) {
    if (at < len || end) return true;
    const int64_t n = s.Read(buf, kBlock);
    const auto fault = [&](const std::string& why) {
      unreadable = "Cannot read " + std::string(h4r::ObjectNameOf(r.name)) + " in " + path + ": " + why;
      return false;
    };
    if (n < 0) return fault(s.Reason());
    total += uint64_t(n);
    if (total > r.unpacked)
      return fault("it unpacks to more than the " + std::to_string(r.unpacked) + " bytes the index says");
    at = 0;
    len = size_t(n);
    end = n == 0;
    return true;
  };
  for (;;) {
    if (!fill(as, abuf.get(), a_at, a_len, a_total, a_end, a, a_path) ||
        !fill(bs, bbuf.get(), b_at, b_len, b_total, b_end, b, b_path))
      return false;
    if (a_end || b_end) return a_end && b_end;
    const size_t n = std::min(a_len - a_at, b_len - b_at);
    if (std::memcmp(abuf.get() + a_at, bbuf.get() + b_at, n) != 0) return false;
    a_at += n;
    b_at += n;
  }
}

bool SameEntry(std::FILE* a_file, const h4r::Record& a, const std::string& a_path, std::FILE* b_file,
               const h4r::Record& b, const std::string& b_path, std::string& unreadable) {
  if (a.IsExtra() || b.IsExtra())
    return a.IsExtra() && b.IsExtra() && a.link == b.link && a.unpacked == b.unpacked && a.reserved == b.reserved &&
           a.storage == b.storage;
  return SameContent(a_file, a, a_path, b_file, b, b_path, unreadable);
}

}  // namespace

namespace {
// An index whose places are wrong, or whose rows share payload bytes, as
// verify finds them (one bomb member behind many rows would be unpacked again
// for each): `report` stopped, true.
bool RefusedIndex(const h4r::Index& index, const std::string& path, DiffReport& report) {
  if (const std::string fault = h4r::IndexPlaceFault(index, path); !fault.empty()) {
    report.Stop(Fault::kDamaged, fault, path, "index");
    return true;
  }
  std::vector<Span> spans;
  for (size_t i = 0; i < index.all.size(); ++i)
    if (!index.all.IsExtra(i)) spans.push_back({index.all.Offset(i), index.all.Stored(i), uint32_t(i)});
  const auto overlaps = Overlaps(std::move(spans));
  if (overlaps.empty()) return false;
  const auto [row, other] = overlaps.front();
  const std::string name(h4r::ObjectNameOf(index.all.Name(row)));
  report.Stop(Fault::kDamaged,
              path + ": damaged archive: the data of " + name + " overlaps that of " +
                  std::string(h4r::ObjectNameOf(index.all.Name(other))),
              path, name);
  return true;
}
}  // namespace

DiffReport DiffArchives(const std::string& old_path, const std::string& new_path) {
  DiffReport report;
  report.old_path = old_path;
  std::string old_note, new_note;
  FilePtr old_file(OpenInputFile(old_path, old_note));
  FilePtr new_file(old_file ? OpenInputFile(new_path, new_note) : nullptr);
  for (const auto& [f, p, note] :
       {std::tuple{old_file.get(), &old_path, &old_note}, std::tuple{new_file.get(), &new_path, &new_note}}) {
    if (!f) {
      report.Stop(CannotOpen(*p, *note), *p);
      return report;
    }
  }
  const h4r::Index old_index = h4r::ReadWholeIndex(old_file.get(), old_path);
  const h4r::Index new_index = h4r::ReadWholeIndex(new_file.get(), new_path);
  report.new_identity = new_index.identity;
  for (const h4r::Index* index : {&old_index, &new_index}) {
    if (!index->Succeeded()) {
      // A payload past the end is as damaged as a cut index here: its content cannot be compared.
      report.StopWith(*index);
      return report;
    }
  }
  if (RefusedIndex(old_index, old_path, report) || RefusedIndex(new_index, new_path, report)) return report;
  // The old rows by name (the object type is the name's start), index order
  // kept within a name: the k-th new row of a name pairs with the k-th old
  // one. Row numbers only, no copy of the names.
  const h4r::RecordTable& olds = old_index.all;
  const auto name_of = [&](uint32_t i) { return h4r::ObjectNameOf(olds.Name(i)); };
  std::vector<uint32_t> by_name(olds.size());
  for (uint32_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
  std::stable_sort(by_name.begin(), by_name.end(), [&](uint32_t a, uint32_t b) { return name_of(a) < name_of(b); });
  std::vector<uint32_t> taken(olds.size(), 0);  // at a name's first place: how many new rows paired with it
  std::vector<bool> paired(olds.size(), false);
  for (size_t n = 0; n < new_index.all.size(); ++n) {
    const h4r::Record r = new_index.all.At(n);
    auto key = KeyOf(r);
    const auto first = std::lower_bound(by_name.begin(), by_name.end(), key.second,
                                        [&](uint32_t i, const std::string& name) { return name_of(i) < name; });
    const size_t at = size_t(first - by_name.begin());
    const size_t k = at < by_name.size() ? taken[at]++ : 0;
    if (at + k >= by_name.size() || name_of(by_name[at + k]) != key.second) {
      report.changes.push_back({'A', key.first, key.second, uint32_t(n)});
      continue;
    }
    const uint32_t o = by_name[at + k];
    paired[o] = true;
    std::string unreadable;
    const bool same = SameEntry(old_file.get(), olds.At(o), old_path, new_file.get(), r, new_path, unreadable);
    if (!unreadable.empty()) {
      report.changes.clear();
      report.Stop(unreadable);
      return report;
    }
    if (!same) report.changes.push_back({'M', key.first, key.second, uint32_t(n)});
  }
  for (size_t i = 0; i < olds.size(); ++i) {
    if (paired[i]) continue;
    auto key = KeyOf(olds.At(i));
    report.changes.push_back({'D', key.first, key.second});
  }
  return report;
}

ExportReport ExportChanges(const std::string& new_path, const DiffReport& diff, const std::string& out_path) {
  ExportReport report;
  // Written over an archive compared, the mod would destroy the archive it is read from.
  for (const std::string& input : {diff.old_path, new_path})
    if (!input.empty() && SameExistingFile(input, out_path)) {
      report.Stop(
          out_path + " is " + input + ", an archive compared: give the mod a name of its own; nothing was written.",
          out_path);
      return report;
    }
  // The rows named are those of the archive compared: a file changed since is not read.
  const bool known = !(diff.new_identity == FileIdentity{});
  FilePtr from = OpenListedArchive(new_path, known ? &diff.new_identity : nullptr, report);
  if (!from) return report;
  const h4r::Index index = h4r::ReadWholeIndex(from.get(), new_path);
  if (!index.Succeeded()) {
    report.StopWith(index, new_path);
    return report;
  }
  // The rows to keep, in the new archive's order; data rows first, the extra objects last.
  std::vector<h4r::Record> rows;
  for (const EntryChange& c : diff.changes)
    if (c.kind != 'D' && c.new_row < index.all.size()) rows.push_back(index.all.At(c.new_row));
  std::stable_partition(rows.begin(), rows.end(), [](const h4r::Record& r) { return !r.IsExtra(); });
  uint64_t index_size = h4r::kCountSize;
  for (const h4r::Record& r : rows) index_size += r.Size();
  const h4r::ArchiveRows layout{
      rows.size(), index_size, [&](size_t i) { return rows[i]; },
      [&](size_t i) {
        const h4r::Record& r = rows[i];
        return r.IsExtra() ? h4r::PayloadPlace{} : h4r::PayloadPlace{from.get(), r.offset, r.stored};
      }};
  // Through a symbolic link to the file behind it, as every save does.
  const std::string real_out = SaveTarget(out_path);
  const fs::path target = ToPath(real_out);
  ScratchFile out(target.has_parent_path() ? target.parent_path() : fs::path("."), "export");
  if (!out.ok()) {
    report.Stop(CannotCreate(out_path) + ": " + out.error(), out_path);
    return report;
  }
  const h4r::WriteFault fault = h4r::WriteArchive(out.file(), layout);
  if (fault == h4r::WriteFault::kTooBig) {
    report.Stop(out_path + ": " + h4r::kTooLargeText, out_path);
    return report;
  }
  // What was copied must be what was compared: the new archive still the file
  // diffed, its index the bytes listed (a rewrite in place meanwhile would
  // put another entry's member into the mod).
  if (fault == h4r::WriteFault::kNone && known) {
    const std::optional<FileIdentity> now = IdentityOf(from.get());
    if (!now || !(*now == diff.new_identity) || !h4r::IndexAsListed(from.get(), diff.new_identity)) {
      report.Stop(Fault::kChanged,
                  new_path + " changed while the mod was being written; nothing was written to " + out_path + ".",
                  new_path);
      return report;
    }
  }
  Why why;
  if (fault != h4r::WriteFault::kNone || !out.CommitTo(real_out, why)) {
    report.Stop(
        why.empty() ? Fault::kDiskFull : why.fault,
        (why.empty() ? CannotWrite(out_path) : "Cannot write " + out_path + ": " + why.text) + "; nothing was written.",
        out_path);
    return report;
  }
  report.exported = uint32_t(rows.size());
  // The mod's entries checked as verify checks them: a damaged member copied
  // as stored is said, never passed on without a word.
  NullProgress quiet;
  const VerifyReport checked = VerifyArchive(real_out, quiet);
  for (const BadEntry& bad : checked.bad)
    report.Fail(out_path + ": " + bad.object_name + " is damaged (as it is in " + new_path + "): " + bad.reason,
                out_path, bad.object_name);
  report.damaged = checked.bad;
  return report;
}

}  // namespace vantrel

namespace vantrel {

namespace {
uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The member's header fields (RFC 1952: ID1 ID2 CM FLG MTIME XFL OS, then
// FEXTRA's length and bytes, FNAME up to its NUL) and its trailer; nothing
// when the head is no gzip member.
std::optional<GzipMemberFacts> ReadMemberFacts(std::FILE* archive, const EntryRow& row) {
  constexpr size_t kHead = 4096;
  unsigned char head[kHead];
  const int64_t n = ReadAt(archive, row.offset, head, std::min<size_t>(kHead, row.stored_size));
  if (n < 18 || head[0] != 0x1F || head[1] != 0x8B) return std::nullopt;
  GzipMemberFacts m;
  m.method = head[2];
  m.flags = head[3];
  m.mtime = Le32(head + 4);
  m.extra_flags = head[8];
  m.os = head[9];
  size_t at = 10;
  if (m.flags & 0x04) {  // FEXTRA
    if (at + 2 > size_t(n)) return m;
    at += 2 + size_t(head[at] | head[at + 1] << 8);
  }
  if ((m.flags & 0x08) && at < size_t(n)) {  // FNAME
    const unsigned char* end = static_cast<const unsigned char*>(std::memchr(head + at, 0, size_t(n) - at));
    if (end) m.file_name.assign(reinterpret_cast<const char*>(head + at), size_t(end - (head + at)));
  }
  unsigned char tail[8];
  if (ReadAt(archive, uint64_t(row.offset) + row.stored_size - 8, tail, 8) == 8) {
    m.crc32 = Le32(tail);
    m.length = Le32(tail + 4);
  }
  return m;
}
}  // namespace

EntryFacts InspectEntry(const std::string& archive_path, const EntryRow& row, const FileIdentity* listed) {
  EntryFacts facts;
  FilePtr archive = OpenListedArchive(archive_path, listed, facts);
  if (!archive || !row.Extractable()) return facts;
  const h4r::EntryKind& kind = h4r::KindOf(row.object_type);
  facts.gzipped = kind.gzipped;
  const std::optional<FileIdentity> id = IdentityOf(archive.get());
  if (!id || uint64_t(row.offset) + row.stored_size > id->size) {
    facts.verdict = h4r::BeyondTheEnd(row.offset, row.stored_size);
    return facts;
  }
  if (facts.gzipped) facts.member = ReadMemberFacts(archive.get(), row);
  h4r::Record r;
  r.offset = row.offset;
  r.stored = row.stored_size;
  r.unpacked = row.unpacked_size;
  r.name = row.object_name + std::string(h4r::kNameSuffix);
  r.developer_path = row.developer_path;
  facts.verdict = CheckEntryContent(archive.get(), r);
  return facts;
}

}  // namespace vantrel
