// SPDX-License-Identifier: GPL-3.0-or-later
// The exports of a plug-in in a few lines: copy the workspace text, build
// the window on the stack, run it modally, destroy it and flush deferred
// deletes before returning, so nothing of the run outlives the library; or
// show it beside the host's window until it closes.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <exception>
#include <memory>
#include <string>

#include "dialogs.h"
#include "plugin_api.h"

namespace vantrel::ui {

// A run that throws (building the window, or anything the host's
// application object let through) ends with an error box and false: nothing
// crosses the C boundary.
template <class Form>
unsigned char RunPluginWindow(const char* workspace) noexcept {
  int result = QDialog::Rejected;
  QString failure;
  try {
    const std::string path = workspace ? workspace : "";  // the plug-in's own copy
    Form form(path);
    result = form.exec();
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = "an unexpected error";
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (failure.isEmpty()) return result == QDialog::Accepted ? 1 : 0;
  try {
    QtDialogs fallback;
    DialogsOr(fallback).ShowError(nullptr, "The plug-in stopped: " + failure);
  } catch (...) {
  }
  return 0;
}

// ShowWindow: the same window, shown beside the host's and returning at
// once. It deletes itself once it closes (Exit, the close box, OK or Cancel);
// `closed` is told from its destruction. The window carries the property
// "vantrelPluginWindow", by which the host finds its plug-ins' windows.
template <class Form>
unsigned char OpenPluginWindow(const char* workspace, VantrelWindowClosedFn closed, void* context) noexcept {
  QString failure;
  try {
    auto form = std::make_unique<Form>(workspace ? workspace : "");
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setProperty("vantrelPluginWindow", true);
    QObject::connect(form.get(), &QDialog::finished, form.get(), &QObject::deleteLater);
    QObject::connect(form.get(), &QObject::destroyed, [closed, context] {
      if (closed) closed(context);
    });
    form.release()->show();
    return 1;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = "an unexpected error";
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  try {
    QtDialogs fallback;
    DialogsOr(fallback).ShowError(nullptr, "The plug-in stopped: " + failure);
  } catch (...) {
  }
  return 0;
}

}  // namespace vantrel::ui

// Defines GetParams (returning CAPTION, constant 8-bit text), ShowModal
// (running FORM) and ShowWindow (FORM beside the host's window).
#define VANTREL_DEFINE_PLUGIN(CAPTION, FORM)                                                 \
  extern "C" VANTREL_PLUGIN_EXPORT const char* GetParams() { return CAPTION; }               \
  extern "C" VANTREL_PLUGIN_EXPORT unsigned char VANTREL_STDCALL ShowModal(const char* ws) { \
    return vantrel::ui::RunPluginWindow<FORM>(ws);                                           \
  }                                                                                          \
  extern "C" VANTREL_PLUGIN_EXPORT unsigned char VANTREL_STDCALL ShowWindow(                 \
      const char* ws, VantrelWindowClosedFn closed, void* context) {                         \
    return vantrel::ui::OpenPluginWindow<FORM>(ws, closed, context);                         \
  }

// The same, and GetOpens (returning OPENS: the entry contents the plug-in
// opens from the explorer and its settings section, "table;TablesEditor").
#define VANTREL_DEFINE_PLUGIN_OPENING(CAPTION, FORM, OPENS) \
  VANTREL_DEFINE_PLUGIN(CAPTION, FORM)                      \
  extern "C" VANTREL_PLUGIN_EXPORT const char* GetOpens() { return OPENS; }
