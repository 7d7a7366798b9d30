// The plug-in host's file side: finding plug-in files in the workspace, asking
// each for its menu text, and running one (load, call, unload).
#include "plugins.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/library.h"
#include "plugin_api.h"

namespace vantrel {

namespace fs = std::filesystem;

std::vector<std::string> FindPluginFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(ToPath(folder), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = PathText(it->path().filename());
    if (name.size() < 4) continue;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".vnp") names.push_back(std::move(name));
  }
  return names;
}

bool IsPluginName(const std::string& name) { return name.size() >= 4 && name.compare(name.size() - 4, 4, ".vnp") == 0; }

PluginScan ScanPlugins(const std::string& workspace) {
  PluginScan scan;
  for (const std::string& name : FindPluginFiles(workspace)) {
    if (!IsPluginName(name)) continue;
    const std::string path = workspace + name;
    std::error_code ec;
    if (!fs::is_regular_file(ToPath(path), ec)) {
      scan.Warn(path + ": not a file", path);
      continue;
    }
    std::string error;
    auto lib = Library::Load(path, error);
    if (!lib) {
      scan.Warn(path + ": " + error, path);
      continue;
    }
    auto get_params = reinterpret_cast<VantrelGetParamsFn>(lib->Symbol(VANTREL_GETPARAMS_NAME));
    if (!get_params || !lib->Symbol(VANTREL_SHOWMODAL_NAME)) {
      scan.Warn(path + ": not a plug-in (GetParams or ShowModal missing)", path);
      continue;
    }
    const char* caption = get_params();
    scan.items.push_back({caption ? std::string(caption) : std::string(), name});  // copied before the unload
  }
  return scan;
}

Result RunPlugin(const std::string& workspace, const std::string& file, const std::function<void()>& before_unload,
                 bool* result) {
  Result run;
  const std::string path = workspace + file;
  std::error_code ec;
  if (!fs::is_regular_file(ToPath(path), ec)) {
    run.Stop("The plug-in file " + path + " is missing.", path);
    return run;
  }
  std::string error;
  auto lib = Library::Load(path, error);
  if (!lib) {
    run.Stop("Cannot load the plug-in " + path + ": " + error, path);
    return run;
  }
  auto show = reinterpret_cast<VantrelShowModalFn>(lib->Symbol(VANTREL_SHOWMODAL_NAME));
  if (!show) {
    run.Stop("The plug-in " + path + " has no ShowModal.", path);
    return run;
  }
  const unsigned char ok = show(workspace.c_str());
  if (result) *result = ok != 0;
  if (before_unload) before_unload();
  lib.reset();
  return run;
}

}  // namespace vantrel
