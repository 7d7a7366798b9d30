// SPDX-License-Identifier: GPL-3.0-or-later
// The demo archive: small resources of every kind the tool set handles, drawn
// and written by code, packed with the project's own archive writer.
#pragma once

#include <string>
#include <vector>

#include "result.h"

namespace vantrel::demo {

// Writes demo.h4r (or any name) with: table.demo_names, layers.demo_banner,
// actor_sequence.demo_walk, sound.demo_chime, strings.demo_greeting,
// bitmap_raw.demo_tile and the extra object adv_object.demo_tree.
// Fatal with what went wrong when the archive could not be written.
Result MakeDemoArchive(const std::string& path);

// The resources' files as the explorer extracts them (object name -> bytes),
// for tests that check the road end to end.
struct DemoFile {
  std::string object_type, object_name, extracted_name, bytes;
};
std::vector<DemoFile> DemoFiles();

}  // namespace vantrel::demo
