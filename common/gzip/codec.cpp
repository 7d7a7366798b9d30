// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip file codec TGzip: packs one file into a one-member gzip file and
// unpacks a gzip file, over the stream layer, with progress and messages.
#include "gzip/codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "gzip/stream.h"
#include "platform/files.h"
#include "platform/sinks.h"

namespace vantrel {

void TGzip::Fail(const std::string& text, Fault fault) {
  if (WindowOnError && Messages) Messages->Error(text);
  if (running_ && !running_->Fatal()) running_->Stop(fault, text);
}

GzipResult TGzip::Compress() {
  GzipResult r;
  running_ = &r;
  Finish(r, Pack(), true);
  return r;
}

GzipResult TGzip::Decompress() {
  GzipResult r;
  running_ = &r;
  Finish(r, Unpack(), false);
  return r;
}

void TGzip::Finish(GzipResult& r, int code, bool packing) {
  running_ = nullptr;
  r.code = code;
  if (code == kOk || r.Fatal()) return;
  // The codes the codec reports without a message of its own.
  switch (code) {
    case kReadFailed:
      r.Stop(packing ? Fault::kNone : Fault::kDamaged,
             packing ? "Cannot read " + FileSource : FileSource + ": the gzip data is damaged");
      break;
    case kShortWrite: r.Stop(Fault::kDiskFull, CannotWrite(FileDestination)); break;
    default: r.Stop("Cannot " + std::string(packing ? "pack " : "unpack ") + FileSource); break;
  }
}

void TGzip::DoProgress() {
  if (OnProgress) OnProgress(*this);
}

void TGzip::Progress(uint64_t counted, uint64_t whole) {
  if (ProgressStep <= 0) return;
  const double percent = whole ? double(counted) / double(whole) * 100.0 : 100.0;
  if (percent >= LastPercent + ProgressStep || counted == whole) {
    LastPercent = int(percent);
    DoProgress();
  }
}

namespace {
// A folder opens for reading on some systems but has no bytes to give.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(ToPath(path), ec);
}

// The destination may not be written: the same file as the source, or a
// file marked read-only.
bool DestinationRefused(const std::string& source, const std::string& dest) {
  return SameExistingFile(source, dest) || IsFolder(dest) || IsReadOnlyForUser(dest);
}
}  // namespace

namespace {
// Where the codec writes: a scratch file beside a regular (or new)
// destination, renamed over it once whole, so a failed run leaves no cut file
// under the destination's name nor harms one there; a device or FIFO
// (/dev/null, /dev/stdout) is written as it is.
class Destination {
 public:
  explicit Destination(const std::string& path) : target_(SaveTarget(path)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(ToPath(target_), ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st) && !fs::is_directory(st)) {
      direct_.reset(OpenFile(target_, "wb"));
      return;
    }
    const fs::path p = ToPath(target_);
    scratch_ = std::make_unique<ScratchFile>(p.has_parent_path() ? p.parent_path() : fs::path("."), "gz");
  }
  std::FILE* file() const { return direct_ ? direct_.get() : scratch_ && scratch_->ok() ? scratch_->file() : nullptr; }
  // Puts the written bytes in place; false when they could not all be written.
  bool Commit() {
    if (direct_) return std::fclose(direct_.release()) == 0;
    Why why;
    return scratch_ && scratch_->CommitTo(target_, why);
  }

 private:
  std::string target_;
  FilePtr direct_;
  std::unique_ptr<ScratchFile> scratch_;
};
}  // namespace

int TGzip::Pack() {
  LastPercent = 0;
  // A regular file only: a FIFO or a device is refused, never waited on.
  std::string note;
  FilePtr in(IsFolder(FileSource) ? nullptr : OpenInputFile(FileSource, note));
  if (!in) {
    Fail("Can't open: " + FileSource + (ReasonInMessages ? note : std::string()));
    return kSourceOpen;
  }
  std::string mode = "w";
  if (Fast || Best) {
    mode += Compression{0, Fast, !Fast && Best}.Letters();
  } else {
    mode += std::to_string(CompressionLevel).substr(0, 1);
    mode += CompressionType == Filtered ? 'f' : CompressionType == HuffmanOnly ? 'h' : ' ';
  }
  uint8_t flags = 0;
  if (GzipHeader & filename) flags |= kGzFlagName;
  if (GzipHeader & comment) flags |= kGzFlagComment;

  std::unique_ptr<Destination> out;
  if (!DestinationRefused(FileSource, FileDestination)) out = std::make_unique<Destination>(FileDestination);
  GzFile gz = out && out->file() ? GzFile::WriteInto(out->file(), mode, flags) : GzFile();
  if (!gz) {
    Fail("Can't open: " + FileDestination);
    return kDestOpen;
  }
  if (GzipHeader & filename) {
    // The stored name is the source's last path component, bytes as in the path.
    const std::string name = HeaderName.empty() ? PathText(ToPath(FileSource).filename()) : HeaderName;
    gz.WriteRaw(name.c_str(), unsigned(name.size() + 1));
  }
  if (GzipHeader & comment) gz.WriteRaw(Comments.c_str(), unsigned(Comments.size() + 1));

  const uint64_t whole = FileSizeOf(FileSource).value_or(0);
  if (ProgressStep > 0) DoProgress();
  int code = 0;
  uint64_t counted = 0;
  auto block = std::make_unique<unsigned char[]>(kGzBufferSize);
  for (;;) {
    const size_t n = std::fread(block.get(), 1, kGzBufferSize, in.get());
    if (n == 0) {
      if (std::ferror(in.get())) code = kReadFailed;
      break;
    }
    if (gz.Write(block.get(), unsigned(n)) != int(n)) {
      code = kShortWrite;
      break;
    }
    counted += n;
    Progress(counted, whole);
  }
  in.reset();
  if (gz.Close() != 0 && !code) code = std::ferror(out->file()) ? kShortWrite : kCloseFailed;
  if (!code && !out->Commit()) code = kShortWrite;
  if (code) return code;
  if (DeleteSource) {
    std::error_code ec;
    if (!std::filesystem::remove(ToPath(FileSource), ec) || ec) {
      // Packed all the same: said, not a failure.
      if (WindowOnError && Messages) Messages->Error("Can't delete: " + FileSource);
      if (running_) running_->Warn("Can't delete: " + FileSource, FileSource);
    }
  }
  return kOk;
}

int TGzip::Unpack() {
  LastPercent = 0;
  // A regular file only, as for Compress; read through the handle opened here.
  std::string note;
  FilePtr in(IsFolder(FileSource) ? nullptr : OpenInputFile(FileSource, note));
  GzFile gz = in ? GzFile::ReadFrom(in.get(), UINT64_MAX) : GzFile();
  if (!gz) {
    Fail("Can't open: " + FileSource + (ReasonInMessages ? note : std::string()));
    return kSourceOpen;
  }
  const uint64_t whole = FileSizeOf(FileSource).value_or(0);
  std::unique_ptr<Destination> dest;
  if (!DestinationRefused(FileSource, FileDestination)) dest = std::make_unique<Destination>(FileDestination);
  std::FILE* out = dest ? dest->file() : nullptr;
  if (!out) {
    Fail("Can't create: " + FileDestination);
    gz.Close();
    return kDestOpen;
  }
  if (ProgressStep > 0) DoProgress();
  int code = 0;
  uint64_t counted = 0;
  auto block = std::make_unique<unsigned char[]>(kGzBufferSize);
  for (;;) {
    const int n = gz.Read(block.get(), kGzBufferSize);
    if (n < 0) {
      code = kReadFailed;
      break;
    }
    if (n == 0) break;
    if (std::fwrite(block.get(), 1, size_t(n), out) != size_t(n)) {
      code = kShortWrite;
      break;
    }
    counted += unsigned(n);
    Progress(counted, whole);
  }
  std::string reason;
  if (gz.Close(&reason) != 0) {
    Fail(ReasonInMessages && !reason.empty() ? "gzclose Error. (" + reason + ")" : "gzclose Error.", Fault::kDamaged);
    code = kCloseFailed;
  }
  // The destination is in place before the source may go: when the last
  // bytes cannot be flushed, the source is all the user still has.
  if (code == 0 && !dest->Commit()) {
    Fail("Can't close file " + FileDestination);
    code = kShortWrite;
  }
  in.reset();  // closed before it may be deleted (Windows deletes no open file)
  if (code) return code;
  if (DeleteSource) {
    std::error_code ec;
    std::filesystem::remove(ToPath(FileSource), ec);  // a failure to delete is ignored
  }
  return kOk;
}

}  // namespace vantrel
