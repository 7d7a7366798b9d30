// SPDX-License-Identifier: GPL-3.0-or-later
// The mod packer's rows handed to the archive writers: each grid row becomes
// an entry source (its file, its developer path, the size its cell says),
// then the archive is written by the one writer every front end shares.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gametext.h"
#include "h4r/entry_packer.h"
#include "h4r/pack.h"
#include "h4r/update.h"
#include "pack_rows.h"
#include "platform/sinks.h"

namespace vantrel::sabrel {

// The payload headers and the writers' reports live with the archive layout.
using h4r::MapHeader;
using h4r::PackFailure;
using h4r::PackFailureLine;
using h4r::PackMessage;
using h4r::PackResult;
using h4r::SoundHeader;
using h4r::UpdateOptions;
using h4r::UpdateResult;
using h4r::UpdateSummary;

// The source file of a row: folder + name + ".mp3" / ".bik" / ".h4c" / "".
std::string SourceFileOf(const PackRow& row);

// What a run writes beyond the rows (see h4r::PackOptions), and the developer
// path each entry records when its row names none (by default
// "<object type>\\": see h4r::DeveloperPathFor).
struct PackOptions : h4r::PackOptions {
  std::function<std::string(const PackRow&)> developer_path;
};

// A row as the writers take it: its size cell read (a cell that is not a
// number fails the row), its developer path as `developer_path` says.
h4r::EntrySource EntryOf(const PackRow& row, const std::function<std::string(const PackRow&)>& developer_path = {});

// One packing run over every row (empty ones included); see h4r::PackArchive.
PackResult MakeArchive(const std::vector<PackRow>& rows, const std::string& chosen_output, ProgressSink& progress,
                       const PackOptions& options = {});

// Rows replacing, added to and removed from an archive; see h4r::UpdateArchive.
UpdateResult UpdateArchive(const std::string& path, const std::vector<PackRow>& files,
                           const std::vector<std::string>& remove, ProgressSink& progress,
                           CodePage page = CodePage::Windows1252, const UpdateOptions& options = {},
                           const std::function<std::string(const PackRow&)>& developer_path = {});

// The developer path of the modder's choice: `chosen` when given (as it
// stands), else h4r::DeveloperPathFor the row's folder in `workspace`.
std::function<std::string(const PackRow&)> DeveloperPathRule(const std::string& workspace,
                                                             std::optional<std::string> chosen, CodePage page);

}  // namespace vantrel::sabrel
