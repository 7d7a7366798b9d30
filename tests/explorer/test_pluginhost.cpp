// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in host: scan order, the lower-case extension, broken files, two
// plug-ins with one caption, the workspace passed, and real unloading.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

#include "dialogs.h"
#include "explorer/core/plugins.h"
#include "explorer/ui/main_window.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;
using namespace vantrel::ui;

namespace {

void Put(const TempDir& d, const char* built, const std::string& as) {
  fs::copy_file(fs::path(TEST_PLUGIN_DIR) / built, d.path() / as, fs::copy_options::overwrite_existing);
}

struct Host {
  TempDir dir;
  Session vars;
  ScriptedDialogs dialogs;
  NoGame registry;
  std::unique_ptr<MainWindow> form;
  void Start(const std::string& installed = {}) {
    form = std::make_unique<MainWindow>(vars, dialogs, registry, dir.path(), installed);
  }
  QList<QAction*> Items() { return form->findChild<QMenu*>("Plugins1")->actions(); }
  QStringList Captions() {
    QStringList out;
    for (QAction* a : Items()) out << a->text();
    return out;
  }
  std::vector<std::string> Runs(const char* file = "plugin_runs.txt") {
    std::vector<std::string> lines;
    if (!Exists(dir / file)) return lines;
    std::string all = ReadAll(dir / file), line;
    for (char c : all) {
      if (c == '\n')
        lines.push_back(line), line.clear();
      else
        line += c;
    }
    return lines;
  }
};

}  // namespace

TEST(PluginHost, MenuListsTheScanReversedAndSkipsWhatIsNoPlugin) {
  Host h;
  Put(h.dir, "a.vnp", "a.vnp");
  Put(h.dir, "b.vnp", "b.vnp");
  Put(h.dir, "c.vnp", "c.vnp");
  Put(h.dir, "a.vnp", "UPPER.VNP");  // upper-case extension: not a plug-in
  Put(h.dir, "a.vnp", "long.vnpx");  // another extension
  WriteAll(h.dir / "broken.vnp", "this is not a library");
  Put(h.dir, "noexports.vnp", "noexports.vnp");
  fs::create_directory(h.dir.path() / "folder.vnp");
  h.Start();
  // The scan order is the file system's: the menu shows it reversed.
  QStringList expected;
  for (const std::string& name : FindPluginFiles(h.vars.workspace)) {
    if (name == "a.vnp" || name == "b.vnp" || name == "c.vnp")
      expected.prepend(QString("Plugin ") + char(std::toupper(name[0])));
  }
  EXPECT_EQ(h.Captions(), expected);
  EXPECT_EQ(h.Items().size(), 3);
  std::string problems;
  for (const std::string& p : h.form->PluginProblems()) problems += p + "\n";
  EXPECT_NE(problems.find("broken.vnp"), std::string::npos) << problems;
  EXPECT_NE(problems.find("noexports.vnp: not a plug-in"), std::string::npos) << problems;
  EXPECT_NE(problems.find("folder.vnp: not a file"), std::string::npos) << problems;
  EXPECT_EQ(problems.find("UPPER"), std::string::npos);
  EXPECT_FALSE(Library::IsLoaded(h.dir / "a.vnp"));  // scanning leaves nothing loaded
}

TEST(PluginHost, EachItemRunsItsOwnFileWithTheWorkspace) {
  Host h;
  Put(h.dir, "same.vnp", "one.vnp");
  Put(h.dir, "same.vnp", "two.vnp");
  h.Start();
  ASSERT_EQ(h.Captions(), (QStringList{"C plugin", "C plugin"}));
  for (QAction* a : h.Items()) h.form->MenuClick(a);
  const auto runs = h.Runs();
  ASSERT_EQ(runs.size(), 2u);
  std::set<std::string> files;
  for (const std::string& line : runs) {
    const std::string file = line.substr(0, line.find('|'));
    files.insert(fs::path(file).filename().string());
    // The workspace is the start-up folder with its separator, not the program's folder.
    EXPECT_EQ(line.substr(line.find('|') + 1), h.dir.path().string() + "/|1");
  }
  EXPECT_EQ(files, (std::set<std::string>{"one.vnp", "two.vnp"}));
  // A file that disappeared after the scan: reported, no crash.
  fs::remove(h.dir / "one.vnp");
  for (QAction* a : h.Items()) h.form->MenuClick(a);
  EXPECT_EQ(h.dialogs.Texts("error").size(), 1);
  EXPECT_TRUE(h.dialogs.Texts("error").first().contains("one.vnp"));
}

TEST(PluginHost, InstalledPluginsJoinTheMenuAndTheWorkspaceCopyWins) {
  Host h;
  TempDir installed;
  for (const char* f : {"a.vnp", "b.vnp", "c.vnp", "same.vnp"}) Put(installed, f, f);
  Put(h.dir, "c.vnp", "a.vnp");  // the workspace's a.vnp shows "Plugin C"
  h.Start(installed.path().string() + "/");
  // Installed a.vnp loses to the workspace's file of that name, installed
  // c.vnp to the caption the workspace already shows.
  QStringList captions = h.Captions();
  captions.sort();
  EXPECT_EQ(captions, (QStringList{"C plugin", "Plugin B", "Plugin C"}));
  EXPECT_TRUE(h.form->PluginProblems().empty());
  // An installed plug-in runs from its folder with the workspace.
  for (QAction* a : h.Items()) {
    if (a->text() == "C plugin") h.form->MenuClick(a);
  }
  const auto runs = h.Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (installed / "same.vnp") + "|" + h.dir.path().string() + "/|1");
  // The workspace itself given as the installed folder: each file once.
  Host one;
  Put(one.dir, "b.vnp", "b.vnp");
  one.Start(one.dir.path().string() + "/");
  EXPECT_EQ(one.Captions(), QStringList{"Plugin B"});
}

TEST(PluginHost, TwentyRunsEachStartFresh) {
  Host h;
  Put(h.dir, "a.vnp", "a.vnp");
  Put(h.dir, "qt.vnp", "qt.vnp");
  h.Start();
  ASSERT_EQ(h.Items().size(), 2);
  for (int i = 0; i < 20; ++i) {
    for (QAction* a : h.Items()) h.form->MenuClick(a);
    EXPECT_FALSE(Library::IsLoaded(h.dir / "a.vnp"));
    EXPECT_FALSE(Library::IsLoaded(h.dir / "qt.vnp")) << "the Qt plug-in stayed mapped after run " << i;
  }
  // Module state starts over on every run: the run counters never pass 1.
  const auto c_runs = h.Runs();
  const auto qt_runs = h.Runs("qt_runs.txt");
  ASSERT_EQ(c_runs.size(), 20u);
  ASSERT_EQ(qt_runs.size(), 20u);
  for (const std::string& l : c_runs) EXPECT_EQ(l.substr(l.size() - 2), "|1");
  for (const std::string& l : qt_runs) EXPECT_EQ(l, "1");
  EXPECT_TRUE(h.dialogs.Texts("error").isEmpty());
}

TEST(PluginHost, AnExceptionInAPluginWindowComesBackAsFalseWithAnErrorBox) {
  Host h;
  Put(h.dir, "throw.vnp", "throw.vnp");
  Put(h.dir, "qt.vnp", "qt.vnp");
  h.Start();
  bool result = true;
  std::string error;
  {
    ScopedDialogsOverride guard(&h.dialogs);  // the host's own boxes, as the application object shows them
    error = TextOf(RunPlugin(
        h.dir.path().string() + "/", "throw.vnp",
        [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }, &result));
  }
  EXPECT_EQ(error, "");
  EXPECT_FALSE(result);
  EXPECT_EQ(h.dialogs.Texts("error"), QStringList{"Thrower stopped: the test plug-in threw"});
  EXPECT_FALSE(Library::IsLoaded(h.dir / "throw.vnp"));
  // The host goes on: another plug-in runs as usual.
  for (QAction* a : h.Items())
    if (a->text() == "Qt plugin") h.form->MenuClick(a);
  EXPECT_EQ(h.Runs("qt_runs.txt"), std::vector<std::string>{"1"});
}
