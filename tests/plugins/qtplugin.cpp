// SPDX-License-Identifier: GPL-3.0-or-later
// A plug-in with a Qt dialog built as the real ones are: the window lives on
// the stack of ShowModal, closes itself, and nothing outlives the call.
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include "plugin_api.h"

namespace {
int runs = 0;
}

extern "C" VANTREL_PLUGIN_EXPORT const char* GetParams() { return "Qt plugin"; }

extern "C" VANTREL_PLUGIN_EXPORT unsigned char VANTREL_STDCALL ShowModal(const char* workspace) {
  ++runs;
  QDialog dlg;
  dlg.setObjectName("QtPluginDialog");
  auto* label = new QLabel(QString("run %1").arg(runs), &dlg);
  label->setObjectName("RunLabel");
  // Deleted later: the host must flush it before the library goes.
  auto* leftover = new QObject;
  leftover->deleteLater();
  QTimer::singleShot(0, &dlg, &QDialog::accept);
  const bool ok = dlg.exec() == QDialog::Accepted;
  QFile f(QString::fromLocal8Bit(workspace) + "qt_runs.txt");
  if (f.open(QIODevice::Append)) f.write(QByteArray::number(runs) + "\n");
  return ok ? 1 : 0;
}
