// SPDX-License-Identifier: GPL-3.0-or-later
// Changes to the open archive collected before they are written.
#include "staging.h"

#include <algorithm>

namespace vantrel {

// Keeps at most one pending change for each entry name, so a later call replaces or cancels an
// earlier one. Put and Remove choose the new state from the one already staged and stamp it from a
// running counter. InOrder sorts by that stamp, and the lists for the update are drawn from it.
// Putting A, B and A again thus gives the files B, A.
void StagedChanges::Put(const std::string& game_name, h4r::EntrySource file, bool listed) {
  const auto at = staged_.find(game_name);
  // A file put again over an added entry keeps it added; over a listed one
  // (removed or replaced before) it replaces it.
  const Change change = at != staged_.end() && at->second.change == Change::kAdded ? Change::kAdded
                        : listed                                                   ? Change::kReplaced
                                                                                   : Change::kAdded;
  staged_.insert_or_assign(game_name, Staged{change, std::move(file), {}, next_++});
}

// An added entry isn't in the archive yet, so dropping the change is enough. Any other name is
// recorded as removed, and a replacement file staged for it is discarded.
void StagedChanges::Remove(const std::string& game_name, const std::string& text_name) {
  const auto at = staged_.find(game_name);
  if (at != staged_.end() && at->second.change == Change::kAdded) {
    staged_.erase(at);
    return;
  }
  staged_.insert_or_assign(game_name, Staged{Change::kRemoved, {}, text_name, next_++});
}

Change StagedChanges::Of(std::string_view game_name) const {
  const auto at = staged_.find(game_name);
  return at == staged_.end() ? Change::kNone : at->second.change;
}

// The pointer leads into the map and holds until this entry is changed or the changes are cleared.
const h4r::EntrySource* StagedChanges::FileOf(std::string_view game_name) const {
  const auto at = staged_.find(game_name);
  return at == staged_.end() || at->second.change == Change::kRemoved ? nullptr : &at->second.file;
}

size_t StagedChanges::Count(Change change) const {
  return size_t(
      std::count_if(staged_.begin(), staged_.end(), [&](const auto& s) { return s.second.change == change; }));
}

std::vector<const std::pair<const std::string, StagedChanges::Staged>*> StagedChanges::InOrder() const {
  std::vector<const std::pair<const std::string, Staged>*> all;
  for (const auto& s : staged_) all.push_back(&s);
  // The map is sorted by name, so the order of the calls has to be restored; stamps are distinct,
  // so there are no ties.
  std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->second.order < b->second.order; });
  return all;
}

std::vector<h4r::EntrySource> StagedChanges::Files() const {
  std::vector<h4r::EntrySource> files;
  for (const auto* s : InOrder())
    if (s->second.change != Change::kRemoved) files.push_back(s->second.file);
  return files;
}

std::vector<std::string> StagedChanges::Removals() const {
  std::vector<std::string> names;
  // Gives the text name, whereas AddedNames gives the key.
  for (const auto* s : InOrder())
    if (s->second.change == Change::kRemoved) names.push_back(s->second.text_name);
  return names;
}

std::vector<std::string> StagedChanges::AddedNames() const {
  std::vector<std::string> names;
  for (const auto* s : InOrder())
    if (s->second.change == Change::kAdded) names.push_back(s->first);
  return names;
}

}  // namespace vantrel
