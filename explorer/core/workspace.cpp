// SPDX-License-Identifier: GPL-3.0-or-later
// Where the explorer works: the workspace folder and its subfolders, and the
// game's install folder and version as the registry names them.
#include "workspace.h"

#include <cstdlib>
#include <system_error>

#include "buildinfo.h"
#include "platform/files.h"
#include "platform/peversion.h"
#include "platform/registry.h"
#include "plugins.h"
#include "text.h"

namespace vantrel {

namespace fs = std::filesystem;

GameInstall DetectGame(GameRegistry& registry) {
  GameInstall game;
  const auto folder = registry.InstallFolder();
  if (!folder) return game;
  game.found = true;
  const fs::path exe = ResolveNoCase(*folder, "heroes4.exe");
  std::error_code ec;
  if (fs::is_regular_file(exe, ec)) {
    const std::string version = ReadFileVersion(PathText(exe));
    if (!version.empty()) game.version = version;
  }
  game.data_folder = PathText(ResolveNoCase(*folder, "Data")) + char(fs::path::preferred_separator);
  return game;
}

fs::path ChooseWorkspace(const fs::path& current_dir, const std::string& chosen, const char* xdg_data_home,
                         const char* home) {
  if (!chosen.empty()) return ToPath(chosen);
  std::error_code ec;
  for (const char* name : {"extracted", "packed", "presets"}) {
    if (fs::is_directory(current_dir / name, ec)) return current_dir;
  }
  if (!FindPluginFiles(PathText(current_dir) + "/").empty()) return current_dir;
  if (xdg_data_home && xdg_data_home[0] == '/') return ToPath(xdg_data_home) / "vantrel";
  if (home && home[0] == '/') return ToPath(home) / ".local" / "share" / "vantrel";
  return current_dir;
}

void SetUpWorkspace(Session& vars, const fs::path& current_dir, GameRegistry& registry) {
  // The workspace is the current directory with one separator appended, always.
  vars.workspace = PathText(current_dir) + "/";

  const GameInstall game = DetectGame(registry);
  vars.game_version = game.version;
  if (game.found) {
    vars.game_data_folder = game.data_folder;
  } else {
    // No game here: the dialogs start in the home folder.
    const char* home = std::getenv("HOME");
    vars.game_data_folder = std::string(home && *home ? home : "/");
    if (vars.game_data_folder.back() != '/') vars.game_data_folder += '/';
  }

  for (const char* name : {"extracted", "packed", "presets"}) {
    std::error_code ec;
    const fs::path folder = ToPath(vars.workspace + name);
    if (!fs::is_directory(folder, ec)) fs::create_directory(folder, ec);  // a failure shows later, where it is written
  }
  vars.window_title = " Vantrel v" VANTREL_VERSION " ";
}

}  // namespace vantrel
