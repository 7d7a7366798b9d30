// SPDX-License-Identifier: GPL-3.0-or-later
/* The plug-in contract: every plug-in library (*.vnp) exports GetParams and
   ShowModal with C linkage, and may export ShowWindow and GetOpens. Usable
   from C and C++. */
#ifndef VANTREL_PLUGIN_API_H
#define VANTREL_PLUGIN_API_H

#if defined(_WIN32) && !defined(_WIN64)
#define VANTREL_STDCALL __stdcall /* the callee removes its argument */
#else
#define VANTREL_STDCALL
#endif

#if defined(_WIN32)
#define VANTREL_PLUGIN_EXPORT __declspec(dllexport)
#else
#define VANTREL_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Menu text of the plug-in: zero-terminated 8-bit text owned by the library,
   valid while it is loaded; the host copies it. No side effects. */
typedef const char* (*VantrelGetParamsFn)(void);

/* Runs the plug-in's window modally. `workspace` is the host's workspace folder
   with its final separator, zero-terminated 8-bit text that the plug-in copies
   and neither changes nor frees (on Windows UTF-8: open files through the
   UTF-16 form, not the ANSI functions). Returns 1 when the window closed with the OK
   result, 0 otherwise (an 8-bit Boolean). Nothing of the run outlives the call. */
typedef unsigned char(VANTREL_STDCALL* VantrelShowModalFn)(const char* workspace);

/* Optional: opens the plug-in's window beside the host's and returns at once,
   1 when the window is open, 0 when it could not be made (the host then runs
   ShowModal instead). `workspace` as for ShowModal. `closed` (may be null) is
   called once with `context` when the window has closed and is being destroyed;
   the host unloads the library only after that call has returned (later, from
   its own event loop). Nothing of the window outlives it. A host that does not
   know this export keeps calling ShowModal. */
typedef void (*VantrelWindowClosedFn)(void* context);
typedef unsigned char(VANTREL_STDCALL* VantrelShowWindowFn)(const char* workspace, VantrelWindowClosedFn closed,
                                                            void* context);

/* Opening a file in a plug-in ("Open in..." in the explorer) adds nothing to
   these functions: before ShowModal or ShowWindow the host writes the file's path under
   the key "<plug-in>/OpenFile" of the workspace's settings file vantrel.ini
   (INI, UTF-8; "TablesEditor", "ImageConverter"). The plug-in's window reads
   the key once as it first shows, removes it, and opens that file. */

/* Optional: what the plug-in opens from the explorer ("Open in..."): the
   kinds of entry content it takes, space-separated words among "table",
   "creature", "layer", then ';' and the section of vantrel.ini under which it
   reads the file to open ("table;TablesEditor"). Zero-terminated 8-bit text
   owned by the library, valid while it is loaded; the host copies it. A
   plug-in without it is offered no entries to open. */
typedef const char* (*VantrelGetOpensFn)(void);

#define VANTREL_GETPARAMS_NAME "GetParams"
#define VANTREL_GETOPENS_NAME "GetOpens"
#define VANTREL_SHOWMODAL_NAME "ShowModal"
#define VANTREL_SHOWWINDOW_NAME "ShowWindow"

#ifdef __cplusplus
}
#endif

#endif
