// SPDX-License-Identifier: GPL-3.0-or-later
// Patching an archive in place: entries replaced, added and removed while
// every other member is copied as it is.
#include "update.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "archive_writer.h"
#include "binio.h"
#include "gametext.h"
#include "h4r/index.h"
#include "h4r/writer.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::sabrel {

namespace fs = std::filesystem;

namespace {

// One row of the new index: an old record (by its place in the old index) or
// a new member's, and where its payload comes from. Small, so a huge index
// costs little beyond its compact table.
struct Slot {
  uint32_t old_row = 0;
  int32_t added = -1;  // a new member's record (in `added`), else the old row's
  uint64_t from = 0;   // offset of the payload: in the members' work file for a new one, else the old archive
};

}  // namespace

UpdateResult UpdateArchive(const std::string& path, const std::vector<PackRow>& files,
                           const std::vector<std::string>& remove, ProgressSink& progress, CodePage page) {
  UpdateResult r;
  const std::string nothing = "; nothing was changed.";
  const fs::path target = ToPath(SaveTarget(path));
  std::string note;
  FilePtr old_file(OpenInputFile(path, note));
  if (!old_file) {
    r.Stop("Cannot open file " + path + note, path);
    return r;
  }
  if (IsReadOnlyForUser(PathText(target))) {
    r.Stop("Cannot create file " + path + kReadOnlyNote + nothing, path);
    return r;
  }
  // Held from reading the index to the rename: a second update refuses
  // instead of writing over this one's change.
  if (!TryLockForUpdate(old_file.get())) {
    r.Stop(path + " is being updated by another program" + nothing, path);
    return r;
  }
  const h4r::Index index = h4r::ReadWholeIndex(old_file.get(), path);
  if (!index.Succeeded()) {
    r.Stop((index.Fatal() ? index.First(Grade::kFatal) : index.First(Grade::kFailed)) + nothing, path);
    return r;
  }
  if (const std::string fault = h4r::IndexPlaceFault(index, path); !fault.empty()) {
    r.Stop(fault + nothing, path);
    return r;
  }

  const h4r::RecordTable& old_rows = index.all;
  std::vector<h4r::Record> added;  // the new members' records
  std::vector<Slot> slots;
  slots.reserve(old_rows.size() + files.size());
  for (size_t i = 0; i < old_rows.size(); ++i) slots.push_back({uint32_t(i), -1, old_rows.Offset(i)});
  const auto name_of = [&](const Slot& s) {
    return s.added >= 0 ? std::string_view(added[size_t(s.added)].name) : old_rows.Name(s.old_row);
  };
  const auto is_extra = [&](const Slot& s) {
    return s.added >= 0 ? added[size_t(s.added)].IsExtra() : old_rows.IsExtra(s.old_row);
  };
  const auto stored_of = [&](const Slot& s) {
    return s.added >= 0 ? added[size_t(s.added)].stored : old_rows.Stored(s.old_row);
  };
  const auto size_of = [&](const Slot& s) {
    return s.added >= 0 ? added[size_t(s.added)].Size() : old_rows.Size(s.old_row);
  };

  // Removals: every row of each name (given as text, read in the names' code page).
  for (const std::string& name : remove) {
    const size_t before = slots.size();
    const std::optional<std::string> game_name = GameName(name, page);
    if (game_name) std::erase_if(slots, [&](const Slot& s) { return h4r::ObjectNameOf(name_of(s)) == *game_name; });
    if (slots.size() == before) r.Fail(path + ": no entry named " + name + " to remove", path, name);
    r.removed += int(before - slots.size());
  }

  // What is known before packing: the header, the kept rows' records, the
  // payloads that stay and the stored kinds' files. Past 4 GiB, nothing is
  // packed at all.
  const std::string too_big = path + " would be " + h4r::kTooLargeText + nothing;
  // Each file's object type and name as the archive will hold them (nothing
  // for a name the code page cannot hold: that row fails when it is packed).
  std::vector<std::optional<std::pair<std::string, std::string>>> keys;
  for (const PackRow& f : files) {
    const auto type = GameName(f.object_type, page), name = GameName(f.object_name, page);
    keys.push_back(type && name ? std::optional(std::pair(*type, *name)) : std::nullopt);
  }
  const auto same_entry = [&](const Slot& s, const std::optional<std::pair<std::string, std::string>>& key) {
    const std::string_view name = h4r::ObjectNameOf(name_of(s));
    return !is_extra(s) && key && key->second == name && h4r::ObjectTypeOf(name) == key->first;
  };
  const auto replaced_by_a_file = [&](const Slot& s) {
    return std::any_of(keys.begin(), keys.end(), [&](const auto& key) { return same_entry(s, key); });
  };
  uint64_t known = h4r::kHeaderSize + h4r::kCountSize;
  for (const Slot& s : slots) {
    known += size_of(s);
    if (!is_extra(s) && !replaced_by_a_file(s)) known += stored_of(s);
  }
  for (const PackRow& f : files) {
    const h4r::EntryKind& kind = h4r::KindOf(f.object_type);
    const auto size = kind.gzipped ? std::nullopt : FileSizeOf(SourceFileOf(f));
    if (size) known += *size + kind.header_size;
  }
  if (known > h4r::kMaxArchive) {
    r.Stop(too_big, path);
    return r;
  }

  // New members, packed into one work file beside the archive.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  ScratchFile members(folder, "members");
  ScratchFile out(folder, "archive");
  if (!members.ok() || !out.ok()) {
    r.Stop("Cannot create a work file beside " + path + ": " + (members.ok() ? out.error() : members.error()) + nothing,
           path);
    return r;
  }
  progress.Start(int64_t(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    const PackRow& row = files[i];
    const off_t at = ftello(members.file());
    PackedEntry e = at < 0 ? PackedEntry{} : PackEntry(row, row.source_folder, members.file(), page);
    progress.Step();
    if (!e.ok) {
      if (e.write_failed || at < 0) {
        progress.Finish();
        r.Stop("Cannot write the work file beside " + path + " (disk full?)" + nothing, path);
        return r;
      }
      r.Fail(SourceFileOf(row) + ": " + e.why, SourceFileOf(row), row.object_name);
      continue;
    }
    if (!e.warning.empty()) r.Warn(e.warning, SourceFileOf(row), row.object_name);
    bool replaced = false;
    const int32_t member = int32_t(added.size());
    for (Slot& s : slots) {
      if (!same_entry(s, keys[i])) continue;
      s.added = member;
      s.from = uint64_t(at);
      replaced = true;
      ++r.replaced;
    }
    if (!replaced) {
      // After the last data row: extra objects stay at the end.
      auto last_data = std::find_if(slots.rbegin(), slots.rend(), [&](const Slot& s) { return !is_extra(s); });
      slots.insert(last_data.base(), Slot{0, member, uint64_t(at)});
      ++r.added;
    }
    added.push_back(std::move(e.record));
  }
  progress.Finish();
  if (std::fflush(members.file()) != 0) {
    r.Stop("Cannot write the work file beside " + path + " (disk full?)" + nothing, path);
    return r;
  }

  // The rule pack keeps: an archive's first entry has an object type.
  if (!slots.empty() && h4r::ObjectTypeOf(h4r::ObjectNameOf(name_of(slots.front()))).empty()) {
    r.Stop(path + ": the first entry would have no object type" + nothing, path);
    return r;
  }

  // The new layout: header, index, payloads in index order.
  uint64_t index_size = h4r::kCountSize;
  for (const Slot& s : slots) index_size += size_of(s);
  const uint64_t first_payload = h4r::FirstPayloadAt(index_size);
  uint64_t cursor = first_payload;
  for (const Slot& s : slots) {
    if (is_extra(s)) continue;
    cursor += stored_of(s);
    if (cursor > h4r::kMaxArchive) {
      r.Stop(too_big, path);
      return r;
    }
  }
  // The index, record by record (in blocks, never whole in memory), then the payloads.
  h4r::IndexWriter head(out.file(), uint32_t(slots.size()));
  cursor = first_payload;
  for (const Slot& s : slots) {
    h4r::Record rec = s.added >= 0 ? added[size_t(s.added)] : old_rows.At(s.old_row);
    if (!rec.IsExtra()) {
      rec.offset = uint32_t(cursor);
      cursor += rec.stored;
    }
    head.Add(rec);
  }
  bool ok = head.Finish();
  for (const Slot& s : slots) {
    if (!ok) break;
    if (is_extra(s) || stored_of(s) == 0) continue;
    ok = CopyRange(s.added >= 0 ? members.file() : old_file.get(), s.from, stored_of(s), out.file()) == CopyEnd::kDone;
  }
  if (!ok) {
    r.Stop("Cannot write " + path + " (disk full?)" + nothing, path);
    return r;
  }
  // What was read must still be the archive under its name.
  const auto now = IdentityOf(old_file.get());
  FilePtr again(OpenFile(path, "rb"));
  const auto named = again ? IdentityOf(again.get()) : std::nullopt;
  if (!now || !(*now == index.identity) || !named || !(*named == index.identity)) {
    r.Stop(path + " changed while it was being updated" + nothing, path);
    return r;
  }
  again.reset();
#ifdef _WIN32
  // Windows does not replace a file that is open: the old archive is closed
  // first (which ends the lock); the commit still checks it is the one read,
  // so a run that takes the lock meanwhile fails there instead of losing this.
  old_file.reset();
#endif
  std::string why;
  if (!out.CommitTo(PathText(target), why, &index.identity)) {
    const bool own_words = why.ends_with("changed while it was being updated") || why.ends_with(")");
    r.Stop(
        (own_words && !why.ends_with(kReadOnlyNote) ? why : SaveFailure("Cannot create file " + path, why)) + nothing,
        path);
    return r;
  }
  r.written = true;
  return r;
}

std::string UpdateSummary(const std::string& path, const UpdateResult& r) {
  if (r.Fatal()) return r.First(Grade::kFatal);
  std::string msg = path + " updated: " + std::to_string(r.replaced) + " replaced, " + std::to_string(r.added) +
                    " added, " + std::to_string(r.removed) + " removed.";
  for (const std::string& f : r.Texts(Grade::kFailed)) msg += "\n" + f;
  for (const std::string& w : r.Texts(Grade::kWarning)) msg += "\n" + w;
  return msg;
}

}  // namespace vantrel::sabrel
