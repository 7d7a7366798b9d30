// SPDX-License-Identifier: GPL-3.0-or-later
// The mod packer's rows handed to the archive writers.
#include "archive_writer.h"

#include "platform/files.h"
#include "text.h"

namespace vantrel::sabrel {

// A file named in the row wins as it stands; folder, type and name are used only when that field
// is empty.
std::string SourceFileOf(const PackRow& row) {
  if (!row.source_file.empty()) return row.source_file;
  return h4r::FileOfEntry(row.source_folder, row.object_type, row.object_name);
}

// The developer path is settled by precedence: the row's own value, even an empty one, then the
// callback if one is set, then the default built with no workspace.
h4r::EntrySource EntryOf(const PackRow& row, const std::function<std::string(const PackRow&)>& developer_path) {
  // Never the row's folder itself: that is a path of the modder's machine.
  h4r::EntrySource e{row.object_type, row.object_name,
                     row.developer_path ? *row.developer_path
                     : developer_path   ? developer_path(row)
                                        : h4r::DeveloperPathFor(row.source_folder, "", row.object_type),
                     SourceFileOf(row)};
  // A bad size cell does not stop the conversion: "120" sets expected_size to 120, while "abc"
  // leaves it unset and stores the message in size_fault for the writer to act on.
  if (const auto cell = ParseI64(row.size))
    e.expected_size = *cell;
  else
    e.size_fault = NotAValidInteger(row.size);
  return e;
}

namespace {
// Keeps one entry per row in row order, including rows with a size fault, so an entry's index is
// also its row's index.
std::vector<h4r::EntrySource> EntriesOf(const std::vector<PackRow>& rows,
                                        const std::function<std::string(const PackRow&)>& developer_path = {}) {
  std::vector<h4r::EntrySource> entries;
  entries.reserve(rows.size());
  for (const PackRow& row : rows) entries.push_back(EntryOf(row, developer_path));
  return entries;
}
}  // namespace

PackResult MakeArchive(const std::vector<PackRow>& rows, const std::string& chosen_output, ProgressSink& progress,
                       const PackOptions& options) {
  return h4r::PackArchive(EntriesOf(rows, options.developer_path), chosen_output, progress, options);
}

// `page` goes to the writer only; for it to affect developer paths too, pass a rule built by
// DeveloperPathRule with the same page.
UpdateResult UpdateArchive(const std::string& path, const std::vector<PackRow>& files,
                           const std::vector<std::string>& remove, ProgressSink& progress, CodePage page,
                           const UpdateOptions& options,
                           const std::function<std::string(const PackRow&)>& developer_path) {
  return h4r::UpdateArchive(path, EntriesOf(files, developer_path), remove, progress, page, options);
}

std::function<std::string(const PackRow&)> DeveloperPathRule(const std::string& workspace,
                                                             std::optional<std::string> chosen, CodePage page) {
  // Captures copies, so the rule may outlive the arguments. A chosen empty string still counts as
  // chosen; only nullopt falls back to the row's folder.
  return [workspace, chosen = std::move(chosen), page](const PackRow& row) {
    return chosen ? *chosen : h4r::DeveloperPathFor(row.source_folder, workspace, row.object_type, page);
  };
}

}  // namespace vantrel::sabrel
