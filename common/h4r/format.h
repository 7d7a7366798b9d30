// SPDX-License-Identifier: GPL-3.0-or-later
// The ".h4r" archive layout in one place: header and record constants, and the
// table of entry kinds (which object types are stored as they are, which carry
// a header, what extension their extracted files have, what they hold and how
// the explorer names them). All numbers are little-endian.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel::h4r {

// Header: 4 signature bytes, then the u32 file offset of the index.
inline constexpr unsigned char kSignature[4] = {0x48, 0x34, 0x52, 0x05};  // "H4R", 5
inline constexpr uint32_t kIndexPositionAt = 4;
inline constexpr uint32_t kHeaderSize = 8;  // archives we write put the index right behind it

// Offsets and sizes are u32: no archive passes 4 GiB.
inline constexpr uint64_t kMaxArchive = 0xFFFFFFFFull;
inline constexpr const char* kTooLargeText = "larger than an archive can hold (4 GiB)";

// Index: a u32 count (signed: zero or negative means no records), then the
// records. A record: u32 offset, u32 stored size, u32 unpacked size, u32
// reserved, u16-counted stored name, u16-counted developer path, u16-counted
// link name, u32 storage code.
inline constexpr uint32_t kCountSize = 4;
inline constexpr uint32_t kRecordFixedSize = 26;         // 4 u32 + 3 u16 + u32, texts excluded
inline constexpr uint32_t kMaxText = 0xFFFF;             // each text is counted by a u16
inline constexpr std::string_view kNameSuffix = ".h4d";  // behind every stored name
inline constexpr int kSuffixLength = 4;
inline constexpr uint32_t kStoredUnchanged = 1;  // storage code: the file's bytes as they are
inline constexpr uint32_t kStoredGzip = 3;       // storage code: one gzip member

// Extra-object records (offset and stored size 0) as the grid shows them.
inline constexpr const char* kExtraObjectsPath = "Extra objects";
inline constexpr const char* kLinkSeparator = "  ,  ";

// Header sizes of the kinds that carry one.
inline constexpr uint32_t kSoundHeaderSize = 19;
inline constexpr uint32_t kMapHeaderSize = 16;

// The header a kind puts before a file's data in the archive.
enum class PayloadHead : uint8_t { kNone, kSound, kMap };

// What an entry holds once unpacked: what the preview shows and which
// plug-in opens it.
enum class Content : uint8_t {
  kBytes,           // anything else: shown as its first bytes
  kTable,           // a text table
  kSound,           // an MP3
  kCreatureFrames,  // a creature animation
  kLayerFrames,     // a layered bitmap
  kObjectFrames,    // an adventure object's pictures (named, not decoded)
};

// The word a plug-in names a content by ("table", "creature", "layer", ...).
constexpr std::string_view ContentName(Content c) {
  switch (c) {
    case Content::kTable: return "table";
    case Content::kSound: return "sound";
    case Content::kCreatureFrames: return "creature";
    case Content::kLayerFrames: return "layer";
    case Content::kObjectFrames: return "object";
    case Content::kBytes: break;
  }
  return "bytes";
}

// Everything an object type means, one row a kind: how its entries are stored
// and extracted, what they hold, and the name the explorer's kind filter gives
// it. A new kind is one row here.
struct EntryKind {
  std::string_view object_type;  // exact, case-sensitive; empty: every other type
  std::string_view display;      // the kind filter's item
  std::string_view extension;    // of the extracted file, dropped again from a file's name when packing
  uint32_t header_size;          // bytes put before the file's data in the archive (dropped when extracting)
  bool gzipped;                  // a gzip member, or the bytes as they are
  PayloadHead head;              // which header (header_size bytes)
  Content content;
};

// The kinds, in the order the kind filter lists them.
inline constexpr EntryKind kKinds[] = {
    {"table", "Tables", "", 0, true, PayloadHead::kNone, Content::kTable},
    {"strings", "Strings", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"sound", "Sound", ".mp3", kSoundHeaderSize, true, PayloadHead::kSound, Content::kSound},
    {"bink", "Movies (bik)", ".bik", 0, false, PayloadHead::kNone, Content::kBytes},
    {"game_maps", "Maps", ".h4c", kMapHeaderSize, false, PayloadHead::kMap, Content::kBytes},
    {"font", "Fonts", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"animation", "Animation", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"adv_actor", "Creatures", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"actor_sequence", "Creature sequence", "", 0, true, PayloadHead::kNone, Content::kCreatureFrames},
    {"combat_actor", "Creature combat", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"adv_object", "Object", "", 0, true, PayloadHead::kNone, Content::kObjectFrames},
    {"combat_object", "Object combat", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"combat_header_table_cache", "Combat table", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"castle", "Castles", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"terrain", "Terrain", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"battlefield_preset_map", "Battlefields", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"transition", "Transition", "", 0, true, PayloadHead::kNone, Content::kBytes},
    {"layers", "Layers", "", 0, true, PayloadHead::kNone, Content::kLayerFrames},
    {"bitmap_raw", "Bitmaps", "", 0, true, PayloadHead::kNone, Content::kBytes},
};
inline constexpr EntryKind kOtherKind = {"", "", "", 0, true, PayloadHead::kNone, Content::kBytes};

// The kind of an object type.
constexpr const EntryKind& KindOf(std::string_view object_type) {
  for (const EntryKind& k : kKinds)
    if (k.object_type == object_type) return k;
  return kOtherKind;
}

// The size of a record with these texts.
constexpr uint64_t RecordSize(uint64_t name_bytes, uint64_t path_bytes, uint64_t link_bytes = 0) {
  return kRecordFixedSize + name_bytes + path_bytes + link_bytes;
}

}  // namespace vantrel::h4r
