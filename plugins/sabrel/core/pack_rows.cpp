// SPDX-License-Identifier: GPL-3.0-or-later
// The mod packer's entry rows: made from files, the names they give.
#include "pack_rows.h"

#include <cstdio>

#include "h4r/entry_packer.h"
#include "platform/files.h"

namespace vantrel::sabrel {

PackRow MakeRowFromFile(const std::string& folder, const std::string& file_name, Result* result) {
  // The entry the archive writers would make of the file, as a grid row.
  const h4r::EntrySource e = h4r::EntryFromFile(folder, file_name);
  if (!e.expected_size && result) result->Stop(CannotOpen(e.file), e.file);
  return {e.object_type, e.object_name, e.expected_size ? std::to_string(*e.expected_size) : std::string(), folder};
}

bool NothingToPack(const std::vector<PackRow>& rows) { return rows.empty() || rows[0].object_type.empty(); }

}  // namespace vantrel::sabrel
