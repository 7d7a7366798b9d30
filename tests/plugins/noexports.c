// SPDX-License-Identifier: GPL-3.0-or-later
/* A shared library named like a plug-in but exporting neither function. */
int vantrel_not_a_plugin(void) { return 7; }
