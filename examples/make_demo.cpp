// SPDX-License-Identifier: GPL-3.0-or-later
// make-demo: writes the demo archive (resources drawn and written by code).
#include <cstdio>

#include "demo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo OUTPUT.h4r\n");
    return 64;
  }
  const vantrel::Result made = vantrel::demo::MakeDemoArchive(argv[1]);
  for (const vantrel::Message& m : made.messages()) std::fprintf(stderr, "%s\n", m.text.c_str());
  return made.Succeeded() ? 0 : 1;
}
