// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the FileVersion string of a Windows executable's version resource,
// on every platform, with every offset checked against the file.
#include "platform/peversion.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "binio.h"
#include "platform/files.h"
#include "text.h"

namespace vantrel {

namespace {

// PE layout constants.
constexpr size_t kDosLfanew = 0x3C;  // offset of the PE header's file offset
constexpr size_t kCoffSize = 20;     // COFF file header after "PE\0\0"
constexpr size_t kCoffSections = 2;  // u16 NumberOfSections
constexpr size_t kCoffOptSize = 16;  // u16 SizeOfOptionalHeader
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr size_t kRvaCountPe32 = 92, kDirsPe32 = 96;  // NumberOfRvaAndSizes, DataDirectory[0]
constexpr size_t kRvaCountPe64 = 108, kDirsPe64 = 112;
constexpr uint32_t kResourceDir = 2;  // IMAGE_DIRECTORY_ENTRY_RESOURCE
constexpr size_t kSectionSize =
    40;  // section header: VirtualSize@8, VirtualAddress@12, SizeOfRawData@16, PointerToRawData@20
constexpr uint32_t kRtVersion = 16;

// A bounds-checked view of bytes.
struct Bytes {
  std::string_view b;
  bool Has(size_t off, size_t n) const { return off <= b.size() && n <= b.size() - off; }
  std::optional<uint16_t> U16(size_t off) const {
    if (!Has(off, 2)) return std::nullopt;
    return GetLE16(reinterpret_cast<const unsigned char*>(b.data() + off));
  }
  std::optional<uint32_t> U32(size_t off) const {
    if (!Has(off, 4)) return std::nullopt;
    return GetLE32(reinterpret_cast<const unsigned char*>(b.data() + off));
  }
};

struct Section {
  uint32_t va, vsize, raw_off, raw_size;
};

// File offset of `rva` through the section table; nothing when it lies in no section's data.
std::optional<size_t> RvaToOffset(const std::vector<Section>& sections, uint32_t rva, size_t file_size) {
  for (const Section& s : sections) {
    const uint64_t span = std::max(s.vsize, s.raw_size);
    if (rva >= s.va && uint64_t(rva) < uint64_t(s.va) + span) {
      const uint64_t delta = rva - s.va;
      if (delta >= s.raw_size) return std::nullopt;
      const uint64_t off = uint64_t(s.raw_off) + delta;
      if (off >= file_size) return std::nullopt;
      return size_t(off);
    }
  }
  return std::nullopt;
}

// The first entry of a resource directory, or the entry with the given ID.
// Returns the entry's OffsetToData field.
std::optional<uint32_t> DirEntry(const Bytes& rsrc, size_t dir, std::optional<uint32_t> id) {
  auto named = rsrc.U16(dir + 12), ids = rsrc.U16(dir + 14);
  if (!named || !ids) return std::nullopt;
  const size_t count = size_t(*named) + *ids;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = dir + 16 + i * 8;
    auto name = rsrc.U32(e), data = rsrc.U32(e + 4);
    if (!name || !data) return std::nullopt;
    if (!id || (!(*name & 0x80000000u) && *name == *id)) return *data;
  }
  return std::nullopt;
}

// VS_VERSIONINFO-style block: wLength, wValueLength, wType, szKey (UTF-16), pad, value, pad, children.
struct Block {
  size_t start = 0, end = 0;  // within the version data
  std::u16string key;
  size_t value = 0;      // offset of the value
  size_t value_len = 0;  // wValueLength as stored
  size_t children = 0;   // offset of the first child
};

size_t Align4(size_t v) { return (v + 3) & ~size_t(3); }

std::optional<Block> ReadBlock(const Bytes& v, size_t at, size_t limit) {
  auto len = v.U16(at), vlen = v.U16(at + 2);
  if (!len || !vlen || *len < 6 || at + *len > limit) return std::nullopt;
  Block b;
  b.start = at;
  b.end = at + *len;
  size_t p = at + 6;
  for (;;) {
    auto ch = v.U16(p);
    if (!ch || p + 2 > b.end) return std::nullopt;
    p += 2;
    if (*ch == 0) break;
    b.key += char16_t(*ch);
  }
  b.value = Align4(p);
  b.value_len = *vlen;
  b.children = b.value;  // the caller adds the value's size (in bytes) when it knows the type
  return b;
}

std::u16string Ascii16(const char* s) {
  std::u16string r;
  while (*s) r += char16_t(*s++);
  return r;
}

bool KeyEqualsNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// Children of a block whose value takes `value_bytes` bytes.
std::vector<Block> Children(const Bytes& v, const Block& parent, size_t value_bytes) {
  std::vector<Block> out;
  size_t p = Align4(parent.value + value_bytes);
  while (p + 6 <= parent.end && out.size() < 4096) {
    auto b = ReadBlock(v, p, parent.end);
    if (!b) break;
    out.push_back(*b);
    p = Align4(b->end);
    if (b->end == b->start) break;
  }
  return out;
}

// The zero-terminated UTF-16 text at `at`, at most `max_units` units.
std::string TextAt(const Bytes& v, size_t at, size_t max_units) {
  std::u16string units;
  for (size_t i = 0; i < max_units; ++i) {
    auto u = v.U16(at + 2 * i);
    if (!u || *u == 0) break;
    units += char16_t(*u);
  }
  return Utf16ToUtf8(units);
}

std::string VersionFromResource(const Bytes& v) {
  auto root = ReadBlock(v, 0, v.b.size());
  if (!root || !KeyEqualsNoCase(root->key, Ascii16("VS_VERSION_INFO"))) return "";
  const auto top = Children(v, *root, root->value_len);  // the fixed info's length is in bytes
  // 1. The first translation pair.
  std::optional<uint32_t> pair;
  for (const Block& b : top) {
    if (!KeyEqualsNoCase(b.key, Ascii16("VarFileInfo"))) continue;
    for (const Block& var : Children(v, b, b.value_len)) {
      if (KeyEqualsNoCase(var.key, Ascii16("Translation")) && var.value_len >= 4) {
        auto lang = v.U16(var.value), cp = v.U16(var.value + 2);
        if (lang && cp) pair = (uint32_t(*lang) << 16) | *cp;
        break;
      }
    }
  }
  if (!pair) return "";
  char hex[9];
  std::snprintf(hex, sizeof hex, "%04X%04X", unsigned(*pair >> 16), unsigned(*pair & 0xFFFF));
  const std::u16string table_key = Ascii16(hex);
  // 2. StringFileInfo \ <8 hex digits> \ FileVersion.
  for (const Block& b : top) {
    if (!KeyEqualsNoCase(b.key, Ascii16("StringFileInfo"))) continue;
    for (const Block& table : Children(v, b, 0)) {
      if (!KeyEqualsNoCase(table.key, table_key)) continue;
      for (const Block& str : Children(v, table, 0)) {
        if (!KeyEqualsNoCase(str.key, Ascii16("FileVersion"))) continue;
        // The value is text of up to wValueLength UTF-16 units, ending at the block's end.
        const size_t room = str.end > str.value ? (str.end - str.value) / 2 : 0;
        return TextAt(v, str.value, std::min(str.value_len, room));
      }
    }
  }
  return "";
}

}  // namespace

std::string FileVersionFromImage(std::string_view image) {
  const Bytes f{image};
  if (!f.Has(0, 2) || image[0] != 'M' || image[1] != 'Z') return "";
  auto lfanew = f.U32(kDosLfanew);
  if (!lfanew || !f.Has(*lfanew, 4 + kCoffSize) || image.substr(*lfanew, 4) != std::string_view("PE\0\0", 4)) return "";
  const size_t coff = *lfanew + 4;
  const uint16_t nsections = *f.U16(coff + kCoffSections);
  const uint16_t optsize = *f.U16(coff + kCoffOptSize);
  const size_t opt = coff + kCoffSize;
  if (!f.Has(opt, optsize)) return "";
  auto magic = f.U16(opt);
  if (!magic) return "";
  size_t count_at, dirs_at;
  if (*magic == kMagicPe32)
    count_at = kRvaCountPe32, dirs_at = kDirsPe32;
  else if (*magic == kMagicPe32Plus)
    count_at = kRvaCountPe64, dirs_at = kDirsPe64;
  else
    return "";
  auto ndirs = f.U32(opt + count_at);
  if (!ndirs || *ndirs <= kResourceDir || dirs_at + (kResourceDir + 1) * 8 > optsize) return "";
  const uint32_t rsrc_rva = *f.U32(opt + dirs_at + kResourceDir * 8);
  const uint32_t rsrc_size = *f.U32(opt + dirs_at + kResourceDir * 8 + 4);
  if (!rsrc_rva || !rsrc_size) return "";

  std::vector<Section> sections;
  const size_t sect = opt + optsize;
  for (size_t i = 0; i < nsections; ++i) {
    const size_t s = sect + i * kSectionSize;
    if (!f.Has(s, kSectionSize)) return "";
    sections.push_back({*f.U32(s + 12), *f.U32(s + 8), *f.U32(s + 20), *f.U32(s + 16)});
  }
  auto rsrc_off = RvaToOffset(sections, rsrc_rva, image.size());
  if (!rsrc_off) return "";
  const Bytes rsrc{image.substr(*rsrc_off)};

  // Resource tree: type RT_VERSION -> first name -> first language -> data entry.
  auto type = DirEntry(rsrc, 0, kRtVersion);
  if (!type || !(*type & 0x80000000u)) return "";
  auto name = DirEntry(rsrc, *type & 0x7FFFFFFFu, std::nullopt);
  if (!name || !(*name & 0x80000000u)) return "";
  auto lang = DirEntry(rsrc, *name & 0x7FFFFFFFu, std::nullopt);
  if (!lang || (*lang & 0x80000000u)) return "";
  auto data_rva = rsrc.U32(*lang), data_size = rsrc.U32(*lang + 4);
  if (!data_rva || !data_size) return "";
  auto data_off = RvaToOffset(sections, *data_rva, image.size());
  if (!data_off || !f.Has(*data_off, *data_size)) return "";
  return VersionFromResource(Bytes{image.substr(*data_off, *data_size)});
}

std::string ReadFileVersion(const std::string& path) {
  // Executables of this kind are a few MiB; anything far larger is not one.
  constexpr uint64_t kMaxImage = 256ull << 20;
  auto size = FileSizeOf(path);
  if (!size || *size > kMaxImage) return "";
  FilePtr f(OpenFile(path, "rb"));
  if (!f) return "";
  std::string image(size_t(*size), '\0');
  if (std::fread(image.data(), 1, image.size(), f.get()) != image.size()) return "";
  return FileVersionFromImage(image);
}

}  // namespace vantrel
