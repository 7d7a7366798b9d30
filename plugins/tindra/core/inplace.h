// SPDX-License-Identifier: GPL-3.0-or-later
// Packing or unpacking a file in place through a working file: the file is
// moved to the working file, the codec writes the result under the file's own
// name, and a failed run puts the original back.
#pragma once

#include <string>

#include "gzip/stream.h"
#include "result.h"

namespace vantrel {
class MessageSink;
}

namespace vantrel::tindra {

inline constexpr const char* kWorkingFileName = "gz.tmp";

// The grade says how it went. Ok: the file holds the packed (unpacked) bytes,
// with its permissions. Fatal: nothing was touched (a working file is left
// over, the file is read-only, or it can't be moved). Failed: the codec
// failed; the original was put back (or, when that failed too, left in the
// working file). The message says what went wrong; the codec's own messages
// go to its sink.
struct InPlaceResult : Result {
  int codec_result = 0;  // the codec's result code (failed)
};

// Packs (`pack`) or unpacks `file` in place through `working_file`. A
// working file that exists already may hold a file's only copy: it is never
// touched. `file` may be a symbolic link: the file behind it is processed and
// the link stays. `codec_messages` receives the codec's error texts, with the
// gzip layer's reason after them when `reasons` is set. Packing deflates as
// `compression` says.
InPlaceResult GzipInPlace(const std::string& file, const std::string& working_file, bool pack,
                          MessageSink* codec_messages, bool reasons = false, const Compression& compression = {});

}  // namespace vantrel::tindra
