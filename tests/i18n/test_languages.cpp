// SPDX-License-Identifier: GPL-3.0-or-later
// Every window in the language of the system locale. The suite runs under
// LANG=ru_RU.UTF-8 and under LANG=en_US.UTF-8, VANTREL_LANGUAGE saying which:
// in each window a menu title, a hint and a question (or message) come in
// that language, no text a person can see is left in the other one, and no
// button, check box or label is too narrow for its text. With VANTREL_SHOTS
// set, each window is saved there as lang-<window>-<language>.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTranslator>

#include "dialogs.h"
#include "explorer/ui/main_window.h"
#include "fixtures.h"
#include "language.h"
#include "plugins/oskary/ui/table_editor.h"
#include "plugins/pellum/ui/viewer_window.h"
#include "plugins/sabrel/ui/packer_window.h"
#include "plugins/tindra/ui/gzip_window.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;
using namespace vantrel::ui;

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
void PrintTo(const QStringList& texts, std::ostream* out) { *out << '[' << texts.join(" | ").toStdString() << ']'; }

namespace {

bool Russian() { return qEnvironmentVariable("VANTREL_LANGUAGE") == "ru"; }
QString Pick(const char* english, const char* russian) { return QString::fromUtf8(Russian() ? russian : english); }

// The translation in place, once, before any window is made.
void Translated() {
  static const QString code = InstallTranslations();
  ASSERT_EQ(code, Russian() ? "ru" : "en") << "the system locale should choose the translation";
}

// Every text of `window` a person can see: the title, the menus' titles and
// items (open or not), buttons, check boxes, labels, hints, the kind and
// choice boxes' items, column titles and a search box's placeholder.
QStringList VisibleTexts(QWidget* window) {
  QStringList texts{window->windowTitle()};
  const auto hint = [&](QWidget* w) { texts << w->toolTip() << w->whatsThis(); };
  for (QMenu* m : window->findChildren<QMenu*>()) {
    texts << m->title();
    for (QAction* a : m->actions())
      if (!a->isSeparator()) texts << a->text() << a->toolTip();
  }
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    texts << b->text();
    hint(b);
  }
  for (QLabel* l : window->findChildren<QLabel*>()) {
    texts << l->text();
    hint(l);
  }
  for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
    texts << e->placeholderText();
    hint(e);
  }
  for (QComboBox* c : window->findChildren<QComboBox*>()) {
    hint(c);
    // The boxes of fixed choices; folder and drive lists hold paths.
    if (QStringList{"FilterBox", "CompressionBox", "CodePageBox"}.contains(c->objectName()))
      for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  }
  for (QHeaderView* h : window->findChildren<QHeaderView*>())
    if (h->orientation() == Qt::Horizontal && h->model())
      for (int i = 0; i < h->count(); ++i) texts << h->model()->headerData(i, Qt::Horizontal).toString();
  texts.removeAll(QString());
  return texts;
}

// The texts with a word of the other language: in Russian a word of Latin
// letters (names that stay as they are aside: formats, libraries, the
// program, the game, keys); in English any Cyrillic letter. Language names
// are written in their own language.
QStringList InTheOtherLanguage(const QStringList& texts) {
  static const QStringList kept = {"gzip", "Gzip", "zlib", "libdeflate", "CSV", "HTML",    "UTF",    "PNG", "png",
                                   "GIF",  "gif",  "BMP",  "bmp",        "MP3", "bik",     "Cr",     "Lf",  "Esc",
                                   "GPL",  "GNU",  "or",   "later",      "OK",  "Vantrel", "Heroes", "IV",  "English"};
  static const QRegularExpression latin("[A-Za-z]{2,}"), cyrillic("[\\x{0400}-\\x{04FF}]");
  QStringList wrong;
  for (const QString& text : texts) {
    const QString plain = QString(text).remove('&');
    if (plain == QString::fromUtf8("Русский") || plain == "English") continue;
    if (!Russian()) {
      if (plain.contains(cyrillic)) wrong << text;
      continue;
    }
    for (auto m = latin.globalMatch(plain); m.hasNext();)
      if (!kept.contains(m.next().captured())) {
        wrong << text;
        break;
      }
  }
  return wrong;
}

// Buttons, check boxes and labels shown narrower than their text needs, and
// a menu bar too narrow for its titles.
QStringList CutShort(QWidget* window) {
  QStringList cut;
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().isEmpty()) continue;
    // A push button's size hint keeps a style's least width; its text is what must fit.
    const bool check = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
    const int needs =
        check ? b->sizeHint().width() : b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&')) + 6;
    if (b->width() < needs) cut << b->objectName() + " \"" + b->text() + "\"";
  }
  for (QLabel* l : window->findChildren<QLabel*>())
    if (l->isVisible() && !l->wordWrap() && !l->text().isEmpty() && l->width() < l->sizeHint().width())
      cut << l->objectName() + " \"" + l->text() + "\"";
  // Boxes of fixed choices, each choice shown whole when chosen (the arrow beside it).
  for (QComboBox* c : window->findChildren<QComboBox*>()) {
    if (!c->isVisible() || !QStringList{"FilterBox", "CodePageBox", "CompressionBox"}.contains(c->objectName()))
      continue;
    for (int i = 0; i < c->count(); ++i)
      if (c->width() < c->fontMetrics().horizontalAdvance(c->itemText(i)) + 28)
        cut << c->objectName() + " \"" + c->itemText(i) + "\"";
  }
  for (QMenuBar* bar : window->findChildren<QMenuBar*>())
    if (bar->isVisible() && bar->width() < bar->sizeHint().width()) cut << "the menu bar";
  return cut;
}

// The checks every window gets, and its picture.
void ExpectAllInOneLanguage(QWidget* window, const char* name) {
  window->show();
  QApplication::processEvents();
  const QStringList texts = VisibleTexts(window);
  EXPECT_GT(texts.size(), 5) << name;
  EXPECT_EQ(InTheOtherLanguage(texts), QStringList()) << name;
  EXPECT_EQ(CutShort(window), QStringList()) << name;
  if (const char* folder = std::getenv("VANTREL_SHOTS"); folder && *folder)
    window->grab().save(QString::fromLocal8Bit(folder) + "/lang-" + name + "-" + (Russian() ? "ru" : "en") + ".png");
}

QString TextOf(QWidget* window, const char* name) {
  auto* w = window->findChild<QWidget*>(name);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* m = qobject_cast<QMenu*>(w)) return m->title();
  ADD_FAILURE() << name;
  return {};
}

QString HintOf(QWidget* window, const char* name) {
  auto* w = window->findChild<QWidget*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w ? w->toolTip() : QString();
}

}  // namespace

TEST(Languages, TheLocaleChoosesAndTheUsersChoiceOverrides) {
  const QLocale ru(QLocale::Russian, QLocale::Russia), en(QLocale::English, QLocale::UnitedStates),
      de(QLocale::German, QLocale::Germany), c = QLocale::c();
  EXPECT_EQ(TranslationFor(UiLanguage::kSystem, ru), "ru");
  EXPECT_EQ(TranslationFor(UiLanguage::kSystem, en), "en");
  EXPECT_EQ(TranslationFor(UiLanguage::kSystem, de), "en");  // no German: English, not the source texts
  EXPECT_EQ(TranslationFor(UiLanguage::kSystem, c), "");     // the tests' C locale: the texts as written
  EXPECT_EQ(TranslationFor(UiLanguage::kEnglish, ru), "en");
  EXPECT_EQ(TranslationFor(UiLanguage::kRussian, c), "ru");
  // The choice is kept per user; System forgets it.
  QSettings().clear();
  EXPECT_EQ(ChosenLanguage(), UiLanguage::kSystem);
  ChooseLanguage(UiLanguage::kRussian);
  EXPECT_EQ(ChosenLanguage(), UiLanguage::kRussian);
  ChooseLanguage(UiLanguage::kSystem);
  EXPECT_EQ(ChosenLanguage(), UiLanguage::kSystem);
  EXPECT_FALSE(QSettings().contains("language"));
  // Each compiled translation loads; the English one writes the misspellings right.
  QTranslator english, russian;
  ASSERT_TRUE(english.load(":/i18n/vantrel_en.qm"));
  ASSERT_TRUE(russian.load(":/i18n/vantrel_ru.qm"));
  EXPECT_EQ(english.translate("Gzip", "Gzip utulity"), "Gzip utility");
  EXPECT_EQ(english.translate("Common", "All files sucesfully packed."), "All files successfully packed.");
  EXPECT_EQ(english.translate("Tables", "Сохранить изменения ?"), "Save the changes?");
  EXPECT_EQ(russian.translate("Explorer", "&File"), QString::fromUtf8("&Файл"));
  // Plural forms: one, few, many in Russian; one and other in English.
  struct Plural {
    int n;
    const char* english;
    const char* russian;
  } plurals[] = {{1, "1 entry", "1 ресурс"},      {2, "2 entries", "2 ресурса"},    {5, "5 entries", "5 ресурсов"},
                 {21, "21 entries", "21 ресурс"}, {22, "22 entries", "22 ресурса"}, {11, "11 entries", "11 ресурсов"}};
  for (const Plural& p : plurals) {
    const QString n = QString::number(p.n);
    EXPECT_EQ(english.translate("Explorer", "%n entries", nullptr, p.n).replace("%n", n), QString(p.english));
    EXPECT_EQ(russian.translate("Explorer", "%n entries", nullptr, p.n).replace("%n", n), QString::fromUtf8(p.russian));
  }
}

TEST(Languages, Explorer) {
  Translated();
  TempDir dir;
  QSettings().clear();
  Session vars;
  ScriptedDialogs dialogs;
  NoGame registry;
  MainWindow form(vars, dialogs, registry, dir.path(), VANTREL_BUILT_PLUGINS);
  WriteAll(dir / "a.h4r", ArchiveBuilder()
                              .Data("table.one.h4d", GzipBytes("1"), 1)
                              .Data("table.two.h4d", GzipBytes("2"), 1)
                              .Data("table.three.h4d", GzipBytes("3"), 1)
                              .Data("table.four.h4d", GzipBytes("4"), 1)
                              .Build());
  form.show();  // the columns fit the window they are shown in
  form.OpenArchive(QString::fromStdString(dir / "a.h4r"));
  EXPECT_EQ(TextOf(&form, "File1"), Pick("&File", "&Файл"));
  EXPECT_EQ(TextOf(&form, "Plugins1"), Pick("&Plugins", "П&лагины"));
  EXPECT_EQ(HintOf(&form, "FilterBox"), Pick("Filter by entry type", "Фильтровать по типу ресурса"));
  EXPECT_EQ(TextOf(&form, "Label1"), Pick("Packed entries:", "Ресурсов в архиве:"));
  // The tool set's plug-ins under their names in this language.
  QStringList plugins;
  for (QAction* a : form.findChild<QMenu*>("Plugins1")->actions()) plugins << a->text();
  EXPECT_TRUE(plugins.contains(Pick("Tables editor", "Редактор таблиц"))) << plugins.join(", ").toStdString();
  // A question, with its count in the right plural form.
  form.findChild<QAction*>("MainExtrAll")->trigger();
  ASSERT_EQ(dialogs.Texts("confirm").size(), 1);
  const QString question = dialogs.Texts("confirm").front();
  EXPECT_TRUE(
      question.startsWith(Pick("Extract all files?\n\n4 entries into ", "Распаковать все файлы?\n\n4 ресурса в ")))
      << question.toStdString();
  ExpectAllInOneLanguage(&form, "explorer");
  // View > Language: the system's is checked; another choice is kept for the
  // next start, and the window says when it takes effect.
  EXPECT_TRUE(form.findChild<QAction*>("LanguageSystem")->isChecked());
  form.findChild<QAction*>(Russian() ? "LanguageEnglish" : "LanguageRussian")->trigger();
  EXPECT_EQ(ChosenLanguage(), Russian() ? UiLanguage::kEnglish : UiLanguage::kRussian);
  ASSERT_EQ(dialogs.Texts("message").size(), 1);
  EXPECT_EQ(dialogs.Texts("message").front(),
            Pick("The windows take the new language when the program is started again.",
                 "Окна перейдут на новый язык при следующем запуске программы."));
  form.findChild<QAction*>("LanguageSystem")->trigger();
  EXPECT_EQ(ChosenLanguage(), UiLanguage::kSystem);
}

TEST(Languages, ModMaker) {
  Translated();
  TempDir dir;
  QSettings().clear();
  ScriptedDialogs dialogs;
  ScopedDialogsOverride scripted(&dialogs);
  for (const char* f : {"extracted", "packed", "presets", "src"}) fs::create_directory(dir.path() / f);
  WriteAll(dir / "src/table.a", "a");
  WriteAll(dir / "src/table.b", "b");
  sabrel::PackerWindow form(dir.path().string() + "/");
  form.FormShow();
  form.SetFolder(QString::fromStdString(dir / "src/"));
  form.Addall1Click();
  EXPECT_EQ(form.windowTitle(), Pick("Mod maker", "Сборщик модов"));
  EXPECT_EQ(TextOf(&form, "File1"), Pick("&File", "&Файл"));
  EXPECT_TRUE(HintOf(&form, "CompressionBox").startsWith(Pick("Standard: zlib level 6", "Обычное: zlib, уровень 6")));
  form.Removeall1Click();  // answered No: the rows stay
  ASSERT_EQ(dialogs.Texts("confirm").size(), 1);
  EXPECT_EQ(dialogs.Texts("confirm").front(),
            Pick("Remove all 2 entries from the list?", "Убрать все 2 ресурса из списка?"));
  ExpectAllInOneLanguage(&form, "modmaker");
}

TEST(Languages, GzipTool) {
  Translated();
  TempDir dir;
  QSettings().clear();
  tindra::GzipWindow form(dir.path().string() + "/");
  EXPECT_EQ(form.windowTitle(), Pick("Gzip utility", "Утилита gzip"));
  EXPECT_EQ(TextOf(&form, "GzBtn"), Pick("Gzip", "Запаковать"));
  EXPECT_EQ(HintOf(&form, "GzBtn"), Pick("Compress the file with gzip", "Запаковать файл"));
  EXPECT_EQ(HintOf(&form, "Button1"), Pick("Choose a file", "Выбрать файл"));
  ExpectAllInOneLanguage(&form, "gzip");
}

TEST(Languages, TablesEditor) {
  Translated();
  TempDir dir;
  QSettings().clear();
  ScriptedDialogs dialogs;
  ScopedDialogsOverride scripted(&dialogs);
  oskary::TableEditor form(dir.path().string() + "/");
  form.FormShow();
  EXPECT_EQ(TextOf(&form, "Saveas1"), Pick("&File", "&Файл"));
  EXPECT_EQ(HintOf(&form, "Button1"),
            Pick("Insert a line break\nin the game's format", "Вставить символ перевода строки\nв формате игры"));
  EXPECT_EQ(HintOf(&form, "Label1"), Pick("Number of entries", "Кол-во записей"));
  ExpectAllInOneLanguage(&form, "tables");
  // The question on closing with a change (answered No: closed without saving).
  WriteAll(dir / "t", TableFile({{"a", "b"}}));
  dialogs.QueueFile(QString::fromStdString(dir / "t"));
  form.Open1Click();
  ASSERT_TRUE(form.Model()->setData(form.Model()->index(0, 1), "typed", Qt::EditRole));
  form.accept();
  ASSERT_EQ(dialogs.Texts("confirm").size(), 1);
  EXPECT_EQ(dialogs.Texts("confirm").front(), Pick("Save the changes?", "Сохранить изменения?"));
}

TEST(Languages, ImageConverter) {
  Translated();
  TempDir dir;
  QSettings().clear();
  ScriptedDialogs dialogs;
  ScopedDialogsOverride scripted(&dialogs);
  pellum::ViewerWindow form(dir.path().string() + "/");
  form.FormShow();
  EXPECT_EQ(TextOf(&form, "TransBox"), Pick("Transparent", "Прозрачность"));
  EXPECT_EQ(TextOf(&form, "SaveGifBtn"), Pick("Save as gif", "Сохранить как GIF"));
  QStringList menu;
  for (QAction* a : form.findChild<QMenu*>("FrameMenu")->actions()) menu << a->text();
  EXPECT_TRUE(menu.contains(Pick("Copy frame", "Копировать кадр"))) << menu.join(", ").toStdString();
  form.findChild<QAbstractButton*>("SaveGifBtn")->click();
  ASSERT_EQ(dialogs.Texts("message").size(), 1);
  EXPECT_EQ(dialogs.Texts("message").front(),
            Pick("There is no frame to save: choose a Creature or Layer file first.",
                 "Нет кадров для сохранения: сначала выберите файл существа или слоёв."));
  ExpectAllInOneLanguage(&form, "imageconverter");
}

// Russian words a Russian-speaking modder chose: one verb pair for the gzip
// tool (as the explorer's), one pattern for the image viewer's saves, the
// singular where one file is meant.
TEST(Languages, RussianTermsAsAModderReadsThem) {
  QTranslator ru;
  ASSERT_TRUE(ru.load(":/i18n/vantrel_ru.qm"));
  const struct {
    const char *context, *source, *expected;
  } terms[] = {
      {"Explorer", "Extract all t&o...", "Распаковать все в п&апку..."},
      {"Explorer", "Removed (not saved yet)", "Удалён (ещё не сохранён)"},
      {"Explorer", "The changes are kept; nothing was written.", "Изменения ждут сохранения; ничего не записано."},
      {"Explorer", "&Take into the archive", "&Внести в архив"},
      {"Explorer", "Play", "Воспроизвести"},
      {"Explorer", "Animated", "Анимировать"},
      {"Explorer", "Extra objects", "Доп. объекты"},
      {"Gzip", "Gzip", "Запаковать"},
      {"Gzip", "Ungzip", "Распаковать"},
      {"Viewer", "Layer", "Слой"},
      {"Viewer", "Animated", "Анимировать"},
      {"Viewer", "Save as bmp", "Сохранить как BMP"},
      {"Viewer", "Save as png", "Сохранить как PNG"},
      {"Viewer", "Save as gif", "Сохранить как GIF"},
      {"Common", "&Keep mine", "&Оставить мой"},
  };
  for (const auto& t : terms) EXPECT_EQ(ru.translate(t.context, t.source), QString::fromUtf8(t.expected)) << t.source;
  EXPECT_TRUE(ru.translate("Explorer", "No plug-in in the Plugins menu opens creature animations or layered bitmaps.")
                  .contains(QString::fromUtf8("многослойные изображения")));
}
