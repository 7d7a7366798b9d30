// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip tool window: pick any file, pack or unpack it in place through the
// working file "gz.tmp" of the workspace.
#pragma once

#include <QDialog>
#include <string>

#include "dialogs.h"
#include "plugins/tindra/core/inplace.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel::tindra {

// The plug-in's process-wide texts.
struct GzipState {
  std::string workspace;    // the host's workspace folder, with its final separator
  std::string chosen_file;  // the file last picked; empty until the first pick
};

// The short form of a path shown in the edit: its root, "...", its name, with
// the platform's separator ("/.../maps.h4d" on Linux, "D:\...\maps.h4d" on Windows).
QString ShortForm(const std::string& path);

class GzipWindow final : public QDialog {
  Q_OBJECT
 public:
  explicit GzipWindow(const std::string& workspace, QWidget* parent = nullptr);

  void Button1Click();  // pick a file
  void GzBtnClick();    // pack in place
  void GunzBtnClick();  // unpack in place
  const GzipState& Vars() const { return vars_; }

 private:
  void InPlace(bool pack);

  GzipState vars_;
  ui::QtDialogs qt_dialogs_;
  ui::Dialogs& dialogs_;
  QLineEdit* fileEdit_;
  QLabel* status_;
};

}  // namespace vantrel::tindra
