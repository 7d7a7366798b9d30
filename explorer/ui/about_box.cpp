// SPDX-License-Identifier: GPL-3.0-or-later
// Help > About: the program's name, version and licence.
#include "about_box.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "buildinfo.h"
#include "texts.h"

namespace vantrel::ui {

// Builds a fixed 252 by 132 pixel dialog without a layout: each label takes the size of its text
// and is then centred from that width, and one button closes it.
AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutForm");
  setWindowTitle(ExplorerText::tr("About"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(252, 132);
  auto* title = new QLabel("Vantrel", this);
  title->setObjectName("Label1");
  QFont f("MS Sans Serif");
  f.setPixelSize(13);
  f.setBold(true);
  title->setFont(f);
  title->adjustSize();
  // Centring uses the width that adjustSize() has just set, so the two calls cannot swap. A title
  // 60 pixels wide goes to x = (252 - 60) / 2 = 96; a text wider than 252 gets a negative x and is
  // cut at both sides.
  title->move((252 - title->width()) / 2, 24);
  auto* version = new QLabel(ExplorerText::tr("Version %1 beta").arg(VANTREL_VERSION), this);
  version->setObjectName("Label2");
  version->adjustSize();
  version->move((252 - version->width()) / 2, 48);
  auto* licence = new QLabel(ExplorerText::tr("Free software: GPL-3.0-or-later"), this);
  licence->setObjectName("LicenseLabel");
  licence->setToolTip(ExplorerText::tr("GNU General Public License, version 3 or any later version"));
  licence->adjustSize();
  licence->move((252 - licence->width()) / 2, 68);
  auto* ok = new QPushButton(ExplorerText::tr("Ok"), this);
  ok->setObjectName("Button1");
  ok->setGeometry(88, 92, 75, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::reject);  // the cancel button: Esc closes too
}

}  // namespace vantrel::ui
