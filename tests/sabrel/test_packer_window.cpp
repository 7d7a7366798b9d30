// SPDX-License-Identifier: GPL-3.0-or-later
// The mod packer window offscreen, through scripted dialogs: adding and
// removing entries, preset lists, Make; and the plug-in run from the explorer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <chrono>

#include "dialogs.h"
#include "explorer/core/extract.h"
#include "explorer/core/listing.h"
#include "explorer/core/plugins.h"
#include "explorer/ui/main_window.h"
#include "fixtures.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "plugins/sabrel/core/preset_list.h"
#include "plugins/sabrel/ui/packer_window.h"
#include "screenshots.h"
#include "testsupport.h"
#include "waits.h"

using namespace vantrel;
using namespace vantrel::test;
using vantrel::sabrel::PackerWindow;

namespace {

struct Packer {
  TempDir dir;
  std::string ws;
  ui::ScriptedDialogs dialogs;
  std::unique_ptr<PackerWindow> form;

  Packer() {
    ws = dir.path().string() + "/";
    for (const char* f : {"extracted", "packed", "presets"}) fs::create_directory(dir.path() / f);
    QSettings().clear();  // no last folders or window places from the test before
    ui::SetDialogsOverride(&dialogs);
    form = std::make_unique<PackerWindow>(ws);
    form->FormShow();
  }
  ~Packer() { ui::SetDialogsOverride(nullptr); }

  QString Label() { return form->findChild<QLabel*>("EntLbl")->text(); }
  QTableWidget* Grid() { return form->findChild<QTableWidget*>("FreeGrid"); }
  QListWidget* Files() { return form->findChild<QListWidget*>("FileBox"); }
  QStringList Names() {
    QStringList out;
    for (const auto& r : form->Entries()) out << QString::fromStdString(r.object_name);
    return out;
  }
  void Select(const QStringList& names) {
    Files()->clearSelection();
    for (int i = 0; i < Files()->count(); ++i)
      if (names.contains(Files()->item(i)->text())) Files()->item(i)->setSelected(true);
  }
  std::string Folder(const std::string& sub, const std::map<std::string, std::string>& files) {
    fs::create_directories(dir.path() / sub);
    for (const auto& [name, bytes] : files) WriteAll((dir.path() / sub / name).string(), bytes);
    return (dir.path() / sub).string() + "/";
  }
};

}  // namespace

TEST(PackerWindow, StartsEmptyInTheWorkspace) {
  Packer p;
  EXPECT_EQ(p.form->windowTitle(), "Mod maker");
  EXPECT_EQ(p.form->Folder().toStdString(), p.ws);
  EXPECT_EQ(p.Label(), "0");
  EXPECT_EQ(p.Grid()->rowCount(), 0);  // no blank row beside "Entries: 0"
  EXPECT_EQ(p.Grid()->horizontalHeaderItem(3)->text(), "Path");
  EXPECT_EQ(p.Grid()->columnWidth(1), 220);
  EXPECT_EQ(p.Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
  for (const char* name : {"Load1", "Save1", "Exit1", "Make", "Addall1", "Addselected1", "Removeall1"})
    EXPECT_NE(p.form->findChild<QAction*>(name), nullptr) << name;
  EXPECT_EQ(p.form->findChild<QAction*>("Load1")->text(), "&Open preset");  // Alt+F, O
  // The folder list shows the workspace's sub-folders, the file list no folders.
  QStringList folders;
  for (int i = 0; i < p.form->findChild<QListWidget*>("PathBox")->count(); ++i)
    folders << p.form->findChild<QListWidget*>("PathBox")->item(i)->text().trimmed();
  EXPECT_TRUE(folders.contains("presets"));
  EXPECT_EQ(p.Files()->count(), 0);
}

TEST(PackerWindow, AddingAndDeletingKeepTheCountInStep) {
  Packer p;
  const std::string f =
      p.Folder("src", {{"sound.abc.mp3", "12345"}, {"readme", "r"}, {".hidden", "hh"}, {"table.t", "t"}});
  p.form->SetFolder(QString::fromStdString(f));
  ASSERT_EQ(p.Files()->count(), 4);
  p.Select({"sound.abc.mp3", "readme", ".hidden"});
  p.form->Addselected1Click();
  EXPECT_EQ(p.Label(), "3");
  // Rows in list order (the file list is sorted by name).
  const auto& rows = p.form->Entries();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].object_type, "");  // .hidden
  EXPECT_EQ(rows[1].object_type, "readme");
  EXPECT_EQ(rows[1].object_name, "readme");
  EXPECT_EQ(rows[2].object_type, "sound");
  EXPECT_EQ(rows[2].object_name, "sound.abc");
  EXPECT_EQ(rows[2].size, "5");
  EXPECT_EQ(rows[2].source_folder, f);
  EXPECT_EQ(p.Grid()->item(2, 1)->text(), "sound.abc");
  // Double-click the second entry: two entries left, the next file goes to row 3.
  p.form->FreeGridDblClickCell(2, 0);
  EXPECT_EQ(p.Names(), (QStringList{".hidden", "sound.abc"}));
  EXPECT_EQ(p.Label(), "2");
  EXPECT_EQ(p.Grid()->rowCount(), 2);
  p.Files()->setCurrentRow(3);  // table.t
  p.form->FileBoxDblClick();
  EXPECT_EQ(p.Names(), (QStringList{".hidden", "sound.abc", "table.t"}));
  EXPECT_EQ(p.form->NextFreeRow(), 4);
  // The title row changes nothing; the Delete key removes the current row.
  p.form->FreeGridDblClickCell(0, 0);
  EXPECT_EQ(p.Label(), "3");
  p.Grid()->setCurrentCell(0, 0);
  QTest::keyClick(p.Grid(), Qt::Key_Delete);  // asks first: No keeps the row
  EXPECT_EQ(p.dialogs.Texts("confirm").last(), "Remove .hidden from the list ?");
  EXPECT_EQ(p.Label(), "3");
  p.dialogs.confirms = {true};
  QTest::keyClick(p.Grid(), Qt::Key_Delete);
  EXPECT_EQ(p.Names(), (QStringList{"sound.abc", "table.t"}));
  p.dialogs.confirms = {true};  // Remove all asks first
  p.form->Removeall1Click();
  EXPECT_EQ(p.Label(), "0");
  EXPECT_EQ(p.Grid()->rowCount(), 0);
}

TEST(PackerWindow, DeletingTheOnlyEntryThenMakeDoesNothing) {
  Packer p;
  p.form->SetFolder(QString::fromStdString(p.Folder("src", {{"table.t", "t"}})));
  p.form->Addall1Click();
  p.form->FreeGridDblClickCell(1, 0);
  EXPECT_EQ(p.Label(), "0");
  p.form->FreeGridDblClickCell(1, 0);  // the placeholder row of an empty list
  EXPECT_EQ(p.Label(), "0");
  p.form->MakeClick();
  EXPECT_TRUE(p.dialogs.asked.empty());  // not even the save dialog
}

TEST(PackerWindow, AFileThatVanishedStopsAddAll) {
  Packer p;
  const std::string f = p.Folder("src", {{"a.1", "1"}, {"b.2", "22"}, {"c.3", "333"}});
  p.form->SetFolder(QString::fromStdString(f));
  fs::remove(f + "b.2");  // listed, then gone
  p.form->Addall1Click();
  EXPECT_EQ(p.Names(), QStringList{"a.1"});
  EXPECT_EQ(p.Label(), "1");
  EXPECT_EQ(p.dialogs.Texts("error"), QStringList{QString::fromStdString("Cannot open file " + f + "b.2")});
}

TEST(PackerWindow, PresetLists) {
  Packer p;
  const std::string f = p.Folder("src", {{"table.1", "1"},
                                         {"table.2", "2"},
                                         {"table.3", "3"},
                                         {"table.4", "4"},
                                         {"table.5", "5"},
                                         {"table.6", "6"},
                                         {"table.7", "7"},
                                         {"table.8", "8"}});
  p.form->SetFolder(QString::fromStdString(f));
  // An empty list saved and opened again: empty, "0". The name gets ".set".
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "presets/empty"));
  p.form->Save1Click();
  EXPECT_EQ(p.dialogs.asked.back().spec.filter, "Presets files|*.set");
  EXPECT_EQ(p.dialogs.asked.back().spec.initial_dir.toStdString(), p.ws + "presets/");
  ASSERT_TRUE(Exists(p.ws + "presets/empty.set"));
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "presets/empty.set"));
  p.form->Load1Click();
  EXPECT_EQ(p.Label(), "0");
  EXPECT_EQ(p.dialogs.asked.back().spec.default_ext, "set");
  // Five entries saved as mylist.txt -> mylist.set.
  p.Select({"table.1", "table.2", "table.3", "table.4", "table.5"});
  p.form->Addselected1Click();
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "presets/mylist.txt"));
  p.form->Save1Click();
  EXPECT_TRUE(Exists(p.ws + "presets/mylist.set"));
  EXPECT_FALSE(Exists(p.ws + "presets/mylist.txt"));
  // Opened over a list of eight: exactly the five.
  p.dialogs.confirms = {true};  // Remove all asks first
  p.form->Removeall1Click();
  p.form->Addall1Click();
  EXPECT_EQ(p.Label(), "8");
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "presets/mylist.set"));
  p.form->Load1Click();
  EXPECT_EQ(p.Label(), "5");
  EXPECT_EQ(p.Names(), (QStringList{"table.1", "table.2", "table.3", "table.4", "table.5"}));
  // Cancelled dialogs change nothing.
  p.dialogs.QueueCancel();
  p.form->Load1Click();
  p.dialogs.QueueCancel();
  p.form->Save1Click();
  EXPECT_EQ(p.Label(), "5");
  // A file that is no preset list: the error, the list as it was.
  WriteAll(p.ws + "presets/bad.set", "0,0\r\n");
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "presets/bad.set"));
  p.form->Load1Click();
  EXPECT_EQ(p.dialogs.Texts("error").last().toStdString(),
            "File contains no data or corrupt file " + p.ws + "presets/bad.set");
  EXPECT_EQ(p.Label(), "5");
}

TEST(PackerWindow, ALongPresetOfEmptyRowsOpensQuickly) {
  Packer p;
  // A list this window never writes: the largest row count accepted, one cell set.
  WriteAll(p.ws + "presets/long.set", "4,200000\r\n0,1,table\r\n1,1,table.a\r\n");
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "presets/long.set"));
  const auto start = std::chrono::steady_clock::now();
  p.form->Load1Click();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(p.Label(), "199999");
  EXPECT_EQ(p.Grid()->rowCount(), 199999);
  EXPECT_EQ(p.Grid()->item(0, 1)->text(), "table.a");
}

TEST(PackerWindow, MakeFromExtractedFilesGivesTheSameEntries) {
  Packer p;
  // An archive extracted by the explorer's core...
  const std::string mp3 = NoiseBytes(4000, 1), table = TextBytes(9000, 2);
  WriteAll(p.ws + "src.h4r", ArchiveBuilder()
                                 .Data("sound.theme.h4d", SoundPayload(mp3), uint32_t(mp3.size() + 19))
                                 .Data("table.names.h4d", GzipBytes(table), uint32_t(table.size()))
                                 .Build());
  RowList listed;
  NullProgress none;
  ReadArchiveIndex(p.ws + "src.h4r", "", listed, none);
  ASSERT_TRUE(ExtractAll(p.ws + "src.h4r", p.ws, listed.rows, none).failed.empty());
  // ...added with "Add all" from each folder and packed with Make.
  for (const char* sub : {"extracted/sound", "extracted/table"}) {
    p.form->SetFolder(QString::fromStdString(p.ws + sub));
    p.form->Addall1Click();
  }
  EXPECT_EQ(p.Label(), "2");
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "packed/mod"));
  p.form->MakeClick();
  const auto& make = p.dialogs.asked.back();
  EXPECT_EQ(make.kind, "message");
  EXPECT_EQ(make.text.toStdString(), "All files sucesfully packed.\nPacked 2 entries into " + p.ws + "packed/mod.h4r.");
  const ui::FileDialogSpec& spec = p.dialogs.asked[p.dialogs.asked.size() - 2].spec;
  EXPECT_EQ(spec.filter, "Heroes IV data files|*.h4r");
  EXPECT_EQ(spec.initial_dir.toStdString(), p.ws + "packed/");
  EXPECT_TRUE(spec.overwrite_prompt);
  RowList again;
  ReadArchiveIndex(p.ws + "packed/mod.h4r", "", again, none);
  ASSERT_EQ(again.rows.size(), 2u);
  EXPECT_EQ(again.rows[0].object_name, "sound.theme");
  EXPECT_EQ(again.rows[1].object_name, "table.names");
  TempDir out;
  fs::create_directory(out.path() / "extracted");
  ASSERT_TRUE(ExtractAll(p.ws + "packed/mod.h4r", out.path().string() + "/", again.rows, none).failed.empty());
  EXPECT_TRUE(ReadAll(out / "extracted/sound/sound.theme.mp3") == mp3);
  EXPECT_TRUE(ReadAll(out / "extracted/table/table.names") == table);
  // A row whose file went missing is named, the rest packed.
  fs::remove(p.ws + "extracted/table/table.names");
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "packed/mod2.h4r"));
  p.form->MakeClick();
  const QString msg = p.dialogs.Texts("message").last();
  EXPECT_TRUE(msg.startsWith("1 of 2 files could not be packed")) << msg.toStdString();
  EXPECT_TRUE(msg.contains("table.names")) << msg.toStdString();
  EXPECT_FALSE(p.form->findChild<QProgressBar*>("FreeBar")->isVisible());
}

TEST(PackerWindow, ExitGivesTheOkResult) {
  Packer p;
  p.form->Exit1Click();
  EXPECT_EQ(p.form->result(), QDialog::Accepted);
}

TEST(PackerPlugin, RunFromThePluginsMenuTwiceStartsFresh) {
  TempDir ws;
  fs::copy_file(SABREL_PLUGIN, ws.path() / "sabrel.vnp");
  WriteAll(ws / "table.x", "x");
  Session vars;
  ui::ScriptedDialogs dialogs;
  NoGame registry;
  ui::ScopedDialogsOverride guard(&dialogs);
  ui::MainWindow host(vars, dialogs, registry, ws.path());
  QMenu* plugins = host.findChild<QMenu*>("Plugins1");
  ASSERT_EQ(plugins->actions().size(), 1);
  EXPECT_EQ(plugins->actions()[0]->text(), "Mod maker");
  QStringList seen;
  for (int run = 0; run < 2; ++run) {
    // The window opens beside the explorer; closed, it goes, and its library with it.
    host.MenuClick(plugins->actions()[0]);
    QWidget* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->property("vantrelPluginWindow").toBool() && top->isVisible()) w = top;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "FreeForm");
    seen << w->findChild<QLabel*>("EntLbl")->text();
    // Add the workspace files (table.x and the plug-in itself), then close with the close box.
    w->findChild<QAction*>("Addall1")->trigger();
    seen << w->findChild<QLabel*>("EntLbl")->text();
    dialogs.confirms = {true};  // the list is in no preset or archive: close anyway
    w->close();
    ASSERT_SOON(!Library::IsLoaded(ws / "sabrel.vnp"));
  }
  EXPECT_EQ(seen, (QStringList{"0", "2", "0", "2"}));  // a fresh, empty window each time
  // ShowModal's result: File > Exit gives true, the close box false.
  for (bool use_exit : {true, false}) {
    QTimer::singleShot(0, [use_exit] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      if (use_exit)
        w->findChild<QAction*>("Exit1")->trigger();
      else
        w->close();
    });
    bool result = !use_exit;
    EXPECT_EQ(TextOf(RunPlugin(vars.workspace, "sabrel.vnp", {}, &result)), "");
    EXPECT_EQ(result, use_exit);
  }
}

TEST(PackerWindow, SpecialFilesAndWorkFilesAreNeverPacked) {
  Packer p;
  const std::string f = p.Folder("src", {{"table.a", "A"}, {"~archive.999999999.0123456789ab.vtmp", "left over"}});
  ASSERT_EQ(mkfifo((f + "table.fifo").c_str(), 0644), 0);
  p.form->SetFolder(QString::fromStdString(f));
  // The work file of an interrupted run is not even listed, so Add all cannot take it.
  for (int i = 0; i < p.Files()->count(); ++i) EXPECT_FALSE(p.Files()->item(i)->text().endsWith(".vtmp"));
  p.form->Addall1Click();
  EXPECT_EQ(p.Names(), QStringList{"table.a"});
  // A FIFO that made it into the list (through a preset) is left out at once, named.
  std::string error;
  ASSERT_TRUE(Succeeded(
      sabrel::WritePresetList(p.ws + "presets/s.set",
                              sabrel::PresetFromRows({{"table", "table.a", "1", f}, {"table", "table.fifo", "0", f}})),
      error));
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "presets/s.set"));
  p.form->Load1Click();
  ASSERT_EQ(p.Names(), (QStringList{"table.a", "table.fifo"}));
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "packed/mod.h4r"));
  const auto start = std::chrono::steady_clock::now();
  p.form->MakeClick();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const QStringList said = p.dialogs.Texts("message");
  ASSERT_EQ(said.size(), 1);
  EXPECT_TRUE(said[0].contains("1 of 2 files could not be packed")) << said[0].toStdString();
  EXPECT_TRUE(said[0].contains("row 2 (table.fifo): " + QString::fromStdString(f) + "table.fifo is a FIFO"))
      << said[0].toStdString();
}

TEST(PackerWindow, AddAllSkipsHiddenFilesAndMakeSaysWhyRowOneCannotPack) {
  Packer p;
  const std::string f = p.Folder("src", {{".directory", "[Desktop Entry]"}, {".gitkeep", ""}, {"table.a", "A"}});
  p.form->SetFolder(QString::fromStdString(f));
  p.form->Addall1Click();
  EXPECT_EQ(p.Names(), QStringList{"table.a"});
  // One by one, a hidden file can still be added; as row 1 it gives no object type.
  p.dialogs.confirms = {true};  // Remove all asks first
  p.form->Removeall1Click();
  p.Select({".gitkeep"});
  p.form->Addselected1Click();
  EXPECT_EQ(p.Names(), QStringList{".gitkeep"});
  p.form->MakeClick();
  EXPECT_EQ(p.dialogs.Texts("error"), QStringList{"Row 1 has no object type: .gitkeep. Nothing was packed."});
  EXPECT_TRUE(p.dialogs.Texts("save").isEmpty());
  // The "All files" filter shows names without a dot too.
  EXPECT_EQ(ui::QtFilters("All files|*.*"), QStringList{"All files (*)"});
  EXPECT_EQ(ui::QtFilters("Heroes IV data files|*.h4r|All files|*.*"),
            (QStringList{"Heroes IV data files (*.h4r)", "All files (*)"}));
}

TEST(PackerWindow, EscKeepsTheWindowAndItsEntries) {
  Packer p;
  p.form->show();
  p.form->SetFolder(QString::fromStdString(p.Folder("src", {{"table.a", "A"}})));
  p.form->Addall1Click();
  QTest::keyClick(p.form.get(), Qt::Key_Escape);
  EXPECT_TRUE(p.form->isVisible());
  EXPECT_EQ(p.Names(), QStringList{"table.a"});
}

TEST(PackerWindow, UpdateArchiveAppliesTheListToAnExistingArchive) {
  Packer p;
  const std::string old_archive =
      ArchiveBuilder().Data("table.t.h4d", GzipBytes("old t"), 5).Data("table.keep.h4d", GzipBytes("kept"), 4).Build();
  WriteAll(p.dir / "packed/mod.h4r", old_archive);
  p.form->SetFolder(QString::fromStdString(p.Folder("src", {{"table.t", "new t"}, {"table.add", "added"}})));
  p.form->Addall1Click();
  ASSERT_EQ(p.Label(), "2");
  // Cancelled: nothing happens.
  p.dialogs.QueueCancel();
  p.form->Update1Click();
  EXPECT_TRUE(ReadAll(p.dir / "packed/mod.h4r") == old_archive);
  p.dialogs.QueueFile(QString::fromStdString(p.dir / "packed/mod.h4r"));
  p.form->Update1Click();
  EXPECT_EQ(p.dialogs.Texts("message").last(),
            QString::fromStdString((p.dir / "packed/mod.h4r") + " updated: 1 replaced, 1 added, 0 removed."));
  RowList rows;
  NullProgress progress;
  ASSERT_TRUE(ReadArchiveIndex(p.dir / "packed/mod.h4r", "", rows, progress).Ok());
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.rows[0].object_name, "table.t");
  EXPECT_EQ(rows.rows[1].object_name, "table.keep");
  EXPECT_EQ(rows.rows[2].object_name, "table.add");
  const ExtractReport x = ExtractAll(p.dir / "packed/mod.h4r", p.ws, rows.rows, progress);
  EXPECT_TRUE(x.Ok());
  EXPECT_EQ(ReadAll(p.dir / "extracted/table/table.t"), "new t");
  EXPECT_EQ(ReadAll(p.dir / "extracted/table/table.keep"), "kept");
  // A file that is not an archive: the error box, nothing written.
  WriteAll(p.dir / "packed/not.h4r", "plain");
  p.dialogs.QueueFile(QString::fromStdString(p.dir / "packed/not.h4r"));
  p.form->Update1Click();
  EXPECT_TRUE(p.dialogs.Texts("error").last().contains("nothing was changed"))
      << p.dialogs.Texts("error").last().toStdString();
  EXPECT_EQ(ReadAll(p.dir / "packed/not.h4r"), "plain");
}

TEST(PackerWindow, AsksBeforeRemoveAllAndBeforeClosingAnUnsavedList) {
  Packer p;
  p.form->show();
  p.form->SetFolder(QString::fromStdString(p.Folder("src", {{"table.a", "A"}, {"table.b", "B"}})));
  p.form->Addall1Click();
  // Remove all, answered No: the list stays.
  p.form->Removeall1Click();
  EXPECT_EQ(p.dialogs.Texts("confirm").last(), "Remove all 2 entries from the list ?");
  EXPECT_EQ(p.Names(), (QStringList{"table.a", "table.b"}));
  // Closing, answered No: the window stays; Yes closes it.
  p.form->Exit1Click();
  EXPECT_TRUE(p.dialogs.Texts("confirm").last().startsWith("The list of 2 entries is not saved"));
  EXPECT_TRUE(p.form->isVisible());
  // Saved in a preset (Ctrl+S): closes without a question.
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "presets/two.set"));
  p.form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(p.form.get()));
  QTest::keyClick(p.Grid(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(Exists(p.ws + "presets/two.set"));
  const int asked = int(p.dialogs.Texts("confirm").size());
  p.form->Exit1Click();
  EXPECT_EQ(int(p.dialogs.Texts("confirm").size()), asked);
  EXPECT_FALSE(p.form->isVisible());
}

// Files and folders dropped on the entry list are added as Add all adds them.
TEST(PackerWindow, DroppedFilesAndFoldersAreAdded) {
  Packer p;
  const std::string folder = p.Folder("drop", {{"table.b", "B"}, {"table.a", "A"}, {".hidden", "h"}});
  WriteAll(p.ws + "sound.one.mp3", "mp3");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(p.ws + "sound.one.mp3")),
                QUrl::fromLocalFile(QString::fromStdString(folder))});
  QWidget* target = p.Grid()->viewport();
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_EQ(p.Names(), (QStringList{"sound.one", "table.a", "table.b"}));
  EXPECT_EQ(p.Label(), "3");
}

// Make on many files, called off with Cancel beside the bar once the bar has
// moved: no archive, no work file beside it, a message saying how far it got.
TEST(PackerWindow, CancelledMakeWritesNothing) {
  Packer p;
  constexpr int kFiles = 6000;
  std::map<std::string, std::string> files;
  for (int i = 0; i < kFiles; ++i) files["table.f" + std::to_string(i)] = "file " + std::to_string(i);
  p.form->SetFolder(QString::fromStdString(p.Folder("many", files)));
  p.form->Addall1Click();
  ASSERT_EQ(p.Label(), QString::number(kFiles));
  p.form->show();
  auto* bar = p.form->findChild<QProgressBar*>("FreeBar");
  auto* cancel = p.form->findChild<QPushButton*>("CancelRun");
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(cancel->isVisible());
  bool clicked = false;
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (clicked || !bar->isVisible() || bar->value() == 0) return;
    QTest::mouseClick(cancel, Qt::LeftButton);
    clicked = true;
  });
  tick.start();
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "packed/mod"));
  p.form->MakeClick();
  tick.stop();
  ASSERT_TRUE(clicked) << "Make ended before the window handled events";
  EXPECT_FALSE(cancel->isVisible());
  EXPECT_TRUE(p.dialogs.Texts("error").isEmpty());
  const std::string said = p.dialogs.Texts("message").last().toStdString();
  int done = 0;
  ASSERT_EQ(std::sscanf(said.c_str(), "Cancelled after %d of 6000 files;", &done), 1) << said;
  EXPECT_LT(done, kFiles);
  EXPECT_EQ(said.substr(said.find("; ")), "; " + p.ws + "packed/mod.h4r was not written.");
  EXPECT_TRUE(fs::is_empty(p.dir.path() / "packed"));
  // The list is still there.
  EXPECT_EQ(p.Label(), QString::number(kFiles));
}

// Make and the preset dialogs start in the folder of their last choice; the
// window comes back at its last size and place.
TEST(PackerWindow, RemembersTheDialogsFoldersAndTheWindow) {
  Packer p;
  p.Folder("mods", {});
  p.form->SetFolder(QString::fromStdString(p.Folder("src", {{"table.a", "a"}})));
  p.form->Addall1Click();
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "mods/list.set"));
  p.form->Save1Click();
  p.dialogs.QueueFile(QString::fromStdString(p.ws + "mods/one.h4r"));
  p.form->MakeClick();
  p.dialogs.QueueCancel();
  p.form->Load1Click();
  EXPECT_EQ(p.dialogs.asked.back().spec.initial_dir.toStdString(), p.ws + "mods/");
  p.dialogs.QueueCancel();
  p.form->MakeClick();
  EXPECT_EQ(p.dialogs.asked.back().spec.initial_dir.toStdString(), p.ws + "mods/");
  p.dialogs.QueueCancel();
  p.form->Update1Click();  // a dialog of its own: nothing chosen there yet
  EXPECT_EQ(p.dialogs.asked.back().spec.initial_dir.toStdString(), p.ws + "packed/");

  p.form->show();
  p.form->resize(700, 520);
  p.form->hide();
  PackerWindow again(p.ws);
  again.show();
  EXPECT_EQ(again.size(), QSize(700, 520));
  again.hide();
}

// The Compression box: what Make and Update deflate with, kept per user.
TEST(PackerWindow, TheCompressionBoxChoosesHowMakePacks) {
  using namespace vantrel::sabrel;
  {
    Packer p;
    auto* box = p.form->findChild<QComboBox*>("CompressionBox");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "Standard (same bytes as the original tools)");
    EXPECT_EQ(box->currentIndex(), 0);
    p.form->SetFolder(
        QString::fromStdString(p.Folder("src", {{"table.a", TextBytes(200000, 1)}, {"table.b", TextBytes(90000, 2)}})));
    p.form->Addall1Click();
    std::map<int, std::string> made;
    for (int choice : {0, 1, 2}) {
      box->setCurrentIndex(choice);
      const std::string out = p.ws + "packed/c" + std::to_string(choice) + ".h4r";
      p.dialogs.QueueFile(QString::fromStdString(out));
      p.form->MakeClick();
      made[choice] = ReadAll(out);
    }
    // Each choice gives what the packer core gives with that compression.
    const std::pair<int, Compression> expected[] = {{0, {6, false}}, {1, {6, false, true}}, {2, {6, true}}};
    for (const auto& [choice, compression] : expected) {
      NullProgress none;
      PackOptions options;
      options.compression = compression;
      options.developer_path = DeveloperPathRule(p.ws, std::nullopt, CodePage::Windows1252);
      const PackResult r = MakeArchive(p.form->Entries(), p.ws + "x.h4r", none, options);
      ASSERT_TRUE(r.written) << PackMessage(r);
      EXPECT_TRUE(ReadAll(p.ws + "x.h4r") == made[choice]) << choice;
    }
    EXPECT_LT(made[1].size(), made[0].size());
    EXPECT_GT(made[2].size(), made[0].size());
    box->setCurrentIndex(2);
    p.form->show();
    SaveScreenshot(p.form.get(), "packer-compression.png");
  }
  // The choice comes back in the next window.
  ui::ScriptedDialogs dialogs;
  ui::ScopedDialogsOverride scripted(&dialogs);
  TempDir ws;
  PackerWindow again(ws.path().string() + "/");
  EXPECT_EQ(again.findChild<QComboBox*>("CompressionBox")->currentIndex(), 2);
  EXPECT_EQ(again.ChosenCompression(), (Compression{6, true}));
}

// Nothing cut, nothing jumping: the headers read whole, and the window keeps
// its width when a run shows the bar and Cancel.
TEST(PackerWindow, HeadersAreWholeAndARunKeepsTheWidth) {
  Packer p;
  p.form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(p.form.get()));
  QHeaderView* header = p.Grid()->horizontalHeader();
  for (int c = 0; c < header->count(); ++c)
    EXPECT_GE(p.Grid()->columnWidth(c), header->sectionSizeHint(c))
        << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
  const int width = p.form->width();
  p.form->findChild<QProgressBar*>("FreeBar")->show();
  p.form->findChild<QPushButton*>("CancelRun")->show();
  QApplication::processEvents();
  EXPECT_EQ(p.form->width(), width);
  EXPECT_LE(p.form->minimumSizeHint().width(), width);
}

// The packer's mods carry no folder of this machine: a file below the
// workspace records its folder relative to it, the Developer path field
// sets the text for every entry.
TEST(PackerWindow, DeveloperPathIsRelativeToTheWorkspaceOrTheFieldsText) {
  Packer p;
  p.form->SetFolder(QString::fromStdString(p.Folder("extracted/table", {{"table.a", "AAA"}})));
  p.form->Addall1Click();
  const auto make = [&](const std::string& name) {
    p.dialogs.QueueFile(QString::fromStdString(p.ws + "packed/" + name));
    p.form->MakeClick();
    RowList list;
    NullProgress quiet;
    EXPECT_TRUE(ReadArchiveIndex(p.ws + "packed/" + name, "", list, quiet).Ok());
    return list.rows.empty() ? std::string() : list.rows[0].developer_path;
  };
  EXPECT_EQ(make("a.h4r"), "extracted\\table\\");
  auto* field = p.form->findChild<QLineEdit*>("DeveloperPath");
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, "mods\\mine\\");
  EXPECT_EQ(make("b.h4r"), "mods\\mine\\");
}
