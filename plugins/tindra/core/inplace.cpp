// SPDX-License-Identifier: GPL-3.0-or-later
// Packing or unpacking a file in place through a working file: the file is
// moved to the working file, the codec writes the result under the file's own
// name, and a failed run puts the original back.
#include "inplace.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "gzip/codec.h"
#include "platform/files.h"
#include "platform/sinks.h"

namespace vantrel::tindra {

namespace fs = std::filesystem;

namespace {

// Moves a file, across file systems too (copy, then delete the original).
// Never replaces an existing `to`.
bool MoveFileTo(const std::string& from, const std::string& to, std::string& why) {
  std::error_code ec;
  if (fs::exists(ToPath(to), ec)) {
    why = to + " already exists";
    return false;
  }
  fs::rename(ToPath(from), ToPath(to), ec);
  if (!ec) return true;
  if (ec != std::errc::cross_device_link) {
    why = ec.message();
    return false;
  }
  std::error_code copy_ec;
  if (!fs::copy_file(ToPath(from), ToPath(to), fs::copy_options::none, copy_ec) || copy_ec) {
    fs::remove(ToPath(to), ec);
    why = copy_ec.message();
    return false;
  }
  if (!fs::remove(ToPath(from), ec)) {
    fs::remove(ToPath(to), ec);
    why = ec.message();
    return false;
  }
  return true;
}

}  // namespace

InPlaceResult GzipInPlace(const std::string& file, const std::string& working_file, bool pack,
                          MessageSink* codec_messages, bool reasons, const Compression& compression) {
  InPlaceResult r;
  const std::string chosen = SaveTarget(file);  // the real file behind a link
  std::error_code ec;
  // A working file left from an interrupted run may be someone's only copy: never touch it.
  if (fs::exists(ToPath(working_file), ec)) {
    r.Stop("A working file from an earlier run is still there:\n" + working_file +
               "\nIt may hold a file's only copy. Move it away or delete it, then try again.",
           working_file);
    return r;
  }
  // A file marked read-only is not replaced; any other keeps its permissions.
  if (IsReadOnlyForUser(chosen)) {
    r.Stop(CannotCreate(chosen, kReadOnlyNote), chosen);
    return r;
  }
  // Only a regular file is moved: a FIFO or a device would block the codec
  // for ever, and a plain file would be left where the node was.
  std::string note;
  const FilePtr probe(OpenInputFile(chosen, note));
  if (!probe) {
    r.Stop(CannotOpen(chosen, note), chosen);
    return r;
  }
  // Unpacking a file that is no gzip file would copy it as it is and call
  // that done (the gzip layer reads plain files through).
  unsigned char magic[2] = {0, 0};
  if (!pack && (std::fread(magic, 1, 2, probe.get()) != 2 || magic[0] != 0x1f || magic[1] != 0x8b)) {
    r.Stop(chosen + " is not a gzip file: nothing was unpacked.", chosen);
    return r;
  }
  const std::optional<FileOwnership> ownership = OwnershipOf(chosen);
  std::string why;
  if (!MoveFileTo(chosen, working_file, why)) {
    r.Stop("Cannot move " + chosen + " to the working file " + working_file + ": " + why, chosen);
    return r;
  }
  // Interrupted from here on, the original goes back over the partial result.
  PutBackOnSignals put_back(working_file, chosen);
  TGzip gz(codec_messages);
  gz.FileSource = working_file;
  gz.FileDestination = chosen;
  gz.HeaderName = PathText(ToPath(chosen).filename());  // the file's own name, as gzip records it
  gz.DeleteSource = false;                              // deleted below, once a signal no longer puts it back
  gz.ReasonInMessages = reasons;
  gz.CompressionLevel = compression.level;
  gz.Fast = compression.fast;
  gz.Best = compression.best;
  r.codec_result = (pack ? gz.Compress() : gz.Decompress()).code;
  if (r.codec_result == TGzip::kOk) {
    put_back.Release();
    if ((!fs::remove(ToPath(working_file), ec) || ec) && pack && codec_messages)
      codec_messages->Error("Can't delete: " + working_file);
    if (ownership) ApplyOwnership(chosen, *ownership);
    return r;
  }
  put_back.Release();
  // The original is still whole in the working file: put it back under its own name.
  fs::remove(ToPath(chosen), ec);
  std::string back_why;
  const char* what = pack ? "Gzip" : "Ungzip";
  if (MoveFileTo(working_file, chosen, back_why))
    r.Fail(std::string(what) + " failed; " + chosen + " was left as it was.", chosen);
  else
    r.Fail(std::string(what) + " failed, and the original could not be put back: it is in " + working_file + ".",
           chosen);
  return r;
}

}  // namespace vantrel::tindra
