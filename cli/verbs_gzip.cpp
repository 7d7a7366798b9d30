// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli gzip / gunzip: the gzip codec with its default settings, and
// the gzip tool's in-place procedure.
#include <cstdio>

#include "gzip/codec.h"
#include "plugins/tindra/core/inplace.h"
#include "verbs.h"

namespace vantrel::cli {

namespace {
// The exit status of an in-place run that touched nothing.
constexpr int kInPlaceRefused = 3;

int RunCodec(const ParsedArgs& a, bool pack, const char* verb) {
  Compression compression;
  if (!CompressionOption(a, compression)) return Usage(verb);
  const Args& args = a.operands;
  StderrSink sink;
  if (a.Has("--in-place")) {
    if (args.size() != 1) return Usage(verb);
    WorkingOn(args[0]);
    std::string workspace = a.Has("--workspace") ? a.Option("--workspace") : ".";
    if (workspace.empty() || workspace.back() != '/') workspace += '/';
    const tindra::InPlaceResult r =
        tindra::GzipInPlace(args[0], workspace + tindra::kWorkingFileName, pack, &sink, true, compression);
    PrintMessages(r);
    if (r.Ok()) return 0;
    return r.Fatal() ? kInPlaceRefused : r.codec_result;
  }
  if (args.size() != 2 || a.Has("--workspace")) return Usage(verb);
  WorkingOn(args[0]);
  TGzip gz(&sink);
  gz.FileSource = args[0];
  gz.FileDestination = args[1];
  gz.DeleteSource = false;
  gz.ReasonInMessages = true;
  gz.CompressionLevel = compression.level;
  gz.Fast = compression.fast;
  gz.Best = compression.best;
  return (pack ? gz.Compress() : gz.Decompress()).code;
}
}  // namespace

int GzipVerb(const ParsedArgs& args) { return RunCodec(args, true, "gzip"); }
int GunzipVerb(const ParsedArgs& args) { return RunCodec(args, false, "gunzip"); }

}  // namespace vantrel::cli
