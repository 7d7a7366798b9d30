// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' language: English or Russian translations of the texts the
// windows are written in, chosen by the system locale or by the user.
#pragma once

#include <QLocale>
#include <QString>

class QAction;
class QWidget;

namespace vantrel::ui {

enum class UiLanguage { kSystem, kEnglish, kRussian };

// The user's choice, kept in the per-user settings ("language": system, en, ru).
UiLanguage ChosenLanguage();
void ChooseLanguage(UiLanguage language);

// The translation a choice gives on a system of `system` locale: "ru" for
// Russian, "" for the C locale (the texts as the windows are written), "en"
// for every other language.
QString TranslationFor(UiLanguage language, const QLocale& system);

// Loads the chosen translation (and Qt's own for its dialogs, when the system
// has it) into the application; the texts as written when there is none.
// Returns the translation in use ("en", "ru" or "").
QString InstallTranslations();

class Dialogs;
// View > Language: the three items checked as the choice stands; choosing one
// keeps it and says that the windows take it when the program starts again.
void WireLanguageMenu(QWidget* window, Dialogs& dialogs, QAction* system, QAction* english, QAction* russian);

}  // namespace vantrel::ui
