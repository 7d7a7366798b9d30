// SPDX-License-Identifier: GPL-3.0-or-later
// The table editor window offscreen, through scripted dialogs: open, edit,
// save, export, Fix first row, Cr/Lf, the closing question; the plug-in's result.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>
#include <sstream>

#include "codepage.h"
#include "dialogs.h"
#include "explorer/core/plugins.h"
#include "fixtures.h"
#include "platform/library.h"
#include "plugins/oskary/ui/table_editor.h"
#include "screenshots.h"
#include "testsupport.h"
#include "waits.h"
#include "widgets.h"

using namespace vantrel;
using namespace vantrel::test;
using vantrel::oskary::TableEditor;

namespace {

struct Editor {
  TempDir dir;
  std::string ws;
  ui::ScriptedDialogs dialogs;
  std::unique_ptr<TableEditor> form;
  Editor() {
    ws = dir.path().string() + "/";
    fs::create_directories(dir.path() / "extracted/table");
    QSettings().clear();  // no last folders or window places from the test before
    ui::SetDialogsOverride(&dialogs);
    form = std::make_unique<TableEditor>(ws);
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

// The window's title for a table of that name.
QString Title(const QString& name) { return QString::fromUtf8("Tables editor \u2013 ") + name; }

}  // namespace

TEST(TableEditor, OpenShowsTheTable) {
  Editor e;
  EXPECT_EQ(e.form->windowTitle(), "Tables editor");
  const std::string path = e.Open("table.names", TableFile({{"one", "two"}, {"three"}}));
  const ui::FileDialogSpec& spec = e.dialogs.asked.back().spec;
  EXPECT_EQ(spec.title, "Select table file");
  EXPECT_EQ(spec.filter, "All files|*.*");
  EXPECT_EQ(spec.initial_dir.toStdString(), e.ws + "extracted/table/");
  EXPECT_EQ(e.form->windowTitle(), Title("table.names"));  // the file's name, not the machine's path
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
  // Export: a name without an extension gets the filter's, and the format with it.
  // CSV for spreadsheets is UTF-8 with a byte-order mark; the table's own bytes are a choice of their own.
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "out"), 2);
  e.form->SaveasClick();
  EXPECT_EQ(e.dialogs.asked[e.dialogs.asked.size() - 2].spec.filter,
            "Html file|*.htm|Csv file|*.csv|CSV, the table's own bytes|*.csv");
  EXPECT_EQ(ReadAll(e.ws + "out.csv"),
            "\xEF\xBB\xBF"
            "2,\"ab\n\",x\r\n2,c,caf\xC3\xA9\r\n");
  EXPECT_FALSE(Exists(e.ws + "out"));
  EXPECT_EQ(e.dialogs.Texts("message").last().toStdString(),
            "The table was exported as CSV (UTF-8) to " + e.ws + "out.csv.");
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "raw"), 3);
  e.form->SaveasClick();
  EXPECT_EQ(ReadAll(e.ws + "raw.csv"), "2,\"ab\n\",x\r\n2,c,caf\xE9\r\n");
  EXPECT_EQ(e.dialogs.Texts("message").last().toStdString(),
            "The table was exported as CSV (the table's own bytes) to " + e.ws + "raw.csv.");
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "page"), 1);
  e.form->SaveasClick();
  EXPECT_EQ(ReadAll(e.ws + "page.htm").substr(0, 6), "<table");
  // A name's own extension decides, whatever the filter says.
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "names.csv"), 1);
  e.form->SaveasClick();
  EXPECT_EQ(ReadAll(e.ws + "names.csv"), ReadAll(e.ws + "out.csv"));
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "names.HTML"), 2);
  e.form->SaveasClick();
  EXPECT_EQ(ReadAll(e.ws + "names.HTML"), ReadAll(e.ws + "page.htm"));
  // An existing file is replaced only when the question is answered Yes.
  WriteAll(e.ws + "names.csv", "mine");
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "names.csv"), 2);
  e.dialogs.confirms = {false};
  e.form->SaveasClick();
  EXPECT_EQ(e.dialogs.Texts("confirm").last().toStdString(), e.ws + "names.csv already exists. Replace it?");
  EXPECT_EQ(ReadAll(e.ws + "names.csv"), "mine");
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "names.csv"), 2);
  e.dialogs.confirms = {true};
  e.form->SaveasClick();
  EXPECT_EQ(ReadAll(e.ws + "names.csv"), ReadAll(e.ws + "out.csv"));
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

TEST(TableEditor, ClosingAsksAfterChangesOnly) {
  // Opened, moved through, closed: no question (a move changes no text).
  {
    Editor e;
    e.Open("t", TableFile({{"a", "b"}}));
    e.form->Grid()->setCurrentIndex(e.At(0, 1));
    e.form->Grid()->setCurrentIndex(e.At(0, 2));
    e.form->reject();
    EXPECT_TRUE(e.dialogs.Texts("confirm").isEmpty());
    EXPECT_EQ(e.form->Model()->rowCount(), 1);  // emptied on closing
  }
  // Typed into the first cell without leaving it: asked; "Yes" saves the typing.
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
    EXPECT_EQ(e.dialogs.Texts("confirm"), QStringList{QString::fromUtf8("Сохранить изменения ?")});
    EXPECT_TRUE(ReadAll(path) == TableFile({{"typed", "b"}}));
    EXPECT_EQ(e.form->result(), QDialog::Accepted);
  }
  // "No" writes nothing and closes; Cancel, or Yes with the save dialog
  // cancelled, keeps the window and the changes.
  {
    Editor e;
    const std::string path = e.Open("t", TableFile({{"a", "b"}}));
    e.form->Model()->setData(e.At(0, 1), "changed", Qt::EditRole);
    e.dialogs.answers = {ui::Answer::kCancel, ui::Answer::kYes};
    e.dialogs.QueueCancel();
    e.form->close();
    e.form->reject();
    EXPECT_EQ(e.dialogs.Texts("confirm").size(), 2);
    EXPECT_TRUE(e.form->isVisible());
    EXPECT_EQ(e.Text(0, 1), "changed");
    e.dialogs.answers = {ui::Answer::kNo};
    e.form->close();
    EXPECT_FALSE(e.form->isVisible());
    EXPECT_TRUE(ReadAll(path) == TableFile({{"a", "b"}}));
  }
  // Saving makes the grid the file's again: closing then asks nothing.
  {
    Editor e;
    const std::string path = e.Open("t", TableFile({{"a", "b"}}));
    e.form->Model()->setData(e.At(0, 1), "changed", Qt::EditRole);
    e.dialogs.QueueFile(QString::fromStdString(path));
    e.form->SaveClick();
    EXPECT_FALSE(e.form->Vars().modified);
    e.form->reject();
    EXPECT_TRUE(e.dialogs.Texts("confirm").isEmpty());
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
  EXPECT_EQ(e.dialogs.Texts("error"),
            QStringList{QString::fromStdString("Out of memory while opening " + path +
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
  ui::ScopedDialogsOverride guard(&dialogs);
  const std::string wtext = ws.path().string() + "/";
  for (bool use_exit : {true, false, true}) {
    QTimer::singleShot(0, [use_exit] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->objectName(), "TableForm");
      if (use_exit)
        w->findChild<QAction*>("Exit1")->trigger();
      else
        w->close();
    });
    bool result = !use_exit;
    EXPECT_EQ(
        TextOf(RunPlugin(
            wtext, "oskary.vnp", [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }, &result)),
        "");
    EXPECT_EQ(result, use_exit);
    EXPECT_FALSE(Library::IsLoaded(ws / "oskary.vnp"));
  }
}

namespace {
// A table holding every byte value 0x01..0xFF across its cells, with CR LF,
// lone CRs, LFs and non-breaking spaces among other text.
std::vector<std::vector<std::string>> EveryByteTable() {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  for (int b = 1; b <= 0xFF; ++b) {
    cell += char(b);
    if (cell.size() == 32) {
      row.push_back(cell);
      cell.clear();
      if (row.size() == 4) rows.push_back(std::exchange(row, {}));
    }
  }
  row.push_back(cell);
  rows.push_back(row);
  rows.push_back({"a\r\nb", "c\rd",
                  "e\xA0"
                  "f",
                  "\r\n"});
  rows.push_back({"x\r", "\n\r\n\r", "\xA0\xA0", "plain"});
  return rows;
}

QPoint Centre(Editor& e, int row, int col) { return e.form->Grid()->visualRect(e.At(row, col)).center(); }
}  // namespace

TEST(TableEditor, MovingThroughEveryCellChangesNoByteInEitherCodePage) {
  for (int page : {0, 1}) {
    SCOPED_TRACE(page == 0 ? "Windows-1252" : "Windows-1251");
    Editor e;
    auto* box = e.form->findChild<QComboBox*>("CodePageBox");
    box->setCurrentIndex(page);
    emit box->activated(page);
    const auto rows = EveryByteTable();
    const std::string path = e.Open("every", TableFile(rows));
    QTableView* grid = e.form->Grid();
    // Tab through every cell, then click each one.
    for (int k = 0; k < 40; ++k)
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : grid, Qt::Key_Tab);
    for (int r = 0; r < e.form->Model()->rowCount(); ++r)
      for (int c = 1; c < e.form->Model()->columnCount(); ++c)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(e, r, c));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(e, 0, 1));
    EXPECT_FALSE(e.form->Vars().modified);
    e.dialogs.QueueFile(QString::fromStdString(e.ws + "saved"));
    e.form->SaveClick();
    EXPECT_TRUE(ReadAll(e.ws + "saved") == ReadAll(path)) << "moving through cells changed bytes";

    // Typing into one cell changes that cell by what was typed, nothing else.
    const int row = int(rows.size()) - 2;  // "a\r\nb", "c\rd", "e\xA0f", "\r\n"
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(e, row, 3));
    auto* editor = qobject_cast<QPlainTextEdit*>(grid->indexWidget(e.At(row, 3)));
    ASSERT_NE(editor, nullptr);
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Right);
    editor->setTextCursor(cursor);
    QTest::keyClicks(editor, "Z");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(e, 0, 1));
    e.dialogs.QueueFile(QString::fromStdString(e.ws + "edited"));
    e.form->SaveClick();
    auto expected = rows;
    expected[size_t(row)][2] =
        "eZ\xA0"
        "f";
    EXPECT_TRUE(ReadAll(e.ws + "edited") == TableFile(expected))
        << "the edit changed more than was typed: " << Hex(e.form->Model()->Grid().Cell(row, 3));
    EXPECT_TRUE(e.dialogs.Texts("message").isEmpty());
  }
}

TEST(TableEditor, TypedCharactersTheCodePageLacksAreReportedOnSave) {
  Editor e;
  const std::string path = e.Open("t", TableFile({{"a", "b"}, {"c", "d"}}));
  e.form->Model()->setData(e.At(1, 2), QString::fromUtf8("d\u4e2d"), Qt::EditRole);  // no place in 1252
  e.dialogs.QueueFile(QString::fromStdString(path));
  e.form->SaveClick();
  EXPECT_TRUE(ReadAll(path) == TableFile({{"a", "b"}, {"c", "d?"}}));
  ASSERT_EQ(e.dialogs.Texts("message").size(), 1);
  EXPECT_TRUE(e.dialogs.Texts("message")[0].contains("row 2, column 2")) << e.dialogs.Texts("message")[0].toStdString();
  // Once per save: the next save has nothing new to say.
  e.dialogs.QueueFile(QString::fromStdString(path));
  e.form->SaveClick();
  EXPECT_EQ(e.dialogs.Texts("message").size(), 1);
}

TEST(TableEditor, CodePageIsRememberedAndSwitchingKeepsTheFixedRow) {
  {
    Editor e;
    e.Open("t", TableFile({{"\xC0head"}, {"body"}}));
    e.Fix()->setChecked(true);
    e.form->SizeModeClick();
    auto* box = e.form->findChild<QComboBox*>("CodePageBox");
    box->setCurrentIndex(1);
    emit box->activated(1);
    EXPECT_TRUE(e.form->Model()->FixedFirstRow());
    EXPECT_TRUE(e.form->Grid()->isRowHidden(0));
    EXPECT_EQ(e.form->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("Аhead"));
    e.dialogs.QueueFile(QString::fromStdString(e.ws + "x.htm"), 1);
    e.form->SaveasClick();
    EXPECT_NE(ReadAll(e.ws + "x.htm").find("<b>\xC0head</b>"), std::string::npos);
    // The next window in this workspace starts with the page chosen here.
    const std::string ws = e.ws;
    e.form.reset();
    ui::SetCodePage(ui::CodePage::Windows1252);
    TableEditor again(ws);
    EXPECT_EQ(again.findChild<QComboBox*>("CodePageBox")->currentIndex(), 1);
    EXPECT_EQ(ui::CurrentCodePage(), ui::CodePage::Windows1251);
  }
  ui::SetCodePage(ui::CodePage::Windows1252);
}

TEST(TableEditor, OpenAsksAboutUnsavedChanges) {
  Editor e;
  const std::string first = e.Open("one", TableFile({{"a", "b"}}));
  // Right after opening, a click on another cell is a move, not a change.
  QTest::mouseClick(e.form->Grid()->viewport(), Qt::LeftButton, {}, Centre(e, 0, 2));
  EXPECT_EQ(e.form->Grid()->currentIndex(), e.At(0, 2));
  EXPECT_FALSE(e.form->Vars().modified);
  e.form->Model()->setData(e.At(0, 2), "changed", Qt::EditRole);
  // Cancel opens nothing and keeps the change.
  e.dialogs.answers = {ui::Answer::kCancel};
  e.form->Open1Click();
  EXPECT_EQ(e.dialogs.asked.back().kind, "confirm");
  EXPECT_EQ(e.Text(0, 2), "changed");
  // Opening another table asks first; "Yes" saves the first one.
  e.dialogs.confirms = {true};
  e.dialogs.QueueFile(QString::fromStdString(first));
  const std::string second = e.ws + "extracted/table/two";
  WriteAll(second, TableFile({{"x"}}));
  e.dialogs.QueueFile(QString::fromStdString(second));
  e.form->Open1Click();
  EXPECT_EQ(e.dialogs.Texts("confirm").size(), 2);
  EXPECT_TRUE(ReadAll(first) == TableFile({{"a", "changed"}}));
  EXPECT_EQ(e.Text(0, 1), "x");
  // The question settled the changes: closing the new table untouched asks nothing.
  e.form->reject();
  EXPECT_EQ(e.dialogs.Texts("confirm").size(), 2);
}

TEST(TableEditor, EscClosesNothingAndTheTitleNamesTheTool) {
  Editor e;
  EXPECT_EQ(e.form->windowTitle(), "Tables editor");
  ASSERT_NE(e.form->windowHandle(), nullptr);
  EXPECT_EQ(e.form->windowHandle()->title(), "Tables editor");  // not the application's name
  e.Open("t", TableFile({{"a", "b"}}));
  QTest::keyClick(e.form.get(), Qt::Key_Escape);
  QTest::keyClick(e.form.get(), Qt::Key_Escape);
  EXPECT_TRUE(e.form->isVisible());
  EXPECT_EQ(e.Text(0, 1), "a");
}

TEST(TableEditor, GridLinesDragToResizeAndRowsFitTheirText) {
  Editor e;
  e.Open("t", TableFile({{"a", "b"}, {"c", "d"}}));
  QTableView* grid = e.form->Grid();
  QWidget* vp = grid->viewport();
  // The line right of column 1, dragged 60 pixels to the right.
  const int x = grid->columnViewportPosition(1) + grid->columnWidth(1);
  const int y = grid->rowViewportPosition(1) + 5;
  const int before = grid->columnWidth(1);
  QTest::mouseMove(vp, {x, y});
  EXPECT_EQ(vp->cursor().shape(), Qt::SplitHCursor);
  QTest::mousePress(vp, Qt::LeftButton, {}, {x, y});
  QTest::mouseMove(vp, {x + 60, y});
  QTest::mouseRelease(vp, Qt::LeftButton, {}, {x + 60, y});
  EXPECT_EQ(grid->columnWidth(1), before + 60);
  // The line under row 0, dragged down.
  const int ry = grid->rowViewportPosition(0) + grid->rowHeight(0);
  const int rx = grid->columnViewportPosition(2) + 10;
  const int height = grid->rowHeight(0);
  QTest::mouseMove(vp, {rx, ry});
  QTest::mousePress(vp, Qt::LeftButton, {}, {rx, ry});
  QTest::mouseMove(vp, {rx, ry + 30});
  QTest::mouseRelease(vp, Qt::LeftButton, {}, {rx, ry + 30});
  EXPECT_EQ(grid->rowHeight(0), height + 30);
  // A text that gains lines makes its row taller.
  const int one_line = grid->rowHeight(1);
  e.form->Model()->setData(e.At(1, 1), "one\ntwo\nthree\nfour", Qt::EditRole);
  EXPECT_GT(grid->rowHeight(1), one_line);
}

TEST(TableEditor, ImportCsvAsksFirstFillsTheGridAndMarksItModified) {
  Editor e;
  const std::string path = e.Open("t", TableFile({{"old"}}));
  e.form->Model()->setData(e.At(0, 1), "typed", Qt::EditRole);
  ASSERT_TRUE(e.form->Vars().modified);
  WriteAll(e.ws + "in.csv", "2,\"a, b\",\"two\r\nlines\"\r\n1,caf\xE9\r\n");
  // The question about unsaved changes comes first; No keeps the file as it was.
  e.dialogs.confirms = {false};
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "in.csv"));
  e.form->ImportCsv1Click();
  EXPECT_EQ(e.dialogs.Texts("confirm"), QStringList{QString::fromUtf8("Сохранить изменения ?")});
  EXPECT_EQ(e.dialogs.asked.back().spec.filter, "CSV files|*.csv|All files|*.*");
  EXPECT_TRUE(ReadAll(path) == TableFile({{"old"}}));
  EXPECT_EQ(e.form->findChild<QLabel*>("Label2")->text(), "2");
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 2), "two\r\nlines");
  EXPECT_EQ(e.form->Model()->Grid().Cell(1, 1), "caf\xE9");
  EXPECT_TRUE(e.form->Vars().modified);
  // The caption names the CSV, and Save offers no name: the table opened
  // before is not what the grid holds any more.
  EXPECT_EQ(e.form->windowTitle(), Title("in.csv (imported) *"));
  // Saved (Ctrl+S), it is the table the CSV describes, and the caption names it.
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "new"));
  e.form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(e.form.get()));
  QTest::keyClick(e.form->Grid(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(e.dialogs.asked.back().kind, "save");
  EXPECT_EQ(e.dialogs.asked.back().spec.file_name, "");
  EXPECT_TRUE(ReadAll(e.ws + "new") == TableFile({{"a, b", "two\r\nlines"}, {"caf\xE9"}}));
  EXPECT_EQ(e.form->windowTitle(), Title("new"));
  // A refused CSV: the error names the line, the grid stays.
  WriteAll(e.ws + "bad.csv", "1,a\r\n5,b\r\n");
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "bad.csv"));
  e.form->ImportCsv1Click();
  EXPECT_TRUE(e.dialogs.Texts("error").last().contains("line 2")) << e.dialogs.Texts("error").last().toStdString();
  EXPECT_EQ(e.form->Model()->Grid().Cell(1, 1), "caf\xE9");
}

// Under a dark system palette the cells and the fixed first row still read.
TEST(TableEditor, CellsReadUnderADarkPalette) {
  const QPalette before = QApplication::palette();
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(53, 53, 53));
  dark.setColor(QPalette::Base, QColor(35, 35, 35));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(53, 53, 53));
  dark.setColor(QPalette::Midlight, QColor(200, 200, 200));  // light: white text would vanish on it
  QApplication::setPalette(dark);
  {
    Editor e;
    e.Open("table.names", TableFile({{"one", "two"}, {"three"}}));
    QTableView* grid = e.form->Grid();
    e.Fix()->click();  // the first row fixed: its own background
    for (int row : {0, 1}) {
      const QVariant fg = e.At(row, 1).data(Qt::ForegroundRole), bg = e.At(row, 1).data(Qt::BackgroundRole);
      const QColor text = fg.isValid() ? fg.value<QColor>() : grid->palette().color(QPalette::Text);
      const QColor base = bg.isValid() ? bg.value<QColor>() : grid->palette().color(QPalette::Base);
      EXPECT_GE(ui::ContrastRatio(text, base), 4.5) << "row " << row;
    }
  }
  QApplication::setPalette(before);
}

// Spreadsheet CSV: "CSV UTF-8" (with a mark or without) and "Unicode text"
// (UTF-16, tabs) are read in the chosen code page; other bytes are the page's.
TEST(TableEditor, ImportCsvTakesWhatSpreadsheetsSave) {
  Editor e;
  auto* box = e.form->findChild<QComboBox*>("CodePageBox");
  box->setCurrentIndex(1);
  emit box->activated(1);  // Cyrillic (1251)
  struct Case {
    const char* what;
    std::string csv, field;
  } cases[] = {
      {"UTF-8 with a mark",
       "\xEF\xBB\xBF"
       "1,\xD0\x96\r\n",
       "\xC6"},
      {"UTF-16 with tabs",
       std::string("\xFF\xFE"
                   "1\0\t\0\x16\x04\r\0\n\0",
                   12),
       "\xC6"},
      {"UTF-8 without a mark", "1,\xD0\x96\r\n", "\xC6"},
      {"bytes, no mark", "1,\xC6\xF3\r\n", "\xC6\xF3"},
  };
  for (const Case& c : cases) {
    WriteAll(e.ws + "in.csv", c.csv);
    e.dialogs.QueueFile(QString::fromStdString(e.ws + "in.csv"));
    e.form->ImportCsv1Click();
    EXPECT_EQ(Hex(e.form->Model()->Grid().Cell(0, 1)), Hex(c.field)) << c.what;
  }
  box->setCurrentIndex(0);
  emit box->activated(0);
}

namespace {
// The grid's table as the file would hold it.
std::string Encoded(Editor& e) {
  std::string out;
  EXPECT_TRUE(table::EncodeTable(e.form->Model()->Grid(), out).Succeeded());
  return out;
}

// Python's csv module writing a table's rows in every dialect a spreadsheet
// saves: separator, quoting (every cell, the count too; text cells only; only
// where needed), encoding and line end. One file per dialect, named for it.
constexpr const char* kWriteDialects = R"(
import csv, io, json, sys
rows, page, out = json.load(open(sys.argv[1], encoding="utf-8")), sys.argv[2], sys.argv[3]
quotings = {"all": csv.QUOTE_ALL, "text": csv.QUOTE_NONNUMERIC, "needed": csv.QUOTE_MINIMAL}
encodings = {"utf8": ("utf-8", b""), "utf8bom": ("utf-8", b"\xef\xbb\xbf"), "utf16le": ("utf-16-le", b"\xff\xfe"),
             "utf16be": ("utf-16-be", b"\xfe\xff"), "ansi": ("cp" + page, b"")}
for sep_name, sep in {"comma": ",", "semicolon": ";", "tab": "\t"}.items():
    for q_name, quoting in quotings.items():
        for e_name, (codec, mark) in encodings.items():
            for eol_name, eol in {"crlf": "\r\n", "lf": "\n", "cr": "\r"}.items():
                text = io.StringIO()
                w = csv.writer(text, delimiter=sep, quoting=quoting, lineterminator=eol)
                for r in rows:
                    w.writerow([len(r)] + r)
                name = "-".join([sep_name, q_name, e_name, eol_name]) + ".csv"
                open(out + "/" + name, "wb").write(mark + text.getvalue().encode(codec))
)";

// Python's csv module reading an export back: its rows (the fields each count gives) as JSON.
constexpr const char* kReadCsv = R"(
import csv, json, sys
with open(sys.argv[1], newline="", encoding=sys.argv[2]) as f:
    print(json.dumps([r[1:1 + int(r[0])] for r in csv.reader(f)], ensure_ascii=False))
)";

std::string JsonRows(const std::vector<std::vector<std::string>>& rows) {
  std::string json = "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    json += i ? ", [" : "[";
    for (size_t j = 0; j < rows[i].size(); ++j) {
      json += j ? ", \"" : "\"";
      for (char c : rows[i][j]) {
        if (c == '"' || c == '\\') json += '\\';
        if (c == '\r')
          json += "\\r";
        else if (c == '\n')
          json += "\\n";
        else if (c == '\t')
          json += "\\t";
        else
          json += c;
      }
      json += "\"";
    }
    json += "]";
  }
  return json + "]";
}
}  // namespace

// Every dialect of every spreadsheet gives the table the same bytes, imported
// in the window as by `table import --codepage`; each export choice reads back
// in Python's csv module as the table's cells.
TEST(TableEditor, EveryCsvDialectImportsAlikeInTheWindowAndTheCommandLine) {
  Editor e;
  auto* box = e.form->findChild<QComboBox*>("CodePageBox");
  struct Page {
    const char* number;
    int box_index;
    std::vector<std::vector<std::string>> rows;  // UTF-8
  };
  const std::vector<Page> pages = {
      {"1252",
       0,
       {{"Bogensch\u00fctze", "a,b;c", "\u20acuro"},
        {"say \"hi\"", "two\r\nlines"},
        {},
        {"tab\there", " lead", "semi;colon"}}},
      {"1251",
       1,
       {{"\u041b\u0443\u0447\u043d\u0438\u043a", "a,b;c", "\u2116 1"},
        {"\u00ab\u043a\u0430\u0432\u044b\u0447\u043a\u0438\u00bb", "two\r\nlines"},
        {},
        {"tab\there", "\u0401\u0436"}}},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.number);
    box->setCurrentIndex(page.box_index);
    emit box->activated(page.box_index);
    const CodePage cp = *ParseCodePage(page.number);
    std::vector<std::vector<std::string>> in_page;
    for (const auto& row : page.rows) {
      in_page.emplace_back();
      for (const std::string& cell : row) {
        std::string bytes;
        size_t bad = 0;
        char32_t c = 0;
        ASSERT_TRUE(Utf8ToGame(cell, cp, bytes, bad, c)) << cell;
        in_page.back().push_back(bytes);
      }
    }
    const std::string want = TableFile(in_page);
    const std::string dir = e.ws + "dialects" + page.number;
    fs::create_directories(dir);
    WriteAll(dir + ".json", JsonRows(page.rows));
    const RunResult wrote = RunProgram({"python3", "-c", kWriteDialects, dir + ".json", page.number, dir});
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string csv = entry.path().string();
      SCOPED_TRACE(entry.path().filename().string());
      ++files;
      const RunResult cli = RunProgram({Cli(), "table", "import", "--codepage", page.number, csv, e.ws + "cli.table"});
      ASSERT_EQ(cli.status, 0) << cli.err;
      EXPECT_EQ(Hex(ReadAll(e.ws + "cli.table")), Hex(want));
      e.dialogs.QueueFile(QString::fromStdString(csv));
      e.form->ImportCsv1Click();
      EXPECT_EQ(Hex(Encoded(e)), Hex(want));
    }
    EXPECT_EQ(files, 3 * 3 * 5 * 3);
    // The exports back through Python's csv module: the cells as the page reads them.
    for (const auto& [filter, encoding] : {std::pair(2, "utf-8-sig"), std::pair(3, "cp")}) {
      const std::string out = e.ws + "export" + std::to_string(filter) + page.number + ".csv";
      e.dialogs.QueueFile(QString::fromStdString(out), filter);
      e.form->SaveasClick();
      const std::string codec = encoding == std::string("cp") ? std::string("cp") + page.number : encoding;
      const RunResult read = RunProgram({"python3", "-c", kReadCsv, out, codec});
      ASSERT_EQ(read.status, 0) << read.err;
      EXPECT_EQ(read.out, JsonRows(page.rows) + "\n") << "filter " << filter;
    }
    const RunResult cli_export =
        RunProgram({Cli(), "table", "csv", "--codepage", page.number, e.ws + "cli.table", e.ws + "cli.csv"});
    ASSERT_EQ(cli_export.status, 0) << cli_export.err;
    EXPECT_EQ(ReadAll(e.ws + "cli.csv"), ReadAll(e.ws + "export2" + page.number + ".csv"));
  }
  box->setCurrentIndex(0);
  emit box->activated(0);
}

// The cells' pop-up menu: Copy puts the current cell's text on the clipboard,
// Paste puts the clipboard's text into the current cell (not into a count).
TEST(TableEditor, CellMenuCopiesAndPastes) {
  Editor e;
  const std::string path = e.Open("table.names", TableFile({{"one", "two"}, {"three"}}));
  QTableView* grid = e.form->Grid();
  grid->setCurrentIndex(e.At(1, 1));
  e.form->findChild<QAction*>("CopyCell")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "three");
  grid->setCurrentIndex(e.At(0, 2));
  e.form->findChild<QAction*>("PasteCell")->trigger();
  EXPECT_EQ(e.Text(0, 2), "three");
  EXPECT_TRUE(e.form->Vars().modified);
  grid->setCurrentIndex(e.At(0, 0));  // a count: not pasted into
  e.form->findChild<QAction*>("PasteCell")->trigger();
  EXPECT_EQ(e.Text(0, 0), "2");
  e.dialogs.QueueFile(QString::fromStdString(path));
  e.form->SaveClick();
  EXPECT_TRUE(ReadAll(path) == TableFile({{"one", "three"}, {"three"}}));
}

namespace {
// Keys go to the focused widget of an active window, as a user's would.
void Activate(Editor& e) {
  e.form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(e.form.get()));
}
void Key(Editor& e, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : e.form->Grid();
  QTest::keyClick(to, Qt::Key(key), mods);
}
}  // namespace

// Ctrl+Z and Ctrl+Y step through typing, Cr/Lf, a paste and an import; the
// modified flag and the caption's "*" follow: back at the loaded bytes, the
// table is unmodified, and after a save the saved bytes are the mark.
TEST(TableEditor, UndoAndRedoFollowTheLoadedAndSavedBytes) {
  Editor e;
  const auto original = TableFile({{"ab", "x"}, {"c", "d"}});
  const std::string path = e.Open("t", original);
  Activate(e);
  QTableView* grid = e.form->Grid();
  grid->setFocus();
  grid->setCurrentIndex(e.At(0, 1));
  grid->edit(e.At(0, 1));
  auto* editor = qobject_cast<QPlainTextEdit*>(grid->indexWidget(e.At(0, 1)));
  ASSERT_NE(editor, nullptr);
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "cd");
  Key(e, Qt::Key_Tab);  // leaves the cell: the typing is one step
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 1), "abcd");
  EXPECT_TRUE(e.form->Vars().modified);
  EXPECT_EQ(e.form->windowTitle(), Title("t *"));
  e.form->Button1Click();  // Cr/Lf on (0, 2)
  QApplication::clipboard()->setText("pasted");
  grid->setCurrentIndex(e.At(1, 1));
  e.form->findChild<QAction*>("PasteCell")->trigger();
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 2), "x\n");
  EXPECT_EQ(e.form->Model()->Grid().Cell(1, 1), "pasted");

  // The keys reach the table's steps from the open cell editor too.
  ASSERT_NE(grid->indexWidget(e.At(1, 1)), nullptr);
  grid->indexWidget(e.At(1, 1))->setFocus();
  for (int k = 0; k < 3; ++k) Key(e, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(Encoded(e) == original);
  EXPECT_FALSE(e.form->Vars().modified);
  EXPECT_EQ(e.form->windowTitle(), Title("t"));
  Key(e, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 1), "abcd");
  EXPECT_TRUE(e.form->Vars().modified);

  // Saved, the saved bytes are the unmodified state; undo goes past them.
  e.dialogs.QueueFile(QString::fromStdString(path));
  e.form->SaveClick();
  EXPECT_FALSE(e.form->Vars().modified);
  Key(e, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(e.form->Vars().modified);
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 1), "ab");
  Key(e, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_FALSE(e.form->Vars().modified);

  // An import is one step; its undo brings back the table, its name and what Save offers.
  WriteAll(e.ws + "in.csv", "1,from csv\r\n");
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "in.csv"));
  e.form->ImportCsv1Click();
  EXPECT_EQ(e.Text(0, 1), "from csv");
  grid->setFocus();
  Key(e, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(e.Text(0, 1), "abcd");
  EXPECT_EQ(e.form->windowTitle(), Title("t"));
  EXPECT_EQ(e.form->findChild<QLabel*>("Label2")->text(), "2");
  EXPECT_EQ(e.form->Vars().table_path, path);
  Key(e, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(e.Text(0, 1), "from csv");
  EXPECT_EQ(e.form->windowTitle(), Title("in.csv (imported) *"));
  EXPECT_EQ(e.form->Vars().table_path, "");
}

// Ctrl+F finds text in any case, F3 goes on and wraps round; Ctrl+H replaces
// in the current cell or everywhere (one undo step), touching only the
// matched bytes; Esc closes the bar.
TEST(TableEditor, FindAndReplace) {
  Editor e;
  const std::string path = e.Open("t", TableFile({{"Apple pie", "banana"}, {"APPLE", "a\r\napple\xA0!"}}));
  Activate(e);
  e.form->Grid()->setFocus();
  Key(e, Qt::Key_F, Qt::ControlModifier);
  auto* bar = e.form->findChild<QWidget*>("FindBar");
  auto* box = e.form->findChild<QLineEdit*>("FindBox");
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), box);
  EXPECT_FALSE(e.form->findChild<QLineEdit*>("ReplaceBox")->isVisible());
  QTest::keyClicks(box, "apple");
  Key(e, Qt::Key_Return);
  EXPECT_EQ(e.form->Grid()->currentIndex(), e.At(1, 1));  // after the current cell (0, 1)
  Key(e, Qt::Key_F3);
  EXPECT_EQ(e.form->Grid()->currentIndex(), e.At(1, 2));
  Key(e, Qt::Key_F3);
  EXPECT_EQ(e.form->Grid()->currentIndex(), e.At(0, 1));  // round again
  box->setText("cherry");
  Key(e, Qt::Key_Return);
  EXPECT_EQ(e.form->findChild<QLabel*>("FindStatus")->text(), "Not found");
  EXPECT_EQ(e.form->Grid()->currentIndex(), e.At(0, 1));

  // Replace in the current cell, then on to the next one that holds the text.
  Key(e, Qt::Key_H, Qt::ControlModifier);
  auto* with = e.form->findChild<QLineEdit*>("ReplaceBox");
  ASSERT_TRUE(with->isVisible());
  box->setText("APPLE");
  with->setText("pear");
  SaveScreenshot(e.form.get(), "table-editor-find.png");
  e.form->findChild<QPushButton*>("ReplaceButton")->click();
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 1), "pear pie");
  EXPECT_EQ(e.form->Model()->Grid().Cell(1, 1), "APPLE");
  EXPECT_EQ(e.form->Grid()->currentIndex(), e.At(1, 1));
  // Replace all: one step, the line break and the non-breaking space kept.
  e.form->findChild<QPushButton*>("ReplaceAllButton")->click();
  EXPECT_EQ(e.form->findChild<QLabel*>("FindStatus")->text(), "2 replaced");
  EXPECT_EQ(e.form->Model()->Grid().Cell(1, 1), "pear");
  EXPECT_EQ(Hex(e.form->Model()->Grid().Cell(1, 2)), Hex("a\r\npear\xA0!"));
  e.form->UndoStack()->undo();
  EXPECT_EQ(e.form->Model()->Grid().Cell(1, 1), "APPLE");
  EXPECT_EQ(Hex(e.form->Model()->Grid().Cell(1, 2)), Hex("a\r\napple\xA0!"));
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 1), "pear pie");
  e.form->UndoStack()->undo();
  EXPECT_FALSE(e.form->Vars().modified);
  // Esc in the bar closes it; the window stays.
  box->setFocus();
  Key(e, Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(e.form->isVisible());
  e.form->reject();
  EXPECT_TRUE(e.dialogs.Texts("confirm").isEmpty());
  EXPECT_TRUE(ReadAll(path) == TableFile({{"Apple pie", "banana"}, {"APPLE", "a\r\napple\xA0!"}}));
}

// The per-user settings: each dialog starts in the folder of its last choice
// (while that folder exists), and the window comes back at its last size.
TEST(TableEditor, RemembersEachDialogsFolderAndTheWindowsSize) {
  Editor e;
  fs::create_directories(e.dir.path() / "mods/csv");
  const std::string table = e.ws + "mods/names";
  WriteAll(table, TableFile({{"a"}}));
  e.dialogs.QueueFile(QString::fromStdString(table));
  e.form->Open1Click();
  WriteAll(e.ws + "mods/csv/in.csv", "1,x\r\n");
  e.dialogs.QueueFile(QString::fromStdString(e.ws + "mods/csv/in.csv"));
  e.form->ImportCsv1Click();
  e.dialogs.QueueCancel();
  e.form->Open1Click();  // the import changed the grid: the question comes first (No)
  e.dialogs.QueueCancel();
  e.form->ImportCsv1Click();
  const auto opens = [&] {
    std::vector<std::string> dirs;
    for (const auto& a : e.dialogs.asked)
      if (a.kind == "open") dirs.push_back(a.spec.initial_dir.toStdString());
    return dirs;
  }();
  ASSERT_EQ(opens.size(), 4u);
  EXPECT_EQ(opens[0], e.ws + "extracted/table/");  // nothing kept yet
  EXPECT_EQ(opens[1], e.ws + "mods/");             // the table's own folder, before any import
  EXPECT_EQ(opens[2], e.ws + "mods/");             // each dialog its own folder
  EXPECT_EQ(opens[3], e.ws + "mods/csv/");
  // A folder that is gone: the usual one again.
  fs::remove_all(e.dir.path() / "mods");
  e.dialogs.QueueCancel();
  e.form->Open1Click();
  EXPECT_EQ(e.dialogs.asked.back().spec.initial_dir.toStdString(), e.ws + "extracted/table/");

  e.form->resize(900, 640);
  e.form->hide();
  TableEditor again(e.ws);
  again.show();
  EXPECT_EQ(again.size(), QSize(900, 640));
  again.hide();
}

namespace {
// Typed as a user types: each key to whichever widget has the focus by then.
void Type(const QString& text) {
  for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}
}  // namespace

// Cells edit as in a spreadsheet, by the keys and the mouse alone: typing on
// a cell replaces its text, Enter commits it and goes down (never a line feed
// in the game text), Shift+Enter is the line break, F2 and a double-click
// edit in place.
TEST(TableEditor, CellsEditAsInASpreadsheet) {
  Editor e;
  const std::string path = e.Open("t", TableFile({{"Knight", "x"}, {"Hexe", "y"}}));
  Activate(e);
  QTableView* grid = e.form->Grid();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(e, 0, 1));
  Type("Zauberin");
  Key(e, Qt::Key_Return);
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 1), "Zauberin");
  EXPECT_EQ(grid->currentIndex(), e.At(1, 1));
  // The cell below is open, its text selected: typing replaces it; Enter on
  // the last row commits and stays.
  Type("Hexe");
  Key(e, Qt::Key_Enter);
  EXPECT_EQ(e.form->Model()->Grid().Cell(1, 1), "Hexe");
  EXPECT_EQ(grid->currentIndex(), e.At(1, 1));
  // F2 edits at the end; Shift+Enter puts the game's line break in the text.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(e, 1, 2));
  Key(e, Qt::Key_F2);
  Type("1");
  Key(e, Qt::Key_Return, Qt::ShiftModifier);
  Type("2");
  Key(e, Qt::Key_Return);
  EXPECT_EQ(e.form->Model()->Grid().Cell(1, 2), "y1\n2");
  // A double-click puts the cursor where it is, nothing selected: typing adds.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(e, 0, 2));
  auto* editor = qobject_cast<QPlainTextEdit*>(grid->indexWidget(e.At(0, 2)));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->textCursor().selectedText(), "x");
  QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, QPoint(editor->viewport()->width() - 2, 4));
  EXPECT_FALSE(editor->textCursor().hasSelection());
  QTest::keyClicks(editor, "!");
  Key(e, Qt::Key_Tab);
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 2), "x!");
  // On disk: exactly what was typed.
  e.dialogs.QueueFile(QString::fromStdString(path));
  e.form->SaveClick();
  EXPECT_TRUE(ReadAll(path) == TableFile({{"Zauberin", "x!"}, {"Hexe", "y1\n2"}}));
}

// A table's columns are as wide as their texts (within the window), not cut at 80 pixels.
TEST(TableEditor, ColumnsFitTheirTexts) {
  Editor e;
  e.Open("t", TableFile({{"Necromancer of the old ways", "x"}, {"Knight", "y"}}));
  QTableView* grid = e.form->Grid();
  const int text = grid->fontMetrics().horizontalAdvance("Necromancer of the old ways");
  EXPECT_GE(grid->columnWidth(1), text);
  EXPECT_LE(grid->columnWidth(1), std::max(120, grid->viewport()->width() / 2));
  EXPECT_EQ(grid->columnWidth(0), 25);
}

// Match case and Whole word narrow Replace all ("the" into "der" leaves
// "southern" and "The" alone); Tab goes through the bar in reading order.
TEST(TableEditor, FindBarMatchesCaseAndWholeWordsAndTabsInOrder) {
  Editor e;
  e.Open("t", TableFile({{"the southern gate", "The end"}, {"theme", "at the_end, the."}}));
  Activate(e);
  e.form->Grid()->setFocus();
  Key(e, Qt::Key_H, Qt::ControlModifier);
  auto* box = e.form->findChild<QLineEdit*>("FindBox");
  auto* with = e.form->findChild<QLineEdit*>("ReplaceBox");
  ASSERT_EQ(QApplication::focusWidget(), box);
  // The order of Tab: Find, Replace with, Find next, Replace, Replace all, Match case, Whole word, close.
  QStringList visited;
  for (int k = 0; k < 8; ++k) {
    visited << QApplication::focusWidget()->objectName();
    Key(e, Qt::Key_Tab);
  }
  EXPECT_EQ(visited, (QStringList{"FindBox", "ReplaceBox", "FindNextButton", "ReplaceButton", "ReplaceAllButton",
                                  "MatchCase", "WholeWord", "FindClose"}));
  box->setFocus();
  QTest::keyClicks(box, "the");
  with->setFocus();
  QTest::keyClicks(with, "der");
  Key(e, Qt::Key_M, Qt::AltModifier);  // Match case, by its mnemonic
  Key(e, Qt::Key_W, Qt::AltModifier);  // Whole word
  // A button's mnemonic clicks it as a short animation.
  ASSERT_SOON(e.form->findChild<QCheckBox*>("MatchCase")->isChecked());
  ASSERT_SOON(e.form->findChild<QCheckBox*>("WholeWord")->isChecked());
  e.form->findChild<QPushButton*>("ReplaceAllButton")->click();
  EXPECT_EQ(e.form->findChild<QLabel*>("FindStatus")->text(), "2 replaced");
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 1), "der southern gate");
  EXPECT_EQ(e.form->Model()->Grid().Cell(0, 2), "The end");
  EXPECT_EQ(e.form->Model()->Grid().Cell(1, 1), "theme");
  EXPECT_EQ(e.form->Model()->Grid().Cell(1, 2), "at the_end, der.");
  // Without them, as before: any case, inside words too.
  e.form->UndoStack()->undo();
  e.form->findChild<QCheckBox*>("MatchCase")->setChecked(false);
  e.form->findChild<QCheckBox*>("WholeWord")->setChecked(false);
  e.form->findChild<QPushButton*>("ReplaceAllButton")->click();
  EXPECT_EQ(e.form->findChild<QLabel*>("FindStatus")->text(), "6 replaced");
}

// The question before unsaved work goes, as a person meets it: each button
// has its key (Alt+D discards), and Enter saves.
TEST(TableEditor, TheSaveQuestionAnswersToItsMnemonics) {
  ui::QtDialogs dialogs;
  const auto answer_with = [&](int key, Qt::KeyboardModifiers mods) {
    auto* wait = new QTimer;
    QObject::connect(wait, &QTimer::timeout, [wait, key, mods] {
      for (QWidget* box : QApplication::topLevelWidgets())
        if (box->objectName() == "SaveQuestion" && box->isVisible()) {
          // Its mnemonics reach it once it is the active window.
          if (QApplication::activeWindow() != box) return box->activateWindow();
          wait->stop();
          wait->deleteLater();
          QTest::keyClick(box, Qt::Key(key), mods);
          return;
        }
    });
    wait->start(10);
    return dialogs.AskSave(nullptr, "Save the changes to t ?");
  };
  EXPECT_EQ(answer_with(Qt::Key_D, Qt::AltModifier), ui::Answer::kNo);
  EXPECT_EQ(answer_with(Qt::Key_S, Qt::AltModifier), ui::Answer::kYes);
  EXPECT_EQ(answer_with(Qt::Key_C, Qt::AltModifier), ui::Answer::kCancel);
  EXPECT_EQ(answer_with(Qt::Key_Return, Qt::NoModifier), ui::Answer::kYes);
}

// The workspace's code page is read by one rule in the editor and on the
// command line, the rule Qt's settings read the file by; a page this program
// does not know is said, not taken silently as 1252.
TEST(TableEditor, TheWorkspacesCodePageReadsAsTheCommandLineReadsIt) {
  struct Case {
    std::string ini;
    bool cyrillic;
    std::string warning;
  } cases[] = {
      {"[TablesEditor]\nCodePage = 1251\n", true, ""},
      {"[TablesEditor]\nCodePage=1252\nCodePage=1251\n", true, ""},
      {"[TablesEditor]\nCodePage=1251\n[Other]\nx=1\n[TablesEditor]\nCodePage=1252\n", false, ""},
      {"\xEF\xBB\xBF[TablesEditor]\r\nCodePage=1251\r\n", true, ""},
      {"[TablesEditor]\nCodePage=\"1251\"\n", true, ""},
      {" [TablesEditor] \n\tCodePage=1251 ; chosen in the editor\n", true, ""},
      {"[TablesEditor]\n;CodePage=1251\n", false, ""},
      {"[tableseditor]\nCodePage=1251\n", false, ""},
      {"[TablesEditor]\nCodePage=1250\n", false, "CodePage=1250 is not a code page this program knows"},
  };
  TempDir archives;
  const std::string archive = archives / "a.h4r";
  WriteAll(archive, ArchiveBuilder().Data("layers.\xE9t\xE9.h4d", GzipBytes("pixels"), 6).Build());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    ui::SetCodePage(ui::CodePage::Windows1252);
    Editor e;
    WriteAll(e.ws + "vantrel.ini", c.ini);
    // Qt's own reading of the file, the rule both follow.
    EXPECT_EQ(QSettings(QString::fromStdString(e.ws + "vantrel.ini"), QSettings::IniFormat)
                      .value("TablesEditor/CodePage")
                      .toString() == "1251",
              c.cyrillic);
    TableEditor editor(e.ws);
    EXPECT_EQ(editor.findChild<QComboBox*>("CodePageBox")->currentIndex(), c.cyrillic ? 1 : 0);
    QCoreApplication::processEvents();
    const QStringList messages = e.dialogs.Texts("message");
    if (c.warning.empty())
      EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    else
      EXPECT_TRUE(!messages.isEmpty() && messages.last().contains(QString::fromStdString(c.warning)));
    const RunResult r = RunProgram({Cli(), "extract", archive, "--workspace", e.ws});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(
        Exists(e.ws + "extracted/layers/" + (c.cyrillic ? "layers.\xD0\xB9t\xD0\xB9" : "layers.\xC3\xA9t\xC3\xA9")))
        << r.err;
    EXPECT_EQ(r.err.find(c.warning.empty() ? "vantrel.ini" : c.warning) != std::string::npos, !c.warning.empty())
        << r.err;
  }
  ui::SetCodePage(ui::CodePage::Windows1252);
}

// No save replaces a file unasked: Save over another existing file asks
// (No writes nothing), the table's own file changed on disk by another
// program is loaded again when nothing here is unsaved and asked about when
// something is, and each file is open in one window only (opening it again
// brings its window forward; the new window goes).
TEST(TableEditor, NoSaveDropsAFileOrAnotherWindowsWork) {
  Editor e;
  const std::string path = e.Open("t", TableFile({{"a", "b"}}));
  EXPECT_EQ(e.dialogs.asked.back().spec.initial_dir.toStdString(), e.ws + "extracted/table/");
  const std::string notes = e.ws + "notes.txt";
  WriteAll(notes, "my notes");
  e.dialogs.QueueFile(QString::fromStdString(notes));
  e.dialogs.replaces = {false};
  EXPECT_FALSE(e.form->SaveClick());
  EXPECT_EQ(e.dialogs.Texts("replace"), QStringList{QString::fromStdString(notes)});
  EXPECT_EQ(ReadAll(notes), "my notes");
  // Export starts beside the table, under its name.
  e.dialogs.QueueCancel();
  e.form->SaveasClick();
  EXPECT_EQ(e.dialogs.asked.back().spec.initial_dir.toStdString(), e.ws + "extracted/table/");
  EXPECT_EQ(e.dialogs.asked.back().spec.file_name, "t");

  // Changed on disk, nothing unsaved here: loaded again, no question.
  WriteAll(path, TableFile({{"from another program", "b"}}));
  e.form->CheckDisk();
  EXPECT_EQ(e.Text(0, 1), "from another program");
  EXPECT_FALSE(e.form->Vars().modified);
  // Changed again while a cell is edited here: asked; keeping the grid keeps it.
  e.form->Model()->setData(e.At(0, 2), "mine", Qt::EditRole);
  WriteAll(path, TableFile({{"third version", "b"}}));
  e.dialogs.answers = {ui::Answer::kNo};
  e.form->CheckDisk();
  ASSERT_EQ(e.dialogs.Texts("confirm").size(), 1);
  EXPECT_TRUE(e.dialogs.Texts("confirm")[0].contains("was changed on disk by another program"));
  EXPECT_TRUE(e.dialogs.asked.back().enter_says_no);  // Enter keeps the window's table
  EXPECT_EQ(e.Text(0, 1), "from another program");
  // A change the window has not looked at yet is asked about on Save.
  WriteAll(path, TableFile({{"fourth version", "b"}}));
  e.dialogs.QueueFile(QString::fromStdString(path));
  e.dialogs.confirms = {false};
  EXPECT_FALSE(e.form->SaveClick());
  EXPECT_TRUE(e.dialogs.Texts("confirm").last().contains("since this window read it"));
  EXPECT_TRUE(ReadAll(path) == TableFile({{"fourth version", "b"}}));
  e.dialogs.QueueFile(QString::fromStdString(path));
  e.dialogs.confirms = {true};
  EXPECT_TRUE(e.form->SaveClick());
  EXPECT_TRUE(ReadAll(path) == TableFile({{"from another program", "mine"}}));

  // A second window asked to open the same file: the first comes forward, the second goes.
  TableEditor second(e.ws);
  second.show();
  e.dialogs.QueueFile(QString::fromStdString(path));
  second.Open1Click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(second.isVisible());
  EXPECT_TRUE(second.Vars().table_path.empty());
  EXPECT_EQ(TableEditor::WindowHolding(path, nullptr), e.form.get());
}

// The table editor's close question is the save question (Save, Discard,
// Cancel: Alt+S, Alt+D, Alt+C), not Yes/No/Cancel.
TEST(TableEditor, ClosingAsksTheSaveQuestion) {
  TempDir dir;
  const std::string ws = dir.path().string() + "/";
  WriteAll(ws + "t", TableFile({{"a", "b"}}));
  TableEditor form(ws);  // the dialogs a person sees
  form.show();
  form.OpenTable(ws + "t");
  form.Model()->setData(form.Model()->index(0, 1), "changed", Qt::EditRole);
  QString asked;
  auto* wait = new QTimer;
  QObject::connect(wait, &QTimer::timeout, [wait, &asked] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible()) return;
    if (QApplication::activeWindow() != box) return box->activateWindow();  // its mnemonics reach it then
    wait->stop();
    wait->deleteLater();
    asked = box->objectName();
    QTest::keyClick(box, Qt::Key_D, Qt::AltModifier);
  });
  wait->start(10);
  EXPECT_TRUE(form.FormClose());
  EXPECT_EQ(asked, "SaveQuestion");
  EXPECT_TRUE(ReadAll(ws + "t") == TableFile({{"a", "b"}}));
}
