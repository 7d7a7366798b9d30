// vantrel-cli image: decode a Creature or Layer file and save its frames as BMP files.
#include <cstdio>

#include "plugins/pellum/core/procs.h"
#include "verbs.h"

namespace vantrel::cli {

using namespace vantrel::pellum;

int ImageVerb(const Args& args) {
  const char* usage = "vantrel-cli image FILE --save BASE";
  if (args.size() != 3 || args[1] != "--save") return Usage(usage);
  const std::string& file = args[0];
  const std::string& base = args[2];
  const ImageKind kind = ImageKindOf(file);
  if (kind != ImageKind::Creature && kind != ImageKind::Layer) {
    std::printf("%s\n", FileTypeText(kind));
    return 0;
  }
  DecoderState state;
  NullProgress progress;
  const DecodeResult r =
      kind == ImageKind::Creature ? LoadCreatureFrames(file, state, progress) : LoadLayerFrames(file, state, progress);
  int status = 0;
  for (const Frame& f : r.frames) {
    std::string error;
    if (!WriteBmp(BmpNameFor(base, f.name), f, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      status = 1;
      break;
    }
  }
  // Width and height are those the viewer shows: the last frame's, after a whole decode.
  if (r.ok)
    std::printf("%s\t%u\t%d\t%d\n", FileTypeText(kind), unsigned(r.count), state.last_width, state.last_height);
  else
    std::printf("%s\t%u\t\t\n", FileTypeText(kind), unsigned(r.count));
  if (!r.ok) {
    std::fprintf(stderr, "Bad data in file %s: %s\n", file.c_str(), r.reason.c_str());
    status = 1;
  }
  return status;
}

}  // namespace vantrel::cli
