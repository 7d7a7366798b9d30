// SPDX-License-Identifier: GPL-3.0-or-later
#include "language.h"

#include <QAction>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>
#include <QWidget>

#include "dialogs.h"
#include "texts.h"

namespace vantrel::ui {

namespace {
constexpr const char* kKey = "language";
}  // namespace

// A missing or unknown value counts as kSystem, which is why ChooseLanguage stores that choice by
// removing the key.
UiLanguage ChosenLanguage() {
  const QString kept = QSettings().value(kKey).toString();
  if (kept == "en") return UiLanguage::kEnglish;
  if (kept == "ru") return UiLanguage::kRussian;
  return UiLanguage::kSystem;
}

void ChooseLanguage(UiLanguage language) {
  QSettings settings;
  switch (language) {
    case UiLanguage::kEnglish: settings.setValue(kKey, "en"); break;
    case UiLanguage::kRussian: settings.setValue(kKey, "ru"); break;
    case UiLanguage::kSystem: settings.remove(kKey); break;
  }
}

// An explicit choice wins over the locale: kEnglish on a Russian system gives "en", kSystem there
// gives "ru".
QString TranslationFor(UiLanguage language, const QLocale& system) {
  switch (language) {
    case UiLanguage::kEnglish: return "en";
    case UiLanguage::kRussian: return "ru";
    case UiLanguage::kSystem: break;
  }
  if (system.language() == QLocale::Russian) return "ru";
  // The C locale shows the source texts as written; every language without
  // a translation of its own reads English (a German or French desktop).
  if (system.language() == QLocale::C) return "";
  return "en";
}

QString InstallTranslations() {
  // One of each for the whole run; loading again replaces what they hold.
  static QTranslator* own = nullptr;
  static QTranslator* qt = nullptr;
  for (QTranslator** t : {&own, &qt}) {
    // Taken out of the application before it is deleted; both pointers are null again before the
    // early returns below, so a second call starts clean.
    if (*t) QCoreApplication::removeTranslator(*t);
    delete *t;
    *t = nullptr;
  }
  const QString code = TranslationFor(ChosenLanguage(), QLocale::system());
  if (code.isEmpty()) return code;
  own = new QTranslator;
  // Without the program's own texts Qt's are not loaded either, so the windows and Qt's dialogs do
  // not end up in different languages.
  if (!own->load(":/i18n/vantrel_" + code + ".qm")) {
    delete own;
    own = nullptr;
    return "";
  }
  QCoreApplication::installTranslator(own);
  qt = new QTranslator;
  if (qt->load("qtbase_" + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  else {
    // Qt's translation is optional: when it is missing, the program's own stays installed and its
    // code is still returned.
    delete qt;
    qt = nullptr;
  }
  return code;
}

void WireLanguageMenu(QWidget* window, Dialogs& dialogs, QAction* system, QAction* english, QAction* russian) {
  const std::pair<QAction*, UiLanguage> items[] = {
      {system, UiLanguage::kSystem}, {english, UiLanguage::kEnglish}, {russian, UiLanguage::kRussian}};
  // `dialogs` is captured by reference and must outlive these connections, which end with
  // `window`, their context object.
  for (const auto& [action, language] : items) {
    // setChecked does not emit triggered, so setting the marks neither stores a choice nor shows
    // the message.
    action->setChecked(ChosenLanguage() == language);
    QObject::connect(action, &QAction::triggered, window, [window, &dialogs, language = language] {
      // Compared with the stored choice at the time of the click, so picking the current language
      // again shows no message.
      if (ChosenLanguage() == language) return;
      ChooseLanguage(language);
      dialogs.Message(window, CommonText::tr("Language"),
                      CommonText::tr("The windows take the new language when the program is started again."));
    });
  }
}

}  // namespace vantrel::ui
