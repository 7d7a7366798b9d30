// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' texts, one translation context per window: written as
// ExplorerText::tr("&File"), so Qt's lupdate finds them and files them under
// "Explorer" in translations/vantrel_<language>.ts.
#pragma once

#include <QCoreApplication>

namespace vantrel::ui {

struct ExplorerText {
  Q_DECLARE_TR_FUNCTIONS(Explorer)
};
struct PackerText {
  Q_DECLARE_TR_FUNCTIONS(Packer)
};
struct GzipText {
  Q_DECLARE_TR_FUNCTIONS(Gzip)
};
struct TablesText {
  Q_DECLARE_TR_FUNCTIONS(Tables)
};
struct ViewerText {
  Q_DECLARE_TR_FUNCTIONS(Viewer)
};
// Texts of the pieces every window shares (dialogs, progress, code pages).
struct CommonText {
  Q_DECLARE_TR_FUNCTIONS(Common)
};

}  // namespace vantrel::ui
