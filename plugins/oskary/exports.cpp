// SPDX-License-Identifier: GPL-3.0-or-later
// oskary's two exports: the menu text and the modal table editor.
#include "pluginexport.h"
#include "ui/table_editor.h"

VANTREL_DEFINE_PLUGIN_OPENING("Tables editor", vantrel::oskary::TableEditor, "table;TablesEditor")
