// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the FileVersion string of a Windows executable's version resource,
// on every platform, with every offset checked against the file.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The FileVersion of the first translation of the version resource of the PE
// file at `path`, as UTF-8; empty when the file is missing, is not a PE file or
// has no readable version.
std::string ReadFileVersion(const std::string& path);

// The same over the bytes of a PE image.
std::string FileVersionFromImage(std::string_view image);

}  // namespace vantrel
