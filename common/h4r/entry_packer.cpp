// SPDX-License-Identifier: GPL-3.0-or-later
// One file made into an archive entry: its record and its payload.
#include "h4r/entry_packer.h"

#include <filesystem>
#include <memory>

#include "platform/files.h"
#include "text.h"

namespace vantrel::h4r {

// Turns a file on disk into an archive entry. EntryFromFile works out the type, object name and
// developer path from where the file lies and what it is called; PackEntry then appends the
// payload, stored or gzipped, to an open work file and fills in the record. Sizes in the record
// come from the file as opened and from the work file's position before and after the copy, not
// from the earlier listing. A failed entry comes back with ok false and a reason, after an attempt
// to cut the work file back to where the entry began.
std::string EntryNameFromFile(const std::string& name) {
  for (const EntryKind& k : kKinds)
    if (!k.extension.empty() && std::string_view(name).ends_with(k.extension))
      return name.substr(0, name.size() - k.extension.size());
  return name;
}

// The folder relative to the workspace, in the game's code page, with a backslash after each part:
// folder /work/mod/src in workspace /work gives mod\src\. Where no such path can be made, the
// object type and a backslash stand in for it.
std::string DeveloperPathFor(const std::string& folder, const std::string& workspace, const std::string& object_type,
                             CodePage page) {
  const std::string kind_folder = object_type + "\\";
  if (workspace.empty() || folder.empty()) return kind_folder;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::absolute(ToPath(workspace), ec), ec);
  const fs::path at = fs::weakly_canonical(fs::absolute(ToPath(folder), ec), ec);
  if (ec) return kind_folder;
  const fs::path below = at.lexically_relative(base);
  // Empty means no relative path exists, "." is the workspace itself, and a first part of ".."
  // lies outside it. Comparing the whole part lets a folder named "..x" through.
  if (below.empty() || below == "." || *below.begin() == "..") return kind_folder;
  std::string game;
  for (const fs::path& part : below) {
    // A trailing separator shows up as an empty last part, which would otherwise add a stray
    // backslash.
    if (part.empty() || part == ".") continue;
    const std::optional<std::string> name = GameName(PathText(part), page);
    if (!name) return kind_folder;  // a name the archive's code page cannot hold
    game += *name + "\\";
  }
  return game.empty() ? kind_folder : game;
}

EntrySource EntryFromFile(const std::string& folder, const std::string& file_name, const std::string& workspace) {
  // Joined as they stand, so a nonempty folder must end in its separator.
  const std::string full = folder + file_name;
  const auto size = FileSizeOf(full);
  const std::string type = NthField(file_name, '.', 1);
  EntrySource e{type, EntryNameFromFile(file_name), DeveloperPathFor(folder, workspace, type), full};
  // Without a size, expected_size stays unset and PackInto skips the comparison; a file that
  // cannot be opened is reported there.
  if (size) e.expected_size = int64_t(*size);
  return e;
}

std::string FileOfEntry(const std::string& folder, const std::string& object_type, const std::string& object_name) {
  return folder + object_name + std::string(KindOf(object_type).extension);
}

uint64_t RecordSizeOf(const EntrySource& e) {
  return RecordSize(e.object_name.size() + kNameSuffix.size(), e.developer_path.size());
}

namespace {

constexpr size_t kBlock = 1 << 16;

// Appends one entry's payload to a file; on failure the file is cut back to
// where it was.
class PayloadWriter {
 public:
  // The mode string is "w" and the compression letters, such as "w6", "wd4" or "wx". The room is
  // how many bytes this payload may take, header included.
  PayloadWriter(std::FILE* f, CodePage page, const Compression& compression, uint64_t room)
      : f_(f), page_(page), mode_("w" + compression.Letters()), room_(room) {}

  PackedEntry Pack(const EntrySource& entry) {
    PackedEntry p;
    const off_t start = ftello(f_);
    p.ok = start >= 0 && PackInto(entry, p);
    if (!p.ok) {
      // Leave the payload file as it was before this entry.
      std::fflush(f_);
      if (start >= 0) {
        // Truncating does not move the file position; without this seek the next entry would start
        // past the cut and leave a gap.
        fseeko(f_, start, SEEK_SET);
        if (!TruncateFile(f_, uint64_t(start))) p.why += " (and the work file could not be cut back)";
      }
    }
    return p;
  }

 private:
  // Checks run from cheap to costly, with the copy last. On false the record may be half filled
  // and bytes may already be in the work file, which Pack then cuts back.
  bool PackInto(const EntrySource& entry, PackedEntry& p) {
    Record& rec = p.record;
    std::string& why = p.why;
    // The name on disk, back in the game's code page; never guessed.
    const std::optional<std::string> game_name = GameName(entry.object_name, page_, &why);
    if (!game_name) return false;
    rec.name = *game_name + std::string(kNameSuffix);
    rec.developer_path = entry.developer_path;
    if (rec.name.size() > kMaxText) {
      why = "the object name is longer than 65531 bytes, which the archive cannot hold";
      return false;
    }
    if (!rec.TextsFit()) {
      why = "the source folder is longer than 65535 bytes, which the archive cannot hold";
      return false;
    }
    // FIFOs, devices, sockets and folders are refused before any open can block.
    const std::string& source = entry.file;
    uint64_t size = 0;
    Why opened;
    FilePtr in(OpenRegularFile(source, opened, &size));
    if (!in) {
      why = opened.text;
      return false;
    }
    // Looked at only after the open, so a file that cannot be opened gives that reason first.
    if (!entry.size_fault.empty()) {
      why = entry.size_fault;
      return false;
    }
    const EntryKind& kind = KindOf(entry.object_type);
    // Tested on the 64-bit size, before it is narrowed to 32 bits below.
    if (size + kind.header_size > kMaxArchive) {
      why = source + " is " + kTooLargeText;
      return false;
    }
    const uint32_t actual = uint32_t(size);
    if (entry.expected_size && (*entry.expected_size < 0 || uint64_t(*entry.expected_size) != size)) {
      // Headers and sizes follow the file as it is now, never a stale size.
      p.warning = entry.object_name + ": the list says " + std::to_string(*entry.expected_size) +
                  " bytes, the file now has " + std::to_string(actual) + "; the file's size was used";
    }
    const bool gzip = kind.gzipped;
    const std::string header = PayloadHeader(kind, actual);
    // A stored payload's length is known beforehand: with 1000 bytes of room, an 8-byte header and
    // a 995-byte file need 1003 and are refused. A gzipped one can only be measured after packing.
    if (!gzip && size + kind.header_size > room_) {
      // Known before a byte is copied: the archive cannot take this file.
      p.too_big = true;
      why = source + " does not fit: the archive would be " + kTooLargeText;
      return false;
    }
    rec.unpacked = actual + uint32_t(header.size());
    rec.storage = gzip ? kStoredGzip : kStoredUnchanged;
    const off_t before = ftello(f_);
    uint64_t copied = 0;
    if (!(gzip ? Gzip(*game_name, header, in.get(), copied, p) : Store(header, in.get(), copied, p))) return false;
    // The payload header and rec.unpacked were made from the size at opening, so a file that grew
    // or shrank during the copy would contradict them. The count leaves out the header.
    if (copied != size) {
      why = source + " changed while it was being packed";
      return false;
    }
    const off_t after = ftello(f_);
    if (uint64_t(after - before) > room_) {
      p.too_big = true;
      why = std::string("the archive would be ") + kTooLargeText;
      return false;
    }
    // For a gzipped entry this covers the whole member: gzip header, stored name, deflate data and
    // trailer.
    rec.stored = uint32_t(after - before);
    return true;
  }

  // A gzip member whose stored name is the object name, made as the codec
  // makes it: default strategy, FNAME only, at the level chosen (6, the
  // default, gives the game's own tools' bytes).
  bool Gzip(const std::string& stored_name, const std::string& header, std::FILE* in, uint64_t& copied,
            PackedEntry& p) {
    GzFile gz = GzFile::WriteInto(f_, mode_, kGzFlagName);
    if (!gz) {
      p.why = "cannot start the gzip member";
      return false;
    }
    // WriteInto has just written the gzip header with the FNAME flag, so the name must follow at
    // once, and the extra byte is the zero that ends it.
    bool ok = gz.WriteRaw(stored_name.c_str(), unsigned(stored_name.size() + 1));
    // Goes through Write, unlike the name, so it is compressed with the file's bytes and counted
    // in the member's CRC-32 and length.
    if (ok && !header.empty()) ok = gz.Write(header.data(), unsigned(header.size())) == int(header.size());
    std::unique_ptr<char[]> buf(new char[kBlock]);
    while (ok) {
      const size_t n = std::fread(buf.get(), 1, kBlock, in);
      if (n == 0) {
        if (std::ferror(in)) {
          p.why = "a read from the source failed";
          ok = false;
        }
        break;
      }
      copied += n;
      ok = gz.Write(buf.get(), unsigned(n)) == int(n);
    }
    // Closed even after a failure, which leaves f_ open since it is only borrowed. The last
    // deflate data and the trailer are written here, so a write can still fail at this point.
    if (gz.Close() != 0) ok = false;
    // A failed read has already given its reason; what remains is put down to the work file.
    if (!ok && p.why.empty()) {
      p.why = WorkFileNotWritten();
      p.write_failed = true;
    }
    return ok;
  }

  // Copies the header and then the source unchanged. A failure leaves a partial payload for Pack
  // to remove.
  bool Store(const std::string& header, std::FILE* in, uint64_t& copied, PackedEntry& p) {
    if (!header.empty() && std::fwrite(header.data(), 1, header.size(), f_) != header.size()) {
      p.why = WorkFileNotWritten();
      p.write_failed = true;
      return false;
    }
    std::unique_ptr<char[]> buf(new char[kBlock]);
    for (;;) {
      const size_t n = std::fread(buf.get(), 1, kBlock, in);
      if (n == 0) {
        if (std::ferror(in)) {
          p.why = "a read from the source failed";
          return false;
        }
        return true;
      }
      copied += n;
      if (std::fwrite(buf.get(), 1, n, f_) != n) {
        p.why = WorkFileNotWritten();
        p.write_failed = true;
        return false;
      }
    }
  }

  std::FILE* f_;
  CodePage page_;
  std::string mode_;  // the gzip members' mode letters
  uint64_t room_;
};

}  // namespace

std::string WorkFileNotWritten() { return CannotWrite("the work file", false); }

// The payload starts at out's current position, which must be one that ftello can report. The file
// stays open and belongs to the caller.
PackedEntry PackEntry(const EntrySource& entry, std::FILE* out, CodePage page, const Compression& compression,
                      uint64_t room) {
  return PayloadWriter(out, page, compression, room).Pack(entry);
}

}  // namespace vantrel::h4r
