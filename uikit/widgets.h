// SPDX-License-Identifier: GPL-3.0-or-later
// Small builders for the windows' controls (object name, text, place), and the
// classic window font.
#pragma once

#include <QFont>
#include <QString>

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

}  // namespace vantrel::ui
