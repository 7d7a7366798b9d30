// make-demo: writes the demo archive (resources drawn and written by code).
#include <cstdio>

#include "demo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo OUTPUT.h4r\n");
    return 64;
  }
  const std::string error = vantrel::demo::MakeDemoArchive(argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
