// SPDX-License-Identifier: GPL-3.0-or-later
// Where the explorer works: the workspace folder and its subfolders, and the
// game's install folder and version as the registry names them.
#pragma once

#include <filesystem>
#include <string>

#include "session.h"

namespace vantrel {

class GameRegistry;

// The game as the registry names it: its data folder (install folder +
// "Data/", the folder's own case kept) and the FileVersion of its executable
// ("Unknown" when it has none or is missing); `found` false when the registry
// names no install folder.
struct GameInstall {
  bool found = false;
  std::string data_folder;
  std::string version = "Unknown";
};
GameInstall DetectGame(GameRegistry& registry);

// Sets up the workspace in `current_dir`: the workspace text, the folders
// extracted, packed and presets (created when missing, left alone when
// present; failures ignored), the game data folder and version, the title.
void SetUpWorkspace(Session& vars, const std::filesystem::path& current_dir, GameRegistry& registry);

// Where the explorer works when it is started in `current_dir`: `chosen`
// (--workspace) when it is not empty; `current_dir` when it already is a
// workspace (it holds extracted, packed or presets, or a plug-in file); else
// the user's data folder, $XDG_DATA_HOME/vantrel (an absolute XDG_DATA_HOME
// only) or by default $HOME/.local/share/vantrel, so that a start from the
// application menu (in the home folder) fills no folder of the user's; the
// current folder when neither variable names a folder.
std::filesystem::path ChooseWorkspace(const std::filesystem::path& current_dir, const std::string& chosen,
                                      const char* xdg_data_home, const char* home);

}  // namespace vantrel
