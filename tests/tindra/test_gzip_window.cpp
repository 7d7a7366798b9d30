// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip tool window offscreen, through scripted dialogs: packing and
// unpacking in place, the working file, failures that keep the user's file.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "dialogs.h"
#include "explorer/ui/main_window.h"
#include "fixtures.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "plugins/tindra/ui/gzip_window.h"
#include "testsupport.h"
#include "waits.h"

using namespace vantrel;
using namespace vantrel::test;
using vantrel::tindra::GzipWindow;

namespace {

// Drives the gzip window by calling its click handlers or pressing its buttons, with scripted
// dialogs answering in place of a user. Tool sets up an empty workspace, cleared settings and the
// dialog override, then builds the window; a test queues a file, packs or unpacks it and compares
// the bytes on disk, the status label and the recorded messages. Those messages accumulate over a
// test, so the expected lists and counts cover everything since its start. The plugin test goes
// through the explorer's menu instead and also waits for the library to unload.
struct Tool {
  TempDir dir;
  std::string ws;
  ui::ScriptedDialogs dialogs;
  std::unique_ptr<GzipWindow> form;
  Tool() {
    // Ends in a separator, so tests can append a file name directly.
    ws = dir.path().string() + "/";
    QSettings().clear();  // no last folders or window places from the test before
    // Installed before the window exists, so even its construction runs under the scripted
    // dialogs.
    ui::SetDialogsOverride(&dialogs);
    form = std::make_unique<GzipWindow>(ws);
  }
  // The body runs before the members are destroyed, so the override is gone before `dialogs` is.
  ~Tool() { ui::SetDialogsOverride(nullptr); }
  QString Status() { return form->findChild<QLabel*>("Label3")->text(); }
  QString Shown() { return form->findChild<QLineEdit*>("FnEdit")->text(); }
  // The answer has to be queued first, since the click handler asks for the file.
  void Pick(const std::string& path) {
    dialogs.QueueFile(QString::fromStdString(path));
    form->Button1Click();
  }
};

}  // namespace

// The window tests' wait: what comes about in time passes, a wait whose
// time runs out fails the test and names what it waited for.
TEST(Waits, ATimedOutWaitFailsTheTestAndNamesWhatItWaitedFor) {
  bool done = false;
  // 20 ms is far inside the 5 s limit, so this wait ends by its condition and not by its timeout.
  QTimer::singleShot(20, [&done] { done = true; });
  ASSERT_SOON(done);
  // EXPECT_FATAL_FAILURE runs its statement in a separate function that cannot see locals such as
  // `done`; the condition therefore uses a global query, which stays false because no modal window
  // is open.
  EXPECT_FATAL_FAILURE(ASSERT_WITHIN(50, QApplication::activeModalWidget() != nullptr),
                       "waited 50 ms for: QApplication::activeModalWidget() != nullptr");
}

// Widgets are found by object name, so these names are part of what the tests rely on: a renamed
// widget makes findChild return null.
TEST(GzipTool, LayoutAndTexts) {
  Tool t;
  EXPECT_EQ(t.form->windowTitle(), "Gzip utulity");
  EXPECT_EQ(t.form->size(), QSize(394, 90));
  EXPECT_EQ(t.form->findChild<QPushButton*>("GzBtn")->text(), "Gzip");
  EXPECT_EQ(t.form->findChild<QPushButton*>("GunzBtn")->text(), "Ungzip");
  EXPECT_EQ(t.form->findChild<QPushButton*>("Button4")->text(), "Close");
  EXPECT_EQ(t.form->findChild<QPushButton*>("Button1")->toolTip(), QString::fromUtf8("Выбрать файл"));
  EXPECT_TRUE(t.form->findChild<QLineEdit*>("FnEdit")->isReadOnly());
}

TEST(GzipTool, PackThenUnpackInPlace) {
  Tool t;
  // The file lies two folders below the workspace, which shows that the working file belongs to
  // the workspace and not to the chosen file's folder.
  fs::create_directories(t.dir.path() / "data/deep");
  const std::string file = t.dir / "data/deep/maps.h4d";
  const std::string bytes = TextBytes(50000);
  WriteAll(file, bytes);
  t.Pick(file);
  // Refers into the recorded list, so it is read before another dialog can be asked.
  const ui::FileDialogSpec& spec = t.dialogs.asked.back().spec;
  EXPECT_EQ(spec.title, "Select file");
  EXPECT_EQ(spec.filter, "All files|*.*");
  EXPECT_EQ(spec.initial_dir.toStdString(), t.ws);
  EXPECT_EQ(t.Shown(), "/.../maps.h4d");  // one separator throughout
  EXPECT_EQ(t.Status(), "");
  t.form->GzBtnClick();
  EXPECT_EQ(t.Status(), "Finished");
  const std::string packed = ReadAll(file);
  // The fixed gzip header is 10 bytes: magic 1F 8B, method 08, flag 08 for a stored name, then
  // zeros for time, extra flags and system. The 8 letters of the name and its closing 00 bring it
  // to 19.
  EXPECT_EQ(Hex(packed.substr(0, 19)), "1F 8B 08 08 00 00 00 00 00 00 6D 61 70 73 2E 68 34 64 00");  // "maps.h4d"
  EXPECT_FALSE(Exists(t.ws + "gz.tmp"));
  if (HaveProgram("gzip")) {
    EXPECT_TRUE(Shell("gzip -dc < '" + file + "'").out == bytes);
  }
  t.form->GunzBtnClick();  // the chosen file stays chosen
  EXPECT_TRUE(ReadAll(file) == bytes);
  EXPECT_FALSE(Exists(t.ws + "gz.tmp"));
  // Checked before the next click, which adds an error of its own.
  EXPECT_TRUE(t.dialogs.Texts("error").isEmpty());
  EXPECT_TRUE(t.dialogs.Texts("codec").isEmpty());
  // Ungzip of a file that is not packed: said, and never "Finished".
  t.form->GunzBtnClick();
  EXPECT_EQ(t.Status(), "Failed");
  EXPECT_EQ(t.dialogs.Texts("error"),
            QStringList{QString::fromStdString(file + " is not a gzip file: nothing was unpacked.")});
  EXPECT_TRUE(ReadAll(file) == bytes);
}

TEST(GzipTool, NothingChosenOrCancelledChangesNothing) {
  Tool t;
  // With no file chosen both buttons do nothing: no status and no working file.
  t.form->GzBtnClick();
  t.form->GunzBtnClick();
  EXPECT_EQ(t.Status(), "");
  EXPECT_FALSE(Exists(t.ws + "gz.tmp"));
  WriteAll(t.ws + "a.txt", "abc");
  t.Pick(t.ws + "a.txt");
  t.form->GzBtnClick();
  EXPECT_EQ(t.Status(), "Finished");
  // A cancelled dialog keeps the earlier choice and also the status of the last run.
  t.dialogs.QueueCancel();
  t.form->Button1Click();
  EXPECT_EQ(t.Shown(), "/.../a.txt");
  EXPECT_EQ(t.Status(), "Finished");
  EXPECT_EQ(t.form->Vars().chosen_file, t.ws + "a.txt");
}

TEST(GzipTool, FailedUnpackKeepsTheOriginal) {
  Tool t;
  std::string damaged = GzipBytes(TextBytes(20000));
  // A gzip member ends in 4 bytes of CRC-32 and 4 of length, so size - 5 is the last CRC byte.
  // Flipping one bit there leaves the compressed data intact, and the mismatch can only show once
  // everything has been unpacked.
  damaged[damaged.size() - 5] ^= 0x40;  // wrong CRC-32
  WriteAll(t.ws + "bad.gz", damaged);
  t.Pick(t.ws + "bad.gz");
  t.form->GunzBtnClick();
  EXPECT_TRUE(ReadAll(t.ws + "bad.gz") == damaged);
  EXPECT_FALSE(Exists(t.ws + "gz.tmp"));
  // Two messages are expected: the codec's own, and the window's about the file that was kept.
  EXPECT_EQ(t.dialogs.Texts("codec"), QStringList{"gzclose Error."});
  ASSERT_EQ(t.dialogs.Texts("error").size(), 1);
  EXPECT_TRUE(t.dialogs.Texts("error")[0].contains("was left as it was"));
  EXPECT_EQ(t.Status(), "Failed");  // a failed run never says "Finished"
}

TEST(GzipTool, LeftoverWorkingFileIsReportedAndSurvives) {
  Tool t;
  WriteAll(t.ws + "gz.tmp", "somebody's only copy");
  WriteAll(t.ws + "mine.txt", "mine");
  t.Pick(t.ws + "mine.txt");
  t.form->GzBtnClick();
  // Neither file may change: the leftover could be the only copy of an earlier run's original.
  EXPECT_EQ(ReadAll(t.ws + "gz.tmp"), "somebody's only copy");
  EXPECT_EQ(ReadAll(t.ws + "mine.txt"), "mine");
  ASSERT_EQ(t.dialogs.Texts("error").size(), 1);
  EXPECT_TRUE(t.dialogs.Texts("error")[0].contains(QString::fromStdString(t.ws + "gz.tmp")));
  EXPECT_EQ(t.Status(), "Failed");
  // A chosen file that vanished: the move fails, nothing else happens.
  fs::remove(t.ws + "gz.tmp");
  // With the leftover gone as well, the missing file is the one remaining reason to fail.
  fs::remove(t.ws + "mine.txt");
  t.form->GunzBtnClick();
  // One error from the packing above plus one from this run.
  EXPECT_EQ(t.dialogs.Texts("error").size(), 2);
  EXPECT_FALSE(Exists(t.ws + "gz.tmp"));
  EXPECT_EQ(t.Status(), "Failed");
}

TEST(GzipPlugin, OpenPackCloseReopenUnpackClose) {
  TempDir ws;
  // Copied in before the main window is built, as the menu is expected to list the plugin right
  // after construction.
  fs::copy_file(TINDRA_PLUGIN, ws.path() / "tindra.vnp");
  const std::string file = ws / "notes.txt";
  WriteAll(file, TextBytes(3000));
  Session vars;
  ui::ScriptedDialogs dialogs;
  NoGame registry;
  // Declared after `dialogs`, so it is destroyed first and the override never outlives its target.
  ui::ScopedDialogsOverride guard(&dialogs);
  ui::MainWindow host(vars, dialogs, registry, ws.path());
  QMenu* plugins = host.findChild<QMenu*>("Plugins1");
  ASSERT_EQ(plugins->actions().size(), 1);
  EXPECT_EQ(plugins->actions()[0]->text(), "Gzip utility");
  QStringList shown;
  // The first pass packs and the second unpacks the same file, each with a freshly loaded plugin.
  for (const char* button : {"GzBtn", "GunzBtn"}) {
    dialogs.QueueFile(QString::fromStdString(file));
    // The window opens beside the explorer; closed, it goes, and its library with it.
    host.MenuClick(plugins->actions()[0]);
    QWidget* w = nullptr;
    // The explorer is a top-level widget too; the property singles out the plugin's window.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->property("vantrelPluginWindow").toBool() && top->isVisible()) w = top;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Gzip utulity");
    shown << w->findChild<QLineEdit*>("FnEdit")->text();  // empty: a fresh window
    w->findChild<QPushButton*>("Button1")->click();
    w->findChild<QPushButton*>(button)->click();
    w->findChild<QPushButton*>("Button4")->click();
    // `w` must not be touched from here on. Unloading needs the event loop to run, hence a wait
    // and not a plain check; the next pass would otherwise start with the old library still
    // loaded.
    ASSERT_SOON(!Library::IsLoaded(ws / "tindra.vnp"));
    if (std::string(button) == "GzBtn") {
      EXPECT_EQ(ReadAll(file).substr(0, 2), "\x1f\x8b");
    }
  }
  EXPECT_EQ(shown, (QStringList{"", ""}));
  // The same length and default seed regenerate the original bytes.
  EXPECT_TRUE(ReadAll(file) == TextBytes(3000));
  EXPECT_FALSE(Exists(ws / "gz.tmp"));
}

TEST(GzipTool, KeepsPermissionsAndLeavesReadOnlyFilesAlone) {
  Tool t;
  const std::string file = t.dir / "table.x";
  // Two different modes, so a result that merely got one fixed default would fail for at least one
  // of them.
  for (mode_t mode : {0600, 0755}) {
    WriteAll(file, TextBytes(3000));
    chmod(file.c_str(), mode);
    t.Pick(file);
    t.form->GzBtnClick();
    EXPECT_EQ(ReadAll(file).substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(mode)) << mode;
    t.form->GunzBtnClick();
    EXPECT_TRUE(ReadAll(file) == TextBytes(3000));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(mode)) << mode;
  }
  // The file chosen in the last round is still selected, so no new pick is needed.
  chmod(file.c_str(), 0444);
  t.form->GzBtnClick();
  EXPECT_TRUE(ReadAll(file) == TextBytes(3000));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
  // An exact list: the four successful runs before must have added no error.
  EXPECT_EQ(t.dialogs.Texts("error"),
            QStringList{QString::fromStdString("Cannot create file " + file + " (the file is read-only)")});
  EXPECT_FALSE(Exists(t.ws + "gz.tmp"));
}

TEST(GzipTool, CaptionsAreWholeAndValuesFollowThem) {
  Tool t;
  for (const char* caption : {"Label1", "Label2", "Label4"}) {
    auto* l = t.form->findChild<QLabel*>(caption);
    EXPECT_GE(l->width(), l->sizeHint().width()) << caption;  // nothing cut off
  }
  // QRect's right() is the last column inside the widget (x + width - 1), so an x greater than it
  // means no overlap.
  auto right = [&](const char* name) { return t.form->findChild<QLabel*>(name)->geometry().right(); };
  EXPECT_GT(t.form->findChild<QLineEdit*>("FnEdit")->x(), right("Label1"));
  EXPECT_GT(t.form->findChild<QPushButton*>("GzBtn")->x(), right("Label2"));
  EXPECT_GT(t.form->findChild<QLabel*>("Label3")->x(), right("Label4"));
  // The value fields keep inside the window and clear of the buttons beside them.
  EXPECT_LT(t.form->findChild<QLineEdit*>("FnEdit")->geometry().right(),
            t.form->findChild<QPushButton*>("Button1")->x());
  EXPECT_LT(t.form->findChild<QPushButton*>("GunzBtn")->geometry().right(),
            t.form->findChild<QPushButton*>("Button4")->x());
  // Esc stays the Close button's key here.
  t.form->show();
  // Sent to the window itself, without clicking Button4.
  QTest::keyClick(t.form.get(), Qt::Key_Escape);
  EXPECT_FALSE(t.form->isVisible());
}
