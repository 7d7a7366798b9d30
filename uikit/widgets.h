// SPDX-License-Identifier: GPL-3.0-or-later
// Small builders for the windows' controls (object name, text, place), the
// classic window font, and grid colours that read under any palette.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

namespace vantrel::ui {

// "MS Sans Serif" 8 pt, which is 11 pixels at 96 dpi; where the font is
// missing the fallback keeps that size, so the fixed layouts still fit.
QFont ClassicFont();

QAction* MakeAction(QObject* parent, const char* name, const QString& text);
// A label at (x, y); a width fixes it (no automatic sizing), else it fits its text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width = 0, int height = 0);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int y, int width,
                        int height = 21);
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, int x, int y, int width);

// A panel laid out by hand (its controls at fixed places) in a language
// whose texts are longer: each button, check box, label and choice box is widened to
// what its text needs, and what stands to its right on the same line moves
// along by as much. Returns the width the panel's controls now reach (at
// least its own): a fixed-size window grows to it. Nothing moves where every
// text fits.
int FitTexts(QWidget* panel);

// Black or white, whichever reads better on `background` (the larger WCAG
// contrast ratio): a grid that fixes its background colour fixes its text
// colour with it, so a dark system palette does not put light text on it.
QColor ReadableTextOn(const QColor& background);
// The WCAG contrast ratio of two colours, 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// Gives `view` the background `base` and a text colour that reads on it.
void SetGridColours(QWidget* view, const QColor& base);
// True when the palette's base (where a grid's cells are drawn) is dark.
bool DarkBase(const QPalette& palette);

// The window comes back at the size and place it had when it was last hidden
// or closed, kept under "<key>/geometry" in the per-user settings.
void KeepGeometry(QWidget* window, const char* key);

// Names in a sentence: "a, b, c and 4 more" (the first `shown` of them).
QString NameList(const QStringList& names, int shown = 8);

}  // namespace vantrel::ui
