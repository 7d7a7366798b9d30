// SPDX-License-Identifier: GPL-3.0-or-later
// The mod packer's entry rows: made from files, the names they give.
#include "pack_rows.h"

#include <cstdio>

#include "h4r/entry_packer.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::sabrel {

PackRow MakeRowFromFile(const std::string& folder, const std::string& file_name, Result* result) {
  const std::string full = folder + file_name;
  const auto size = FileSizeOf(full);
  if (!size && result) result->Stop(CannotOpen(full), full);
  return {NthField(file_name, '.', 1), h4r::EntryNameFromFile(file_name), size ? std::to_string(*size) : std::string(),
          folder};
}

bool NothingToPack(const std::vector<PackRow>& rows) { return rows.empty() || rows[0].object_type.empty(); }

}  // namespace vantrel::sabrel
