// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game is installed: the registry value of its installer, read from
// the Windows registry or, on Linux, from a Wine prefix's system.reg.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The registry key and value that name the game's install folder (HKEY_LOCAL_MACHINE).
inline constexpr std::string_view kGameRegistryKey = "SOFTWARE\\New World Computing\\Heroes of Might and Magic IV\\1.0";
inline constexpr std::string_view kGameRegistryValue = "AppPath";

// Finds the game's install folder on this machine.
class GameRegistry {
 public:
  virtual ~GameRegistry() = default;
  // The install folder as a local path, or nothing when the key or value is
  // absent, empty or unreadable.
  virtual std::optional<std::filesystem::path> InstallFolder() = 0;
};

// Reads `key` (relative to HKEY_LOCAL_MACHINE, backslashes single) and its
// string value `name` from the text of a Wine system.reg; key and value names
// compare without regard to case, as the registry does. Escapes (\\, \", \xNN
// UTF-16 units) are undone and the result is UTF-8. Nothing when absent.
std::optional<std::string> ReadWineRegString(std::string_view system_reg, std::string_view key, std::string_view name);

// Maps a Windows path ("C:\Games\H4\" or "d:/x") into a Wine prefix: the drive
// through dosdevices/<letter>: (drive_c for C when that link is missing), each
// component matched without regard to case when the exact one does not exist.
std::optional<std::filesystem::path> MapWindowsPath(const std::filesystem::path& prefix, std::string_view windows_path);

// Looks a name up in a folder: the exact name when it exists, else the first
// entry that matches it without regard to ASCII case, else the name as given.
std::filesystem::path ResolveNoCase(const std::filesystem::path& folder, const std::string& name);

// The Wine prefix's registry: $WINEPREFIX, else ~/.wine; the key is looked up
// as is and under Wow6432Node.
class WineGameRegistry final : public GameRegistry {
 public:
  explicit WineGameRegistry(std::filesystem::path prefix) : prefix_(std::move(prefix)) {}
  static std::filesystem::path DefaultPrefix();
  std::optional<std::filesystem::path> InstallFolder() override;

 private:
  std::filesystem::path prefix_;
};

// The registry of this machine (Windows) or of the default Wine prefix.
std::unique_ptr<GameRegistry> SystemGameRegistry();

}  // namespace vantrel
