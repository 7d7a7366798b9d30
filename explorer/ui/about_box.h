// SPDX-License-Identifier: GPL-3.0-or-later
// Help > About: the program's name, version and licence.
#pragma once

#include <QDialog>

namespace vantrel::ui {

class AboutBox final : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace vantrel::ui
