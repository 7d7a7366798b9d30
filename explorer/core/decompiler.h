// Entry extraction: each listed row becomes an ordinary file under
// workspace/extracted/<object type>/, in the form its object type calls for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Variables.h"
#include "platform/sinks.h"

namespace vantrel {

inline constexpr uint32_t kSoundHeaderSize = 19;
inline constexpr uint32_t kMapHeaderSize = 16;

// One extraction run over an archive that is open for reading.
struct ExtractContext {
  std::FILE* archive = nullptr;
  std::string archive_path;
  std::string workspace;  // ends with '/'
  std::string error;      // why the last routine failed
};

// A name usable as one path component: not empty (unless `may_be_empty`), not
// "." or "..", without '/', '\', ':' or NUL.
bool IsSafeComponent(std::string_view name, bool may_be_empty);

// Dispatches on the object type (exact: "sound", "bink", "game_maps", any
// other). Each routine returns false and sets ctx.error on failure; a failed
// routine leaves no scratch file and never a partial output under the final name.
bool ExtractEntry(ExtractContext& ctx, const EntryRow& row);
bool ExtractSound(ExtractContext& ctx, const EntryRow& row);
bool ExtractBink(ExtractContext& ctx, const EntryRow& row);
bool ExtractGameMap(ExtractContext& ctx, const EntryRow& row);
bool ExtractGzipped(ExtractContext& ctx, const EntryRow& row);

// The output file of a row, relative to the workspace ("extracted/sound/sound.x.mp3").
std::string ExtractedFileOf(const EntryRow& row);

struct ExtractFailure {
  std::string object_name;
  std::string reason;
};

struct ExtractReport {
  int attempted = 0;  // rows that could be extracted (not extra objects, not empty)
  std::vector<ExtractFailure> failed;
};

// Extract current / double-click: one row. Throws PlatformError("Cannot open
// file ...") when the archive cannot be opened.
ExtractReport ExtractRow(const std::string& archive_path, const std::string& workspace, const EntryRow& row,
                         Variables* vars = nullptr);

// Extract all: every extractable row in the order given, one progress step per
// row (skipped ones too). Throws PlatformError when the archive cannot be opened.
ExtractReport ExtractAll(const std::string& archive_path, const std::string& workspace,
                         const std::vector<EntryRow>& rows, ProgressSink& progress, Variables* vars = nullptr);

// "All files sucesfully extracted." or how many and which rows failed.
std::string ExtractAllMessage(const ExtractReport& report);
// The message for one failed row: "Cannot extract <name>: <reason>".
std::string ExtractFailureMessage(const ExtractFailure& failure);

}  // namespace vantrel
