// SPDX-License-Identifier: GPL-3.0-or-later
// The host's application object: an exception that escapes an event handler
// (of the explorer or of a plug-in's window) is stopped here, before it can
// unwind through the event loop, which does not survive that.
#include "application.h"

#include <QDialog>
#include <exception>
#include <new>

#include "dialogs.h"

namespace vantrel::ui {

namespace {
void Report(const QString& what) {
  try {
    QWidget* modal = QApplication::activeModalWidget();
    QString where = modal && !modal->windowTitle().trimmed().isEmpty() ? modal->windowTitle().trimmed() : "The window";
    // Closing the window ends the plug-in's run: its ShowModal returns false.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    QtDialogs fallback;
    DialogsOr(fallback).ShowError(nullptr, where + " stopped: " + what);
  } catch (...) {
    // Nothing more can be said; the program still goes on.
  }
}
}  // namespace

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    Report("out of memory");
  } catch (const std::exception& e) {
    Report(QString::fromUtf8(e.what()));
  } catch (...) {
    Report("an unexpected error");
  }
  return false;
}

}  // namespace vantrel::ui
