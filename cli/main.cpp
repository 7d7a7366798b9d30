// vantrel-cli: command-line access to the archive, gzip, table and image cores.
#include <cstdio>
#include <cstring>
#include <string>

#include "verbs.h"

namespace vantrel::cli {

int Usage(const char* verb_usage) {
  std::fprintf(stderr, "usage: %s\n", verb_usage);
  return 64;
}

namespace {

struct Verb {
  const char* name;
  int (*run)(const Args&);
  const char* synopsis;
};

const Verb kVerbs[] = {
    {"gzip", GzipVerb, "gzip SOURCE DEST          pack SOURCE into the gzip file DEST"},
    {"gunzip", GunzipVerb, "gunzip SOURCE DEST        unpack the gzip file SOURCE into DEST"},
    {"list", ListVerb, "list ARCHIVE [--type TYPE]\n      list the archive's entries: offset, stored size, unpacked size, object type,\n      object name, developer path, one tab between; the count on stderr"},
    {"extract", ExtractVerb, "extract ARCHIVE [--workspace DIR] [--type TYPE] [OBJECT_NAME...]\n      extract the listed entries (or the named ones) into DIR/extracted/<type>/"},
    {"pack", PackVerb, "pack OUTPUT (FILE... | --preset LIST.set)\n      build an archive from files (or a preset list); OUTPUT gets the extension .h4r"},
    {"preset", PresetVerb, "preset save LIST.set FILE... | preset show LIST.set\n      write a preset list from files, or print a preset list's rows"},
    {"table", TableVerb, "table (resave | csv | html) TABLE OUT\n      load a game table and save it again, or export it as CSV or an HTML table"},
    {"image", ImageVerb, "image FILE --save BASE\n      decode a Creature or Layer file, write BASE_<frame name>.bmp for each frame and\n      print its type, frame count, width and height"},
};

void Help(std::FILE* to) {
  std::fprintf(to, "vantrel-cli: command-line tool of the Vantrel modding tool set\n\nusage: vantrel-cli VERB ARGS...\n\nverbs:\n");
  for (const Verb& v : kVerbs) std::fprintf(to, "  %s\n", v.synopsis);
  std::fprintf(to,
               "\ngzip and gunzip exit with the codec's result: 0 success, 1 source can't be opened,\n"
               "2 destination can't be opened, 101 read failed, 102 short write, 103 close failed.\n"
               "list exits 2 when the archive can't be opened or is damaged; extract exits 1 when\n"
               "some entries failed (each named on stderr), 2 when the archive can't be opened.\n"
               "pack exits 1 when rows failed (each named on stderr), 2 when the output can't be created.\n");
}

}  // namespace
}  // namespace vantrel::cli

int main(int argc, char** argv) {
  using namespace vantrel::cli;
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    Help(argc < 2 ? stderr : stdout);
    return argc < 2 ? 64 : 0;
  }
  for (const Verb& v : kVerbs) {
    if (std::strcmp(argv[1], v.name) == 0) return v.run(Args(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "vantrel-cli: unknown verb '%s' (see vantrel-cli --help)\n", argv[1]);
  return 64;
}
