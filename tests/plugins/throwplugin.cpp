// SPDX-License-Identifier: GPL-3.0-or-later
// A plug-in whose window throws from an event handler, as a bug would: the
// host must get false back, show the error and go on.
#include <QDialog>
#include <QTimer>
#include <stdexcept>
#include <string>

#include "pluginexport.h"

namespace {
class ThrowForm final : public QDialog {
 public:
  explicit ThrowForm(const std::string&) {
    setObjectName("ThrowForm");
    setWindowTitle("Thrower");
    QTimer::singleShot(0, this, [] { throw std::runtime_error("the test plug-in threw"); });
  }
};
}  // namespace

VANTREL_DEFINE_PLUGIN("Thrower", ThrowForm)
