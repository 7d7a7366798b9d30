// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer window, driven offscreen through scripted dialogs: opening,
// filtering, sorting, the enabling rule, extraction commands, grey rows.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <random>

#include "codepage.h"
#include "dialogs.h"
#include "explorer/core/extract.h"
#include "explorer/core/inspect.h"
#include "explorer/core/listing.h"
#include "explorer/core/preview.h"
#include "explorer/ui/entry_model.h"
#include "explorer/ui/main_window.h"
#include "explorer/ui/preview_pane.h"
#include "fixtures.h"
#include "h4r/record.h"
#include "image/decode.h"
#include "imagefiles.h"
#include "platform/registry.h"
#include "screenshots.h"
#include "table/table_file.h"
#include "testsupport.h"
#include "waits.h"
#include "widgets.h"

using namespace vantrel;
using namespace vantrel::test;
using namespace vantrel::ui;

namespace {

struct Window {
  TempDir dir;
  Session vars;
  ScriptedDialogs dialogs;
  NoGame registry;
  std::unique_ptr<MainWindow> form;
  Window() {
    QSettings().clear();  // each test starts without recent archives, last folders or a kept size
    form = std::make_unique<MainWindow>(vars, dialogs, registry, dir.path());
  }

  template <class T>
  T* Find(const char* name) {
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString Cell(int row, int col) { return form->Model()->index(row, col).data().toString(); }
  QStringList Column(int col) {
    QStringList out;
    for (int r = 0; r < int(form->Model()->Rows().size()); ++r) out << Cell(r, col);
    return out;
  }
  std::string Archive(const std::string& name, const std::string& bytes) {
    WriteAll(dir / name, bytes);
    return dir / name;
  }
  void Open(const std::string& path) {
    dialogs.QueueFile(QString::fromStdString(path));
    form->OpenDataClick();
  }
};

std::string Sample() {
  return ArchiveBuilder()
      .Data("table.one.h4d", GzipBytes(TextBytes(10000)), 10000, "dev\\tables\\")
      .Data("sound.two.h4d", SoundPayload("MP3"), 22, "dev\\sound\\")
      .Extra("adv_object.tree.h4d", "adv_object.base.h4d", 99)
      .Data("table.three.h4d", GzipBytes("3"), 1, "dev\\tables\\")
      .Data("bink.nine.h4d", std::string(900, 'b'), 900, "", 1)
      .Build();
}

}  // namespace

TEST(MainWindow, ControlsCaptionsAndStartState) {
  Window w;
  EXPECT_EQ(w.form->windowTitle(), " Vantrel v1.4 ");
  EXPECT_EQ(w.Find<QLabel>("Label4")->text(), "Unknown");
  EXPECT_EQ(w.Find<QLabel>("Label3")->text(), "Game version:");
  EXPECT_EQ(w.Find<QLabel>("Label1")->text(), "Packed entries:");
  EXPECT_EQ(w.Find<QLabel>("Label2")->text(), "");
  EXPECT_EQ(w.Find<QLabel>("Label1")->toolTip(), QString::fromUtf8("Кол-во запакованных файлов"));
  QComboBox* filter = w.Find<QComboBox>("FilterBox");
  ASSERT_EQ(filter->count(), 20);
  EXPECT_EQ(filter->itemText(4), "Movies (bik)");
  EXPECT_EQ(filter->itemText(19), "Bitmaps");
  EXPECT_EQ(filter->toolTip(), QString::fromUtf8("Фильтровать по типу ресурса"));
  EXPECT_FALSE(w.Find<QProgressBar>("PrBar")->isVisible());
  QTableView* grid = w.Find<QTableView>("AGrid");
  EXPECT_EQ(grid->palette().color(QPalette::Base), QColor(244, 248, 255));
  EXPECT_EQ(grid->columnWidth(4), 210);
  EXPECT_EQ(w.form->Model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "Comments  (Developers path)");
  EXPECT_EQ(w.form->centralWidget()->size(), QSize(772, 506));
  for (const char* name :
       {"OpenData", "Exit1", "MainExtrCur", "MainExtrAll", "About1", "Extractcurrent2", "Extractall1"})
    w.Find<QAction>(name);
  for (const char* name : {"File1", "Edit1", "Plugins1", "Help1", "PopMenu"}) w.Find<QMenu>(name);
  EXPECT_EQ(w.Find<QMenu>("Plugins1")->title(), "&Plugins");    // Alt+P
  EXPECT_TRUE(w.Find<QMenu>("Plugins1")->actions().isEmpty());  // no plug-in files here
  for (const char* f : {"extracted", "packed", "presets"}) EXPECT_TRUE(fs::is_directory(w.dir.path() / f));
}

TEST(MainWindow, OpenListsTheArchive) {
  Window w;
  w.Open(w.Archive("a.h4r", Sample()));
  ASSERT_EQ(w.dialogs.asked.size(), 1u);
  const FileDialogSpec& spec = w.dialogs.asked[0].spec;
  EXPECT_EQ(spec.title, "Select Heroes IV data file");
  EXPECT_EQ(spec.filter, "Heroes IV data files|*.h4r|All files|*.*");
  EXPECT_EQ(spec.filter_index, 1);
  EXPECT_EQ(spec.initial_dir.toStdString(), w.vars.game_data_folder);
  EXPECT_EQ(w.form->windowTitle(), " Vantrel v1.4  - a.h4r");
  EXPECT_EQ(w.Find<QLabel>("Label2")->text(), "5");
  EXPECT_EQ(w.form->Model()->rowCount(), 5);
  EXPECT_EQ(w.Column(4),
            (QStringList{"table.one", "sound.two", "adv_object.tree  ,  adv_object.base", "table.three", "bink.nine"}));
  EXPECT_EQ(w.Cell(2, 0), "0");
  EXPECT_EQ(w.Cell(2, 2), "0");
  EXPECT_EQ(w.Cell(2, 5), "Extra objects");
  EXPECT_EQ(w.Cell(4, 1), "900");
  // The extra-object row is grey with black text; the others keep the grid's colours.
  const QModelIndex grey = w.form->Model()->index(2, 3);
  EXPECT_EQ(grey.data(Qt::BackgroundRole).value<QColor>(), QColor(220, 220, 220));
  EXPECT_EQ(grey.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
  EXPECT_FALSE(w.form->Model()->index(1, 3).data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(w.Find<QProgressBar>("PrBar")->isVisible());
  // Cancelled: nothing changes.
  w.dialogs.QueueCancel();
  w.form->OpenDataClick();
  EXPECT_EQ(w.form->Model()->rowCount(), 5);
  EXPECT_EQ(w.form->windowTitle(), " Vantrel v1.4  - a.h4r");
}

TEST(MainWindow, FilterBeforeAndAfterOpening) {
  Window w;
  QComboBox* filter = w.Find<QComboBox>("FilterBox");
  filter->setCurrentIndex(3);
  w.form->FilterBoxChange(3);  // no archive yet: back to "All items"
  EXPECT_EQ(filter->currentIndex(), 0);
  EXPECT_EQ(w.form->Model()->rowCount(), 24);

  w.Open(w.Archive("a.h4r", Sample()));
  filter->setCurrentIndex(1);
  w.form->FilterBoxChange(1);
  EXPECT_EQ(w.Column(4), (QStringList{"table.one", "table.three"}));
  EXPECT_EQ(w.Find<QLabel>("Label2")->text(), "2");
  filter->setCurrentIndex(5);  // Maps: nothing
  w.form->FilterBoxChange(5);
  EXPECT_EQ(w.Find<QLabel>("Label2")->text(), "0");
  EXPECT_EQ(w.form->Model()->rowCount(), 1);  // one empty row
  EXPECT_EQ(w.Cell(0, 0), "");
  // A second archive shows everything and resets the filter.
  filter->setCurrentIndex(3);
  w.form->FilterBoxChange(3);
  w.Open(w.Archive("b.h4r", ArchiveBuilder().Data("table.b.h4d", GzipBytes("b"), 1).Build()));
  EXPECT_EQ(filter->currentIndex(), 0);
  EXPECT_EQ(w.Column(4), QStringList{"table.b"});
  EXPECT_EQ(w.form->windowTitle(), " Vantrel v1.4  - b.h4r");
}

TEST(MainWindow, HeaderClicksSortRowsWhole) {
  Window w;
  w.Open(w.Archive("a.h4r", Sample()));
  auto rows_consistent = [&] {
    for (int r = 0; r < 5; ++r) {
      const auto row = w.form->Model()->Row(r);
      EXPECT_EQ(w.Cell(r, 4).toStdString().substr(0, row->object_name.size()), row->object_name);
    }
  };
  // The first click sorts descending; unpacked sizes compare as numbers (10000 > 900 > 22).
  w.form->AGridClickCell(0, 2);
  EXPECT_EQ(w.Column(2), (QStringList{"10000", "900", "22", "1", "0"}));
  rows_consistent();
  // The direction alternates with every click, whatever the column.
  w.form->AGridClickCell(0, 4);
  EXPECT_EQ(w.Column(4),
            (QStringList{"adv_object.tree  ,  adv_object.base", "bink.nine", "sound.two", "table.one", "table.three"}));
  w.form->AGridClickCell(0, 4);
  EXPECT_EQ(w.Column(4).first(), "table.three");
  w.form->AGridClickCell(0, 0);
  EXPECT_EQ(w.Column(0).first(), "0");  // ascending: the extra row's 0 first
  rows_consistent();
  QHeaderView* header = w.Find<QTableView>("AGrid")->horizontalHeader();
  EXPECT_TRUE(header->isSortIndicatorShown());
  // A right click on a header cell sorts too (then the pop-up opens).
  w.form->show();
  const QPoint cell(header->sectionViewportPosition(1) + 5, 5);
  QTest::mousePress(header->viewport(), Qt::RightButton, {}, cell);
  const QStringList sizes = w.Column(1);
  EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end(), [](const QString& a, const QString& b) {
    return a.toULongLong() > b.toULongLong();
  })) << sizes.join(",").toStdString();
  w.form->findChild<QMenu*>("PopMenu")->hide();
}

TEST(MainWindow, ExtractionCommandsAndTheirEnabling) {
  Window w;
  QAction* cur = w.Find<QAction>("MainExtrCur");
  w.form->Edit1Click();
  EXPECT_FALSE(cur->isEnabled());  // nothing open
  const std::string path = w.Archive("a.h4r", Sample());
  w.Open(path);
  w.form->Edit1Click();
  EXPECT_TRUE(cur->isEnabled());
  EXPECT_TRUE(w.Find<QAction>("MainExtrAll")->isEnabled());

  // Double-click: the question names the entry; No writes nothing, Yes extracts.
  w.dialogs.confirms = {false, true};
  w.form->AGridDblClickCell(1, 2);
  EXPECT_FALSE(Exists(w.dir / "extracted/table/table.one"));
  w.form->AGridDblClickCell(1, 2);
  EXPECT_EQ(w.dialogs.Texts("confirm"), (QStringList{"Extract file  table.one  ?", "Extract file  table.one  ?"}));
  EXPECT_EQ(ReadAll(w.dir / "extracted/table/table.one"), TextBytes(10000));
  EXPECT_TRUE(w.dialogs.Texts("message").isEmpty());  // nothing shown after a single extraction
  // The extra-object row and the header row do nothing, not even ask.
  w.form->AGridDblClickCell(3, 0);
  w.form->AGridDblClickCell(0, 0);
  EXPECT_EQ(w.dialogs.Texts("confirm").size(), 2);
  // Right button: the row under the pointer becomes current, Extract current takes it.
  w.form->AGridMouseDown(Qt::RightButton, 2, 1);
  EXPECT_EQ(w.vars.current.object_name, "sound.two");
  w.dialogs.confirms = {true};
  w.form->MainExtrCurClick();
  EXPECT_EQ(ReadAll(w.dir / "extracted/sound/sound.two.mp3"), "MP3");

  // Extract all: No stops, Yes extracts every listed row and says so.
  fs::remove_all(w.dir.path() / "extracted/table");
  w.dialogs.confirms = {false};
  w.form->MainExtrAllClick();
  EXPECT_FALSE(Exists(w.dir / "extracted/table/table.three"));
  w.dialogs.confirms = {true};
  w.form->MainExtrAllClick();
  EXPECT_EQ(w.dialogs.Texts("confirm").last().toStdString(),
            "Extract all files ?\n\n4 entries into " + w.vars.workspace + "extracted.");
  EXPECT_EQ(w.dialogs.Texts("message"),
            QStringList{QString::fromStdString("All files sucesfully extracted.\nExtracted 4 entries to " +
                                               w.vars.workspace + "extracted.")});
  EXPECT_EQ(w.dialogs.asked.back().caption, "Vantrel");
  EXPECT_EQ(ReadAll(w.dir / "extracted/table/table.three"), "3");
  EXPECT_EQ(ReadAll(w.dir / "extracted/bink/bink.nine.bik"), std::string(900, 'b'));
  EXPECT_FALSE(w.Find<QProgressBar>("PrBar")->isVisible());

  // Only extra-object rows listed: enabled, but nothing happens.
  w.Open(w.Archive("x.h4r", ArchiveBuilder().Extra("adv_object.x.h4d", "adv_object.y.h4d").Build()));
  w.form->Edit1Click();
  EXPECT_TRUE(cur->isEnabled());
  w.form->AGridMouseDown(Qt::RightButton, 1, 0);
  const int asked = int(w.dialogs.asked.size());
  w.form->MainExtrCurClick();
  EXPECT_EQ(int(w.dialogs.asked.size()), asked);
  // A filter matching nothing: disabled.
  w.Find<QComboBox>("FilterBox")->setCurrentIndex(1);
  w.form->FilterBoxChange(1);
  w.form->Edit1Click();
  EXPECT_FALSE(cur->isEnabled());
}

TEST(MainWindow, FailuresAreShown) {
  Window w;
  // An archive that can't be opened: the error, an empty grid, no count, caption kept.
  w.Open(w.dir / "missing.h4r");
  EXPECT_EQ(w.dialogs.Texts("error"),
            QStringList{QString::fromStdString("Cannot open file " + (w.dir / "missing.h4r"))});
  EXPECT_EQ(w.Find<QLabel>("Label2")->text(), "");
  EXPECT_EQ(w.form->windowTitle(), " Vantrel v1.4 ");
  EXPECT_EQ(w.Cell(0, 0), "");
  // A damaged archive: the rows before the damage and the damage named.
  const std::string sample = Sample();
  w.Open(w.Archive("cut.h4r", sample.substr(0, 70)));  // inside record 2
  EXPECT_EQ(w.form->Model()->Rows().size(), 1u);
  EXPECT_TRUE(w.dialogs.Texts("error").last().contains("record 2 of 5"));
  // Extract all with a damaged entry names it instead of claiming success.
  std::string bad = sample;
  bad[sample.find("\x1f\x8b") + 3] = char(0xE0);
  w.Open(w.Archive("bad.h4r", bad));
  w.dialogs.confirms = {true};
  w.form->MainExtrAllClick();
  const QString msg = w.dialogs.Texts("message").last();
  EXPECT_TRUE(msg.startsWith("1 of 4 files could not be extracted:")) << msg.toStdString();
  EXPECT_TRUE(msg.contains("table.one: the packed data is damaged")) << msg.toStdString();
  // The archive vanished between listing and Extract all.
  fs::remove(w.dir / "bad.h4r");
  w.dialogs.confirms = {true};
  w.form->MainExtrAllClick();
  EXPECT_EQ(w.dialogs.Texts("error").last().toStdString(), "Cannot open file " + (w.dir / "bad.h4r"));
  EXPECT_FALSE(w.Find<QProgressBar>("PrBar")->isVisible());
}

TEST(MainWindow, AboutBox) {
  Window w;
  QTimer::singleShot(0, [] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->objectName(), "AboutForm");
    EXPECT_EQ(about->size(), QSize(252, 132));
    QStringList texts;
    for (QLabel* l : about->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("Vantrel"));
    EXPECT_TRUE(texts.contains("Version 1.4 beta"));
    EXPECT_TRUE(texts.contains("Free software: GPL-3.0-or-later"));
    for (QLabel* l : about->findChildren<QLabel*>())
      EXPECT_TRUE(QRect(QPoint(), about->size()).contains(l->geometry())) << l->text().toStdString();
    EXPECT_EQ(about->findChild<QPushButton*>()->text(), "Ok");
    QTest::keyClick(about, Qt::Key_Escape);
  });
  w.form->About1Click();  // returns once Esc closed the box
}

TEST(MainWindow, AnArchiveChangedSinceListingIsNotExtracted) {
  Window w;
  const std::string path = w.Archive("mod.h4r", Sample());
  w.Open(path);
  // The mod packer makes a new archive under the same name meanwhile.
  WriteAll(w.dir / "new.h4r", ArchiveBuilder().Data("table.other.h4d", GzipBytes("other"), 5).Build());
  fs::rename(w.dir / "new.h4r", path);
  const QString changed = QString::fromStdString(path + " changed since it was listed; open it again");
  w.dialogs.confirms = {true, true};
  w.form->MainExtrAllClick();
  w.form->AGridDblClickCell(1, 0);
  EXPECT_EQ(w.dialogs.Texts("error"), (QStringList{changed, changed}));
  EXPECT_TRUE(w.dialogs.Texts("message").isEmpty());
  EXPECT_FALSE(Exists(w.dir / "extracted/table"));
  EXPECT_FALSE(w.Find<QProgressBar>("PrBar")->isVisible());
  // Opened again, it is the listed archive.
  w.Open(path);
  w.dialogs.confirms = {true};
  w.form->MainExtrAllClick();
  EXPECT_TRUE(w.dialogs.Texts("message").last().startsWith("All files sucesfully extracted.\nExtracted "));
  EXPECT_EQ(ReadAll(w.dir / "extracted/table/table.other"), "other");
}

TEST(MainWindow, MillionsOfRecordsAreKeptCompactly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "memory figures of the sanitizer build are not those of the program";
#else
  Window w;
  // A 64 MiB index of all-zero records: 2,581,110 extra objects without names.
  const std::string path = w.dir / "zeros.h4r";
  std::string head("H4R\x05\x08\x00\x00\x00", 8);
  const uint32_t count = (64u << 20) / 26;
  for (int i = 0; i < 4; ++i) head += char((count >> (8 * i)) & 0xFF);
  WriteAll(path, head);
  fs::resize_file(path, 12 + (64u << 20));
  auto peak_kib = [] {
    const std::string status = ReadAll("/proc/self/status");
    return std::atol(status.c_str() + status.find("VmHWM:") + 6);
  };
  WriteAll("/proc/self/clear_refs", "5");  // the peak starts again from here
  const long before = peak_kib();
  w.Open(path);
  EXPECT_EQ(w.Find<QLabel>("Label2")->text(), QString::number(count));
  EXPECT_EQ(w.Cell(int(count) - 1, 4), "  ,  ");
  EXPECT_EQ(w.Cell(int(count) - 1, 5), "Extra objects");
  // 32 bytes of numbers and 5 of text a row, kept in blocks: about
  // 110 MiB at the peak here, where a row of three strings took some 400 MiB.
  EXPECT_LT(peak_kib() - before, 150 * 1024);
#endif
}

TEST(MainWindow, TheCurrentRowFollowsItsEntryThroughASort) {
  Window w;
  w.Open(w.Archive("a.h4r", Sample()));
  QTableView* grid = w.Find<QTableView>("AGrid");
  // Row 4 (table.three) is current; a click on the name header sorts.
  grid->setCurrentIndex(w.form->Model()->index(3, 1));
  ASSERT_EQ(w.Cell(3, 4), "table.three");
  w.form->AGridClickCell(0, 4);
  ASSERT_EQ(w.Column(4).indexOf("table.three"), 0);  // it moved
  EXPECT_EQ(w.Cell(grid->currentIndex().row(), 4), "table.three");
  w.dialogs.confirms = {true};
  w.form->MainExtrCurClick();
  EXPECT_EQ(w.dialogs.Texts("confirm"), QStringList{"Extract file  table.three  ?"});
  EXPECT_EQ(ReadAll(w.dir / "extracted/table/table.three"), "3");
  EXPECT_FALSE(Exists(w.dir / "extracted/table/table.one"));
}

TEST(MainWindow, TheFilterListShowsTenItemsAtATime) {
  Window w;
  w.form->show();
  QComboBox* filter = w.Find<QComboBox>("FilterBox");
  filter->showPopup();
  QAbstractItemView* list = filter->view();
  const int row = list->sizeHintForRow(0);
  ASSERT_GT(row, 0);
  EXPECT_LE(list->height(), 11 * row);
  EXPECT_GE(list->height(), 9 * row);
  filter->hidePopup();
}

// The model's sort against a plain stable sort by the grid's rule (numbers as
// numbers; texts blanks first, then without regard to ASCII case, then by
// bytes; equal keys in their old order), on rows made to hit every branch:
// texts equal but for case, sharing more than eight bytes, one a prefix of
// another, holding NUL, blank; numbers equal and at both ends of the range.
TEST(EntryModelSort, MatchesTheGridRuleForEveryColumnBothWays) {
  std::mt19937 rng(11);
  const std::vector<std::string> parts = {
      "a", "A", "b", "table.", "TABLE.", "long_shared_prefix_", std::string(1, '\0'), "z", "Z9", "~", "\xE9"};
  auto text = [&](int max_parts) {
    std::string t;
    for (int k = int(rng() % (max_parts + 1)); k > 0; --k) t += parts[rng() % parts.size()];
    return t;
  };
  const std::vector<uint32_t> numbers = {0, 1, 7, 0xFFFFFFFFu, 0x80000000u, 7};
  EntryList list;
  for (int i = 0; i < 3000; ++i) {
    EntryRow r;
    r.offset = numbers[rng() % numbers.size()] | 1;  // not an extra object: numbers show
    r.stored_size = numbers[rng() % numbers.size()];
    r.unpacked_size = uint32_t(rng() % 5);
    r.object_type = text(2);
    r.object_name = r.object_type + "." + text(4);
    r.developer_path = text(3);
    list.AddEntryRow(r, i + 1);
  }
  auto fold = [](std::string_view s) {
    std::string f(s);
    for (char& c : f) c = char(std::tolower(static_cast<unsigned char>(c)));
    return f;
  };
  for (int column = 0; column < kEntryColumns; ++column) {
    for (bool descending : {false, true}) {
      ui::EntryModel model;
      EntryList copy;
      for (size_t i = 0; i < list.size(); ++i) copy.AddEntryRow(list.At(i), int(i) + 1);
      model.SetListing(std::move(copy));
      std::vector<EntryRow> want = list.ToVector();
      auto less = [&](const EntryRow& a, const EntryRow& b) {
        if (IsNumberColumn(column)) return std::stoull(a.Cell(column)) < std::stoull(b.Cell(column));
        const std::string x = a.Cell(column), y = b.Cell(column);
        const std::string fx = fold(x), fy = fold(y);
        const size_t n = std::min(fx.size(), fy.size());
        if (const int c = fx.compare(0, n, fy, 0, n)) return c < 0;
        if (fx.size() != fy.size()) return fx.size() < fy.size();
        return x < y;
      };
      std::stable_sort(want.begin(), want.end(),
                       [&](const EntryRow& a, const EntryRow& b) { return descending ? less(b, a) : less(a, b); });
      model.Sort(column, descending);
      ASSERT_EQ(model.Rows().size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) {
        const EntryRow got = model.Rows().At(i);
        ASSERT_TRUE(got.object_name == want[i].object_name && got.developer_path == want[i].developer_path &&
                    got.offset == want[i].offset && got.stored_size == want[i].stored_size)
            << "column " << column << (descending ? " descending" : " ascending") << ", row " << i;
      }
    }
  }
}

TEST(MainWindow, SearchNarrowsTheRowsAndExtractSelectedTakesThem) {
  Window w;
  // 100,000 entries: tables and sounds with numbered names.
  ArchiveBuilder big;
  const std::string member = GzipBytes("t");
  for (int i = 0; i < 100000; ++i) {
    const std::string n = std::to_string(i);
    if (i % 2)
      big.Data("sound.Chime_" + n + ".h4d", SoundPayload("s" + n), 0);
    else
      big.Data("table.names_" + n + ".h4d", member, 1);
  }
  big.Extra("adv_object.tree.h4d", "adv_object.names_base.h4d");
  w.Open(w.Archive("big.h4r", big.Build()));
  QLabel* count = w.Find<QLabel>("Label2");
  QLineEdit* search = w.Find<QLineEdit>("SearchBox");
  EXPECT_EQ(count->text(), "100001");

  // Each keystroke filters the listed rows through the model, quickly.
  double slowest = 0;
  for (const char* text : {"c", "cH", "cHi", "cHim", "cHime_9999", "cHime_9999*", "cHime_9999?"}) {
    QElapsedTimer t;
    t.start();
    search->setText(text);
    slowest = std::max(slowest, t.nsecsElapsed() / 1e9);
  }
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(slowest, 0.05);
#endif
  // "chime_9999?" holds chime_99991 ... 99999 (odd ones are sounds): 5 rows.
  EXPECT_EQ(w.form->Model()->ShownCount(), 5u);
  EXPECT_EQ(count->text(), "5 of 100001");
  EXPECT_EQ(w.Cell(0, 4), "sound.Chime_99991");
  EXPECT_EQ(w.form->Model()->rowCount(), 5);
  // The extra object is found by its own name, not its link's.
  search->setText("names_b");
  EXPECT_EQ(w.form->Model()->ShownCount(), 0u);
  search->setText("tree");
  EXPECT_EQ(w.Cell(0, 3), "adv_object");

  // Combined with the kind filter (which lists again): the search stays.
  search->setText("names_1234");
  EXPECT_EQ(count->text(), "6 of 100001");  // names_1234 and names_12340 ... names_12348 (even ones are tables)
  w.Find<QComboBox>("FilterBox")->setCurrentIndex(0);
  const int sound_item = [] {
    for (int i = 0; i < kKindFilterItems; ++i)
      if (std::string(kKindFilter[i].object_type) == "sound") return i;
    return -1;
  }();
  ASSERT_GE(sound_item, 0);
  w.form->FilterBoxChange(sound_item);
  EXPECT_EQ(count->text(), "0 of 50000");
  search->setText("chime_1234");
  EXPECT_EQ(count->text(), "5 of 50000");  // Chime_12341 ... Chime_12349

  // A sort keeps the search; Extract selected takes the selected shown rows.
  w.form->AGridClickCell(0, 4);  // by name; the first click sorts descending
  EXPECT_EQ(w.Cell(0, 4), "sound.Chime_12349");
  EXPECT_EQ(w.Cell(1, 4), "sound.Chime_12347");
  QTableView* grid = w.Find<QTableView>("AGrid");
  grid->selectionModel()->select(w.form->Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  grid->selectionModel()->select(w.form->Model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  w.form->Edit1Click();
  EXPECT_TRUE(w.Find<QAction>("MainExtrSel")->isEnabled());
  w.dialogs.confirms = {true};
  w.form->MainExtrSelClick();
  EXPECT_EQ(w.dialogs.Texts("confirm").last(), "Extract 2 selected files ?");
  EXPECT_EQ(w.dialogs.Texts("message").last().toStdString(),
            "All files sucesfully extracted.\nExtracted 2 entries to " + w.vars.workspace + "extracted.");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(w.dir.path() / "extracted/sound")) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"sound.Chime_12343.mp3", "sound.Chime_12347.mp3"}));
  EXPECT_EQ(ReadAll(w.dir / "extracted/sound/sound.Chime_12343.mp3"), "s12343");
  // Extract all, while searching, takes every shown row.
  w.dialogs.confirms = {true};
  w.form->MainExtrAllClick();
  size_t extracted = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(w.dir.path() / "extracted/sound")) ++extracted;
  EXPECT_EQ(extracted, 5u);
  // Clearing the search shows every listed row again.
  search->clear();
  EXPECT_EQ(count->text(), "50000");
}

TEST(MainWindow, VerifyArchiveShowsTheSummaryOrTheBadEntries) {
  Window w;
  const std::string path = w.Archive("a.h4r", Sample());
  w.Open(path);
  w.form->MainVerifyClick();
  EXPECT_EQ(w.dialogs.Texts("message").last(), QString::fromStdString(path + ": all 5 entries hold together."));
  std::string bad = Sample();
  std::vector<h4r::Record> recs;
  ASSERT_TRUE(h4r::ParseIndex(bad, recs).Ok());
  bad[recs[0].offset + recs[0].stored - 8] ^= 1;
  WriteAll(path, bad);
  w.Open(path);
  w.form->MainVerifyClick();
  const QString shown = w.dialogs.Texts("message").last();
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(path + ": 1 of 5 entries are bad."))) << shown.toStdString();
  EXPECT_TRUE(shown.contains("table.one: the packed data is damaged: wrong CRC-32")) << shown.toStdString();
  WriteAll(path, bad.substr(0, 20));
  w.form->MainVerifyClick();
  EXPECT_TRUE(w.dialogs.Texts("error").last().contains("damaged archive"))
      << w.dialogs.Texts("error").last().toStdString();
  EXPECT_FALSE(w.Find<QProgressBar>("PrBar")->isVisible());
}

// Driven through real mouse and key events, as a user would.
TEST(MainWindow, RightClickKeepsTheSelectionAndTheKeyboardDrivesTheGrid) {
  Window w;
  ArchiveBuilder builder;
  for (int i = 0; i < 6; ++i) builder.Data("table.t" + std::to_string(i) + ".h4d", GzipBytes("x"), 1);
  w.Open(w.Archive("six.h4r", builder.Build()));
  w.form->show();
  w.form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
  QTableView* grid = w.Find<QTableView>("AGrid");
  const auto centre = [&](int row) { return grid->visualRect(w.form->Model()->index(row, 4)).center(); };
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(3));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(4));
  ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 3);
  // A right click on a selected row keeps the three and makes it current.
  QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, centre(3));
  EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 3);
  EXPECT_EQ(grid->currentIndex().row(), 3);
  w.dialogs.confirms = {true};
  w.form->MainExtrSelClick();
  EXPECT_EQ(w.dialogs.Texts("confirm").last(), "Extract 3 selected files ?");
  // On a row outside the selection, that row alone.
  QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, centre(5));
  EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(grid->currentIndex().row(), 5);

  // Enter extracts the current row, as a double-click does.
  grid->setFocus();
  w.dialogs.confirms = {true};
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(w.dialogs.Texts("confirm").last(), "Extract file  table.t5  ?");
  EXPECT_TRUE(Exists(w.dir / "extracted/table/table.t5"));

  // Ctrl+A selects every row.
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 6);

  // Ctrl+F puts the cursor in the search box; another archive clears the search.
  QLineEdit* search = w.Find<QLineEdit>("SearchBox");
  QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(search->hasFocus());
  QTest::keyClicks(search, "t2");
  EXPECT_EQ(w.Find<QLabel>("Label2")->text(), "1 of 6");
  w.Open(w.Archive("again.h4r", builder.Build()));
  EXPECT_EQ(search->text(), "");
  EXPECT_EQ(w.Find<QLabel>("Label2")->text(), "6");

  // F5 reads the archive again: rows added meanwhile are listed.
  builder.Data("table.t6.h4d", GzipBytes("y"), 1);
  w.Archive("again.h4r", builder.Build());
  QTest::keyClick(grid, Qt::Key_F5);
  EXPECT_EQ(w.Find<QLabel>("Label2")->text(), "7");
  // Ctrl+O asks for an archive; Ctrl+Q closes the window.
  const int asked = int(w.dialogs.Texts("open").size());
  QTest::keyClick(grid, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(int(w.dialogs.Texts("open").size()), asked + 1);
  QTest::keyClick(grid, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(w.form->isVisible());
}

// Under a dark system palette (Fusion, light text on dark bases) every grid
// cell still reads: text and background are set together.
TEST(MainWindow, TheGridReadsUnderADarkPalette) {
  const QPalette before = QApplication::palette();
  const QString style = QApplication::style()->name();
  QApplication::setStyle("Fusion");
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(53, 53, 53));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(35, 35, 35));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(53, 53, 53));
  dark.setColor(QPalette::ButtonText, Qt::white);
  QApplication::setPalette(dark);
  {
    Window w;
    w.Open(w.Archive("a.h4r", Sample()));
    QTableView* grid = w.Find<QTableView>("AGrid");
    for (int row : {0, 2}) {  // a data row and the extra object's grey row
      const QModelIndex i = w.form->Model()->index(row, 4);
      const QVariant fg = i.data(Qt::ForegroundRole), bg = i.data(Qt::BackgroundRole);
      const QColor text = fg.isValid() ? fg.value<QColor>() : grid->palette().color(QPalette::Text);
      const QColor base = bg.isValid() ? bg.value<QColor>() : grid->palette().color(QPalette::Base);
      EXPECT_GE(ContrastRatio(text, base), 4.5)
          << "row " << row << ": " << text.name().toStdString() << " on " << base.name().toStdString();
      // The grid follows the dark palette: no light cells in a dark window.
      EXPECT_LT(base.lightness(), 128) << "row " << row << ": " << base.name().toStdString();
    }
    w.form->show();
    grid->setCurrentIndex(w.form->Model()->index(4, 4));  // the bink entry: its first bytes beside the grid
    w.form->PreviewCurrent();
    SaveScreenshot(w.form.get(), "explorer-dark.png");
  }
  QApplication::setPalette(before);
  QApplication::setStyle(style);
}

// An archive dropped from a file manager opens; other files are not taken.
TEST(MainWindow, ADroppedArchiveOpens) {
  Window w;
  const std::string archive = w.Archive("dropped.H4R", Sample());
  WriteAll(w.dir / "notes.txt", "x");
  const auto drop = [&](const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &enter);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    if (enter.isAccepted()) QApplication::sendEvent(w.form.get(), &dropped);
    return enter.isAccepted();
  };
  EXPECT_FALSE(drop(w.dir / "notes.txt"));
  EXPECT_EQ(w.form->Model()->Rows().size(), 0u);
  EXPECT_TRUE(drop(archive));
  EXPECT_EQ(w.form->Model()->Rows().size(), 5u);
  EXPECT_TRUE(w.form->windowTitle().endsWith("dropped.H4R"));
}

// The per-user settings: recent archives (File > Open recent, 8 at most), the
// Open dialog's last folder, the window's size and place.
TEST(MainWindow, RemembersRecentArchivesTheLastFolderAndItsSize) {
  Window w;
  fs::create_directories(w.dir.path() / "mods");
  const std::string first = w.Archive("mods/first.h4r", Sample()), second = w.Archive("second.h4r", Sample());
  w.Open(first);
  w.Open(second);
  EXPECT_EQ(w.dialogs.asked.back().spec.initial_dir.toStdString(), (w.dir.path() / "mods").string() + "/");
  QMenu* recent = w.Find<QMenu>("OpenRecent1");
  emit recent->aboutToShow();
  ASSERT_EQ(recent->actions().size(), 2);
  EXPECT_EQ(recent->actions()[0]->text().toStdString(), second);
  EXPECT_EQ(recent->actions()[1]->text().toStdString(), first);
  recent->actions()[1]->trigger();  // opens it again, and it moves to the top
  EXPECT_TRUE(w.form->windowTitle().endsWith("first.h4r"));
  emit recent->aboutToShow();
  EXPECT_EQ(recent->actions()[0]->text().toStdString(), first);
  for (int i = 0; i < 10; ++i) w.Open(w.Archive("n" + std::to_string(i) + ".h4r", Sample()));
  emit recent->aboutToShow();
  EXPECT_EQ(recent->actions().size(), 8);

  // Grown and closed, the next window comes back at that size; the grid takes the space.
  w.form->show();
  w.form->resize(1000, 700);
  const int grid_width = w.Find<QTableView>("AGrid")->width() + w.form->Preview()->width();
  EXPECT_GT(grid_width, 900);
  w.form->close();
  MainWindow again(w.vars, w.dialogs, w.registry, w.dir.path());
  EXPECT_EQ(again.size(), QSize(1000, 700));
}

// Each menu opens with Alt and its underlined letter.
TEST(MainWindow, MenusOpenWithTheirMnemonics) {
  for (const auto& [key, menu] : {std::pair{Qt::Key_F, "File1"}, {Qt::Key_A, "Edit1"}, {Qt::Key_H, "Help1"}}) {
    Window w;
    w.form->show();
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    QTest::keyClick(w.Find<QTableView>("AGrid"), key, Qt::AltModifier);
    EXPECT_TRUE(w.Find<QMenu>(menu)->isVisible()) << menu;
  }
}

namespace {
// Watches a long run from inside it: the timer ticks only while the window
// handles events during the work. Once the bar has moved, it asks the grid
// to repaint, checks on the next tick that it was painted, tries a click on
// the grid (held back), and then clicks Cancel as a user would.
struct MidRun : QObject {
  QProgressBar* bar;
  QPushButton* cancel;
  QTableView* grid;
  QTimer timer;
  int ticks_moving = 0, paints = 0, paints_before = -1;
  bool painted_during_run = false, clicked = false, held_back = false;
  MidRun(QProgressBar* b, QPushButton* c, QTableView* g) : bar(b), cancel(c), grid(g) {
    grid->viewport()->installEventFilter(this);
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
    timer.start();
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
  void Tick() {
    if (!bar->isVisible() || bar->value() == 0 || clicked) return;
    if (++ticks_moving == 1) {
      SaveScreenshot(grid->window(), "explorer-cancel.png");
      paints_before = paints;
      grid->viewport()->update();
      const QModelIndex current = grid->currentIndex();
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(5, 1)).center());
      held_back = grid->currentIndex() == current;
      return;
    }
    painted_during_run = paints > paints_before;
    EXPECT_TRUE(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    clicked = true;
    timer.stop();
  }
};

std::string ManyEntries(int n) {
  ArchiveBuilder b;
  for (int i = 0; i < n; ++i) {
    const std::string text = "entry " + std::to_string(i);
    b.Data("table.e" + std::to_string(i) + ".h4d", GzipBytes(text), uint32_t(text.size()));
  }
  return b.Build();
}
}  // namespace

// Extract all and Verify on a big archive: the window repaints while the work
// runs, the user's clicks on the grid are held back, and Cancel beside the bar
// stops the run: the files put in place stay whole, no work file is left, and
// the message (not an error) says how far it got.
TEST(MainWindow, LongRunsRepaintAndCancelCleanly) {
  Window w;
  constexpr int kEntries = 12000;
  const std::string path = w.Archive("big.h4r", ManyEntries(kEntries));
  w.form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
  w.Open(path);
  auto* cancel = w.Find<QPushButton>("CancelRun");
  EXPECT_FALSE(cancel->isVisible());
  {
    MidRun watch(w.Find<QProgressBar>("PrBar"), cancel, w.Find<QTableView>("AGrid"));
    w.dialogs.confirms = {true};
    w.form->MainExtrAllClick();
    ASSERT_TRUE(watch.clicked) << "the run ended before the window handled events twice";
    EXPECT_TRUE(watch.painted_during_run);
    EXPECT_TRUE(watch.held_back);
  }
  EXPECT_FALSE(cancel->isVisible());
  EXPECT_FALSE(w.Find<QProgressBar>("PrBar")->isVisible());
  EXPECT_TRUE(w.dialogs.Texts("error").isEmpty());
  const std::string said = w.dialogs.Texts("message").last().toStdString();
  int rows = 0, files = 0;
  ASSERT_EQ(std::sscanf(said.c_str(), "Cancelled after %d of 12000 rows: %d files extracted to", &rows, &files), 2)
      << said;
  EXPECT_EQ(said.substr(said.find(" to ")), " to " + w.vars.workspace + "extracted, none half-written.");
  EXPECT_GT(files, 0);
  EXPECT_LT(files, kEntries);
  int on_disk = 0;
  for (const auto& e : fs::directory_iterator(w.dir.path() / "extracted/table")) {
    const std::string name = e.path().filename();
    ASSERT_EQ(name.rfind("table.e", 0), 0u) << "left behind: " << name;
    EXPECT_EQ(ReadAll(e.path()), "entry " + name.substr(7)) << name;
    ++on_disk;
  }
  EXPECT_EQ(on_disk, files);

  // Verify, called off the same way: a message with the count checked.
  {
    MidRun watch(w.Find<QProgressBar>("PrBar"), cancel, w.Find<QTableView>("AGrid"));
    w.form->MainVerifyClick();
    ASSERT_TRUE(watch.clicked);
  }
  const std::string verified = w.dialogs.Texts("message").last().toStdString();
  EXPECT_EQ(verified.rfind("Verify cancelled after ", 0), 0u) << verified;
  EXPECT_NE(verified.find(" of 12000 entries; 0 of them bad."), std::string::npos) << verified;
  EXPECT_TRUE(w.dialogs.Texts("error").isEmpty());
}

// Rows dragged out to a file manager: the selected rows are extracted for the
// drag, by the names Extract selected gives them, into a folder of the drag's
// own (the workspace's extracted files, maybe edited, are left alone); extra
// objects are skipped; the next drag's folder replaces the last one.
TEST(MainWindow, RowsDraggedOutAreExtractedForTheDrag) {
  Window w;
  w.Open(w.Archive("a.h4r", Sample()));
  QTableView* grid = w.Find<QTableView>("AGrid");
  EXPECT_TRUE(grid->dragEnabled());
  EXPECT_TRUE(w.form->Model()->flags(w.form->Model()->index(0, 0)) & Qt::ItemIsDragEnabled);
  fs::create_directories(w.dir.path() / "extracted/table");
  WriteAll(w.dir / "extracted/table/table.one", "edited by the modder");
  // Rows 0 (table.one), 2 (an extra object) and 3 (table.three).
  for (int r : {0, 2, 3})
    grid->selectionModel()->select(w.form->Model()->index(r, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  std::unique_ptr<QMimeData> mime(w.form->DragOutSelected());
  ASSERT_NE(mime, nullptr) << w.dialogs.Texts("error").join("\n").toStdString();
  const QList<QUrl> urls = mime->urls();
  ASSERT_EQ(urls.size(), 2);
  EXPECT_TRUE(urls[0].toLocalFile().endsWith("/extracted/table/table.one"));
  EXPECT_TRUE(urls[1].toLocalFile().endsWith("/extracted/table/table.three"));
  EXPECT_EQ(ReadAll(urls[0].toLocalFile().toStdString()), TextBytes(10000));
  EXPECT_EQ(ReadAll(urls[1].toLocalFile().toStdString()), "3");
  EXPECT_EQ(ReadAll(w.dir / "extracted/table/table.one"), "edited by the modder");
  const std::string first = urls[0].toLocalFile().toStdString();
  grid->clearSelection();
  grid->selectionModel()->select(w.form->Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  mime.reset(w.form->DragOutSelected());
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->urls().value(0).toLocalFile().endsWith("/extracted/sound/sound.two.mp3"));
  EXPECT_FALSE(Exists(first));
  // Only an extra object selected: nothing to drag.
  grid->clearSelection();
  grid->selectionModel()->select(w.form->Model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(w.form->DragOutSelected(), nullptr);
}

namespace {
// Selects a row as a click would and shows its preview at once.
void PreviewRow(Window& w, int row) {
  w.Find<QTableView>("AGrid")->setCurrentIndex(w.form->Model()->index(row, 4));
  w.form->PreviewCurrent();
}
int RowOf(Window& w, const std::string& name) {
  for (int r = 0; r < int(w.form->Model()->Rows().size()); ++r)
    if (w.form->Model()->Row(r)->object_name == name) return r;
  ADD_FAILURE() << name;
  return 0;
}
}  // namespace

// The preview pane shows the current row's entry, read from the archive with
// no file written: the demo walk's frames (the image core's, pixel for pixel),
// the demo table's cells, the first bytes of other kinds as hex, an extra
// object's name; a damaged entry, the reason. View > Preview hides it, and a
// new window remembers that.
TEST(MainWindow, PreviewShowsEachKindFromTheArchive) {
  Window w;
  const std::string demo = w.Archive("demo.h4r", ReadAll(VANTREL_TEST_DATA "/demo-reference.h4r"));
  w.form->show();
  w.Open(demo);
  PreviewPane* pane = w.form->Preview();
  ASSERT_TRUE(pane->isVisible());
  PreviewRow(w, RowOf(w, "actor_sequence.demo_walk"));
  EXPECT_EQ(pane->Page(), "frames");
  SaveScreenshot(w.form.get(), "explorer-preview-walk.png");
  const std::vector<image::Frame> shown = pane->Frames();
  PreviewRow(w, RowOf(w, "table.demo_names"));
  EXPECT_EQ(pane->Page(), "table");
  SaveScreenshot(w.form.get(), "explorer-preview-table.png");
  PreviewRow(w, RowOf(w, "sound.demo_chime"));
  EXPECT_EQ(pane->Page(), "sound");
  ASSERT_WITHIN(10000, pane->SoundDuration() > 0);  // the demo's silent MP3, decoded
  PreviewRow(w, RowOf(w, "strings.demo_greeting"));
  EXPECT_EQ(pane->Page(), "text");
  const QString text = w.Find<QPlainTextEdit>("PreviewText")->toPlainText();
  w.Find<QPushButton>("PreviewAsBytes")->click();  // its bytes a click away
  EXPECT_EQ(pane->Page(), "bytes");
  const QString hex = pane->HexText();
  PreviewRow(w, RowOf(w, "adv_object.demo_tree  ,  adv_object.demo_tree_base"));
  EXPECT_TRUE(pane->Summary().startsWith("Extra object adv_object.demo_tree")) << pane->Summary().toStdString();
  EXPECT_FALSE(Exists(w.dir / "extracted/actor_sequence")) << "the preview wrote a file";
  EXPECT_FALSE(Exists(w.dir / "extracted/table"));

  // The same entries extracted and read by the cores.
  for (const char* name : {"actor_sequence.demo_walk", "table.demo_names", "strings.demo_greeting"})
    ASSERT_TRUE(ExtractRow(demo, w.vars.workspace, *w.form->Model()->Row(RowOf(w, name))).Ok()) << name;
  image::DecoderState state;
  NullProgress quiet;
  const image::DecodeResult walk =
      image::LoadCreatureFrames(w.dir / "extracted/actor_sequence/actor_sequence.demo_walk", state, quiet);
  ASSERT_EQ(shown.size(), walk.frames.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    ASSERT_EQ(shown[i].PixelCount(), walk.frames[i].PixelCount());
    EXPECT_TRUE(std::equal(shown[i].Pixels(), shown[i].Pixels() + shown[i].PixelCount(), walk.frames[i].Pixels()))
        << "frame " << i;
  }
  table::TableGrid names;
  ASSERT_TRUE(table::LoadTable(w.dir / "extracted/table/table.demo_names", names).Succeeded());
  PreviewRow(w, RowOf(w, "table.demo_names"));
  ASSERT_EQ(pane->Table()->rowCount(), names.RowCount());
  for (int r = 0; r < names.RowCount(); ++r)
    for (int c = 0; c < names.cols; ++c)
      EXPECT_EQ(pane->Table()->index(r, c).data().toString(), FromGame(names.Cell(r, c))) << r << "," << c;
  const std::string greeting = ReadAll(w.dir / "extracted/strings/strings.demo_greeting");
  EXPECT_EQ(text, FromGame(greeting).replace("\r\n", "\n"));  // its lines, as a text view shows them
  // As many bytes a line as the pane's width holds, the text column in view.
  const size_t per_line = pane->HexPerLine();
  EXPECT_TRUE(per_line == 16 || per_line == 8 || per_line == 4) << per_line;
  EXPECT_EQ(hex.toStdString(), HexDump(greeting, 4096, per_line));
  const auto* hex_view = w.Find<QPlainTextEdit>("PreviewHex");
  EXPECT_LE(hex_view->fontMetrics().horizontalAdvance(hex.section('\n', 0, 0)), hex_view->viewport()->width());
  EXPECT_EQ(hex.left(13), "00000000  " + QString::number(uint8_t(greeting[0]), 16).rightJustified(2, '0') + " ");

  // A damaged entry: the reason, no crash; a cut archive the same.
  std::string bad = GzipBytes("broken");
  bad[bad.size() - 5] ^= 0x55;
  w.Open(w.Archive("bad.h4r", ArchiveBuilder().Data("table.bad.h4d", bad, 6).Build()));
  PreviewRow(w, 0);
  EXPECT_EQ(pane->Page(), "none");
  EXPECT_TRUE(pane->Summary().contains("wrong CRC-32")) << pane->Summary().toStdString();

  // A large table: its first rows at once, the rest once the window has painted them.
  std::vector<std::vector<std::string>> many(30000, {"a longer text in the first field of every row", "x"});
  const std::string big = TableFile(many);
  ASSERT_GT(big.size(), PreviewPane::kLargeTable);
  w.Open(w.Archive("big.h4r", ArchiveBuilder().Data("table.big.h4d", GzipBytes(big), uint32_t(big.size())).Build()));
  PreviewRow(w, 0);
  EXPECT_EQ(pane->Table()->rowCount(), PreviewPane::kFirstRows);
  EXPECT_EQ(pane->Summary(), "table.big: the first 1000 of 30000 rows (reading the rest)");
  QApplication::processEvents();
  EXPECT_EQ(pane->Table()->rowCount(), 30000);
  EXPECT_EQ(pane->Summary(), "table.big: 30000 rows");

  // View > Preview hides it; the next window starts without it.
  w.Find<QAction>("ViewPreview")->trigger();
  EXPECT_FALSE(pane->isVisible());
  MainWindow again(w.vars, w.dialogs, w.registry, w.dir.path());
  EXPECT_FALSE(again.Preview()->isVisibleTo(&again));
}

// Open in Tables editor (Ctrl+double-click): the entry is extracted and the
// plug-in opens it; an extracted file already there (perhaps edited) is
// kept when the question is answered No.
namespace {
// A plug-in window open beside the explorer that holds a control of that name.
QWidget* PluginWindowWith(const char* control) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("vantrelPluginWindow").toBool() && w->isVisible() && w->findChild<QWidget*>(control)) return w;
  return nullptr;
}

// The demo archive copied into `dir` and opened through File > Open; the
// grid row of `name` (-1 when it is not listed).
int DemoRow(MainWindow& form, const std::string& name) {
  for (int r = 0; r < int(form.Model()->Rows().size()); ++r)
    if (form.Model()->Row(r)->object_name == name) return r;
  return -1;
}
int OpenDemo(MainWindow& form, ScriptedDialogs& dialogs, const TempDir& dir,
             const std::string& name = "table.demo_names") {
  WriteAll(dir / "demo.h4r", ReadAll(VANTREL_TEST_DATA "/demo-reference.h4r"));
  dialogs.QueueFile(QString::fromStdString(dir / "demo.h4r"));
  form.OpenDataClick();
  return DemoRow(form, name);
}
}  // namespace

// A plug-in is offered an entry because it says it opens that content
// (GetOpens), never because of its menu text: one captioned "Tables editor"
// without GetOpens gets nothing, and the user is told.
TEST(MainWindow, OpenInGoesToThePlugInThatOpensTheContentNotToACaption) {
  TempDir dir;
  Session vars;
  ScriptedDialogs dialogs;
  NoGame registry;
  QSettings().clear();
  fs::copy_file(fs::path(TEST_PLUGIN_DIR) / "lookalike.vnp", dir / "lookalike.vnp");
  MainWindow form(vars, dialogs, registry, dir.path());
  const int row = OpenDemo(form, dialogs, dir);
  ASSERT_GE(row, 0);
  form.OpenInPlugin(row);
  ASSERT_EQ(dialogs.Texts("error").size(), 1);
  EXPECT_EQ(dialogs.Texts("error").front(), "No plug-in in the Plugins menu opens tables.");
  EXPECT_FALSE(Exists(dir / "extracted/table/table.demo_names"));
}

TEST(MainWindow, OpenInThePlugInExtractsAndOpensTheEntry) {
  TempDir dir;
  Session vars;
  ScriptedDialogs dialogs;
  ScopedDialogsOverride scripted(&dialogs);  // the plug-in's questions too
  NoGame registry;
  QSettings().clear();
  MainWindow form(vars, dialogs, registry, dir.path(), VANTREL_BUILT_PLUGINS);
  const int row = OpenDemo(form, dialogs, dir);
  ASSERT_GE(row, 0);
  QString title, first_cell;
  // The editor opens beside the explorer: looked at, then closed (its library goes with it).
  const auto look = [&] {
    QWidget* editor = nullptr;
    ASSERT_SOON((editor = PluginWindowWith("TableGrid")) != nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // not modal: the explorer stays at hand
    title = editor->windowTitle();
    first_cell = editor->findChild<QTableView*>("TableGrid")->model()->index(0, 1).data().toString();
    editor->close();
    ASSERT_SOON(form.OpenPluginWindows() == 0);
  };
  const std::string table = dir / "extracted/table/table.demo_names";
  form.OpenInPlugin(row);
  look();
  ASSERT_TRUE(Exists(table));
  EXPECT_EQ(title, QString::fromUtf8("Tables editor \u2013 table.demo_names"));
  table::TableGrid grid;
  ASSERT_TRUE(table::LoadTable(table, grid).Succeeded());
  EXPECT_EQ(first_cell, FromGame(grid.Cell(0, 1)));
  EXPECT_TRUE(dialogs.Texts("confirm").isEmpty());  // nothing was there to keep

  // Edited since, and No to the question: the edited file is the one opened.
  grid.SetCell(0, 1, "edited");
  ASSERT_TRUE(table::SaveTable(table, grid).Succeeded());
  dialogs.confirms = {false};
  form.OpenInPlugin(row);
  look();
  EXPECT_EQ(dialogs.Texts("confirm").last(), "Extract file  table.demo_names  ?");
  EXPECT_EQ(first_cell, "edited");
  EXPECT_TRUE(QSettings(QString::fromStdString(dir / "vantrel.ini"), QSettings::IniFormat)
                  .value("TablesEditor/OpenFile")
                  .isNull());  // taken once
  // Yes to extracting it again: the edit is named, and kept unless Overwrite is chosen.
  dialogs.confirms = {true};
  form.OpenInPlugin(row);
  look();
  ASSERT_EQ(dialogs.Texts("overwrite").size(), 1);
  EXPECT_EQ(first_cell, "edited");
  dialogs.confirms = {true};
  dialogs.answers = {Answer::kCancel};  // called off: no plug-in either
  form.OpenInPlugin(row);
  EXPECT_EQ(dialogs.Texts("overwrite").size(), 2);
  dialogs.confirms = {true};
  dialogs.answers = {Answer::kYes};
  form.OpenInPlugin(row);
  look();
  table::TableGrid fresh;
  ASSERT_TRUE(table::LoadTable(table, fresh).Succeeded());
  EXPECT_NE(fresh.Cell(0, 1), "edited");
  EXPECT_EQ(first_cell, FromGame(fresh.Cell(0, 1)));

  // A creature: the image viewer opens it (its frame count shown).
  const int walk = DemoRow(form, "actor_sequence.demo_walk");
  QString frames;
  form.OpenInPlugin(walk);
  QWidget* viewer = PluginWindowWith("Label8");
  ASSERT_NE(viewer, nullptr);
  frames = viewer->findChild<QLabel*>("Label8")->text();
  viewer->close();
  ASSERT_SOON(form.OpenPluginWindows() == 0);
  EXPECT_TRUE(Exists(dir / "extracted/actor_sequence/actor_sequence.demo_walk"));
  EXPECT_EQ(frames, "10");
}

// Extract selected to... / Extract all to...: into a folder chosen, under its
// <object type>/ folders, not the workspace's extracted/; the next time the
// dialog starts in the folder chosen for that archive.
TEST(MainWindow, ExtractToAFolderChosenAndKeptPerArchive) {
  Window w;
  const std::string path = w.Archive("a.h4r", Sample());
  w.Open(path);
  fs::create_directories(w.dir.path() / "mod/out");
  const std::string out = (w.dir.path() / "mod/out").string();
  QTableView* grid = w.Find<QTableView>("AGrid");
  grid->selectionModel()->select(w.form->Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  w.dialogs.QueueFile(QString::fromStdString(out));
  w.Find<QAction>("MainExtrSelTo")->trigger();
  EXPECT_EQ(w.dialogs.asked.end()[-2].kind, "folder");
  EXPECT_EQ(w.dialogs.asked.end()[-2].spec.initial_dir.toStdString(), w.dir.path().string());  // the archive's folder
  EXPECT_EQ(ReadAll(out + "/sound/sound.two.mp3"), "MP3");
  EXPECT_FALSE(Exists(w.dir / "extracted/sound"));
  EXPECT_EQ(w.dialogs.Texts("message").last().toStdString(),
            "All files sucesfully extracted.\nExtracted 1 entry to " + out + "/.");
  // Extract all to...: the folder kept for this archive is offered.
  w.dialogs.QueueFile(QString::fromStdString(out));
  w.Find<QAction>("MainExtrAllTo")->trigger();
  EXPECT_EQ(w.dialogs.asked.end()[-2].spec.initial_dir.toStdString(), out);
  EXPECT_EQ(ReadAll(out + "/table/table.three"), "3");
  EXPECT_EQ(ReadAll(out + "/bink/bink.nine.bik"), std::string(900, 'b'));
  // Another archive: its own folder; cancelled, nothing is written.
  w.Open(w.Archive("b.h4r", Sample()));
  w.dialogs.QueueCancel();
  w.Find<QAction>("MainExtrAllTo")->trigger();
  EXPECT_EQ(w.dialogs.asked.back().spec.initial_dir.toStdString(), w.dir.path().string());
}

// File > Export changes...: the open archive's entries added or changed
// against an original, as a mod of their own.
TEST(MainWindow, ExportChangesWritesOnlyWhatChanged) {
  Window w;
  const std::string original = w.Archive("data.h4r", Sample());
  const std::string changed =
      w.Archive("mine.h4r", ArchiveBuilder()
                                .Data("table.one.h4d", GzipBytes(TextBytes(10000)), 10000, "dev\\tables\\")
                                .Data("table.three.h4d", GzipBytes("new 3"), 5, "dev\\tables\\")
                                .Data("table.added.h4d", GzipBytes("added"), 5)
                                .Build());
  w.Open(changed);
  w.dialogs.QueueFile(QString::fromStdString(original));
  w.dialogs.QueueFile(QString::fromStdString(w.dir / "mod.h4r"));
  w.Find<QAction>("ExportChanges")->trigger();
  EXPECT_EQ(w.dialogs.Texts("message").last().toStdString(),
            "2 entries added or changed against " + original + " exported to " + (w.dir / "mod.h4r") + ".");
  w.Open(w.dir / "mod.h4r");
  EXPECT_EQ(w.Column(4), (QStringList{"table.three", "table.added"}));
  // Nothing changed: nothing written.
  w.Open(original);
  w.dialogs.QueueFile(QString::fromStdString(original));
  w.dialogs.QueueFile(QString::fromStdString(w.dir / "none.h4r"));
  w.Find<QAction>("ExportChanges")->trigger();
  EXPECT_TRUE(w.dialogs.Texts("message").last().startsWith("No entry is added or changed"));
  EXPECT_FALSE(Exists(w.dir / "none.h4r"));
  // The mod may not be an archive compared: refused, both kept.
  w.Open(changed);
  const std::string changed_bytes = ReadAll(changed);
  for (const std::string& mod : {original, changed}) {
    w.dialogs.QueueFile(QString::fromStdString(original));
    w.dialogs.QueueFile(QString::fromStdString(mod));
    w.Find<QAction>("ExportChanges")->trigger();
    EXPECT_EQ(w.dialogs.Texts("error").last().toStdString(),
              mod + " is " + mod + ", an archive compared: give the mod a name of its own; nothing was written.");
    EXPECT_EQ(ReadAll(original), Sample());
    EXPECT_TRUE(ReadAll(changed) == changed_bytes);
  }
}

namespace {
// The stored bytes of each data entry of an archive, by object name.
std::map<std::string, std::string> StoredPayloads(const std::string& path) {
  RowList rows;
  NullProgress quiet;
  ReadArchiveIndex(path, "", rows, quiet);
  const std::string bytes = ReadAll(path);
  std::map<std::string, std::string> out;
  for (const EntryRow& r : rows.rows)
    if (r.Extractable()) out[r.object_name] = bytes.substr(r.offset, r.stored_size);
  return out;
}

// Each data entry's developer path, as `list` shows it: "name=path", in index order.
QStringList DeveloperPaths(const std::string& archive) {
  NullProgress quiet;
  RowList rows;
  ReadArchiveIndex(archive, "", rows, quiet);
  QStringList out;
  for (const EntryRow& r : rows.rows)
    if (!r.extra) out << QString::fromStdString(r.object_name + "=" + r.developer_path);
  return out;
}

QStringList Changes(const DiffReport& d) {
  QStringList out;
  for (const EntryChange& c : d.changes) out << QString(QChar(c.kind)) + " " + QString::fromStdString(c.object_name);
  return out;
}
}  // namespace

// Add (one file new, one over an entry the archive holds), Replace entry,
// Delete: marked in the grid, '*' in the title, then one Save.
TEST(MainWindow, ChangesAreMarkedThenSavedInOneUpdate) {
  Window w;
  const std::string archive = w.Archive("data.h4r", Sample());
  WriteAll(w.dir / "before.h4r", Sample());
  fs::permissions(archive, fs::perms(0640));
  fs::create_directories(w.dir / "mine");
  WriteAll(w.dir / "mine/table.added", "added");
  WriteAll(w.dir / "mine/table.one", "one, edited");
  WriteAll(w.dir / "mine/any name.txt", "three, replaced");
  w.Open(archive);
  const std::map<std::string, std::string> before = StoredPayloads(archive);

  // table.one is in the archive: asked once, naming it.
  w.dialogs.answers.push_back(Answer::kYes);
  ASSERT_TRUE(w.form->AddFiles(
      {QString::fromStdString(w.dir / "mine/table.added"), QString::fromStdString(w.dir / "mine/table.one")}));
  EXPECT_TRUE(w.dialogs.Texts("confirm").last().contains("1 entry of these names: table.one."));
  EXPECT_TRUE(w.form->ReplaceEntry(RowOf(w, "table.three"), QString::fromStdString(w.dir / "mine/any name.txt")));
  w.form->findChild<QTableView*>("AGrid")->selectRow(RowOf(w, "bink.nine"));
  w.dialogs.confirms.push_back(true);
  w.form->DeleteSelectedClick();
  EXPECT_EQ(w.dialogs.Texts("confirm").last(), "Remove bink.nine from the archive ?");

  EntryModel* m = w.form->Model();
  ASSERT_EQ(RowOf(w, "table.added"), 5);  // shown below the listed rows until saved
  EXPECT_EQ(m->ChangeAt(RowOf(w, "table.added")), Change::kAdded);
  EXPECT_EQ(m->ChangeAt(RowOf(w, "table.one")), Change::kReplaced);
  EXPECT_EQ(m->ChangeAt(RowOf(w, "table.three")), Change::kReplaced);
  EXPECT_EQ(m->ChangeAt(RowOf(w, "bink.nine")), Change::kRemoved);
  EXPECT_EQ(m->ChangeAt(RowOf(w, "sound.two")), Change::kNone);
  // The marks tint the palette's own base (light or dark) and keep its text colour.
  const QModelIndex removed = m->index(RowOf(w, "bink.nine"), 4);
  EXPECT_LT(removed.data(Qt::BackgroundRole).value<QColor>().alpha(), 128);
  EXPECT_FALSE(removed.data(Qt::ForegroundRole).isValid());
  EXPECT_TRUE(removed.data(Qt::FontRole).value<QFont>().strikeOut());
  EXPECT_TRUE(
      m->index(RowOf(w, "table.three"), 4).data(Qt::ToolTipRole).toString().endsWith("any name.txt (not saved yet)"));
  EXPECT_TRUE(w.form->windowTitle().endsWith("data.h4r *"));
  PreviewRow(w, RowOf(w, "table.added"));
  EXPECT_TRUE(w.form->Preview()->Summary().startsWith(
      QString::fromStdString("table.added: added from " + (w.dir / "mine/table.added") + " (not saved yet)\n")))
      << w.form->Preview()->Summary().toStdString();
  EXPECT_TRUE(w.Find<QAction>("FileSave")->isEnabled());
  EXPECT_EQ(ReadAll(archive), Sample());  // nothing written yet

  w.Find<QAction>("FileSave")->trigger();
  const QString said = w.dialogs.Texts("message").last();
  EXPECT_TRUE(said.startsWith(QString::fromStdString(archive + " updated: 2 replaced, 1 added, 1 removed.")))
      << said.toStdString();
  EXPECT_TRUE(said.endsWith("The 3 entries written verify.")) << said.toStdString();
  EXPECT_TRUE(w.form->windowTitle().endsWith("data.h4r"));
  EXPECT_FALSE(w.form->Unsaved());
  EXPECT_EQ(w.Column(4), (QStringList{"table.one", "sound.two", "adv_object.tree  ,  adv_object.base", "table.three",
                                      "table.added"}));
  EXPECT_EQ(m->ChangeAt(0), Change::kNone);
  // Exactly those changes; the archive holds together; the rest byte for byte.
  const DiffReport diff = DiffArchives(w.dir / "before.h4r", archive);
  ASSERT_TRUE(diff.Ok()) << diff.First(Grade::kFatal);
  EXPECT_EQ(Changes(diff), (QStringList{"M table.one", "M table.three", "A table.added", "D bink.nine"}));
  NullProgress quiet;
  EXPECT_TRUE(VerifyArchive(archive, quiet).Ok());
  EXPECT_EQ(StoredPayloads(archive).at("sound.two"), before.at("sound.two"));
  // No folder of this machine goes into the archive: a replaced entry keeps its
  // developer path, an added one its folder's relative to the workspace.
  EXPECT_EQ(DeveloperPaths(archive), (QStringList{"table.one=dev\\tables\\", "sound.two=dev\\sound\\",
                                                  "table.three=dev\\tables\\", "table.added=mine\\"}));
  EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all, fs::perms(0640));
  const std::string extracted = w.dir / "check/";
  fs::create_directories(extracted + "extracted");
  RowList rows;
  ReadArchiveIndex(archive, "", rows, quiet);
  for (const EntryRow& r : rows.rows)
    if (r.object_name == "table.three") ExtractRow(archive, extracted, r);
  EXPECT_EQ(ReadAll(extracted + "extracted/table/table.three"), "three, replaced");
}

TEST(MainWindow, SaveAsLeavesTheArchiveAndAddedRowsCanBeDropped) {
  Window w;
  const std::string archive = w.Archive("data.h4r", Sample());
  WriteAll(w.dir / "table.extra", "x");
  w.Open(archive);
  // A file dropped on the window is added; deleting it again just drops it.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(w.dir / "table.extra"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.form.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.form.get(), &dropped);
  ASSERT_EQ(RowOf(w, "table.extra"), 5);
  w.form->findChild<QTableView*>("AGrid")->selectRow(5);
  w.dialogs.confirms.push_back(true);
  w.form->DeleteSelectedClick();
  EXPECT_FALSE(w.Column(4).contains("table.extra"));
  EXPECT_FALSE(w.form->Unsaved());
  // Save as: a new archive; the one read stays as it was, the window goes on with the new one.
  w.form->findChild<QTableView*>("AGrid")->selectRow(RowOf(w, "sound.two"));
  w.dialogs.confirms.push_back(true);
  w.form->DeleteSelectedClick();
  w.dialogs.QueueFile(QString::fromStdString(w.dir / "copy.h4r"));
  w.Find<QAction>("FileSaveAs")->trigger();
  EXPECT_EQ(ReadAll(archive), Sample());
  EXPECT_EQ(Changes(DiffArchives(archive, w.dir / "copy.h4r")), QStringList{"D sound.two"});
  EXPECT_TRUE(w.form->windowTitle().endsWith("copy.h4r"));
  EXPECT_EQ(w.vars.current_archive_path, w.dir / "copy.h4r");
}

// The changes are never lost: a changed archive is not written over, and
// closing or opening another archive asks first.
TEST(MainWindow, UnsavedChangesAreKept) {
  Window w;
  const std::string archive = w.Archive("data.h4r", Sample());
  w.Open(archive);
  w.form->findChild<QTableView*>("AGrid")->selectRow(0);
  w.dialogs.confirms.push_back(true);
  w.form->DeleteSelectedClick();
  ASSERT_TRUE(w.form->Unsaved());
  // Another program changed the archive since it was listed.
  const std::string other = ArchiveBuilder().Data("table.x.h4d", GzipBytes("x"), 1).Build();
  WriteAll(archive, other);
  EXPECT_FALSE(w.form->SaveChanges());
  EXPECT_TRUE(
      w.dialogs.Texts("error").last().startsWith(QString::fromStdString(archive + " changed since it was listed")))
      << w.dialogs.Texts("error").last().toStdString();
  EXPECT_EQ(ReadAll(archive), other);
  EXPECT_TRUE(w.form->Unsaved());
  // Closing: Cancel keeps the window and the changes; opening another archive too.
  w.form->show();
  w.dialogs.answers.push_back(Answer::kCancel);
  EXPECT_FALSE(w.form->close());
  EXPECT_TRUE(w.dialogs.Texts("confirm").last().startsWith("Save the changes to data.h4r (1 removed) ?"));
  EXPECT_TRUE(w.form->isVisible());
  EXPECT_TRUE(w.form->Unsaved());
  const std::string second = w.Archive("second.h4r", Sample());
  w.dialogs.answers.push_back(Answer::kCancel);
  w.form->OpenArchive(QString::fromStdString(second));
  EXPECT_EQ(w.vars.current_archive_path, archive);
  EXPECT_TRUE(w.form->Unsaved());
  // Discard lets it close.
  w.dialogs.answers.push_back(Answer::kNo);
  EXPECT_TRUE(w.form->close());
  EXPECT_EQ(ReadAll(archive), other);
}

TEST(MainWindow, AReadOnlyArchiveIsNotChanged) {
  Window w;
  const std::string archive = w.Archive("data.h4r", Sample());
  fs::permissions(archive, fs::perms(0444));
  w.Open(archive);
  for (const char* name : {"MainAddFiles", "MainReplace", "MainDelete", "FileSave"}) {
    EXPECT_FALSE(w.Find<QAction>(name)->isEnabled()) << name;
    EXPECT_TRUE(w.Find<QAction>(name)->toolTip().contains("is read-only")) << name;
  }
  EXPECT_TRUE(w.Find<QAction>("MainExtrAll")->isEnabled());
  WriteAll(w.dir / "table.x", "x");
  EXPECT_FALSE(w.form->AddFiles({QString::fromStdString(w.dir / "table.x")}));
  EXPECT_FALSE(w.form->Unsaved());
}

// A file extracted from the archive and then edited is offered back.
TEST(MainWindow, EditedExtractedFilesComeBackAsReplaces) {
  Window w;
  const std::string archive = w.Archive("data.h4r", Sample());
  w.Open(archive);
  w.dialogs.confirms.push_back(true);
  w.form->AGridDblClickCell(RowOf(w, "table.three") + 1, 4);
  const std::string file = w.dir / "extracted/table/table.three";
  ASSERT_EQ(ReadAll(file), "3");
  auto* bar = w.Find<QWidget>("ChangedBar");
  w.form->CheckExtracted();
  EXPECT_FALSE(bar->isVisibleTo(w.form.get()));
  WriteAll(file, "3, edited elsewhere");
  // The watch sees the save by itself.
  ASSERT_SOON(bar->isVisibleTo(w.form.get()));
  EXPECT_TRUE(w.Find<QLabel>("ChangedText")
                  ->text()
                  .contains("1 file extracted from this archive changed on disk: table.three"));
  w.Find<QPushButton>("TakeChanged")->click();
  EXPECT_FALSE(bar->isVisibleTo(w.form.get()));
  EXPECT_EQ(w.form->Model()->ChangeAt(RowOf(w, "table.three")), Change::kReplaced);
  ASSERT_TRUE(w.form->SaveChanges());
  EXPECT_TRUE(DeveloperPaths(archive).contains("table.three=dev\\tables\\"));
  fs::remove(file);
  w.dialogs.confirms.push_back(true);
  w.form->AGridDblClickCell(RowOf(w, "table.three") + 1, 4);
  EXPECT_EQ(ReadAll(file), "3, edited elsewhere");
}

// A sound entry plays in the pane; here, without an audio device, the pane
// says so and the decoder's length of the MP3 shows what it read.
TEST(MainWindow, PreviewDecodesASound) {
  Window w;
  // 100 silent MPEG-1 layer III frames: 128 kbit/s, 44.1 kHz, 417 bytes and 1152 samples each (2.612 s).
  std::string mp3;
  for (int i = 0; i < 100; ++i) mp3 += std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
  const std::string archive = w.Archive(
      "sound.h4r",
      ArchiveBuilder().Data("sound.quiet.h4d", SoundPayload(mp3), uint32_t(mp3.size() + 19), "dev\\sound\\").Build());
  w.Open(archive);
  PreviewRow(w, 0);
  PreviewPane* pane = w.form->Preview();
  ASSERT_EQ(pane->Page(), "sound") << pane->Summary().toStdString();
  EXPECT_EQ(pane->Summary(), "sound.quiet: MP3, 41700 bytes");
  ASSERT_WITHIN(10000, pane->SoundDuration() > 0);
  EXPECT_NEAR(double(pane->SoundDuration()), 2612.0, 60.0);
  EXPECT_TRUE(w.Find<QLabel>("PreviewSoundTime")->text().endsWith("/ 0:02.6"));
  if (QMediaDevices::audioOutputs().isEmpty()) {
    EXPECT_FALSE(pane->CanPlay());
    EXPECT_EQ(w.Find<QLabel>("PreviewSoundNote")->text(), "No audio device here: the sound cannot be played.");
  }
  // Another row stops it and lets the bytes go.
  w.form->Preview()->Clear();
  EXPECT_EQ(pane->SoundDuration(), -1);
}

// The loop of a mod: open the game's archive, change entries, export the
// changes; the game's archive is not written.
TEST(MainWindow, ExportChangesWhileChangesWaitWritesThemAsAMod) {
  Window w;
  const std::string archive = w.Archive("data.h4r", Sample());
  WriteAll(w.dir / "table.new", "new");
  WriteAll(w.dir / "three.txt", "3, mine");
  w.Open(archive);
  ASSERT_TRUE(w.form->AddFiles({QString::fromStdString(w.dir / "table.new")}));
  ASSERT_TRUE(w.form->ReplaceEntry(RowOf(w, "table.three"), QString::fromStdString(w.dir / "three.txt")));
  w.form->findChild<QTableView*>("AGrid")->selectRow(RowOf(w, "sound.two"));
  w.dialogs.confirms.push_back(true);
  w.form->DeleteSelectedClick();
  w.dialogs.QueueFile(QString::fromStdString(w.dir / "mod.h4r"));  // only the mod is asked for
  w.Find<QAction>("ExportChanges")->trigger();
  EXPECT_TRUE(w.dialogs.Texts("message").last().startsWith("2 entries added or replaced in"))
      << w.dialogs.Texts("message").last().toStdString();
  EXPECT_TRUE(w.dialogs.Texts("message").last().endsWith(
      "\n1 entry removed cannot be carried by a mod: the export leaves it out (Save removes it from the "
      "archive itself)."))
      << w.dialogs.Texts("message").last().toStdString();
  EXPECT_EQ(ReadAll(archive), Sample());
  EXPECT_TRUE(w.form->Unsaved());
  const DiffReport d = DiffArchives(archive, w.dir / "mod.h4r");
  // The mod holds the new entry and the replaced one; a removal cannot be carried by a mod.
  EXPECT_EQ(Changes(d), (QStringList{"A table.new", "M table.three", "D table.one", "D sound.two", "D adv_object.tree",
                                     "D bink.nine"}));
  EXPECT_EQ(DeveloperPaths(w.dir / "mod.h4r"), (QStringList{"table.new=table\\", "table.three=dev\\tables\\"}));
  // Not over the archive open.
  w.dialogs.QueueFile(QString::fromStdString(archive));
  w.Find<QAction>("ExportChanges")->trigger();
  EXPECT_EQ(w.dialogs.Texts("error").last().toStdString(),
            archive + " is the archive open: give the mod a name of its own; nothing was exported.");
  EXPECT_EQ(ReadAll(archive), Sample());
}

// An extracted file whose bytes differ from its entry is the modder's work:
// Extract current (Enter), Extract all and Extract to ask once, naming the
// files, with Keep mine the answer Enter gives; Cancel writes nothing. Files
// from an earlier run (not watched) are compared byte for byte: one of the
// same size but another byte counts, one equal to the entry does not.
TEST(MainWindow, ExtractionNeverOverwritesAnEditedFileUnasked) {
  Window w;
  const std::string archive = w.Archive("data.h4r", Sample());
  const std::string one = w.dir / "extracted/table/table.one", three = w.dir / "extracted/table/table.three";
  const std::string sound = w.dir / "extracted/sound/sound.two.mp3";
  // Left by an earlier run: table.one changed in one byte, sound.two as the archive has it.
  fs::create_directories(w.dir / "extracted/table");
  fs::create_directories(w.dir / "extracted/sound");
  std::string edited_one = TextBytes(10000);
  edited_one[5000] ^= 1;
  WriteAll(one, edited_one);
  WriteAll(sound, "MP3");
  w.form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
  w.Open(archive);
  auto* grid = w.Find<QTableView>("AGrid");
  grid->setFocus();

  // Enter on table.three: nothing there yet, no question; the note says where it went.
  grid->setCurrentIndex(w.form->Model()->index(RowOf(w, "table.three"), 4));
  w.dialogs.confirms = {true};
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_EQ(ReadAll(three), "3");
  EXPECT_TRUE(w.dialogs.Texts("overwrite").isEmpty());
  EXPECT_EQ(w.Find<QLabel>("StatusNote")->toolTip().toStdString(), "Extracted to " + three);
  // Edited in place at once, same size, within the file system's clock tick
  // (its time stays as the extraction left it): the bar names it.
  const auto extracted_at = fs::last_write_time(three);
  WriteAll(three, "E");
  fs::last_write_time(three, extracted_at);
  w.form->CheckExtracted();
  ASSERT_TRUE(w.Find<QWidget>("ChangedBar")->isVisibleTo(w.form.get()));

  // Enter again on table.three: asked, and the default keeps the edit.
  w.dialogs.confirms = {true};
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_EQ(w.dialogs.Texts("overwrite").size(), 1);
  EXPECT_TRUE(w.dialogs.Texts("overwrite")[0].startsWith("table/table.three in " +
                                                         QString::fromStdString(w.vars.workspace) + "extracted/"));
  EXPECT_EQ(ReadAll(three), "E");
  EXPECT_TRUE(w.Find<QLabel>("StatusNote")->toolTip().startsWith("Kept your changed"));

  // Extract all: both changed files named in one question; Cancel writes nothing at all.
  fs::remove(sound);
  w.dialogs.confirms = {true};
  w.dialogs.answers = {Answer::kCancel};
  w.Find<QAction>("MainExtrAll")->trigger();
  ASSERT_EQ(w.dialogs.Texts("overwrite").size(), 2);
  const QString asked = w.dialogs.Texts("overwrite")[1];
  EXPECT_TRUE(asked.startsWith("2 files in ")) << asked.toStdString();
  EXPECT_TRUE(asked.contains("table/table.one, table/table.three")) << asked.toStdString();
  EXPECT_FALSE(Exists(sound));
  EXPECT_EQ(ReadAll(one), edited_one);
  // Keep mine: the others are extracted, the two kept and counted; the bar still offers table.three.
  w.dialogs.confirms = {true};
  w.dialogs.answers = {Answer::kNo};
  w.Find<QAction>("MainExtrAll")->trigger();
  EXPECT_EQ(ReadAll(sound), "MP3");
  EXPECT_EQ(ReadAll(one), edited_one);
  EXPECT_EQ(ReadAll(three), "E");
  const QString said = w.dialogs.Texts("message").last();
  EXPECT_TRUE(said.contains("Extracted 2 entries to")) << said.toStdString();
  EXPECT_TRUE(said.contains("Kept 2 files you changed, as they are:\ntable.one\ntable.three")) << said.toStdString();
  w.form->CheckExtracted();
  EXPECT_TRUE(w.Find<QWidget>("ChangedBar")->isVisibleTo(w.form.get()));
  EXPECT_EQ(w.form->ChangedFiles(), QStringList{QString::fromStdString(three)});
  // Overwrite: the archive's bytes, and no question the next time.
  w.dialogs.confirms = {true};
  w.dialogs.answers = {Answer::kYes};
  w.Find<QAction>("MainExtrAll")->trigger();
  EXPECT_EQ(ReadAll(one), TextBytes(10000));
  EXPECT_EQ(ReadAll(three), "3");
  w.dialogs.confirms = {true};
  w.Find<QAction>("MainExtrAll")->trigger();
  EXPECT_EQ(w.dialogs.Texts("overwrite").size(), 4) << w.dialogs.Texts("overwrite").last().toStdString();

  // Extract to a folder: the same rule there.
  const std::string elsewhere = w.dir / "mine";
  fs::create_directories(elsewhere + "/table");
  WriteAll(elsewhere + "/table/table.three", "mine");
  w.dialogs.QueueFile(QString::fromStdString(elsewhere));
  w.Find<QAction>("MainExtrAllTo")->trigger();
  EXPECT_EQ(w.dialogs.Texts("overwrite").size(), 5);
  EXPECT_EQ(ReadAll(elsewhere + "/table/table.three"), "mine");
  EXPECT_EQ(ReadAll(elsewhere + "/table/table.one"), TextBytes(10000));
}

// A file edited while the question is up is not the one the user answered
// about: each output is looked at again just before its rename and kept when
// it changed, and the summary names it (not "all files extracted"). A file
// the answer restored leaves the changed-files bar; Keep both writes the
// archive's entry beside the user's file.
TEST(MainWindow, ExtractionKeepsFilesChangedWhileAskedAndKeepsBothOnRequest) {
  Window w;
  const std::string archive = w.Archive("data.h4r", Sample());
  const std::string one = w.dir / "extracted/table/table.one", three = w.dir / "extracted/table/table.three";
  const std::string sound = w.dir / "extracted/sound/sound.two.mp3";
  w.Open(archive);
  auto* grid = w.Find<QTableView>("AGrid");
  const auto select = [&](std::initializer_list<const char*> names) {
    grid->clearSelection();
    for (const char* n : names)
      grid->selectionModel()->select(w.form->Model()->index(RowOf(w, n), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  select({"table.one", "sound.two", "table.three"});
  w.dialogs.confirms = {true};
  w.Find<QAction>("MainExtrSel")->trigger();
  ASSERT_EQ(ReadAll(three), "3");
  WriteAll(three, "Edited");
  w.form->CheckExtracted();
  EXPECT_EQ(w.form->ChangedFiles(), QStringList{QString::fromStdString(three)});

  // The question names table.three; meanwhile table.one is edited elsewhere; Overwrite.
  w.dialogs.confirms = {true};
  w.dialogs.conflicts = {{Conflict::kOverwrite, true}};
  w.dialogs.while_asked = [&] { WriteAll(one, "one, edited while asked"); };
  w.Find<QAction>("MainExtrSel")->trigger();
  w.dialogs.while_asked = nullptr;
  ASSERT_EQ(w.dialogs.Texts("overwrite").size(), 1);
  EXPECT_TRUE(w.dialogs.Texts("overwrite")[0].startsWith("table/table.three in "));
  EXPECT_EQ(ReadAll(three), "3");
  EXPECT_EQ(ReadAll(one), "one, edited while asked");
  const QString said = w.dialogs.Texts("message").last();
  EXPECT_FALSE(said.contains("sucesfully")) << said.toStdString();
  EXPECT_TRUE(said.startsWith("Extracted 2 entries to")) << said.toStdString();
  EXPECT_TRUE(said.contains("Kept 1 file you changed, as they are:\ntable.one")) << said.toStdString();
  // The bar: table.three is the archive's again, table.one is named.
  EXPECT_EQ(w.form->ChangedFiles(), QStringList{QString::fromStdString(one)});

  // An edit undone by hand is no change either.
  WriteAll(one, TextBytes(10000));
  w.form->CheckExtracted();
  EXPECT_TRUE(w.form->ChangedFiles().isEmpty());
  EXPECT_FALSE(w.Find<QWidget>("ChangedBar")->isVisibleTo(w.form.get()));

  // Keep both, per file: table.three and the sound kept, the entries beside them.
  WriteAll(three, "Edited 2");
  WriteAll(sound, "MP3, mine");
  w.dialogs.confirms = {true};
  w.dialogs.conflicts = {{Conflict::kKeepBoth, false}, {Conflict::kKeepBoth, false}};
  w.Find<QAction>("MainExtrSel")->trigger();
  ASSERT_EQ(w.dialogs.Texts("overwrite").size(), 3);  // one question a file
  EXPECT_TRUE(w.dialogs.Texts("overwrite")[1].contains("File 1 of 2: sound/sound.two.mp3."))
      << w.dialogs.Texts("overwrite")[1].toStdString();
  EXPECT_EQ(ReadAll(three), "Edited 2");
  EXPECT_EQ(ReadAll(sound), "MP3, mine");
  EXPECT_EQ(ReadAll(w.dir / "extracted/table/table.three (archive)"), "3");
  EXPECT_EQ(ReadAll(w.dir / "extracted/sound/sound.two (archive).mp3"), "MP3");
  EXPECT_TRUE(w.dialogs.Texts("message").last().contains("Wrote 2 entries beside the files you changed:"))
      << w.dialogs.Texts("message").last().toStdString();
  // A second Keep both numbers the name.
  w.dialogs.confirms = {true};
  w.dialogs.conflicts = {{Conflict::kKeepBoth, true}};
  w.Find<QAction>("MainExtrSel")->trigger();
  EXPECT_EQ(ReadAll(w.dir / "extracted/table/table.three (archive 2)"), "3");
  EXPECT_EQ(ReadAll(three), "Edited 2");
}

// An archive manager's habits: Open with... hands the entry's file to the
// desktop's program (and the watch offers it back once changed), Alt+Enter
// shows an entry's properties with what verify says of it, the status line
// names the selection, and columns are shown and hidden per user.
TEST(MainWindow, OpenWithPropertiesSelectionAndColumns) {
  Window w;
  std::string damaged = GzipBytes(std::string(300, 'r'));
  damaged[damaged.size() - 8] ^= 0x55;  // its CRC-32
  const std::string archive =
      w.Archive("data.h4r", ArchiveBuilder()
                                .Data("table.one.h4d", GzipBytes(TextBytes(10000)), 10000, "dev\\tables\\")
                                .Data("table.bad.h4d", damaged, 300, "dev\\")
                                .Build());
  w.Open(archive);
  w.form->show();
  auto* grid = w.Find<QTableView>("AGrid");
  QTextBrowser opened;  // stands for the desktop's program: it is handed the file's URL
  QDesktopServices::setUrlHandler("file", &opened, "setSource");
  grid->setCurrentIndex(w.form->Model()->index(RowOf(w, "table.one"), 4));
  w.Find<QAction>("OpenWith")->trigger();
  QDesktopServices::unsetUrlHandler("file");
  const std::string one = w.dir / "extracted/table/table.one";
  EXPECT_TRUE(ReadAll(one) == TextBytes(10000));
  EXPECT_EQ(opened.source(), QUrl::fromLocalFile(QString::fromStdString(one)));
  WriteAll(one, "changed in the other program");
  w.form->CheckExtracted();
  EXPECT_EQ(w.form->ChangedFiles(), QStringList{QString::fromStdString(one)});

  // Alt+Enter on the grid.
  w.form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Return, Qt::AltModifier);
  ASSERT_FALSE(w.dialogs.asked.empty());
  EXPECT_EQ(w.dialogs.asked.back().caption, "Properties");
  const QString props = w.dialogs.asked.back().text;
  const std::string text = TextBytes(10000);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()));
  for (const QString& line : {QString("table.one"), QString("Developer path: dev\\tables\\"),
                              QString("Offset: %1").arg(w.form->Model()->Row(RowOf(w, "table.one"))->offset),
                              QString("unpacked: 10000 bytes"), QString("method 8 (deflate)"),
                              QString("CRC-32: %1; length: 10000").arg(QString::number(crc, 16).rightJustified(8, '0')),
                              QString("Verify: the entry holds together.")})
    EXPECT_TRUE(props.contains(line)) << line.toStdString() << "\n" << props.toStdString();
  grid->setCurrentIndex(w.form->Model()->index(RowOf(w, "table.bad"), 4));
  w.Find<QAction>("EntryProperties")->trigger();
  EXPECT_TRUE(w.dialogs.asked.back().text.contains("Verify: the packed data is damaged"))
      << w.dialogs.asked.back().text.toStdString();

  // The selection, named.
  grid->selectAll();
  EXPECT_EQ(w.Find<QLabel>("StatusNote")->toolTip(), "2 selected, 10 KB unpacked");

  // Columns: hidden from the menu, and still hidden in the next window.
  w.Find<QAction>("ShowColumn5")->trigger();
  EXPECT_TRUE(grid->isColumnHidden(5));
  MainWindow next(w.vars, w.dialogs, w.registry, w.dir.path());
  EXPECT_TRUE(next.findChild<QTableView*>("AGrid")->isColumnHidden(5));
  EXPECT_FALSE(next.findChild<QTableView*>("AGrid")->isColumnHidden(4));
  // One column always stays.
  for (int c = 0; c < 6; ++c) w.form->ShowColumn(c, false);
  int shown = 0;
  for (int c = 0; c < 6; ++c) shown += grid->isColumnHidden(c) ? 0 : 1;
  EXPECT_EQ(shown, 1);
  for (int c = 0; c < 6; ++c) w.form->ShowColumn(c, true);
}

namespace {
// Runs `ask` (which shows one question box of QtDialogs) and calls `press`
// with the box once it shows and is the active window (its mnemonics reach
// it only then); the timer goes on until it is.
template <class Ask, class Press>
auto AnswerWith(Ask ask, Press press) {
  auto* wait = new QTimer;
  QObject::connect(wait, &QTimer::timeout, [wait, press] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (QApplication::activeWindow() != box) return box->activateWindow();
    wait->stop();
    wait->deleteLater();
    press(box);
  });
  wait->start(10);
  return ask();
}

// Every letter and digit typed without a modifier: none may answer the
// question (a key meant for the window below must not overwrite or discard).
void TypeEveryBareKey(QMessageBox* box) {
  for (int key = Qt::Key_0; key <= Qt::Key_9; ++key) QTest::keyClick(box, Qt::Key(key));
  for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key) QTest::keyClick(box, Qt::Key(key));
  // ... and each button's own letter, as its text gives it.
  for (QAbstractButton* b : box->buttons()) {
    const qsizetype amp = b->text().indexOf('&');
    if (amp >= 0 && amp + 1 < b->text().size()) {
      const QChar letter = b->text().at(amp + 1);
      QTest::keyClick(box, letter.toLatin1());
    }
  }
  QTest::qWait(250);  // a button's letter clicks it with an animation: given the time to land
  EXPECT_TRUE(box->isVisible()) << box->objectName().toStdString() << " answered a bare key";
}
}  // namespace

// Every question of the tool set, as a person meets it: no bare letter
// answers it; Enter gives the safe answer where the other one destroys
// something (a removal, an overwrite, a discard); Esc calls it off; the
// destructive answer takes Alt and its letter, or a click.
TEST(Questions, NoBareKeyAnswersAndEnterIsSafe) {
  QtDialogs dialogs;
  const auto bare_then = [](int key) {
    return [key](QMessageBox* box) {
      TypeEveryBareKey(box);
      QTest::keyClick(box, Qt::Key(key));
    };
  };
  const auto alt = [](Qt::Key key) { return [key](QMessageBox* box) { QTest::keyClick(box, key, Qt::AltModifier); }; };
  const QString text = "table/table.three differs from the archive's entry.";

  // The conflict of an extraction: Enter keeps the file.
  const auto conflict = [&] { return dialogs.AskConflict(nullptr, text, true); };
  const ConflictAnswer kept = AnswerWith(conflict, [](QMessageBox* box) {
    SaveScreenshot(box, "explorer-overwrite.png");
    TypeEveryBareKey(box);
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(kept.choice, Conflict::kKeepMine);
  EXPECT_FALSE(kept.to_all);
  EXPECT_EQ(AnswerWith(conflict, bare_then(Qt::Key_Escape)).choice, Conflict::kCancel);
  EXPECT_EQ(AnswerWith(conflict, alt(Qt::Key_O)).choice, Conflict::kOverwrite);
  EXPECT_EQ(AnswerWith(conflict, alt(Qt::Key_B)).choice, Conflict::kKeepBoth);
  const ConflictAnswer all = AnswerWith(conflict, [](QMessageBox* box) {
    QTest::mouseClick(box->findChild<QCheckBox*>("ApplyToAll"), Qt::LeftButton);
    QTest::mouseClick(box->findChild<QPushButton*>("Overwrite"), Qt::LeftButton);
  });
  EXPECT_EQ(all.choice, Conflict::kOverwrite);
  EXPECT_TRUE(all.to_all);
  // One file alone: no "Apply to all".
  AnswerWith([&] { return dialogs.AskConflict(nullptr, text, false); },
             [](QMessageBox* box) {
               EXPECT_EQ(box->findChild<QCheckBox*>("ApplyToAll"), nullptr);
               QTest::keyClick(box, Qt::Key_Escape);
             });

  // Yes/No questions: a destructive one answers No on Enter, the others Yes.
  EXPECT_FALSE(AnswerWith([&] { return dialogs.Confirm(nullptr, "Remove table.one from the archive ?", Enter::kNo); },
                          bare_then(Qt::Key_Return)));
  EXPECT_TRUE(AnswerWith([&] { return dialogs.Confirm(nullptr, "Remove table.one from the archive ?", Enter::kNo); },
                         alt(Qt::Key_Y)));
  EXPECT_TRUE(
      AnswerWith([&] { return dialogs.Confirm(nullptr, "Extract file  table.one  ?"); }, bare_then(Qt::Key_Return)));
  EXPECT_FALSE(
      AnswerWith([&] { return dialogs.Confirm(nullptr, "Extract file  table.one  ?"); }, bare_then(Qt::Key_Escape)));
  // Yes/No/Cancel.
  EXPECT_EQ(AnswerWith([&] { return dialogs.Ask(nullptr, "Replace them?", Enter::kNo); }, bare_then(Qt::Key_Return)),
            Answer::kNo);
  EXPECT_EQ(AnswerWith([&] { return dialogs.Ask(nullptr, "Replace them?"); }, bare_then(Qt::Key_Escape)),
            Answer::kCancel);
  // Save, Discard or Cancel: Enter saves, Discard needs Alt+D.
  const auto save = [&] { return dialogs.AskSave(nullptr, "Save the changes to data.h4r (1 removed) ?"); };
  EXPECT_EQ(AnswerWith(save, bare_then(Qt::Key_Return)), Answer::kYes);
  EXPECT_EQ(AnswerWith(save, bare_then(Qt::Key_Escape)), Answer::kCancel);
  EXPECT_EQ(AnswerWith(save, alt(Qt::Key_D)), Answer::kNo);
}

// The game's strings preview as their text, through the code page; their
// bytes are a click away.
TEST(MainWindow, StringsPreviewAsText) {
  Window w;
  const std::string text = std::string("Caf\xE9 de la Tour") + '\0' + "Second line";
  w.Open(w.Archive("data.h4r",
                   ArchiveBuilder().Data("strings.menu.h4d", GzipBytes(text), uint32_t(text.size()), "dev\\").Build()));
  PreviewRow(w, 0);
  PreviewPane* pane = w.form->Preview();
  ASSERT_EQ(pane->Page(), "text") << pane->Summary().toStdString();
  auto* shown = w.Find<QPlainTextEdit>("PreviewText");
  EXPECT_EQ(shown->toPlainText(), QString::fromUtf8("Caf\u00e9 de la Tour\nSecond line"));
  QTest::mouseClick(w.Find<QPushButton>("PreviewAsBytes"), Qt::LeftButton);
  EXPECT_EQ(pane->Page(), "bytes");
  EXPECT_TRUE(pane->HexText().startsWith("00000000  43 61 66 e9")) << pane->HexText().toStdString();
}

// The preview says what every entry is, through the same checks verify makes:
// nothing shown yet, a damaged raw bitmap's reason, a replaced entry's new
// bytes (what Save would write) with a note, a layered bitmap's size.
TEST(MainWindow, PreviewShowsWhatSaveWouldWriteAndWhyAnEntryIsDamaged) {
  Window w;
  std::string damaged = GzipBytes(std::string(300, 'r'));
  damaged[damaged.size() - 8] ^= 0x55;  // its CRC-32
  const std::string layers = LayerFile({SolidFrame("wide", 180, 14), SolidFrame("tall", 120, 185)});
  const std::string archive =
      w.Archive("data.h4r", ArchiveBuilder()
                                .Data("bitmap_raw.bad.h4d", damaged, 300, "dev\\")
                                .Data("bink.nine.h4d", std::string(900, 'b'), 900, "", 1)
                                .Data("layers.pair.h4d", GzipBytes(layers), uint32_t(layers.size()), "dev\\")
                                .Build());
  w.form->show();
  PreviewPane* pane = w.form->Preview();
  EXPECT_EQ(pane->Page(), "start");
  EXPECT_EQ(w.Find<QLabel>("PreviewStart")->text(), "Select an entry to preview it");
  w.Open(archive);
  // The damage verify reports, not the damaged bytes.
  NullProgress quiet;
  const VerifyReport verified = VerifyArchive(archive, quiet);
  ASSERT_EQ(verified.bad.size(), 1u);
  PreviewRow(w, RowOf(w, "bitmap_raw.bad"));
  EXPECT_NE(pane->Page(), "bytes");
  EXPECT_EQ(pane->Summary().toStdString(), "bitmap_raw.bad: " + verified.bad[0].reason);
  // A layered bitmap: each frame's own size, as the image viewer gives it.
  PreviewRow(w, RowOf(w, "layers.pair"));
  EXPECT_EQ(pane->Summary(), "layers.pair: 2 frames");
  w.Find<QCheckBox>("PreviewAnimated")->setChecked(false);
  w.Find<QSlider>("PreviewFrame")->setValue(0);
  EXPECT_EQ(w.Find<QLabel>("PreviewFrameSize")->text(), "wide: 180 x 14");
  w.Find<QSlider>("PreviewFrame")->setValue(1);
  EXPECT_EQ(w.Find<QLabel>("PreviewFrameSize")->text(), "tall: 120 x 185");
  // Replaced (amber): the file Save would write, named.
  WriteAll(w.dir / "nine.bik", "new movie bytes");
  ASSERT_TRUE(w.form->ReplaceEntry(RowOf(w, "bink.nine"), QString::fromStdString(w.dir / "nine.bik")));
  PreviewRow(w, RowOf(w, "bink.nine"));
  EXPECT_TRUE(pane->Summary().startsWith(
      QString::fromStdString("bink.nine: replaced by " + (w.dir / "nine.bik") + " (not saved yet)\n")))
      << pane->Summary().toStdString();
  EXPECT_EQ(pane->HexText().toStdString(), HexDump("new movie bytes", 4096, pane->HexPerLine()));
}

// The columns fit what they show once an archive is listed, headers whole;
// a width the user drags is kept, through another listing and into the next window.
TEST(MainWindow, ColumnsFitTheirTextUntilTheUserSizesThem) {
  Window w;
  w.form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
  w.Open(w.Archive("a.h4r", Sample()));
  QTableView* grid = w.Find<QTableView>("AGrid");
  QHeaderView* header = grid->horizontalHeader();
  for (int c = 0; c < header->count(); ++c) {
    EXPECT_GE(grid->columnWidth(c), header->sectionSizeHint(c)) << c;
    EXPECT_GE(grid->columnWidth(c), static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(c)) << c;
  }
  // The right edge of "Object name" dragged 60 pixels to the right, by the mouse.
  const int edge = header->sectionViewportPosition(4) + header->sectionSize(4) - 1;
  const int before = header->sectionSize(4);
  const int y = header->height() / 2;
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
  QMouseEvent move(QEvent::MouseMove, QPointF(edge + 60, y), header->viewport()->mapToGlobal(QPointF(edge + 60, y)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(header->viewport(), &move);
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, y));
  const int dragged = header->sectionSize(4);
  ASSERT_GT(dragged, before + 30);
  w.form->RereadClick();
  EXPECT_EQ(header->sectionSize(4), dragged);
  Session vars;
  MainWindow again(vars, w.dialogs, w.registry, w.dir.path());
  EXPECT_EQ(again.findChild<QTableView*>("AGrid")->columnWidth(4), dragged);
}

// The plug-ins open beside the explorer (their ShowWindow): a table edited in
// the editor and saved there comes back to the explorer through its watch,
// and is taken and saved into the archive while the editor stays open. Every
// shipped plug-in opens so; closing the explorer closes them and lets their
// libraries go.
TEST(MainWindow, PlugInWindowsStayOpenBesideTheExplorer) {
  TempDir dir;
  Session vars;
  ScriptedDialogs dialogs;
  ScopedDialogsOverride scripted(&dialogs);  // the plug-ins' questions too
  NoGame registry;
  QSettings().clear();
  auto form = std::make_unique<MainWindow>(vars, dialogs, registry, dir.path(), VANTREL_BUILT_PLUGINS);
  const std::string archive = dir / "demo.h4r";
  WriteAll(archive, ReadAll(VANTREL_TEST_DATA "/demo-reference.h4r"));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  dialogs.QueueFile(QString::fromStdString(archive));
  form->OpenDataClick();
  int row = -1;
  for (int r = 0; r < int(form->Model()->Rows().size()); ++r)
    if (form->Model()->Row(r)->object_name == "table.demo_names") row = r;
  ASSERT_GE(row, 0);
  form->OpenInPlugin(row);
  QWidget* editor = nullptr;
  ASSERT_SOON((editor = PluginWindowWith("TableGrid")) != nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(form->OpenPluginWindows(), 1);
  // Typed into the editor and saved there (Ctrl+S), by the keys.
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
  auto* grid = editor->findChild<QTableView*>("TableGrid");
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
  for (const char c : std::string("Zauberin")) QTest::keyClick(QApplication::focusWidget(), c);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  const std::string table = dir / "extracted/table/table.demo_names";
  dialogs.QueueFile(QString::fromStdString(table));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  // The explorer offers it back while the editor is still open; taken and saved.
  auto* bar = form->findChild<QWidget*>("ChangedBar");
  ASSERT_SOON(bar->isVisibleTo(form.get()));
  QTest::mouseClick(form->findChild<QPushButton*>("TakeChanged"), Qt::LeftButton);
  EXPECT_TRUE(form->Unsaved());
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(form->Unsaved());
  EXPECT_TRUE(editor->isVisible());
  table::TableGrid saved;
  const std::string check = dir / "check/";
  fs::create_directories(check + "extracted");
  ASSERT_TRUE(ExtractRow(archive, check, *form->Model()->Row(row)).Ok());
  ASSERT_TRUE(table::LoadTable(check + "extracted/table/table.demo_names", saved).Succeeded());
  EXPECT_EQ(saved.Cell(0, 1), "Zauberin");
  // Each shipped plug-in opens beside the explorer, from the Plugins menu.
  for (QAction* a : form->findChild<QMenu*>("Plugins1")->actions()) {
    if (a->isSeparator()) continue;
    const int before = form->OpenPluginWindows();
    a->trigger();
    EXPECT_EQ(form->OpenPluginWindows(), before + 1) << a->text().toStdString();
  }
  EXPECT_EQ(form->OpenPluginWindows(), 5);
  // Closing the explorer closes them; their libraries go.
  EXPECT_TRUE(form->close());
  ASSERT_SOON(form->OpenPluginWindows() == 0);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->property("vantrelPluginWindow").toBool());
}
