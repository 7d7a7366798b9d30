// SPDX-License-Identifier: GPL-3.0-or-later
// Small builders for the windows' controls (object name, text, place), the
// classic window font, and grid colours that read under any palette.
#include "widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "texts.h"

namespace vantrel::ui {

QFont ClassicFont() {
  QFont font("MS Sans Serif");
  // Sized in pixels, not points, so the text does not grow with the screen's dpi.
  font.setPixelSize(11);
  return font;
}

QAction* MakeAction(QObject* parent, const char* name, const QString& text) {
  // The parent owns the new object and deletes it, as with the other builders here.
  auto* a = new QAction(text, parent);
  a->setObjectName(name);
  return a;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width, int height) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->move(x, y);
  // A fixed width makes minimum and maximum equal, which FitTexts looks for when it has to widen
  // the label later.
  if (!width) l->adjustSize();
  if (width) l->setFixedWidth(width);
  if (height) l->setFixedHeight(height);
  return l;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int x, int y, int width, int height) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, width, height);
  // In a dialog, an auto-default button would be pressed by Enter when it has the focus.
  b->setAutoDefault(false);
  return b;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text, int x, int y, int width) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  c->setGeometry(x, y, width, 17);
  return c;
}

namespace {
// Relative luminance (WCAG 2) of a colour.
double Luminance(const QColor& c) {
  // Undoes the sRGB gamma before the channels are weighted: 0.5 becomes about 0.21.
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The 0.05 keeps the divisor above zero for black, and max over min makes the order of the
  // arguments irrelevant.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextOn(const QColor& background) {
  const QColor black(Qt::black), white(Qt::white);
  // A tie goes to black. Mid grey (128) also takes black, about 5.3 against 3.9 for white.
  return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

bool DarkBase(const QPalette& palette) { return palette.color(QPalette::Base).lightness() < 128; }

void SetGridColours(QWidget* view, const QColor& base) {
  QPalette pal = view->palette();
  // A light tint belongs to a light desktop; under a dark palette the grid
  // keeps the palette's own dark base, in the tint's hue.
  QColor cells = base;
  if (DarkBase(pal) && base.lightness() >= 128) {
    const QColor dark = pal.color(QPalette::Base);
    // Only hue and a capped saturation come from the tint. Saturation 31 stays 31, 90 becomes 40,
    // and the brightness is the palette's.
    cells = QColor::fromHsv(base.hsvHue(), std::min(base.hsvSaturation(), 40), dark.value());
  }
  pal.setColor(QPalette::Base, cells);
  // Chosen from `cells`, not `base`, since the tint may just have been darkened.
  pal.setColor(QPalette::Text, ReadableTextOn(cells));
  view->setPalette(pal);
}

namespace {
// Restores the geometry as the window is first shown, keeps it as it hides.
class GeometryKeeper final : public QObject {
 public:
  // As a child of the window, the keeper is deleted with it.
  GeometryKeeper(QWidget* window, const char* key) : QObject(window), key_(QString(key) + "/geometry") {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* window = static_cast<QWidget*>(object);
    // Only the first show restores, so hiding and showing again leaves the window where the user
    // put it. A hide before that first show saves nothing over the kept value.
    if (event->type() == QEvent::Show && !restored_) {
      restored_ = true;
      const QByteArray kept = QSettings().value(key_).toByteArray();
      if (!kept.isEmpty()) window->restoreGeometry(kept);
    } else if (event->type() == QEvent::Hide && restored_) {
      QSettings().setValue(key_, window->saveGeometry());
    }
    // The events are only watched, so the window still handles them itself.
    return false;
  }

 private:
  QString key_;
  bool restored_ = false;
};
}  // namespace

void KeepGeometry(QWidget* window, const char* key) { new GeometryKeeper(window, key); }

namespace {
// The width `w`'s text needs, or 0 when it has none to fit.
int NeededWidth(QWidget* w) {
  if (auto* check = qobject_cast<QCheckBox*>(w)) return check->text().isEmpty() ? 0 : check->sizeHint().width();
  // The '&' that marks a shortcut key is not drawn, so it is left out of the measure.
  if (auto* button = qobject_cast<QPushButton*>(w))
    return button->text().isEmpty() ? 0
                                    : button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&')) + 10;
  if (auto* box = qobject_cast<QComboBox*>(w)) return box->count() == 0 ? 0 : box->sizeHint().width();
  // A wrapping label breaks its text into lines, so it asks for no extra width.
  if (auto* label = qobject_cast<QLabel*>(w))
    return label->text().isEmpty() || label->wordWrap() ? 0 : label->sizeHint().width();
  return 0;
}
}  // namespace

int FitTexts(QWidget* panel) {
  QList<QWidget*> controls = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Going left to right lets the shifts add up: if the first control grows by 20 and the second by
  // 5, a third on their line moves by 25.
  std::sort(controls.begin(), controls.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
  for (QWidget* w : controls) {
    const int grow = NeededWidth(w) - w->width();
    if (grow <= 0) continue;
    const QRect was = w->geometry();
    // With equal limits, resize() alone would be held to the old width, so both limits are raised
    // first.
    if (w->minimumWidth() == w->maximumWidth()) w->setFixedWidth(was.width() + grow);
    w->resize(was.width() + grow, was.height());
    for (QWidget* other : controls) {
      const QRect o = other->geometry();
      // Two controls share a line when their vertical spans overlap at all: tops 10 and 30 with
      // heights 21 and 17 do, since the first ends at 31.
      const bool same_line = o.top() < was.top() + was.height() && was.top() < o.top() + o.height();
      // Compared with the edge before widening, as the wider control may already cover its
      // neighbour. The 2 tolerates a slight overlap: at x 10 and width 50, right() is 59, so
      // anything from x 58 on moves.
      if (other != w && o.x() > was.right() - 2 && same_line) other->move(o.x() + grow, o.y());
    }
  }
  int reach = panel->width();
  // isHidden() rather than isVisible(), which is false for every child until the panel itself is
  // shown. Hidden controls were moved too but do not widen the reach.
  for (QWidget* w : controls)
    if (!w->isHidden()) reach = std::max(reach, w->geometry().right() + 4);
  return reach;
}

QString NameList(const QStringList& names, int shown) {
  // mid() stops at the end of a shorter list, so no names give an empty text.
  QString text = names.mid(0, shown).join(", ");
  if (names.size() > shown) text = CommonText::tr("%1 and %2 more").arg(text).arg(names.size() - shown);
  return text;
}

}  // namespace vantrel::ui
