// SPDX-License-Identifier: GPL-3.0-or-later
// The mod packer's entry rows: made from files, the names they give.
#include "pack_rows.h"

#include <cstdio>

#include "h4r/format.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel::sabrel {

std::string EntryNameFromFile(const std::string& name) {
  for (const h4r::EntryKind& k : h4r::kKinds)
    if (!k.extension.empty() && std::string_view(name).ends_with(k.extension))
      return name.substr(0, name.size() - k.extension.size());
  return name;
}

PackRow MakeRowFromFile(const std::string& folder, const std::string& file_name, Result* result) {
  const std::string full = folder + file_name;
  const auto size = FileSizeOf(full);
  if (!size && result) result->Stop(CannotOpen(full), full);
  return {NthField(file_name, '.', 1), EntryNameFromFile(file_name), size ? std::to_string(*size) : std::string(),
          folder};
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const size_t last_sep = path.find_last_of("/\\:");
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && (last_sep == std::string::npos || dot > last_sep)) return path.substr(0, dot) + ext;
  return path + ext;
}

bool NothingToPack(const std::vector<PackRow>& rows) { return rows.empty() || rows[0].object_type.empty(); }

}  // namespace vantrel::sabrel
