// SPDX-License-Identifier: GPL-3.0-or-later
// Small builders for the windows' controls (object name, text, place), and the
// classic window font.
#include "widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace vantrel::ui {

QFont ClassicFont() {
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  return font;
}

QAction* MakeAction(QObject* parent, const char* name, const QString& text) {
  auto* a = new QAction(text, parent);
  a->setObjectName(name);
  return a;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width, int height) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->move(x, y);
  if (!width) l->adjustSize();
  if (width) l->setFixedWidth(width);
  if (height) l->setFixedHeight(height);
  return l;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int y, int width, int height) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, width, height);
  b->setAutoDefault(false);
  return b;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, int x, int y, int width) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  c->setGeometry(x, y, width, 17);
  return c;
}

}  // namespace vantrel::ui
