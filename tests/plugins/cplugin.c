// SPDX-License-Identifier: GPL-3.0-or-later
/* A plug-in in plain C, without Qt: proves the C contract. ShowModal appends
   one line to <workspace>plugin_runs.txt: the library's own file, the
   workspace it was given, and how many times it has run since it was loaded
   (always 1 when the host really unloads it). */
#define _GNU_SOURCE
#include <stdio.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "plugin_api.h"

#ifndef CAPTION
#define CAPTION "C plugin"
#endif

static int runs = 0;

VANTREL_PLUGIN_EXPORT const char* GetParams(void) { return CAPTION; }

VANTREL_PLUGIN_EXPORT unsigned char VANTREL_STDCALL ShowModal(const char* workspace) {
  char path[4096];
#ifdef _WIN32
  char self[MAX_PATH] = "?";
  HMODULE module = NULL;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         (LPCSTR)&ShowModal, &module))
    GetModuleFileNameA(module, self, sizeof self);
#else
  Dl_info info;
  const char* self = dladdr((void*)&ShowModal, &info) && info.dli_fname ? info.dli_fname : "?";
#endif
  snprintf(path, sizeof path, "%splugin_runs.txt", workspace);
#ifdef _WIN32
  /* The workspace is UTF-8 on Windows too: opened through its UTF-16 form. */
  wchar_t wide[4096];
  if (!MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 4096)) return 0;
  FILE* f = _wfopen(wide, L"a");
#else
  FILE* f = fopen(path, "a");
#endif
  if (!f) return 0;
  fprintf(f, "%s|%s|%d\n", self, workspace, ++runs);
  fclose(f);
  return 1;
}
