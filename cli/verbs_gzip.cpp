// vantrel-cli gzip / gunzip: the gzip codec with its default settings.
#include "gzip/gzip.h"
#include "verbs.h"

namespace vantrel::cli {

namespace {
int RunCodec(const Args& in, bool pack, const char* usage) {
  ParsedArgs a;
  if (!ParseArgs(in, {}, a) || a.operands.size() != 2) return Usage(usage);
  const Args& args = a.operands;
  WorkingOn(args[0]);
  StderrSink sink;
  TGzip gz(&sink);
  gz.FileSource = args[0];
  gz.FileDestination = args[1];
  gz.DeleteSource = false;
  return pack ? gz.Compress() : gz.Decompress();
}
}  // namespace

int GzipVerb(const Args& args) { return RunCodec(args, true, "vantrel-cli gzip SOURCE DEST"); }
int GunzipVerb(const Args& args) { return RunCodec(args, false, "vantrel-cli gunzip SOURCE DEST"); }

}  // namespace vantrel::cli
