// SPDX-License-Identifier: GPL-3.0-or-later
// Patching an archive in place: entries replaced, added and removed while
// every other member is copied as it is.
#include "h4r/update.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "gametext.h"
#include "h4r/index.h"
#include "h4r/writer.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::h4r {

namespace fs = std::filesystem;

namespace {

// One row of the new index: an old record (by its place in the old index) or
// a new member's, and where its payload comes from. Small, so a huge index
// costs little beyond its compact table.
struct Slot {
  uint32_t old_row = 0;
  int32_t added = -1;  // a new member's record (in `added_`), else the old row's
  uint64_t from = 0;   // offset of the payload: in the members' work file for a new one, else the old archive
};

// A file's object type and name as the archive will hold them (none for a
// name the code page cannot hold: that row fails when it is packed).
using EntryKey = std::optional<std::pair<std::string, std::string>>;

// One run of UpdateArchive: the archive opened, locked and its index read;
// the removals; the size known before packing; the files packed into a work
// file; then the new archive written beside the old one and swapped in.
class ArchiveUpdate {
 public:
  ArchiveUpdate(const std::string& path, const std::vector<EntrySource>& files, CodePage page,
                const UpdateOptions& target, UpdateResult& r)
      : path_(path),
        files_(files),
        page_(page),
        where_(target),
        r_(r),
        too_big_(path + " would be " + kTooLargeText + kNothing) {}
  bool Open();
  void Remove(const std::vector<std::string>& names);
  bool SizeKnownFits();
  bool PackFiles(ProgressSink& progress);
  void WriteAndSwap();

 private:
  static constexpr const char* kNothing = "; nothing was changed.";
  void Stop(const std::string& text) { r_.Stop(text + kNothing, path_); }
  void Stop(Fault fault, const std::string& text) { r_.Stop(fault, text + kNothing, path_); }
  std::string_view NameOf(const Slot& s) const {
    return s.added >= 0 ? std::string_view(added_[size_t(s.added)].name) : rows().Name(s.old_row);
  }
  // A file packed is a data entry, even an empty one stored as it is (its
  // record's offset and size are 0 until it is written).
  bool IsExtra(const Slot& s) const { return s.added < 0 && rows().IsExtra(s.old_row); }
  uint32_t StoredOf(const Slot& s) const {
    return s.added >= 0 ? added_[size_t(s.added)].stored : rows().Stored(s.old_row);
  }
  uint64_t SizeOf(const Slot& s) const {
    return s.added >= 0 ? added_[size_t(s.added)].Size() : rows().Size(s.old_row);
  }
  bool SameEntry(const Slot& s, const EntryKey& key) const {
    const std::string_view name = ObjectNameOf(NameOf(s));
    return !IsExtra(s) && key && key->second == name && ObjectTypeOf(name) == key->first;
  }
  const RecordTable& rows() const { return index_.all; }
  void Place(size_t file, uint64_t at, Record record);
  bool WriteIndexAndPayloads(std::FILE* out, std::FILE* members);

  const std::string& path_;
  const std::vector<EntrySource>& files_;
  CodePage page_;
  const UpdateOptions& where_;
  bool in_place_ = true;  // the new archive replaces the one read
  UpdateResult& r_;
  const std::string too_big_;
  fs::path target_;
  FilePtr old_file_;
  Index index_;
  std::vector<Record> added_;  // the new members' records
  std::vector<Slot> slots_;
  std::vector<EntryKey> keys_;  // of each file
  std::unique_ptr<ScratchFile> members_, out_;
};

bool ArchiveUpdate::Open() {
  target_ = ToPath(SaveTarget(path_));
  if (!where_.save_as.empty()) {
    const fs::path other = ToPath(SaveTarget(where_.save_as));
    std::error_code same_error;
    in_place_ = other == target_ || fs::equivalent(other, target_, same_error);
    target_ = other;
  }
  std::string note;
  old_file_.reset(OpenInputFile(path_, note));
  if (!old_file_) {
    r_.Stop(CannotOpen(path_, note), path_);
    return false;
  }
  if (IsReadOnlyForUser(PathText(target_))) {
    Stop(Fault::kReadOnly, CannotCreate(PathText(target_), kReadOnlyNote));
    return false;
  }
  // Held from reading the index to the rename: a second update refuses
  // instead of writing over this one's change.
  if (!TryLockForUpdate(old_file_.get())) {
    Stop(path_ + " is being updated by another program");
    return false;
  }
  index_ = ReadWholeIndex(old_file_.get(), path_);
  if (!index_.Succeeded()) {
    r_.StopWith(index_, path_, "", kNothing);
    return false;
  }
  if (const std::string fault = IndexPlaceFault(index_, path_); !fault.empty()) {
    Stop(fault);
    return false;
  }
  if (where_.listed && !(index_.identity == *where_.listed)) {
    Stop(Fault::kChanged, path_ + " changed since it was listed");
    return false;
  }
  slots_.reserve(rows().size() + files_.size());
  for (size_t i = 0; i < rows().size(); ++i) slots_.push_back({uint32_t(i), -1, rows().Offset(i)});
  for (const EntrySource& f : files_) {
    const auto type = GameName(f.object_type, page_), name = GameName(f.object_name, page_);
    keys_.push_back(type && name ? EntryKey(std::pair(*type, *name)) : std::nullopt);
  }
  return true;
}

// Every row of each name (given as text, read in the names' code page).
void ArchiveUpdate::Remove(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const size_t before = slots_.size();
    const std::optional<std::string> game_name = GameName(name, page_);
    if (game_name) std::erase_if(slots_, [&](const Slot& s) { return ObjectNameOf(NameOf(s)) == *game_name; });
    if (slots_.size() == before) r_.Fail(path_ + ": no entry named " + name + " to remove", path_, name);
    r_.removed += int(before - slots_.size());
  }
}

// What is known before packing: the header, the kept rows' records, the
// payloads that stay, the stored kinds' files and, at level 0, the files to be
// gzipped (stored blocks never take fewer bytes than the file). Past 4 GiB,
// nothing is packed at all; a result that passes it only once its files are
// deflated is refused after packing, when the archive is written.
bool ArchiveUpdate::SizeKnownFits() {
  const auto replaced_by_a_file = [&](const Slot& s) {
    return std::any_of(keys_.begin(), keys_.end(), [&](const EntryKey& key) { return SameEntry(s, key); });
  };
  uint64_t known = kHeaderSize + kCountSize;
  for (const Slot& s : slots_) {
    known += SizeOf(s);
    if (!IsExtra(s) && !replaced_by_a_file(s)) known += StoredOf(s);
  }
  for (const EntrySource& f : files_) {
    const EntryKind& kind = KindOf(f.object_type);
    const bool stored_blocks = where_.compression == Compression{.level = 0};
    const auto size = kind.gzipped && !stored_blocks ? std::nullopt : FileSizeOf(f.file);
    if (size) known += *size + kind.header_size;
  }
  if (known <= kMaxArchive) return true;
  r_.Stop(Fault::kTooLarge, too_big_, path_);
  return false;
}

// A packed file replaces every row of its entry, or is added after the last
// data row (extra objects stay at the end).
void ArchiveUpdate::Place(size_t file, uint64_t at, Record record) {
  bool replaced = false;
  const int32_t member = int32_t(added_.size());
  for (Slot& s : slots_) {
    if (!SameEntry(s, keys_[file])) continue;
    s.added = member;
    s.from = at;
    replaced = true;
    ++r_.replaced;
  }
  if (!replaced) {
    auto last_data = std::find_if(slots_.rbegin(), slots_.rend(), [&](const Slot& s) { return !IsExtra(s); });
    slots_.insert(last_data.base(), Slot{0, member, at});
    ++r_.added;
  }
  added_.push_back(std::move(record));
}

bool ArchiveUpdate::PackFiles(ProgressSink& progress) {
  // New members, packed into one work file beside the archive.
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  members_ = std::make_unique<ScratchFile>(folder, "members");
  out_ = std::make_unique<ScratchFile>(folder, "archive");
  if (!members_->ok() || !out_->ok()) {
    Stop("Cannot create a work file beside " + path_ + ": " + (members_->ok() ? out_->error() : members_->error()));
    return false;
  }
  std::FILE* members = members_->file();
  const std::string disk_full = CannotWrite("the work file beside " + path_);
  progress.Start(int64_t(files_.size()));
  bool stopped = false;
  PackEntries(
      files_, members, folder, {page_, where_.compression, 1, path_}, [](size_t) { return kMaxArchive; },
      [&](size_t i, PackedEntry& e, uint64_t at) {
        const EntrySource& f = files_[i];
        progress.Step();
        if (progress.Cancelled()) {
          r_.Cancel("Update cancelled after " + std::to_string(i + 1) + " of " + std::to_string(files_.size()) +
                        " files; " + path_ + " was not changed.",
                    path_);
        } else if (!e.ok && e.write_failed) {
          Stop(Fault::kDiskFull, disk_full);
        } else if (!e.ok) {
          r_.Fail(f.file + ": " + e.why, f.file, f.object_name);
          return true;
        } else {
          if (!e.warning.empty()) r_.Warn(e.warning, f.file, f.object_name);
          Place(i, at, std::move(e.record));
          return true;
        }
        stopped = true;
        return false;
      });
  progress.Finish();
  if (stopped) return false;
  if (std::fflush(members) == 0) return true;
  Stop(Fault::kDiskFull, disk_full);
  return false;
}

// The new layout: header, index (record by record, never whole in memory),
// then the payloads in index order, kept ones from the old archive.
bool ArchiveUpdate::WriteIndexAndPayloads(std::FILE* out, std::FILE* members) {
  uint64_t index_size = kCountSize;
  for (const Slot& s : slots_) index_size += SizeOf(s);
  const ArchiveRows rows{
      slots_.size(), index_size,
      [&](size_t i) {
        return slots_[i].added >= 0 ? added_[size_t(slots_[i].added)] : this->rows().At(slots_[i].old_row);
      },
      [&](size_t i) {
        const Slot& s = slots_[i];
        return IsExtra(s) ? PayloadPlace{}
                          : PayloadPlace{s.added >= 0 ? members : old_file_.get(), s.from, StoredOf(s)};
      }};
  switch (WriteArchive(out, rows)) {
    case WriteFault::kNone: return true;
    case WriteFault::kTooBig: r_.Stop(Fault::kTooLarge, too_big_, path_); return false;
    case WriteFault::kWrite: break;
  }
  Stop(Fault::kDiskFull, CannotWrite(path_));
  return false;
}

void ArchiveUpdate::WriteAndSwap() {
  // The rule pack keeps: an archive's first entry has an object type.
  if (!slots_.empty() && ObjectTypeOf(ObjectNameOf(NameOf(slots_.front()))).empty()) {
    Stop(path_ + ": the first entry would have no object type");
    return;
  }
  if (!WriteIndexAndPayloads(out_->file(), members_->file())) return;
  // What was read must still be the archive under its name.
  const auto now = IdentityOf(old_file_.get());
  FilePtr again(OpenFile(path_, "rb"));
  const auto named = again ? IdentityOf(again.get()) : std::nullopt;
  if (!now || !(*now == index_.identity) || !named || !(*named == index_.identity)) {
    Stop(Fault::kChanged, path_ + " changed while it was being updated");
    return;
  }
  again.reset();
#ifdef _WIN32
  // Windows does not replace a file that is open: the old archive is closed
  // first (which ends the lock); the commit still checks it is the one read,
  // so a run that takes the lock meanwhile fails there instead of losing this.
  old_file_.reset();
#endif
  Why why;
  if (!out_->CommitTo(PathText(target_), why, in_place_ ? &index_.identity : nullptr)) {
    // A changed archive, a full disk and a target that is not a file are
    // said in their own words; anything else is "Cannot create file ...".
    const bool own_words =
        why.fault == Fault::kChanged || why.fault == Fault::kDiskFull || why.fault == Fault::kNotRegular;
    Stop(why.fault, own_words ? why.text : SaveFailure(CannotCreate(PathText(target_)), why));
    return;
  }
  r_.written = true;
}

}  // namespace

UpdateResult UpdateArchive(const std::string& path, const std::vector<EntrySource>& files,
                           const std::vector<std::string>& remove, ProgressSink& progress, CodePage page,
                           const UpdateOptions& target) {
  UpdateResult r;
  ArchiveUpdate update(path, files, page, target, r);
  if (!update.Open()) return r;
  update.Remove(remove);
  if (update.SizeKnownFits() && update.PackFiles(progress)) update.WriteAndSwap();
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

}  // namespace vantrel::h4r
