// SPDX-License-Identifier: GPL-3.0-or-later
// Workspace set-up, game detection through a Wine prefix, the PE version reader.
#include <gtest/gtest.h>

#include "explorer/core/workspace.h"
#include "fixtures.h"
#include "platform/peversion.h"
#include "platform/registry.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Stands in for the registry lookup with a fixed answer, so SetUpWorkspace can run without a Wine
// prefix on disk. std::nullopt plays the case where no game is installed.
class FixedRegistry final : public GameRegistry {
 public:
  explicit FixedRegistry(std::optional<fs::path> p) : p_(std::move(p)) {}
  std::optional<fs::path> InstallFolder() override { return p_; }

 private:
  std::optional<fs::path> p_;
};

// Builds the text of a system.reg file around one key. The caller passes the bracketed key without
// its timestamp, and both lines with backslashes already doubled as the file stores them. An
// unrelated section comes first, a #time line stands between the key and its value, and a dword
// follows, so a reader has to step over all of these to reach the value.
std::string SystemReg(const std::string& key_line, const std::string& value_line) {
  return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
         "[Software\\\\Classes\\\\.txt] 1600000000\n\"Content Type\"=\"text/plain\"\n\n" +
         key_line + " 1600000000\n#time=1d6f0a0b0c0d0e0\n" + value_line + "\n\"Other\"=dword:00000001\n\n";
}

}  // namespace

// Runs the set-up with no game found: the version falls back to "Unknown", but the data folder is
// still filled in and ends with a separator, so a file name can be appended to it directly.
TEST(Workspace, FoldersTitleAndWorkspaceText) {
  TempDir d;
  fs::create_directory(d / "packed");
  // Written before the set-up runs, into a folder that already exists, so the check further down
  // shows that set-up leaves present folders and their files as they were.
  WriteAll(d / "packed/keep.h4r", "mine");
  Session vars;
  FixedRegistry none(std::nullopt);
  SetUpWorkspace(vars, d.path(), none);
  EXPECT_EQ(vars.workspace, d.path().string() + "/");
  EXPECT_EQ(vars.window_title, " Vantrel v1.4 ");
  EXPECT_EQ(vars.game_version, "Unknown");
  EXPECT_FALSE(vars.game_data_folder.empty());
  EXPECT_EQ(vars.game_data_folder.back(), '/');
  for (const char* f : {"extracted", "packed", "presets"}) EXPECT_TRUE(fs::is_directory(d.path() / f)) << f;
  EXPECT_EQ(ReadAll(d / "packed/keep.h4r"), "mine");
  // The root folder gives two separators, as the workspace rule says.
  Session root;
  SetUpWorkspace(root, "/", none);
  // The separator is appended without looking at how the path ends: "/" plus "/" gives "//".
  EXPECT_EQ(root.workspace, "//");
}

TEST(Workspace, StartedOutsideAWorkspaceTheDataFolderIsUsed) {
  TempDir d;
  const fs::path plain = d.path() / "plain", used = d.path() / "used", own = d.path() / "own";
  for (const fs::path& p : {plain, used, own}) fs::create_directories(p);
  fs::create_directory(used / "presets");
  // The file is empty, so the folder has to count as a workspace by the name of the file in it;
  // nothing could be loaded from it.
  WriteAll(own / "mine.vnp", "");
  // These strings must outlive the cases, which keep the raw c_str() pointers.
  const std::string home = (d.path() / "home").string(), data = (d.path() / "data").string();
  // The two environment values are pointers so that an unset variable (nullptr) and one set to
  // nothing ("") are separate cases.
  struct Case {
    const char* what;
    fs::path current;
    std::string chosen;
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  // The rows follow the order of precedence: an explicit choice, then a current folder that
  // already is a workspace, then XDG_DATA_HOME, then the default under the home folder, and the
  // current folder when nothing else is left. The first row uses a current folder that would
  // qualify by itself, which proves that the explicit choice comes first.
  const std::vector<Case> cases = {
      {"--workspace wins", used, (d.path() / "chosen").string(), data.c_str(), home.c_str(), d.path() / "chosen"},
      {"a folder with presets/ is a workspace", used, "", data.c_str(), home.c_str(), used},
      {"a folder with a plug-in is a workspace", own, "", data.c_str(), home.c_str(), own},
      {"elsewhere: XDG_DATA_HOME", plain, "", data.c_str(), home.c_str(), fs::path(data) / "vantrel"},
      {"elsewhere: the default data folder", plain, "", nullptr, home.c_str(), fs::path(home) / ".local/share/vantrel"},
      {"a relative XDG_DATA_HOME is ignored", plain, "", "rel", home.c_str(), fs::path(home) / ".local/share/vantrel"},
      {"an empty XDG_DATA_HOME is ignored", plain, "", "", home.c_str(), fs::path(home) / ".local/share/vantrel"},
      {"no home either: the current folder", plain, "", nullptr, nullptr, plain},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseWorkspace(c.current, c.chosen, c.xdg, c.home), c.expected) << c.what;
  }
  EXPECT_FALSE(fs::exists(fs::path(data)));  // choosing creates nothing
}

TEST(Workspace, GameFoundThroughAWinePrefix) {
  TempDir d;
  const fs::path prefix = d.path() / "prefix";
  fs::create_directories(prefix / "drive_c/Games/Heroes IV/data");
  // The translation is 0x040904E4, which as eight hex digits is the key of the one version table,
  // so the reader gets 2.2.0.0.
  WriteAll((prefix / "drive_c/Games/Heroes IV/heroes4.exe").string(),
           PeImage({0x04090000u | 0x04E4}, {{"040904E4", "2.2.0.0"}}));
  struct Case {
    const char* name;
    std::string key;
    std::string value;
  } cases[] = {
      {"final backslash", "[Software\\\\New World Computing\\\\Heroes of Might and Magic IV\\\\1.0]",
       "\"AppPath\"=\"C:\\\\Games\\\\Heroes IV\\\\\""},
      {"no final backslash, other case", "[SOFTWARE\\\\new world computing\\\\Heroes of Might and Magic IV\\\\1.0]",
       "\"apppath\"=\"c:\\\\games\\\\HEROES IV\""},
      {"Wow6432Node", "[Software\\\\Wow6432Node\\\\New World Computing\\\\Heroes of Might and Magic IV\\\\1.0]",
       "\"AppPath\"=\"C:\\\\Games\\\\Heroes IV\\\\\""},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same system.reg, and the registry object is made after that, so it
    // cannot hold the text of the case before.
    WriteAll((prefix / "system.reg").string(), SystemReg(c.key, c.value));
    WineGameRegistry reg(prefix);
    Session vars;
    SetUpWorkspace(vars, d.path(), reg);
    EXPECT_EQ(vars.game_version, "2.2.0.0") << c.name;
    // The data folder exists in lower case: it is found without regard to case.
    EXPECT_EQ(vars.game_data_folder, (prefix / "drive_c/Games/Heroes IV/data").string() + "/") << c.name;
    // vantrel-cli game says the same, tab-separated.
    const RunResult game = RunProgram({Cli(), "game", "--prefix", prefix.string()});
    EXPECT_EQ(game.status, 0) << c.name << ": " << game.err;
    EXPECT_EQ(game.out, vars.game_data_folder + "\t2.2.0.0\n") << c.name;
  }
  // A prefix without the key: exit 1 with a message.
  const RunResult none = RunProgram({Cli(), "game", "--prefix", (d.path() / "elsewhere").string()});
  // The folder named here was never created, so a missing prefix ends in the same way as a missing
  // key.
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("The game was not found"), std::string::npos) << none.err;
  // No heroes4.exe: "Unknown", the data folder still follows AppPath.
  fs::remove(prefix / "drive_c/Games/Heroes IV/heroes4.exe");
  // system.reg still holds the last case, the Wow6432Node key, so the install folder is found and
  // the missing executable is the one thing that changes.
  WineGameRegistry reg(prefix);
  Session vars;
  SetUpWorkspace(vars, d.path(), reg);
  EXPECT_EQ(vars.game_version, "Unknown");
  EXPECT_NE(vars.game_data_folder.find("Heroes IV/data/"), std::string::npos);
  // An executable without a version resource: "Unknown" as well.
  WriteAll((prefix / "drive_c/Games/Heroes IV/heroes4.exe").string(), PeImage({}, {}));
  // A new Session starts without the "Unknown" left in the first one, so the value checked has to
  // come from this set-up.
  Session v2;
  SetUpWorkspace(v2, d.path(), reg);
  EXPECT_EQ(v2.game_version, "Unknown");
}

TEST(Workspace, MissingOrOddRegistryValuesMeanNoGame) {
  TempDir d;
  const std::string key = "[Software\\\\New World Computing\\\\Heroes of Might and Magic IV\\\\1.0]";
  // The four values are an empty path, a number in place of a string, a key without AppPath, and a
  // string whose closing quote is missing. In each the key itself is present, so the value alone
  // decides the result.
  for (const std::string& value : {std::string("\"AppPath\"=\"\""), std::string("\"AppPath\"=dword:00000001"),
                                   std::string("\"Other\"=\"C:\\\\x\""), std::string("\"AppPath\"=\"unterminated")}) {
    WriteAll(d / "system.reg", SystemReg(key, value));
    WineGameRegistry reg(d.path());
    EXPECT_EQ(reg.InstallFolder(), std::nullopt) << value;
  }
  WineGameRegistry nothing(d.path() / "no-prefix");
  EXPECT_EQ(nothing.InstallFolder(), std::nullopt);
}

TEST(WineRegistry, UndoesEscapes) {
  const std::string reg =
      "[A\\\\B] 1\n\"Quote\"=\"say \\\"hi\\\" \\\\ back\"\n\"Uni\"=\"caf\\xe9 \\x41d\"\n"
      "\"Exp\"=str(2):\"%x%\"\n";
  // The caller gives the key with single backslashes although the file doubles them, and both key
  // and value names match without regard to case.
  EXPECT_EQ(ReadWineRegString(reg, "a\\b", "quote"), "say \"hi\" \\ back");
  // The results are UTF-8: U+00E9 becomes C3 A9 and U+041D becomes D0 9D.
  EXPECT_EQ(ReadWineRegString(reg, "A\\B", "Uni"), "caf\xC3\xA9 \xD0\x9D");  // \x41d is one UTF-16 unit (U+041D)
  // The str(2): prefix marks an expandable string; its text is returned with the percent signs in
  // place, not expanded.
  EXPECT_EQ(ReadWineRegString(reg, "A\\B", "Exp"), "%x%");
  // The value name exists under another key, so a search that ignored section borders would
  // wrongly find it.
  EXPECT_EQ(ReadWineRegString(reg, "A\\C", "Quote"), std::nullopt);
}

TEST(PeVersion, ReadsTheFirstTranslationsFileVersion) {
  const std::vector<VersionTable> tables = {{"040904B0", "1.0.0.1"}, {"041904E3", "3.0"}};
  EXPECT_EQ(FileVersionFromImage(PeImage({0x040904B0}, tables)), "1.0.0.1");
  // The order of the translations decides, not that of the tables: 041904E3 comes first here, so
  // the second table is read.
  EXPECT_EQ(FileVersionFromImage(PeImage({0x041904E3, 0x040904B0}, tables)), "3.0");
  EXPECT_EQ(FileVersionFromImage(PeImage({0x041904E3}, tables, /*pe32plus=*/true)), "3.0");
  // Lower-case table keys still match the upper-case hex of the translation.
  EXPECT_EQ(FileVersionFromImage(PeImage({0x040904B0}, {{"040904b0", "7"}})), "7");
  EXPECT_EQ(FileVersionFromImage(PeImage({0x04070000}, tables)), "");  // no table for that pair
  EXPECT_EQ(FileVersionFromImage(PeImage({}, tables)), "");            // no translation
  EXPECT_EQ(FileVersionFromImage("MZ"), "");
  EXPECT_EQ(FileVersionFromImage("not a program at all"), "");
  EXPECT_EQ(ReadFileVersion("/no/such/file.exe"), "");
}

TEST(PeVersion, CutOrScribbledImagesNeverReadOutOfBounds) {
  const std::string img = PeImage({0x040904B0}, {{"040904B0", "1.2.3.4"}});
  // Makes sure the whole image parses, so the cuts and overwrites below damage a structure the
  // reader would otherwise follow to its end.
  ASSERT_EQ(FileVersionFromImage(img), "1.2.3.4");
  for (size_t cut = 0; cut < img.size(); cut += 7) FileVersionFromImage(img.substr(0, cut));
  // Every byte of the headers and the resource set to 0xFF in turn.
  for (size_t i = 0; i < img.size(); ++i) {
    // Zero bytes beyond offset 0x400 are passed over; up to there zeros are overwritten too, as
    // header fields matter even when they are zero.
    if (img[i] == 0 && i > 0x400) continue;
    // Starts from the intact image each time, so one byte is wrong at a time and an early fault
    // does not hide the later ones.
    std::string bad = img;
    bad[i] = char(0xFF);
    FileVersionFromImage(bad);
  }
  SUCCEED();  // the sanitizer build turns any stray read into a failure
}
