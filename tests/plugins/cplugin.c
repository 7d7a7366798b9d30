/* A plug-in in plain C, without Qt: proves the C contract. ShowModal appends
   one line to <workspace>plugin_runs.txt: the library's own file, the
   workspace it was given, and how many times it has run since it was loaded
   (always 1 when the host really unloads it). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>

#include "plugin_api.h"

#ifndef CAPTION
#define CAPTION "C plugin"
#endif

static int runs = 0;

VANTREL_PLUGIN_EXPORT const char* GetParams(void) { return CAPTION; }

VANTREL_PLUGIN_EXPORT unsigned char VANTREL_STDCALL ShowModal(const char* workspace) {
  char path[4096];
  Dl_info info;
  const char* self = dladdr((void*)&ShowModal, &info) && info.dli_fname ? info.dli_fname : "?";
  snprintf(path, sizeof path, "%splugin_runs.txt", workspace);
  FILE* f = fopen(path, "a");
  if (!f) return 0;
  fprintf(f, "%s|%s|%d\n", self, workspace, ++runs);
  fclose(f);
  return 1;
}
