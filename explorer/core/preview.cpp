// SPDX-License-Identifier: GPL-3.0-or-later
// What the explorer's preview shows of one entry, read straight from the archive.
#include "preview.h"

#include <algorithm>
#include <cstdio>

#include "extract.h"
#include "h4r/format.h"
#include "h4r/payload.h"

namespace vantrel {

PreviewKind PreviewKindOf(const EntryRow& row) {
  if (row.extra) return PreviewKind::kExtra;
  if (row.object_type == "actor_sequence" || row.object_type == "layers") return PreviewKind::kFrames;
  if (row.object_type == "table") return PreviewKind::kTable;
  if (row.object_type == "sound") return PreviewKind::kSound;
  return PreviewKind::kBytes;
}

EntryBytes ReadEntryBytes(const std::string& archive_path, const EntryRow& row, uint64_t limit,
                          const FileIdentity* listed) {
  EntryBytes out;
  FilePtr archive = OpenListedArchive(archive_path, listed, out);
  if (!archive) return out;
  if (!row.Extractable()) {
    out.Stop(row.object_name + ": the entry holds no data", archive_path, row.object_name);
    return out;
  }
  const h4r::EntryKind& kind = h4r::KindOf(row.object_type);
  h4r::PayloadReader payload(archive.get(), row.offset, row.stored_size, kind.gzipped);
  // The kind's header is dropped, as extraction drops it.
  uint64_t skip = kind.header_size;
  out.bytes.reserve(size_t(std::min<uint64_t>(limit, row.unpacked_size)));  // the index's size: one allocation
  unsigned char block[64 * 1024];
  for (;;) {
    const int64_t n = payload.Read(block, sizeof block);
    if (n < 0) {
      out.Stop(row.object_name + ": " + payload.Reason(), archive_path, row.object_name);
      return out;
    }
    if (n == 0) break;
    size_t from = size_t(std::min<uint64_t>(skip, uint64_t(n)));
    skip -= from;
    const size_t room = size_t(limit - std::min<uint64_t>(limit, out.bytes.size()));
    const size_t take = std::min(size_t(n) - from, room);
    out.bytes.append(reinterpret_cast<const char*>(block) + from, take);
    if (take < size_t(n) - from || out.bytes.size() >= limit) {
      out.cut = true;
      break;
    }
  }
  return out;
}

std::string HexDump(const std::string& bytes, size_t max_bytes) {
  const size_t n = std::min(bytes.size(), max_bytes);
  std::string out;
  char line[96];
  for (size_t at = 0; at < n; at += 16) {
    int k = std::snprintf(line, sizeof line, "%08zx ", at);
    std::string text;
    for (size_t i = at; i < at + 16; ++i) {
      if (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        k += std::snprintf(line + k, sizeof line - size_t(k), " %02x", c);
        text += c >= 0x20 && c < 0x7f ? char(c) : '.';
      } else {
        k += std::snprintf(line + k, sizeof line - size_t(k), "   ");
      }
    }
    out.append(line, size_t(k)).append("  |").append(text).append("|\n");
  }
  return out;
}

}  // namespace vantrel
