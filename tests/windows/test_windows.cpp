// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows halves of the platform layer, run under Wine or on Windows:
// UTF-16 file names, replacing files in one step, read-only and hidden files,
// positioned reads, names the file system takes as one, the registry in both
// views, and loading a plug-in DLL.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "explorer/core/extract.h"
#include "explorer/core/listing.h"
#include "explorer/core/plugins.h"
#include "explorer/core/workspace.h"
#include "fixtures.h"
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
  // The random number in the name gives runs that overlap folders of their own.
  TempDir() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("vantrel-test-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~TempDir() {
    // The error_code form keeps a failed removal, such as a file still open, from throwing out of
    // a destructor, which would end the whole test program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string Text(const std::string& name) const { return PathText(path) + "\\" + name; }
};

// Reads through the wide path with the standard library alone, so a wrong name conversion in the
// platform layer cannot hide itself. A file that cannot be opened gives an empty string, which
// fails against any non-empty expected text.
std::string ReadWide(const std::wstring& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "Карта_Égée" in UTF-8, as the cores keep names, and in UTF-16, as Windows does.
const std::string kName =
    "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0_\xC3\x89g\xC3\xA9"
    "e.h4r";
const std::wstring kWideName = L"\u041a\u0430\u0440\u0442\u0430_\u00c9g\u00e9e.h4r";

// Looks for leftovers of a save, finished or refused; an empty folder passes too.
bool NoScratchLeft(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (IsScratchName(PathText(e.path().filename()))) return false;
  return true;
}

// The plug-in DLL is looked up next to the test program, so the test does not depend on the
// current folder.
fs::path ProgramFolder() {
  wchar_t buf[MAX_PATH];
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return fs::path(buf).parent_path();
}

}  // namespace

TEST(WindowsFiles, CyrillicAndAccentedNamesAreSavedAndReplacedInOneStep) {
  TempDir d;
  const std::string path = d.Text(kName);
  Why why;
  ASSERT_TRUE(SaveWholeFile(path, "first", "test", &why)) << why.text;
  EXPECT_EQ(ReadWide((d.path / kWideName).wstring()), "first");  // the name Windows sees
  EXPECT_EQ(FileSizeOf(path), 5u);
  ASSERT_TRUE(SaveWholeFile(path, "second, longer", "test", &why)) << why.text;  // MoveFileExW over the old file
  EXPECT_EQ(ReadWide((d.path / kWideName).wstring()), "second, longer");
  EXPECT_TRUE(NoScratchLeft(d.path));
  std::FILE* f = OpenFile(path, "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  // A hidden file stays hidden; a read-only one is refused and kept.
  const std::wstring wide = (d.path / kWideName).wstring();
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(SaveWholeFile(path, "third", "test", &why)) << why.text;
  EXPECT_TRUE(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  // SetFileAttributesW replaces the whole set of attributes, so the file is read-only from here on
  // and no longer hidden.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(IsReadOnlyForUser(path));
  EXPECT_FALSE(SaveWholeFile(path, "fourth", "test", &why));
  EXPECT_EQ(why.fault, Fault::kReadOnly);
  EXPECT_NE(why.text.find(kReadOnlyNote), std::string::npos) << why.text;
  // The refused save must leave the third text whole, and no scratch file beside it.
  EXPECT_EQ(ReadWide(wide), "third");
  EXPECT_TRUE(NoScratchLeft(d.path));
  // DeleteFileW refuses a read-only file, so the attribute is cleared before TempDir removes the
  // folder.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, ScratchFilesOfGoneProcessesAreRemovedAndOursKept) {
  TempDir d;
  const std::string gone = "~vantrel.999999.0123456789ab.vtmp";  // no such process
  const std::string mine = "~vantrel." + std::to_string(GetCurrentProcessId()) + ".0123456789ab.vtmp";
  // Both names must count as scratch names first; otherwise the survival of `mine` would say
  // nothing about the process check.
  ASSERT_TRUE(IsScratchName(gone) && IsScratchName(mine));
  // Each stream is a temporary that closes at the end of its statement, so no open handle stands
  // in the way of the removal below.
  for (const std::string& name : {gone, mine, std::string("keep.h4r")}) std::ofstream(d.path / name) << "x";
  RemoveStaleScratch(d.path);
  EXPECT_FALSE(fs::exists(d.path / gone));
  EXPECT_TRUE(fs::exists(d.path / mine));
  EXPECT_TRUE(fs::exists(d.path / "keep.h4r"));
}

TEST(WindowsFiles, PositionedReadsLeaveTheStreamWhereItWas) {
  TempDir d;
  std::string bytes;
  // The letters repeat every 26 bytes: offset 3000 is 26 * 115 + 10, so the five bytes there are
  // "klmno", and the ten bytes at offset 10 are "klmnopqrst". Had ReadAt left the stream at 3005,
  // the next read would begin with 'p' instead of 'k'.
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
  // Bytes 4090 to 4094 still lie inside the 4096-byte file; a read that starts at 4096 reports 0
  // bytes, not an error.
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
  // Two handles in one process stand in for two programs. The second is refused although the
  // process is the same, so the lock has to belong to the handle.
  std::FILE* first = OpenFile(path, "rb");
  std::FILE* second = OpenFile(path, "rb");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(TryLockForUpdate(first));
  EXPECT_FALSE(TryLockForUpdate(second));
  char buf[7] = {};
  // Reads through the handle that was just refused the lock: being refused must not cost it the
  // right to read.
  EXPECT_EQ(std::fread(buf, 1, 7, second), 7u);
  EXPECT_EQ(std::string(buf, 7), "archive");
  // Closing the stream is what gives the lock up; there is no separate unlock call.
  std::fclose(first);
  EXPECT_TRUE(TryLockForUpdate(second));
  // Both handles are closed before the save, which replaces the file under its name.
  std::fclose(second);
  Why why;
  EXPECT_TRUE(SaveWholeFile(path, "new bytes", "test", &why)) << why.text;
  EXPECT_EQ(ReadWide((d.path / kWideName).wstring()), "new bytes");
}

TEST(WindowsFiles, NamesTheFileSystemTakesAsOneHaveOneKey) {
  // `one` tells whether the file system opens the same file for `a` and `b`, both in UTF-8.
  struct Case {
    std::string a, b;
    bool one;
  };
  const std::vector<Case> cases = {
      {"table.A", "table.a", true},
      {"table.x", "table.x.", true},
      {"table.x", "table.x ", true},
      {"table.x", "table.x. .", true},
      {"table.\xC3\x80", "table.\xC3\xA0", true},  // À à (0xC0, 0xE0 in 1252)
      {"table.\xD0\x90", "table.\xD0\xB0", true},  // А а (0xC0, 0xE0 in 1251)
      {"table.x", "table .x", false},              // only trailing ones go
      {".x", "x", false},                          // nor leading dots
      {"table.\xC3\x80", "table.A", false},        // no accents dropped
      {"table.\xD0\x90", "table.A", false},        // Cyrillic is not Latin
  };
  for (const Case& c : cases) {
    // Only the equality of the keys is checked, not their form. A real name must have a non-empty
    // key, since the empty key is the answer for names with nothing left.
    EXPECT_EQ(FileNameKey(c.a) == FileNameKey(c.b), c.one) << c.a << " | " << c.b;
    EXPECT_FALSE(FileNameKey(c.a).empty()) << c.a;
  }
  // Trailing dots and spaces are dropped, so names made of nothing else end up empty.
  for (const char* nothing : {"...", " ", ". ."}) EXPECT_EQ(FileNameKey(nothing), "") << nothing;
  // What the key says is what the file system does: both names open one file.
  TempDir d;
  // Saves under both names and counts the files: "table.A" then "table.a" leaves one, "table.x"
  // then "table .x" leaves two. The folder is emptied for each case so that files of the case
  // before are not counted.
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove_all(d.path, ec);
    fs::create_directories(d.path);
    Why why;
    ASSERT_TRUE(SaveWholeFile(d.Text(c.a), "first", "test", &why)) << why.text;
    ASSERT_TRUE(SaveWholeFile(d.Text(c.b), "second", "test", &why)) << why.text;
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), c.one ? 1 : 2) << c.a;
  }
}

TEST(WindowsExtract, NamesThatAreOneFileHereFailNamingBothAndNeverOverwrite) {
  using test::ArchiveBuilder;
  TempDir d;
  const std::string ws = PathText(d.path) + "/", archive = d.Text("a.h4r");
  // The last argument is the length of the text. The names are raw game bytes: 0xC0 and 0xE0 are
  // an upper and lower case pair in both code pages, so they collide under either one.
  const std::string bytes = ArchiveBuilder()
                                .Data("table.A.h4d", "upper A", 7)
                                .Data("table.a.h4d", "lower a", 7)
                                .Data("table.x.h4d", "plain x", 7)
                                .Data("table.x..h4d", "x, dot", 6)
                                .Data("table.x .h4d", "x, space", 8)
                                .Data("table.\xC0.h4d", "C0", 2)
                                .Data("table.\xE0.h4d", "E0", 2)
                                .Data("table.A.h4d", "upper A again", 13)  // the same name: the later one stays
                                .Build();
  {
    std::FILE* f = OpenFile(archive, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  RowList list;
  NullProgress p;
  ReadArchiveIndex(archive, "", list, p);
  // The index keeps both rows named table.A; the repeated name is settled during extraction.
  ASSERT_EQ(list.rows.size(), 8u);
  // The name enters the path as plain narrow text, so this serves the ASCII names; the accented
  // one below goes through ToPath.
  const auto out = [&](const std::string& name) { return ReadWide((d.path / "extracted" / "table" / name).wstring()); };
  // The same files must win, and the failures must come in the same order, with one job and with
  // four.
  for (int jobs : {1, 4}) {
    for (const CodePage page : {CodePage::Windows1252, CodePage::Windows1251}) {
      std::error_code ec;
      fs::remove_all(d.path / "extracted", ec);
      fs::create_directory(d.path / "extracted");
      const ExtractReport r = ExtractAll(archive, ws, list.rows, p, nullptr, jobs, page);
      ASSERT_FALSE(r.Fatal()) << ExtractAllMessage(r);
      // The eight rows split up as three files written, four rows refused for a name already
      // taken, and one table.A row that replaces its earlier namesake.
      ASSERT_EQ(r.failed.size(), 4u) << ExtractAllMessage(r);
      // Each pair is the refused name and the earlier row that holds the file, in archive order.
      // Both stay in raw game bytes, whichever page is used for the names on disk.
      const std::vector<std::pair<std::string, std::string>> pairs = {
          {"table.a", "table.A"}, {"table.x.", "table.x"}, {"table.x ", "table.x"}, {"table.\xE0", "table.\xC0"}};
      for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(r.failed[i].object_name, pairs[i].first);
        EXPECT_NE(r.failed[i].reason.find(" as " + pairs[i].second + "'s "), std::string::npos) << r.failed[i].reason;
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(d.path / "extracted" / "table"), fs::directory_iterator()), 3);
      EXPECT_EQ(out("table.A"), "upper A again");
      EXPECT_EQ(out("table.x"), "plain x");
      // Byte 0xC0 becomes a different character on disk under each page, so the expected file name
      // follows the page.
      EXPECT_EQ(ReadWide((d.path / "extracted" / "table" /
                          ToPath(page == CodePage::Windows1252 ? "table.\xC3\x80" : "table.\xD0\x90"))
                             .wstring()),
                "C0");
    }
  }
  // A file the user keeps is kept under every name that opens it: its edit
  // survives a row of another case.
  Why why;
  ASSERT_TRUE(SaveWholeFile(d.Text("extracted\\table\\table.A"), "edited", "test", &why)) << why.text;
  OutputChoices kept;
  // The kept path is spelled table.a while the file on disk is table.A, so the match has to go by
  // what the file system opens, not by the text.
  kept.kept = {ws + "extracted/table/table.a"};
  const ExtractReport again = ExtractAll(archive, ws, list.rows, p, nullptr, 1, CodePage::Windows1252, &kept);
  EXPECT_EQ(out("table.A"), "edited");
  EXPECT_EQ(again.kept.size(), 3u) << ExtractAllMessage(again);  // table.A twice, table.a
}

TEST(WindowsRegistry, FindsTheGameInEitherViewOfTheRegistry) {
  // ToPath serves here only to turn the key's text into the wide string that the registry calls
  // take.
  const std::wstring key = ToPath(std::string(kGameRegistryKey)).wstring();
  TempDir game;
  fs::create_directory(game.path / "Data");
  const std::wstring folder = game.path.wstring() + L"\\";
  // Each view is filled and emptied in its own round, so a hit can come only from the view under
  // test. Writing under HKEY_LOCAL_MACHINE needs the rights for it, and the last check needs a
  // machine where the game is not registered.
  for (const REGSAM view : {REGSAM(KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY)}) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and counts the closing null: a folder of 10 characters gives 11 * 2 =
    // 22.
    ASSERT_EQ(RegSetValueExW(h, L"AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             DWORD((folder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(h);
    const GameInstall found = DetectGame(*SystemGameRegistry());
    EXPECT_TRUE(found.found);
    EXPECT_EQ(ToPath(found.data_folder), game.path / "Data\\") << found.data_folder;
    EXPECT_EQ(found.version, "Unknown");  // no game executable there
    // Without this the key of the 32-bit view would still be there in the second round and could
    // answer for the 64-bit one.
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
  // Unloads the DLL, so `get_params` must not be called after this.
  lib.reset();
  EXPECT_FALSE(Library::IsLoaded(dll));

  // Through the host's scan and run, with a workspace whose name is not ASCII.
  const fs::path ws = workspace.path / kWideName;
  fs::create_directory(ws);
  // The scan below sees just this copy, which is why exactly one item is expected.
  fs::copy_file(ToPath(dll), ws / "w.vnp");
  const std::string ws_text = PathText(ws) + "\\";
  const PluginScan scan = ScanPlugins(ws_text);
  ASSERT_EQ(scan.items.size(), 1u);
  EXPECT_EQ(scan.items[0].caption, "Plugin W");
  bool ok = false;
  EXPECT_TRUE(RunPlugin(ws_text, "w.vnp", {}, &ok).Succeeded());
  EXPECT_TRUE(ok);
  // A run leaves its record in the workspace folder, so finding it there shows that the non-ASCII
  // path came through whole.
  std::ifstream runs(ws / "plugin_runs.txt");
  std::string line;
  ASSERT_TRUE(std::getline(runs, line));
  EXPECT_NE(line.find("|1"), std::string::npos) << line;
}
