// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled translations live in this library's resources (:/i18n/).
namespace vantrel::translations {
// Something for the archive to hold besides the resources.
int Present() { return 1; }
}  // namespace vantrel::translations
