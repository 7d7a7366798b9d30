// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-archive checks that write nothing: verification, comparison, search.
#include "inspect.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "gzip/gzip.h"
#include "h4r/index.h"
#include "ordered_pool.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel {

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

// An entry's unpacked bytes as they stream out of the archive: its gzip
// member inflated, or its stored bytes. Reads by position, so several may
// share one open archive.
class PayloadStream {
 public:
  PayloadStream(std::FILE* archive, const h4r::Record& r)
      : archive_(archive),
        gzipped_(h4r::KindOf(h4r::ObjectTypeOf(h4r::ObjectNameOf(r.name))).gzipped),
        at_(r.offset),
        left_(r.stored) {
    if (gzipped_) {
      gz_ = OpenGzReaderAt(archive, r.offset, r.stored);
      if (!gz_) throw std::bad_alloc();
    }
  }
  ~PayloadStream() {
    if (gz_) CloseGzFile(gz_);
  }
  PayloadStream(const PayloadStream&) = delete;
  PayloadStream& operator=(const PayloadStream&) = delete;

  // The next bytes (up to n), 0 at the end, -1 when the data is damaged or
  // cannot be read (see reason).
  int64_t Read(unsigned char* to, size_t n) {
    if (!gzipped_) {
      const size_t want = size_t(std::min<uint64_t>(n, left_));
      if (want == 0) return 0;
      const int64_t got = ReadAt(archive_, at_, to, want);
      if (got <= 0) {
        reason = got < 0 ? "a read from the archive failed" : "its data ends before its stored size";
        return -1;
      }
      at_ += uint64_t(got);
      left_ -= uint64_t(got);
      return got;
    }
    if (!gz_) return done_ ? 0 : -1;
    const int got = ReadGzFile(gz_, to, unsigned(std::min<size_t>(n, kBlock)));
    if (got > 0) return got;
    std::string why;
    after_members = GzBytesAfterMembers(gz_);
    const int closed = CloseGzFile(gz_, &why);
    gz_ = nullptr;
    if (got < 0 || closed != 0) {
      reason = "the packed data is damaged" + (why.empty() ? "" : ": " + why);
      return -1;
    }
    done_ = true;
    return 0;
  }

  std::string reason;
  uint64_t after_members = 0;  // bytes that followed the gzip member(s), handed on as they were

 private:
  std::FILE* archive_;
  bool gzipped_;
  uint64_t at_, left_;
  GzFileState* gz_ = nullptr;
  bool done_ = false;
};

std::string BeyondTheEnd(const h4r::Record& r, uint64_t file_size) {
  return "its data (offset " + std::to_string(r.offset) + ", " + std::to_string(r.stored) +
         " bytes) lies beyond the end of the archive (" + std::to_string(file_size) + " bytes)";
}

// The content checks of one data entry that lies inside the file; "" when it holds.
std::string CheckContent(std::FILE* archive, const h4r::Record& r) {
  const h4r::EntryKind& kind = h4r::KindOf(h4r::ObjectTypeOf(h4r::ObjectNameOf(r.name)));
  unsigned char magic[2] = {0, 0};
  if (kind.gzipped && (ReadAt(archive, r.offset, magic, 2) != 2 || magic[0] != 0x1f || magic[1] != 0x8b))
    return "its data is not a gzip member";
  if (!kind.gzipped && r.stored != r.unpacked)
    return "its stored size " + std::to_string(r.stored) + " differs from its unpacked size " +
           std::to_string(r.unpacked) + " (its kind is stored as it is)";
  PayloadStream in(archive, r);
  std::unique_ptr<unsigned char[]> buf(new unsigned char[kBlock]);
  std::string head;  // the first bytes, for the kind's header
  uint64_t total = 0;
  for (;;) {
    const int64_t n = in.Read(buf.get(), kBlock);
    if (n < 0) return in.reason;
    if (n == 0) break;
    if (head.size() < kind.header_size)
      head.append(reinterpret_cast<const char*>(buf.get()),
                  size_t(std::min<int64_t>(n, kind.header_size - head.size())));
    total += uint64_t(n);
  }
  if (total != r.unpacked && in.after_members)
    return std::to_string(in.after_members) + " bytes follow the gzip member (it unpacks to " + std::to_string(total) +
           " bytes, the index says " + std::to_string(r.unpacked) + ")";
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

// The rows (indices into `all`) whose payload starts inside an earlier one's,
// each with the row whose payload it overlaps. `by_offset` lists the rows with
// a payload (stored bytes above 0).
std::vector<std::pair<size_t, size_t>> Overlaps(const std::vector<h4r::Record>& all, std::vector<size_t> by_offset) {
  std::stable_sort(by_offset.begin(), by_offset.end(),
                   [&](size_t a, size_t b) { return all[a].offset < all[b].offset; });
  std::vector<std::pair<size_t, size_t>> found;
  uint64_t reach = 0;
  size_t reach_owner = 0;
  for (size_t i : by_offset) {
    const h4r::Record& r = all[i];
    if (r.offset < reach) found.emplace_back(i, reach_owner);
    if (uint64_t(r.offset) + r.stored > reach) {
      reach = uint64_t(r.offset) + r.stored;
      reach_owner = i;
    }
  }
  return found;
}

struct VerifyItem {
  const h4r::Record* record = nullptr;
  std::string reason;  // set before the content check when the layout is already at fault
};

}  // namespace

VerifyReport VerifyArchive(const std::string& path, ProgressSink& progress, int jobs) {
  VerifyReport report;
  std::string note;
  FilePtr file(OpenInputFile(path, note));
  if (!file) {
    report.Stop("Cannot open file " + path + note, path);
    return report;
  }
  const h4r::Index index = h4r::ReadWholeIndex(file.get(), path);
  if (index.Fatal()) {
    report.Stop(index.First(Grade::kFatal), path);
    return report;
  }
  const uint64_t file_size = index.identity.size;
  const std::vector<h4r::Record>& all = index.all;

  // Layout first: each payload inside the file, after the index, apart from the others.
  std::vector<std::string> layout(all.size());
  if (const std::string fault = h4r::IndexPlaceFault(index, path); !fault.empty()) report.Stop(fault, path, "index");
  std::vector<size_t> by_offset;
  for (size_t i = 0; i < all.size(); ++i) {
    const h4r::Record& r = all[i];
    if (r.IsExtra()) continue;
    if (uint64_t(r.offset) + r.stored > file_size)
      layout[i] = BeyondTheEnd(r, file_size);
    else if (r.stored > 0 && r.offset < index.index_end && uint64_t(r.offset) + r.stored > index.index_at)
      // The index may stand before the payloads (as we write it) or after them.
      layout[i] = "its data (offset " + std::to_string(r.offset) + ", " + std::to_string(r.stored) +
                  " bytes) overlaps the index (" + std::to_string(index.index_at) + " to " +
                  std::to_string(index.index_end) + ")";
    else if (r.stored > 0 && r.offset < h4r::kHeaderSize)
      layout[i] = "its data (offset " + std::to_string(r.offset) + ") lies inside the header";
    if (r.stored > 0) by_offset.push_back(i);
  }
  for (const auto& [row, other] : Overlaps(all, std::move(by_offset)))
    if (layout[row].empty())
      layout[row] = "its data overlaps that of " + std::string(h4r::ObjectNameOf(all[other].name));

  progress.Start(int64_t(all.size()));
  if (report.Fatal()) {
    progress.Finish();
    return report;
  }
  OrderedPool<VerifyItem> pool(
      jobs,
      [&](VerifyItem& item, int) {
        if (item.reason.empty() && !item.record->IsExtra()) item.reason = CheckContent(file.get(), *item.record);
      },
      [&](VerifyItem& item) {
        ++report.checked;
        if (!item.reason.empty()) {
          const std::string_view name = h4r::ObjectNameOf(item.record->name);
          report.bad.push_back({std::string(h4r::ObjectTypeOf(name)), std::string(name), item.reason});
          report.Fail(std::string(name) + ": " + item.reason, path, std::string(name));
        }
        progress.Step();
        return true;
      });
  try {
    for (size_t i = 0; i < all.size(); ++i) pool.Submit({&all[i], layout[i]});
    pool.Finish();
  } catch (...) {
    progress.Finish();
    throw;
  }
  progress.Finish();
  return report;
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

// Whether two data entries unpack to the same bytes; throws the reason (with
// the archive named) when either cannot be read.
class Unreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool SameContent(std::FILE* a_file, const h4r::Record& a, const std::string& a_path, std::FILE* b_file,
                 const h4r::Record& b, const std::string& b_path) {
  PayloadStream as(a_file, a), bs(b_file, b);
  std::unique_ptr<unsigned char[]> abuf(new unsigned char[kBlock]), bbuf(new unsigned char[kBlock]);
  size_t a_at = 0, a_len = 0, b_at = 0, b_len = 0;
  uint64_t a_total = 0, b_total = 0;
  bool a_end = false, b_end = false;
  // A row that unpacks past its listed size is not read on: it is damaged
  // (or a bomb), whatever the other side holds.
  auto fill = [](PayloadStream& s, unsigned char* buf, size_t& at, size_t& len, uint64_t& total, bool& end,
                 const h4r::Record& r, const std::string& path) {
    if (at < len || end) return;
    const int64_t n = s.Read(buf, kBlock);
    const std::string what = "Cannot read " + std::string(h4r::ObjectNameOf(r.name)) + " in " + path + ": ";
    if (n < 0) throw Unreadable(what + s.reason);
    total += uint64_t(n);
    if (total > r.unpacked)
      throw Unreadable(what + "it unpacks to more than the " + std::to_string(r.unpacked) + " bytes the index says");
    at = 0;
    len = size_t(n);
    end = n == 0;
  };
  for (;;) {
    fill(as, abuf.get(), a_at, a_len, a_total, a_end, a, a_path);
    fill(bs, bbuf.get(), b_at, b_len, b_total, b_end, b, b_path);
    if (a_end || b_end) return a_end && b_end;
    const size_t n = std::min(a_len - a_at, b_len - b_at);
    if (std::memcmp(abuf.get() + a_at, bbuf.get() + b_at, n) != 0) return false;
    a_at += n;
    b_at += n;
  }
}

bool SameEntry(std::FILE* a_file, const h4r::Record& a, const std::string& a_path, std::FILE* b_file,
               const h4r::Record& b, const std::string& b_path) {
  if (a.IsExtra() || b.IsExtra())
    return a.IsExtra() && b.IsExtra() && a.link == b.link && a.unpacked == b.unpacked && a.reserved == b.reserved &&
           a.storage == b.storage;
  return SameContent(a_file, a, a_path, b_file, b, b_path);
}

}  // namespace

DiffReport DiffArchives(const std::string& old_path, const std::string& new_path) {
  DiffReport report;
  std::string old_note, new_note;
  FilePtr old_file(OpenInputFile(old_path, old_note));
  FilePtr new_file(old_file ? OpenInputFile(new_path, new_note) : nullptr);
  for (const auto& [f, p, note] :
       {std::tuple{old_file.get(), &old_path, &old_note}, std::tuple{new_file.get(), &new_path, &new_note}}) {
    if (!f) {
      report.Stop("Cannot open file " + *p + *note, *p);
      return report;
    }
  }
  const h4r::Index old_index = h4r::ReadWholeIndex(old_file.get(), old_path);
  const h4r::Index new_index = h4r::ReadWholeIndex(new_file.get(), new_path);
  for (const h4r::Index* index : {&old_index, &new_index}) {
    if (!index->Succeeded()) {
      // A payload past the end is as damaged as a cut index here: its content cannot be compared.
      report.Stop(index->Fatal() ? index->First(Grade::kFatal) : index->First(Grade::kFailed));
      return report;
    }
  }
  for (const auto& [index, p] : {std::pair{&old_index, &old_path}, std::pair{&new_index, &new_path}}) {
    if (const std::string fault = h4r::IndexPlaceFault(*index, *p); !fault.empty()) {
      report.Stop(fault, *p, "index");
      return report;
    }
    // Rows sharing payload bytes are refused as verify finds them: one bomb
    // member behind many rows would be unpacked again for each.
    std::vector<size_t> with_payload;
    for (size_t i = 0; i < index->all.size(); ++i)
      if (!index->all[i].IsExtra() && index->all[i].stored > 0) with_payload.push_back(i);
    const auto overlaps = Overlaps(index->all, std::move(with_payload));
    if (!overlaps.empty()) {
      const auto [row, other] = overlaps.front();
      const std::string name(h4r::ObjectNameOf(index->all[row].name));
      report.Stop(*p + ": damaged archive: the data of " + name + " overlaps that of " +
                      std::string(h4r::ObjectNameOf(index->all[other].name)),
                  *p, name);
      return report;
    }
  }
  // The old rows of each name, in index order; the k-th new row of a name
  // pairs with the k-th old one.
  std::map<std::pair<std::string, std::string>, std::vector<size_t>> old_rows;
  for (size_t i = 0; i < old_index.all.size(); ++i) old_rows[KeyOf(old_index.all[i])].push_back(i);
  std::map<std::pair<std::string, std::string>, size_t> seen;
  std::vector<bool> paired(old_index.all.size(), false);
  try {
    for (const h4r::Record& r : new_index.all) {
      auto key = KeyOf(r);
      const size_t k = seen[key]++;
      const auto it = old_rows.find(key);
      if (it == old_rows.end() || k >= it->second.size()) {
        report.changes.push_back({'A', key.first, key.second});
        continue;
      }
      const size_t o = it->second[k];
      paired[o] = true;
      if (!SameEntry(old_file.get(), old_index.all[o], old_path, new_file.get(), r, new_path))
        report.changes.push_back({'M', key.first, key.second});
    }
  } catch (const Unreadable& e) {
    report.changes.clear();
    report.Stop(e.what());
    return report;
  }
  for (size_t i = 0; i < old_index.all.size(); ++i) {
    if (paired[i]) continue;
    auto key = KeyOf(old_index.all[i]);
    report.changes.push_back({'D', key.first, key.second});
  }
  return report;
}

}  // namespace vantrel
