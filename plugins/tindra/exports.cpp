// SPDX-License-Identifier: GPL-3.0-or-later
// tindra's two exports: the menu text and the modal gzip tool window.
#include "pluginexport.h"
#include "ui/gzip_window.h"

VANTREL_DEFINE_PLUGIN("Gzip utility", vantrel::tindra::GzipWindow)
