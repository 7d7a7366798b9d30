// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in host's file side: finding plug-in files in the workspace, asking
// each for its menu text, and running one (load, call, unload).
#include "plugins.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/files.h"
#include "platform/library.h"
#include "plugin_api.h"

namespace vantrel {

namespace fs = std::filesystem;

// Finds plug-in files by extension, loads each to ask its exported functions for a caption and the
// content it opens, and later loads a chosen one to show it. ScanPlugins runs ScanFolder over the
// workspace, then the installed folder, and keeps only copied strings, not libraries. RunPlugin
// and OpenPluginWindow both load through LoadPlugin; the first unloads after its modal call, while
// the second returns the loaded library to the caller along with the open window. An unreadable
// folder yields no names.
std::vector<std::string> FindPluginFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(ToPath(folder), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = PathText(it->path().filename());
    // Without this, size() - 4 would wrap around and substr would throw.
    if (name.size() < 4) continue;
    std::string ext = name.substr(name.size() - 4);
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".vnp") names.push_back(std::move(name));
  }
  return names;
}

// Case counts here, unlike in FindPluginFiles: "a.VNP" is found there, but ScanFolder passes over
// it without a warning.
bool IsPluginName(const std::string& name) { return name.size() >= 4 && name.compare(name.size() - 4, 4, ".vnp") == 0; }

namespace {

// Adds the plug-ins of `folder` to `scan`; `keep` decides, from a file's name
// and caption, whether it joins the menu.
void ScanFolder(const std::string& folder, PluginScan& scan,
                const std::function<bool(const std::string&, const std::string&)>& keep) {
  for (const std::string& name : FindPluginFiles(folder)) {
    if (!IsPluginName(name)) continue;
    // Joined as is, so `folder` must end with a separator.
    const std::string path = folder + name;
    std::error_code ec;
    // A directory can carry the extension too; it is turned away before any load is tried.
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
    // ShowModal is only looked up here, so that a plug-in that could not be run never reaches the
    // menu.
    if (!get_params || !lib->Symbol(VANTREL_SHOWMODAL_NAME)) {
      scan.Warn(path + ": not a plug-in (GetParams or ShowModal missing)", path);
      continue;
    }
    const char* caption = get_params();
    std::string text = caption ? std::string(caption) : std::string();  // copied before the unload
    // Asked only now because the caption is known only once the plug-in has been loaded and
    // called.
    if (!keep(name, text)) continue;
    PluginItem item{std::move(text), name, path, {}, {}};
    if (auto get_opens = reinterpret_cast<VantrelGetOpensFn>(lib->Symbol(VANTREL_GETOPENS_NAME))) {
      const char* opens = get_opens();
      const std::string spec = opens ? opens : "";  // "<content> ...;<section>"
      const size_t semicolon = spec.find(';');
      // "sound music;Audio" has its semicolon at 11 and gives opens {sound, music} and section
      // "Audio". With no semicolon, or nothing after it, both stay empty.
      if (semicolon != std::string::npos && semicolon + 1 < spec.size()) {
        std::istringstream words(spec.substr(0, semicolon));
        for (std::string w; words >> w;) item.opens.push_back(w);
        item.open_section = spec.substr(semicolon + 1);
      }
    }
    scan.items.push_back(std::move(item));
  }
}

}  // namespace

PluginScan ScanPlugins(const std::string& workspace) { return ScanPlugins(workspace, ""); }

PluginScan ScanPlugins(const std::string& workspace, const std::string& installed) {
  PluginScan scan;
  ScanFolder(workspace, scan, [](const std::string&, const std::string&) { return true; });
  if (installed.empty()) return scan;
  // Fixed before the second scan, so installed plug-ins are compared with the workspace's but not
  // with each other.
  const size_t from_workspace = scan.items.size();
  std::error_code ec;
  // If either folder cannot be examined this is false, and the installed folder is still scanned.
  if (fs::equivalent(ToPath(workspace), ToPath(installed), ec)) return scan;  // one folder, scanned once
  ScanFolder(installed, scan, [&](const std::string& name, const std::string& caption) {
    for (size_t i = 0; i < from_workspace; ++i) {
      // Either match is enough: an installed b.vnp captioned "Viewer" gives way to a workspace
      // a.vnp with that caption.
      if (scan.items[i].file == name || scan.items[i].caption == caption) return false;
    }
    return true;
  });
  return scan;
}

namespace {
// The plug-in's library, loaded; nothing (fatal in `run`) when it is missing or cannot be loaded.
std::unique_ptr<Library> LoadPlugin(const std::string& workspace, const std::string& file, Result& run,
                                    std::string& path) {
  // A name with a folder part is used as given, so a full path can reach plug-ins outside the
  // workspace; a bare "tool.vnp" is looked up in the workspace.
  path = ToPath(file).has_parent_path() ? file : workspace + file;
  std::error_code ec;
  if (!fs::is_regular_file(ToPath(path), ec)) {
    run.Stop("The plug-in file " + path + " is missing.", path);
    return nullptr;
  }
  std::string error;
  auto lib = Library::Load(path, error);
  if (!lib) run.Stop("Cannot load the plug-in " + path + ": " + error, path);
  return lib;
}
}  // namespace

PluginWindow OpenPluginWindow(const std::string& workspace, const std::string& file, void (*closed)(void*),
                              void* context) {
  PluginWindow w;
  std::string path;
  w.library = LoadPlugin(workspace, file, w, path);
  if (!w.library) return w;
  auto show = reinterpret_cast<VantrelShowWindowFn>(w.library->Symbol(VANTREL_SHOWWINDOW_NAME));
  w.supported = show != nullptr;
  // The library must stay loaded while the window is open, since the window's code lives in it.
  w.opened = show && show(workspace.c_str(), closed, context) != 0;
  // `supported` still tells a plug-in without the window function from one whose call returned 0.
  if (!w.opened) w.library.reset();
  return w;
}

Result RunPlugin(const std::string& workspace, const std::string& file, const std::function<void()>& before_unload,
                 bool* result) {
  Result run;
  std::string path;
  auto lib = LoadPlugin(workspace, file, run, path);
  if (!lib) return run;
  auto show = reinterpret_cast<VantrelShowModalFn>(lib->Symbol(VANTREL_SHOWMODAL_NAME));
  if (!show) {
    run.Stop("The plug-in " + path + " has no ShowModal.", path);
    return run;
  }
  const unsigned char ok = show(workspace.c_str());
  // Written only once ShowModal has returned; on the earlier failures the caller's value is left
  // untouched.
  if (result) *result = ok != 0;
  // Runs while the plug-in's code is still in memory, the last chance to let go of anything that
  // points into it.
  if (before_unload) before_unload();
  lib.reset();
  return run;
}

}  // namespace vantrel
