// The plug-in host's file side: finding plug-in files in the workspace, asking
// each for its menu text, and running one (load, call, unload).
#pragma once

#include <functional>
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
};

// The plug-ins found; a warning names each file skipped, with the reason.
struct PluginScan : Result {
  std::vector<PluginItem> items;  // in scan order (the menu lists them reversed)
};

// Loads each plug-in file of the workspace, copies its menu text and unloads it.
// Files that can't be loaded or lack GetParams are skipped and named in problems.
PluginScan ScanPlugins(const std::string& workspace);

// Loads workspace + file, calls ShowModal(workspace) and unloads the library;
// `before_unload` runs between the call and the unload. Fatal with why when
// the plug-in could not be run; `result` receives ShowModal's result.
Result RunPlugin(const std::string& workspace, const std::string& file, const std::function<void()>& before_unload,
                 bool* result = nullptr);

}  // namespace vantrel
