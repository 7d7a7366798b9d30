// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip file codec TGzip: a whole file packed into, or unpacked from, a
// gzip file, over the stream layer of gzip/stream.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "result.h"

namespace vantrel {

class MessageSink;

// How a pack or unpack went: a Result (fatal with the codec's message and
// the fault's kind when it failed) and the codec's result code, which gzip's
// exit status is.
struct GzipResult : Result {
  int code = 0;  // TGzip::kOk or one of its result codes
};

class TGzip {
 public:
  enum HeaderField : unsigned { filename = 1, comment = 2 };
  enum TCompressionType { Standard, Filtered, HuffmanOnly };

  // Result codes.
  static constexpr int kOk = 0;
  static constexpr int kSourceOpen = 1;
  static constexpr int kDestOpen = 2;
  static constexpr int kReadFailed = 101;
  static constexpr int kShortWrite = 102;
  static constexpr int kCloseFailed = 103;

  TGzip() = default;
  explicit TGzip(MessageSink* messages) : Messages(messages) {}

  unsigned GzipHeader = filename;  // set of HeaderField bits
  bool DeleteSource = false;
  std::string FileSource = "data.dat";
  std::string FileDestination = "data.dat.gz";
  std::string Comments = "Packed by Vantrel";
  // The name the header records (FNAME); empty: FileSource's last component.
  // A file packed in place through a working file records its own name.
  std::string HeaderName;
  int CompressionLevel = 6;  // 0..9 (zlib's levels)
  bool Fast = false;         // libdeflate's level 4 in place of zlib's (CompressionLevel and CompressionType unused)
  bool Best = false;         // libdeflate's level 12 in place of zlib's (the same)
  TCompressionType CompressionType = Standard;
  bool WindowOnError = true;
  // Unpacking: a damaged source's message gets the gzip layer's reason after
  // the codec's own text: "gzclose Error. (wrong CRC-32: ...)".
  bool ReasonInMessages = false;
  int ProgressStep = 0;  // 0..100; 0 turns progress off
  std::function<void(TGzip&)> OnProgress;
  int LastPercent = 0;  // read-only for callers

  MessageSink* Messages = nullptr;  // where error messages go

  // Packs FileSource into the one-member gzip file FileDestination.
  GzipResult Compress();
  // Unpacks the gzip file FileSource into FileDestination.
  GzipResult Decompress();
  void DoProgress();

 private:
  int Pack();
  int Unpack();
  // Sets the result's code, and its message when the codec gave none.
  void Finish(GzipResult& r, int code, bool packing);
  void Fail(const std::string& text, Fault fault = Fault::kNone);
  void Progress(uint64_t counted, uint64_t whole);
  GzipResult* running_ = nullptr;  // the result of the run under way
};

}  // namespace vantrel
