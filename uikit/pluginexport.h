// The two exports of a plug-in in a few lines: copy the workspace text, build
// the window on the stack, run it modally, destroy it and flush deferred
// deletes before returning, so nothing of the run outlives the library.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <string>

#include "plugin_api.h"

namespace vantrel::ui {

template <class Form>
unsigned char RunPluginWindow(const char* workspace) {
  const std::string path = workspace ? workspace : "";  // the plug-in's own copy
  int result = QDialog::Rejected;
  {
    Form form(path);
    result = form.exec();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return result == QDialog::Accepted ? 1 : 0;
}

}  // namespace vantrel::ui

// Defines GetParams (returning CAPTION, constant 8-bit text) and ShowModal (running FORM).
#define VANTREL_DEFINE_PLUGIN(CAPTION, FORM)                                                   \
  extern "C" VANTREL_PLUGIN_EXPORT const char* GetParams() { return CAPTION; }                \
  extern "C" VANTREL_PLUGIN_EXPORT unsigned char VANTREL_STDCALL ShowModal(const char* ws) { \
    return vantrel::ui::RunPluginWindow<FORM>(ws);                                             \
  }
