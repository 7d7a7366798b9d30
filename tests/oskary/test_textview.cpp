// The table editor window offscreen, through scripted dialogs: open, edit,
// save, export, Fix first row, Cr/Lf, the closing question; the plug-in's result.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <sstream>

#include "dialogs.h"
#include "fixtures.h"
#include "explorer/core/plugins.h"
#include "platform/library.h"
#include "plugins/oskary/ui/textview.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;
using vantrel::oskary::TTableForm;

namespace {

struct Editor {
  TempDir dir;
  std::string ws;
  ui::ScriptedDialogs dialogs;
  std::unique_ptr<TTableForm> form;
  Editor() {
    ws = dir.path().string() + "/";
    fs::create_directories(dir.path() / "extracted/table");
    ui::SetDialogsOverride(&dialogs);
    form = std::make_unique<TTableForm>(ws);
    form->show();
  }
  ~Editor() { ui::SetDialogsOverride(nullptr); }
  std::string Open(const std::string& name, const std::string& bytes) {
    const std::string path = ws + "extracted/table/" + name;
    WriteAll(path, bytes);
    dialogs.QueueFile(QString::fromStdString(path));
    form->Open1Click();
    return path;
  }
  QModelIndex At(int r, int c) { return form->Model()->index(r, c); }
  QString Text(int r, int c) { return At(r, c).data().toString(); }
  QCheckBox* Fix() { return form->findChild<QCheckBox*>("SizeMode"); }
};

}  // namespace

TEST(TableEditor, OpenShowsTheTable) {
  Editor e;
  EXPECT_EQ(e.form->windowTitle(), "");
  const std::string path = e.Open("table.names", TableFile({{"one", "two"}, {"three"}}));
  const ui::FileDialogSpec& spec = e.dialogs.asked.back().spec;
  EXPECT_EQ(spec.title, "Select table file");
  EXPECT_EQ(spec.filter, "All files|*.*");
  EXPECT_EQ(spec.initial_dir.toStdString(), e.ws + "extracted/table/");
  EXPECT_EQ(e.form->windowTitle().toStdString(), path);
  EXPECT_EQ(e.form->findChild<QLabel*>("Label2")->text(), "2");
  EXPECT_EQ(e.form->Model()->columnCount(), 3);
  EXPECT_EQ(e.Text(0, 0), "2");
  EXPECT_EQ(e.Text(1, 1), "three");
  EXPECT_FALSE(e.form->Model()->flags(e.At(0, 0)) & Qt::ItemIsEditable);
  EXPECT_EQ(e.form->Grid()->columnWidth(0), 25);
  // A damaged table: the error, an empty grid.
  e.Open("bad", std::string("\xff\xff\x00\x00", 4));
  EXPECT_TRUE(e.dialogs.Texts("error").last().contains("announces 65535 rows"));
  EXPECT_EQ(e.form->Model()->rowCount(), 1);
  EXPECT_EQ(e.form->Model()->columnCount(), 2);
}

TEST(TableEditor, EditSaveAndExport) {
  Editor e;
  const std::string path = e.Open("t", TableFile({{"ab", "x"}, {"c", "d"}}));
  // Cr/Lf appends the game's line break to the current cell.
  e.form->Grid()->setCurrentIndex(e.At(0, 1));
  e.form->Button1Click();
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 1), "ab\n");
  e.form->Model()->setData(e.At(1, 2), QString::fromUtf8("caf\u00e9"), Qt::EditRole);
  // Save proposes the table's path; the file keeps every byte as typed (é in 1252).
  e.dialogs.QueueFile(QString::fromStdString(path));
  e.form->SaveClick();
  EXPECT_EQ(e.dialogs.asked.back().spec.file_name.toStdString(), path);
  EXPECT_TRUE(ReadAll(path) == TableFile({{"ab\n", "x"}, {"c", "caf\xE9"}}));
  // Export: the chosen filter decides the format; the name is used as typed.
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "out"), 2);
  e.form->SaveasClick();
  EXPECT_EQ(e.dialogs.asked.back().spec.filter, "Html file|*.htm|Csv file|*.csv");
  EXPECT_EQ(ReadAll(e.ws + "out"), "2,\"ab\n\",x\r\n2,c,caf\xE9\r\n");
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "page"), 1);
  e.form->SaveasClick();
  EXPECT_EQ(ReadAll(e.ws + "page").substr(0, 6), "<table");
  EXPECT_FALSE(Exists(e.ws + "page.htm"));
  // Cancelled dialogs write nothing.
  e.dialogs.QueueCancel();
  e.form->SaveClick();
  EXPECT_TRUE(ReadAll(path) == TableFile({{"ab\n", "x"}, {"c", "caf\xE9"}}));
}

TEST(TableEditor, FixFirstRow) {
  Editor e;
  e.Open("one", TableFile({{"only"}}));
  e.Fix()->setChecked(true);
  e.form->SizeModeClick();
  EXPECT_FALSE(e.Fix()->isChecked());  // one row: nothing to fix
  e.Open("two", TableFile({{"head"}, {"body"}}));
  e.Fix()->setChecked(true);
  e.form->SizeModeClick();
  EXPECT_TRUE(e.Fix()->isChecked());
  EXPECT_FALSE(e.form->Model()->flags(e.At(0, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(e.form->Model()->flags(e.At(1, 1)) & Qt::ItemIsEditable);
  // The fixed row stays in view: it is shown in the column header, out of the scrolling rows.
  EXPECT_TRUE(e.form->Grid()->horizontalHeader()->isVisible());
  EXPECT_TRUE(e.form->Grid()->isRowHidden(0));
  EXPECT_EQ(e.form->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "head");
  e.Fix()->setChecked(false);
  e.form->SizeModeClick();
  EXPECT_FALSE(e.form->Grid()->horizontalHeader()->isVisible());
  EXPECT_FALSE(e.form->Grid()->isRowHidden(0));
  e.Fix()->setChecked(true);
  e.form->SizeModeClick();
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "fixed.htm"), 1);
  e.form->SaveasClick();
  EXPECT_NE(ReadAll(e.ws + "fixed.htm").find("<b>head</b>"), std::string::npos);
  // Opening another table unchecks it.
  e.Open("three", TableFile({{"a"}, {"b"}}));
  EXPECT_FALSE(e.Fix()->isChecked());
}

TEST(TableEditor, ClosingAsksAfterMovesAndTyping) {
  // Opened and closed without moving: no question.
  {
    Editor e;
    e.Open("t", TableFile({{"a", "b"}}));
    e.form->reject();
    EXPECT_TRUE(e.dialogs.Texts("confirm").isEmpty());
    EXPECT_EQ(e.form->Model()->rowCount(), 1);  // emptied on closing
  }
  // Moved between cells without typing: asked; "No" writes nothing.
  {
    Editor e;
    const std::string path = e.Open("t", TableFile({{"a", "b"}}));
    e.form->Grid()->setCurrentIndex(e.At(0, 1));
    e.form->Grid()->setCurrentIndex(e.At(0, 2));
    e.dialogs.confirms = {false};
    e.form->reject();
    EXPECT_EQ(e.dialogs.Texts("confirm"), QStringList{QString::fromUtf8("Сохранить изменения ?")});
    EXPECT_TRUE(e.dialogs.Texts("save").isEmpty());
    EXPECT_TRUE(ReadAll(path) == TableFile({{"a", "b"}}));
  }
  // Typed into the first cell without leaving it: still asked; "Yes" saves the typing.
  {
    Editor e;
    const std::string path = e.Open("t", TableFile({{"a", "b"}}));
    e.form->Grid()->setCurrentIndex(e.At(0, 1));
    e.form->Grid()->edit(e.At(0, 1));
    auto* editor = e.form->Grid()->findChild<QPlainTextEdit*>("CellEditor");
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "typed");
    e.dialogs.confirms = {true};
    e.dialogs.QueueFile(QString::fromStdString(path));
    e.form->accept();
    EXPECT_EQ(e.dialogs.Texts("confirm").size(), 1);
    EXPECT_TRUE(ReadAll(path) == TableFile({{"typed", "b"}}));
    EXPECT_EQ(e.form->result(), QDialog::Accepted);
  }
  // Saving does not clear the flag: a move, a save, then closing asks again.
  {
    Editor e;
    const std::string path = e.Open("t", TableFile({{"a", "b"}}));
    e.form->Grid()->setCurrentIndex(e.At(0, 1));
    e.form->Grid()->setCurrentIndex(e.At(0, 2));
    e.dialogs.QueueFile(QString::fromStdString(path));
    e.form->SaveClick();
    e.dialogs.confirms = {false};
    e.form->reject();
    EXPECT_EQ(e.dialogs.Texts("confirm").size(), 1);
  }
}

TEST(TableEditor, ATableTooLargeForMemoryIsReportedAndTheEditorGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not fit the sanitizer's shadow memory";
#else
  Editor e;
  // 460 rows of 65535 empty texts: 58 MiB on disk, about 1 GiB as cells.
  std::string bytes("\xCC\x01\x00\x00", 4);
  const std::string row = "\xFF\xFF" + std::string(65535 * 2, '\0');
  for (int i = 0; i < 460; ++i) bytes += row;
  const std::string path = e.ws + "extracted/table/wide";
  WriteAll(path, bytes);
  bytes.clear();
  bytes.shrink_to_fit();
  // Room for 256 MiB more than this process has mapped now.
  long mapped_kib = 0;
  for (const std::string& line : [] {
         std::vector<std::string> lines;
         std::istringstream in(ReadAll("/proc/self/status"));
         for (std::string l; std::getline(in, l);) lines.push_back(l);
         return lines;
       }())
    if (line.rfind("VmSize:", 0) == 0) mapped_kib = std::atol(line.c_str() + 7);
  ASSERT_GT(mapped_kib, 0);
  rlimit saved{};
  getrlimit(RLIMIT_AS, &saved);
  rlimit lim = saved;
  lim.rlim_cur = rlim_t(mapped_kib + 256 * 1024) * 1024;
  setrlimit(RLIMIT_AS, &lim);
  e.dialogs.QueueFile(QString::fromStdString(path));
  e.form->Open1Click();
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_EQ(e.dialogs.Texts("error"), QStringList{QString::fromStdString(
                                          "Out of memory while opening " + path +
                                          ": the table is too large for this computer.")});
  EXPECT_EQ(e.form->Model()->rowCount(), 1);
  // The editor goes on: the next table opens.
  e.Open("small", TableFile({{"x"}}));
  EXPECT_EQ(e.Text(0, 1), "x");
#endif
}

TEST(TablePlugin, ExitReturnsTrueAndTheCloseBoxFalse) {
  TempDir ws;
  fs::copy_file(OSKARY_PLUGIN, ws.path() / "oskary.vnp");
  ui::ScriptedDialogs dialogs;
  ui::SetDialogsOverride(&dialogs);
  const std::string wtext = ws.path().string() + "/";
  for (bool use_exit : {true, false, true}) {
    QTimer::singleShot(0, [use_exit] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->objectName(), "TableForm");
      if (use_exit) w->findChild<QAction*>("Exit1")->trigger();
      else w->close();
    });
    bool result = !use_exit;
    EXPECT_EQ(RunPlugin(wtext, "oskary.vnp", [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); },
                        &result),
              "");
    EXPECT_EQ(result, use_exit);
    EXPECT_FALSE(Library::IsLoaded(ws / "oskary.vnp"));
  }
  ui::SetDialogsOverride(nullptr);
}
