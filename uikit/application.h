// SPDX-License-Identifier: GPL-3.0-or-later
// The host's application object: an exception that escapes an event handler
// (of the explorer or of a plug-in's window) is stopped here, before it can
// unwind through the event loop, which does not survive that.
#pragma once

#include <QApplication>

namespace vantrel::ui {

class Application final : public QApplication {
 public:
  Application(int& argc, char** argv) : QApplication(argc, argv) {}
  // Delivers the event; an exception from it is shown in an error box
  // ("... stopped: <what>") and the modal window it came from (a plug-in's)
  // is closed with the Rejected result. The program goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vantrel::ui
