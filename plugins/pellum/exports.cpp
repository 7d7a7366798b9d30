// SPDX-License-Identifier: GPL-3.0-or-later
// pellum's two exports: the menu text and the modal image viewer.
#include "pluginexport.h"
#include "ui/viewer_window.h"

VANTREL_DEFINE_PLUGIN_OPENING("Image converter", vantrel::pellum::ViewerWindow, "creature layer;ImageConverter")
