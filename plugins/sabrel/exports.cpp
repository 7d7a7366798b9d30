// SPDX-License-Identifier: GPL-3.0-or-later
// sabrel's two exports: the menu text and the modal packer window.
#include "pluginexport.h"
#include "ui/packer_window.h"

VANTREL_DEFINE_PLUGIN("Mod maker", vantrel::sabrel::PackerWindow)
