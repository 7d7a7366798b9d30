// SPDX-License-Identifier: GPL-3.0-or-later
// Fixtures built in code: archives in the game's layout, gzip members made by
// zlib's own gzip wrapper, and small PE files with a version resource.
#include "fixtures.h"

#include <zlib.h>

#include <stdexcept>

#include "binio.h"

namespace vantrel::test {

// Makes a complete gzip member in one call, with the file name in its header when one is given. A
// failure throws, so a test cannot go on with a damaged fixture.
std::string GzipBytes(const std::string& data, const std::string& stored_name) {
  z_stream z{};
  // Window bits of 31 are the largest window, 15, plus 16, which asks zlib for a gzip wrapper
  // instead of its own.
  if (deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  gz_header h{};
  std::string name = stored_name;
  if (!name.empty()) {
    // zlib keeps pointers to the header and the name and reads them during deflate, so both are
    // locals that outlive that call. The header has to be set after the init and before the first
    // deflate.
    h.name = reinterpret_cast<Bytef*>(name.data());
    deflateSetHeader(&z, &h);
  }
  // The whole output must fit at once, because anything but Z_STREAM_END from the single deflate
  // call is treated as an error. The buffer is cut to the real length afterwards.
  std::string out(deflateBound(&z, uLong(data.size())) + 256 + name.size(), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = unsigned(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = unsigned(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Records one entry with its payload. Offsets are not known yet, since they depend on the length
// of the whole index; Build works them out. Returning the builder lets calls be chained.
ArchiveBuilder& ArchiveBuilder::Data(const std::string& name, const std::string& payload, uint32_t unpacked,
                                     const std::string& dev, uint32_t storage) {
  recs_.push_back({name, dev, payload, "", unpacked, storage, false});
  return *this;
}

// Adds an entry that has a link to another object and no payload. Build writes zero for its offset
// and stored size.
ArchiveBuilder& ArchiveBuilder::Extra(const std::string& name, const std::string& link, uint32_t unpacked) {
  recs_.push_back({name, "", "", link, unpacked, 0, true});
  return *this;
}

// Overrides the count written in the header, so a test can build an archive whose count disagrees
// with its records.
ArchiveBuilder& ArchiveBuilder::Count(uint32_t count) {
  count_set_ = true;
  count_ = count;
  return *this;
}

// Measures the whole index first, because the first payload offset depends on every text in it,
// then writes records and payloads in one pass. A name of 12 and a folder of 20 characters give an
// index of 4 + 26 + 32 = 62 bytes, and with the 8 bytes in front the payload starts at 70.
std::string ArchiveBuilder::Build() const {
  std::string index;
  uint32_t index_size = 4;
  for (const Rec& r : recs_) index_size += 26 + uint32_t(r.name.size() + r.dev.size() + r.link.size());
  uint32_t offset = 8 + index_size;
  std::string payloads;
  AppendLE32(index, count_set_ ? count_ : uint32_t(recs_.size()));
  for (const Rec& r : recs_) {
    AppendLE32(index, r.extra ? 0 : offset);
    AppendLE32(index, r.extra ? 0 : uint32_t(r.payload.size()));
    AppendLE32(index, r.unpacked);
    AppendLE32(index, 0);
    AppendLE16(index, uint16_t(r.name.size()));
    index += r.name;
    AppendLE16(index, uint16_t(r.dev.size()));
    index += r.dev;
    AppendLE16(index, uint16_t(r.link.size()));
    index += r.link;
    AppendLE32(index, r.storage);
    // Extra records do not move the offset, so the next data entry still points directly behind
    // the previous payload.
    if (!r.extra) {
      payloads += r.payload;
      offset += uint32_t(r.payload.size());
    }
  }
  std::string out = "H4R\x05";
  AppendLE32(out, 8);
  return out + index + payloads;
}

// Writes a 32-bit row count, then for each row a 16-bit field count and the fields, each behind
// its 16-bit length. One row with "a" and "bc" takes 4 + 2 + 3 + 4 = 13 bytes.
std::string TableFile(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  AppendLE32(out, uint32_t(rows.size()));
  for (const auto& r : rows) {
    AppendLE16(out, uint16_t(r.size()));
    for (const auto& f : r) {
      AppendLE16(out, uint16_t(f.size()));
      out += f;
    }
  }
  return out;
}

std::string SoundPayload(const std::string& mp3) {
  // The explicit length keeps the zero bytes, at which a plain literal would end. With the fields
  // appended below the header comes to 10 + 2 + 1 + 2 + 4 = 19 bytes.
  std::string h = std::string("\x01\x00\x00\x10\x02\x44\xAC\x00\x00\x00", 10);
  AppendLE16(h, 0);
  // Byte 12 is fixed at 0, which suits small sounds; the writer's own header has other values
  // there for larger sizes.
  h += char(0);
  AppendLE16(h, 1);
  AppendLE32(h, uint32_t(mp3.size()));
  return GzipBytes(h + mp3, "sound");
}

// The header is four 32-bit values, 16 bytes in all, and the result is not compressed, so such an
// entry needs storage code 1 in the builder.
std::string MapPayload(const std::string& campaign) {
  std::string h;
  AppendLE32(h, 1);
  AppendLE32(h, 1);
  AppendLE32(h, 10000);
  AppendLE32(h, uint32_t(campaign.size()));
  return h + campaign;
}

namespace {

// Pads with zeros until the length counted from base is a multiple of four.
void Pad4(std::string& s, size_t base = 0) {
  while ((s.size() - base) % 4) s += '\0';
}

// Widens each character with a zero byte, which is correct for ASCII only, and ends with a
// two-byte zero: "a" becomes 61 00 00 00.
std::string Utf16(const std::string& ascii) {
  std::string s;
  for (char c : ascii) {
    s += c;
    s += '\0';
  }
  s += std::string(2, '\0');
  return s;
}

// A version block: wLength, wValueLength, wType, key, padding, value, padding, children.
std::string VBlock(const std::string& key, const std::string& value, uint16_t value_len, uint16_t type,
                   const std::vector<std::string>& children) {
  // The first six bytes are held back for the three header fields. The length covers all the
  // children, so it can be filled in only at the end.
  std::string b(6, '\0');
  b += Utf16(key);
  Pad4(b);
  b += value;
  for (const std::string& c : children) {
    // Padding goes before each child and not after the last, so the length has no trailing
    // padding. As each child starts on a multiple of four, the alignment inside it holds for the
    // parent too.
    Pad4(b);
    b += c;
  }
  PutLE16(reinterpret_cast<unsigned char*>(b.data()), uint16_t(b.size()));
  PutLE16(reinterpret_cast<unsigned char*>(b.data()) + 2, value_len);
  PutLE16(reinterpret_cast<unsigned char*>(b.data()) + 4, type);
  return b;
}

}  // namespace

std::string PeImage(const std::vector<uint32_t>& translations, const std::vector<VersionTable>& tables, bool plus) {
  const uint32_t kRsrcRva = 0x1000, kRsrcFile = 0x200;
  std::string rsrc;
  // With neither tables nor translations the image gets an empty section and no resource entry,
  // which serves as a file without version data.
  if (!tables.empty() || !translations.empty()) {
    std::vector<std::string> string_tables;
    for (const VersionTable& t : tables) {
      const std::string text = Utf16(t.file_version);
      // The length of a text value is counted in 16-bit characters, the terminator included: "1.0"
      // is 8 bytes and gives 4. Binary values are counted in bytes.
      string_tables.push_back(VBlock(t.key, "", 0, 1, {VBlock("FileVersion", text, uint16_t(text.size() / 2), 1, {})}));
    }
    std::string trans;
    for (uint32_t t : translations) {
      // The language is the high half and goes first, so 0x040904B0 is written as 09 04 B0 04.
      AppendLE16(trans, uint16_t(t >> 16));
      AppendLE16(trans, uint16_t(t & 0xFFFF));
    }
    std::string fixed(52, '\0');
    PutLE32(reinterpret_cast<unsigned char*>(fixed.data()), 0xFEEF04BD);
    const std::string version =
        VBlock("VS_VERSION_INFO", fixed, 52, 0,
               {VBlock("StringFileInfo", "", 0, 1, string_tables),
                VBlock("VarFileInfo", "", 0, 1, {VBlock("Translation", trans, uint16_t(trans.size()), 0, {})})});
    // Resource tree: type 16 -> id 1 -> language 0x409 -> data entry -> version data.
    auto dir = [](uint32_t id, uint32_t target) {
      // A directory is 16 bytes, ending in the counts of named and numbered entries, followed by
      // one 8-byte entry: 24 bytes. The next levels therefore start at 24 and 48.
      std::string d(12, '\0');
      AppendLE16(d, 0);
      AppendLE16(d, 1);
      AppendLE32(d, id);
      AppendLE32(d, target);
      return d;
    };
    // The high bit marks a target that is another directory. The language level leaves it clear,
    // because its target at 72 is the data entry.
    rsrc += dir(16, 0x80000000u | 24);
    rsrc += dir(1, 0x80000000u | 48);
    rsrc += dir(0x409, 72);
    // The data entry needs an image address, not an offset within the section. It takes 16 bytes
    // from 72, so the version data starts at 88, at address 0x1058.
    AppendLE32(rsrc, kRsrcRva + 88);
    AppendLE32(rsrc, uint32_t(version.size()));
    AppendLE32(rsrc, 0);
    AppendLE32(rsrc, 0);
    rsrc += version;
  }
  // The fixed part is 112 or 96 bytes, and 16 directories of 8 bytes add 128, giving 240 or 224.
  const uint16_t opt_size = plus ? 240 : 224;
  std::string img(0x40, '\0');
  img[0] = 'M';
  img[1] = 'Z';
  PutLE32(reinterpret_cast<unsigned char*>(img.data()) + 0x3C, 0x40);
  img += std::string("PE\0\0", 4);
  AppendLE16(img, plus ? 0x8664 : 0x14C);
  AppendLE16(img, 1);  // sections
  AppendLE32(img, 0);
  AppendLE32(img, 0);
  AppendLE32(img, 0);
  AppendLE16(img, opt_size);
  AppendLE16(img, 0x0102);
  std::string opt(opt_size, '\0');
  PutLE16(reinterpret_cast<unsigned char*>(opt.data()), plus ? 0x20B : 0x10B);
  const size_t count_at = plus ? 108 : 92, dirs_at = plus ? 112 : 96;
  PutLE32(reinterpret_cast<unsigned char*>(opt.data()) + count_at, 16);
  if (!rsrc.empty()) {
    // Resources are the third directory, so the entry lies 2 * 8 = 16 bytes into the table, with
    // the address first and the size after it.
    PutLE32(reinterpret_cast<unsigned char*>(opt.data()) + dirs_at + 16, kRsrcRva);
    PutLE32(reinterpret_cast<unsigned char*>(opt.data()) + dirs_at + 20, uint32_t(rsrc.size()));
  }
  img += opt;
  std::string sect(40, '\0');
  sect.replace(0, 5, ".rsrc");
  PutLE32(reinterpret_cast<unsigned char*>(sect.data()) + 8, uint32_t(rsrc.size()));
  PutLE32(reinterpret_cast<unsigned char*>(sect.data()) + 12, kRsrcRva);
  // The size in the file is rounded up to a multiple of 512, so 600 bytes become 1024, while the
  // size in memory above stays exact.
  PutLE32(reinterpret_cast<unsigned char*>(sect.data()) + 16, uint32_t((rsrc.size() + 511) & ~size_t(511)));
  PutLE32(reinterpret_cast<unsigned char*>(sect.data()) + 20, kRsrcFile);
  img += sect;
  // The headers take at most 64 + 24 + 240 + 40 = 368 bytes, so this only pads up to 0x200, where
  // the section header says the data begins.
  img.resize(kRsrcFile, '\0');
  img += rsrc;
  // Fills the file up to the rounded section size, so the section does not reach past the end of
  // the file.
  img.resize(kRsrcFile + ((rsrc.size() + 511) & ~size_t(511)), '\0');
  return img;
}

}  // namespace vantrel::test
