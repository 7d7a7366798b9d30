// SPDX-License-Identifier: GPL-3.0-or-later
// Changes to the open archive collected before they are written: files that
// add or replace entries, entries removed. Save writes them all in one update.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "h4r/entry_packer.h"

namespace vantrel {

enum class Change : uint8_t { kNone, kAdded, kReplaced, kRemoved };

// Entries are keyed by their object name in the game's bytes (as the listing
// holds it; an extra object's own name); the update gets the names as text.

class StagedChanges {
 public:
  // `file` becomes the entry `game_name`: it replaces the listed entry when
  // `listed`, else it is added. A removal of the entry is undone.
  void Put(const std::string& game_name, h4r::EntrySource file, bool listed);
  // The entry (every row of it) is removed; an added one is only dropped from
  // the changes. `text_name`: the object name as text.
  void Remove(const std::string& game_name, const std::string& text_name);
  // The change staged for an entry, if any.
  Change Of(std::string_view game_name) const;
  // The file staged for an added or replaced entry, else null.
  const h4r::EntrySource* FileOf(std::string_view game_name) const;

  bool empty() const { return staged_.empty(); }
  size_t Count(Change change) const;
  void Clear() { staged_.clear(); }

  // For the update: the files, in the order they were put, and the names removed (as text).
  std::vector<h4r::EntrySource> Files() const;
  std::vector<std::string> Removals() const;
  // The game names of the added entries, in the order they were put.
  std::vector<std::string> AddedNames() const;

 private:
  struct Staged {
    Change change;
    h4r::EntrySource file;  // added and replaced
    std::string text_name;  // removed
    uint64_t order;
  };
  std::vector<const std::pair<const std::string, Staged>*> InOrder() const;
  std::map<std::string, Staged, std::less<>> staged_;
  uint64_t next_ = 0;
};

}  // namespace vantrel
