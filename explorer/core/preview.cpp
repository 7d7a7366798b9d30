// SPDX-License-Identifier: GPL-3.0-or-later
// What the explorer's preview shows of one entry, read straight from the archive.
#include "preview.h"

#include <algorithm>
#include <cstdio>

#include "extract.h"
#include "h4r/format.h"
#include "h4r/payload.h"
#include "h4r/record.h"
#include "inspect.h"

namespace vantrel {

// Picks the way an entry is previewed and fetches the bytes to show, up to a caller's limit. The
// kind follows from the row's object type, but an extra-object row is settled first, whatever its
// type. Entry bytes pass through the content check block by block, while a plain file is read in
// one go. Both come back as EntryBytes, where `cut` says that more existed and a failure leaves
// `bytes` empty. HexDump then turns bytes into printable lines.
PreviewKind PreviewKindOf(const EntryRow& row) {
  if (row.extra) return PreviewKind::kExtra;
  switch (h4r::KindOf(row.object_type).content) {
    case h4r::Content::kCreatureFrames:
    case h4r::Content::kLayerFrames: return PreviewKind::kFrames;
    case h4r::Content::kTable: return PreviewKind::kTable;
    case h4r::Content::kSound: return PreviewKind::kSound;
    case h4r::Content::kObjectFrames:
    case h4r::Content::kBytes: break;
  }
  if (row.object_type == "strings") return PreviewKind::kText;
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
  // Read through verify's own checks, so that a damaged entry shows why
  // whatever its kind; only the first `limit` bytes (the kind's header
  // dropped, as extraction drops it) are kept.
  const std::optional<FileIdentity> id = listed ? std::optional<FileIdentity>(*listed) : IdentityOf(archive.get());
  // The sum is made in 64 bits because both fields have 32: offset 0xFFFFFFF0 plus 0x20 stored
  // bytes would wrap to 0x10 and pass.
  if (!id || uint64_t(row.offset) + row.stored_size > id->size) {
    out.Stop(row.object_name + ": " + h4r::BeyondTheEnd(row.offset, row.stored_size), archive_path, row.object_name);
    return out;
  }
  h4r::Record record;
  record.offset = row.offset;
  record.stored = row.stored_size;
  record.unpacked = row.unpacked_size;
  record.name = row.object_name + std::string(h4r::kNameSuffix);
  uint64_t skip = h4r::KindOf(row.object_type).header_size;
  out.bytes.reserve(size_t(std::min<uint64_t>(limit, row.unpacked_size)));  // the index's size: one allocation
  const std::string fault = CheckEntryContent(archive.get(), record, [&](const unsigned char* block, size_t n) {
    // `skip` holds the header bytes still to drop, so a header may span blocks. With a header of
    // 4, a limit of 10 and blocks of 8, the first block gives 4 bytes and the second 6, which sets
    // `cut`.
    const size_t from = size_t(std::min<uint64_t>(skip, n));
    skip -= from;
    const size_t room = size_t(limit - std::min<uint64_t>(limit, out.bytes.size()));
    const size_t take = std::min(n - from, room);
    out.bytes.append(reinterpret_cast<const char*>(block) + from, take);
    if (take < n - from) out.cut = true;
    return !out.cut;
  });
  if (!fault.empty()) {
    // A fault can turn up after earlier blocks were kept, so the partial content is dropped.
    out.bytes.clear();
    out.Stop(row.object_name + ": " + fault, archive_path, row.object_name);
  }
  return out;
}

EntryBytes ReadFileBytes(const std::string& path, uint64_t limit) {
  EntryBytes out;
  std::string note;
  FilePtr in(OpenInputFile(path, note, &out.size));
  if (!in) {
    out.Stop(CannotOpen(path, note), path);
    return out;
  }
  out.bytes.resize(size_t(std::min(limit, out.size)));
  const size_t got = std::fread(out.bytes.data(), 1, out.bytes.size(), in.get());
  // An empty file reads 0 of 0 bytes and succeeds; a file that yields less than its reported size
  // fails.
  if (got != out.bytes.size()) {
    out.Stop("Cannot read " + path, path);
    out.bytes.clear();
    return out;
  }
  out.cut = out.size > limit;
  return out;
}

std::string HexDump(const std::string& bytes, size_t max_bytes, size_t per_line) {
  const size_t n = std::min(bytes.size(), max_bytes);
  // A step of zero would never end the loop below.
  per_line = std::clamp<size_t>(per_line, 1, 16);
  std::string out;
  char line[96];
  for (size_t at = 0; at < n; at += per_line) {
    int k = std::snprintf(line, sizeof line, "%08zx ", at);
    std::string text;
    for (size_t i = at; i < at + per_line; ++i) {
      if (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        k += std::snprintf(line + k, sizeof line - size_t(k), " %02x", c);
        text += c >= 0x20 && c < 0x7f ? char(c) : '.';
      } else {
        // Blanks keep the text column aligned: 18 bytes at 16 a line end with a line at 00000010
        // that has 2 bytes and 14 blanks.
        k += std::snprintf(line + k, sizeof line - size_t(k), "   ");
      }
    }
    out.append(line, size_t(k)).append("  |").append(text).append("|\n");
  }
  return out;
}

}  // namespace vantrel
