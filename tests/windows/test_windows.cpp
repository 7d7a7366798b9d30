// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows halves of the platform layer, run under Wine or on Windows:
// UTF-16 file names, replacing files in one step, read-only and hidden files,
// positioned reads, the registry in both views, and loading a plug-in DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "explorer/core/listing.h"
#include "explorer/core/plugins.h"
#include "explorer/core/workspace.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "plugin_api.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// A fresh folder under the temporary folder, removed at the end.
struct TempDir {
  fs::path path;
  TempDir() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("vantrel-test-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string Text(const std::string& name) const { return PathText(path) + "\\" + name; }
};

std::string ReadWide(const std::wstring& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "Карта_Égée" in UTF-8, as the cores keep names, and in UTF-16, as Windows does.
const std::string kName =
    "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0_\xC3\x89g\xC3\xA9"
    "e.h4r";
const std::wstring kWideName = L"\u041a\u0430\u0440\u0442\u0430_\u00c9g\u00e9e.h4r";

bool NoScratchLeft(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (IsScratchName(PathText(e.path().filename()))) return false;
  return true;
}

fs::path ProgramFolder() {
  wchar_t buf[MAX_PATH];
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return fs::path(buf).parent_path();
}

}  // namespace

TEST(WindowsFiles, CyrillicAndAccentedNamesAreSavedAndReplacedInOneStep) {
  TempDir d;
  const std::string path = d.Text(kName);
  std::string why;
  ASSERT_TRUE(SaveWholeFile(path, "first", "test", &why)) << why;
  EXPECT_EQ(ReadWide((d.path / kWideName).wstring()), "first");  // the name Windows sees
  EXPECT_EQ(FileSizeOf(path), 5u);
  ASSERT_TRUE(SaveWholeFile(path, "second, longer", "test", &why)) << why;  // MoveFileExW over the old file
  EXPECT_EQ(ReadWide((d.path / kWideName).wstring()), "second, longer");
  EXPECT_TRUE(NoScratchLeft(d.path));
  std::FILE* f = OpenFile(path, "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  // A hidden file stays hidden; a read-only one is refused and kept.
  const std::wstring wide = (d.path / kWideName).wstring();
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(SaveWholeFile(path, "third", "test", &why)) << why;
  EXPECT_TRUE(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(IsReadOnlyForUser(path));
  EXPECT_FALSE(SaveWholeFile(path, "fourth", "test", &why));
  EXPECT_NE(why.find(kReadOnlyNote), std::string::npos) << why;
  EXPECT_EQ(ReadWide(wide), "third");
  EXPECT_TRUE(NoScratchLeft(d.path));
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, ScratchFilesOfGoneProcessesAreRemovedAndOursKept) {
  TempDir d;
  const std::string gone = "~vantrel.999999.0123456789ab.vtmp";  // no such process
  const std::string mine = "~vantrel." + std::to_string(GetCurrentProcessId()) + ".0123456789ab.vtmp";
  ASSERT_TRUE(IsScratchName(gone) && IsScratchName(mine));
  for (const std::string& name : {gone, mine, std::string("keep.h4r")}) std::ofstream(d.path / name) << "x";
  RemoveStaleScratch(d.path);
  EXPECT_FALSE(fs::exists(d.path / gone));
  EXPECT_TRUE(fs::exists(d.path / mine));
  EXPECT_TRUE(fs::exists(d.path / "keep.h4r"));
}

TEST(WindowsFiles, PositionedReadsLeaveTheStreamWhereItWas) {
  TempDir d;
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += char('a' + i % 26);
  ASSERT_TRUE(SaveWholeFile(d.Text("data.bin"), bytes, "test"));
  std::FILE* f = OpenFile(d.Text("data.bin"), "rb");
  ASSERT_NE(f, nullptr);
  char head[10], at[5], next[10];
  ASSERT_EQ(std::fread(head, 1, 10, f), 10u);
  ASSERT_EQ(std::fseek(f, 10, SEEK_SET), 0);  // the stream reads from the file again
  ASSERT_EQ(ReadAt(f, 3000, at, 5), 5);
  EXPECT_EQ(std::string(at, 5), bytes.substr(3000, 5));
  ASSERT_EQ(std::fread(next, 1, 10, f), 10u);
  EXPECT_EQ(std::string(next, 10), bytes.substr(10, 10));
  EXPECT_EQ(ReadAt(f, 4090, at, 5), 5);
  EXPECT_EQ(ReadAt(f, 4096, at, 5), 0);  // at the end
  std::fclose(f);
}

// The update lock: a second holder is refused while the first keeps it, and
// the file stays readable meanwhile; closed, it is replaced in one step.
TEST(WindowsFiles, TheUpdateLockRefusesASecondHolderAndLetsReadersRead) {
  TempDir d;
  const std::string path = d.Text(kName);
  ASSERT_TRUE(SaveWholeFile(path, "archive bytes", "test"));
  std::FILE* first = OpenFile(path, "rb");
  std::FILE* second = OpenFile(path, "rb");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(TryLockForUpdate(first));
  EXPECT_FALSE(TryLockForUpdate(second));
  char buf[7] = {};
  EXPECT_EQ(std::fread(buf, 1, 7, second), 7u);
  EXPECT_EQ(std::string(buf, 7), "archive");
  std::fclose(first);
  EXPECT_TRUE(TryLockForUpdate(second));
  std::fclose(second);
  std::string why;
  EXPECT_TRUE(SaveWholeFile(path, "new bytes", "test", &why)) << why;
  EXPECT_EQ(ReadWide((d.path / kWideName).wstring()), "new bytes");
}

TEST(WindowsRegistry, FindsTheGameInEitherViewOfTheRegistry) {
  const std::wstring key = ToPath(std::string(kGameRegistryKey)).wstring();
  TempDir game;
  fs::create_directory(game.path / "Data");
  const std::wstring folder = game.path.wstring() + L"\\";
  for (const REGSAM view : {REGSAM(KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY)}) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(h, L"AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             DWORD((folder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(h);
    const GameInstall found = DetectGame(*SystemGameRegistry());
    EXPECT_TRUE(found.found);
    EXPECT_EQ(ToPath(found.data_folder), game.path / "Data\\") << found.data_folder;
    EXPECT_EQ(found.version, "Unknown");  // no game executable there
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), view, 0);
  }
  EXPECT_FALSE(DetectGame(*SystemGameRegistry()).found);
}

TEST(WindowsPlugins, TheTestDllIsLoadedByNameAndCalled) {
  TempDir workspace;
  const std::string dll = PathText(ProgramFolder() / TEST_PLUGIN);
  std::string error;
  auto lib = Library::Load(dll, error);
  ASSERT_TRUE(lib) << error;
  auto get_params = reinterpret_cast<VantrelGetParamsFn>(lib->Symbol(VANTREL_GETPARAMS_NAME));
  ASSERT_NE(get_params, nullptr);
  EXPECT_STREQ(get_params(), "Plugin W");
  lib.reset();
  EXPECT_FALSE(Library::IsLoaded(dll));

  // Through the host's scan and run, with a workspace whose name is not ASCII.
  const fs::path ws = workspace.path / kWideName;
  fs::create_directory(ws);
  fs::copy_file(ToPath(dll), ws / "w.vnp");
  const std::string ws_text = PathText(ws) + "\\";
  const PluginScan scan = ScanPlugins(ws_text);
  ASSERT_EQ(scan.items.size(), 1u);
  EXPECT_EQ(scan.items[0].caption, "Plugin W");
  bool ok = false;
  EXPECT_TRUE(RunPlugin(ws_text, "w.vnp", {}, &ok).Succeeded());
  EXPECT_TRUE(ok);
  std::ifstream runs(ws / "plugin_runs.txt");
  std::string line;
  ASSERT_TRUE(std::getline(runs, line));
  EXPECT_NE(line.find("|1"), std::string::npos) << line;
}
