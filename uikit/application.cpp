// SPDX-License-Identifier: GPL-3.0-or-later
// The host's application object: an exception that escapes an event handler
// (of the explorer or of a plug-in's window) is stopped here, before it can
// unwind through the event loop, which does not survive that.
#include "application.h"

#include <QDialog>
#include <exception>
#include <new>

#include "dialogs.h"
#include "texts.h"

namespace vantrel::ui {

namespace {
void Report(const QString& what) {
  try {
    QWidget* modal = QApplication::activeModalWidget();
    QString where = modal && !modal->windowTitle().trimmed().isEmpty() ? modal->windowTitle().trimmed()
                                                                       : CommonText::tr("The window");
    // Closing the window ends the plug-in's run: its ShowModal returns false.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    QtDialogs fallback;
    DialogsOr(fallback).ShowError(nullptr, CommonText::tr("%1 stopped: %2").arg(where, what));
  } catch (...) {
    // Nothing more can be said; the program still goes on.
  }
}
}  // namespace

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    Report(CommonText::tr("out of memory"));
  } catch (const std::exception& e) {
    Report(QString::fromUtf8(e.what()));
  } catch (...) {
    Report(CommonText::tr("an unexpected error"));
  }
  return false;
}

}  // namespace vantrel::ui
