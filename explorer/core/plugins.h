// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in host's file side: finding plug-in files in the workspace, asking
// each for its menu text, and running one (load, call, unload).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "result.h"

namespace vantrel {

// Names (without folder) of the entries of `folder` whose names end in ".vnp"
// in any case, folders included, in the order the file system lists them.
std::vector<std::string> FindPluginFiles(const std::string& folder);

// A plug-in file: the name ends with ".vnp" exactly, in lower case.
bool IsPluginName(const std::string& name);

struct PluginItem {
  std::string caption;  // copied from GetParams before unloading
  std::string file;     // name without folder: the item's link to its file
  std::string path;     // the file with its folder (the workspace's or the installed one)
  // From GetOpens, when the plug-in has it: the entry contents it opens
  // ("table", "creature", "layer") and its settings section for the file.
  std::vector<std::string> opens;
  std::string open_section;
};

// The plug-ins found; a warning names each file skipped, with the reason.
struct PluginScan : Result {
  std::vector<PluginItem> items;  // in scan order (the menu lists them reversed)
};

// Loads each plug-in file of the workspace, copies its menu text and unloads it.
// Files that can't be loaded or lack GetParams are skipped and named in problems.
PluginScan ScanPlugins(const std::string& workspace);

// The same, then the installed plug-in folder (`installed`, ending in '/';
// skipped when empty): a file whose name a workspace plug-in has, or whose
// caption a workspace plug-in shows, is left out, so the workspace's copy wins
// and the menu shows each caption once.
PluginScan ScanPlugins(const std::string& workspace, const std::string& installed);

// Loads `file` (a name in the workspace, or the full path of an installed
// plug-in), calls ShowModal(workspace) and unloads the library;
// `before_unload` runs between the call and the unload. Fatal with why when
// the plug-in could not be run; `result` receives ShowModal's result.
Result RunPlugin(const std::string& workspace, const std::string& file, const std::function<void()>& before_unload,
                 bool* result = nullptr);

class Library;

// A plug-in window open beside the host's: its library, loaded until the
// window has closed.
struct PluginWindow : Result {
  std::unique_ptr<Library> library;
  bool supported = false;  // the plug-in exports ShowWindow (else: run ShowModal)
  bool opened = false;     // its window is open (a plug-in that failed said why itself)
};

// Loads `file` (as RunPlugin does) and calls its ShowWindow(workspace, closed,
// context), when it exports one. The caller keeps `library` until `closed`
// has been called and has returned, then lets it go.
PluginWindow OpenPluginWindow(const std::string& workspace, const std::string& file, void (*closed)(void*),
                              void* context);

}  // namespace vantrel
