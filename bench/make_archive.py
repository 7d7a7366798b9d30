#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes test archives in the game's layout for the benchmarks.

make_archive.py many OUT N         N small table entries (index-heavy)
make_archive.py extras OUT N       one small table entry and N extra-object records (no payloads)
make_archive.py varied OUT N       N small entries in random order: mixed object types,
                                   names, folders and unpacked sizes (for sorting)
make_archive.py text OUT N SIZE    N gzip text entries of about SIZE bytes each;
                                   also writes OUT.members.gz, the same members joined
make_archive.py large OUT N SIZE zeros|text [LISTED]
                                   N gzip entries of exactly SIZE bytes (zeros or text),
                                   listed in the index at LISTED (default SIZE); also
                                   writes OUT.members.gz
make_archive.py preview OUT N DEMO N entries taken in turn from the data entries of the
                                   archive DEMO (frames, a table, sound, bytes), and one
                                   table of about 10 MB unpacked (for the preview pane)
"""
import gzip, random, struct, sys, zlib

def archive(records):
    """records: list of (name, dev, payload, unpacked)"""
    index_size = 4 + sum(26 + len(n) + len(d) for n, d, _, _ in records)
    offset = 8 + index_size
    index = [struct.pack("<I", len(records))]
    for name, dev, payload, unpacked in records:
        index.append(struct.pack("<IIII", offset, len(payload), unpacked, 0))
        index.append(struct.pack("<H", len(name)) + name + struct.pack("<H", len(dev)) + dev)
        index.append(struct.pack("<HI", 0, 3))
        offset += len(payload)
    return [b"H4R\x05" + struct.pack("<I", 8)] + index

def data_entries(path):
    """The data entries of an archive written as archive() writes: (name, dev, payload, unpacked)."""
    blob = open(path, "rb").read()
    at = struct.unpack_from("<I", blob, 4)[0]
    count = struct.unpack_from("<I", blob, at)[0]
    at += 4
    out = []
    for _ in range(count):
        offset, stored, unpacked, _zero = struct.unpack_from("<IIII", blob, at)
        at += 16
        n = struct.unpack_from("<H", blob, at)[0]
        name = blob[at + 2:at + 2 + n]
        at += 2 + n
        n = struct.unpack_from("<H", blob, at)[0]
        dev = blob[at + 2:at + 2 + n]
        at += 2 + n
        link = struct.unpack_from("<H", blob, at)[0]
        if link or stored == 0:
            break  # the extra objects come last
        at += 6
        out.append((name, dev, blob[offset:offset + stored], unpacked))
    return out

def member(name, data, listed_size):
    """A gzip member naming `name`, level 6, its ISIZE `listed_size` (mod 2^32)."""
    c = zlib.compressobj(6, zlib.DEFLATED, -15, 8)
    body = c.compress(data) + c.flush()
    return b"\x1f\x8b\x08\x08\0\0\0\0\0\0" + name + b"\0" + body + struct.pack("<II", zlib.crc32(data), listed_size & 0xFFFFFFFF)

def write_members(out, recs):
    """The archive of records (name, dev, member, unpacked) and OUT.members.gz, the members joined."""
    with open(out, "wb") as f:
        f.writelines(archive(recs))
        f.writelines(r[2] for r in recs)
    with open(out + ".members.gz", "wb") as f:
        f.writelines(r[2] for r in recs)

def big_table(rows):
    cells = [b"Row %d of a large table, with a longer text in its second field" % r for r in range(rows)]
    body = b"".join(struct.pack("<HH", 2, len(c)) + c + struct.pack("<H", 4) + b"name" for c in cells)
    return struct.pack("<i", rows) + body

def main():
    kind, out = sys.argv[1], sys.argv[2]
    random.seed(7)
    if kind == "preview":
        n, demo = int(sys.argv[3]), data_entries(sys.argv[4])
        recs = []
        for i in range(n - 1):
            name, dev, payload, unpacked = demo[i % len(demo)]
            base, _, suffix = name.rpartition(b".")
            recs.append((base + b"_%d." % i + suffix, dev, payload, unpacked))
        table = big_table(140000)
        recs.insert(n // 2, (b"table.big_one.h4d", b"bench\\", gzip.compress(table, 6, mtime=0), len(table)))
        with open(out, "wb") as f:
            f.writelines(archive(recs))
            for r in recs:
                f.write(r[2])
        return
    if kind == "large":
        n, size, fill = int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
        listed = int(sys.argv[6]) if len(sys.argv) > 6 else size
        words = [b"dragon ", b"castle ", b"gold ", b"hero ", b"spell ", b"army\r\n", b"mana ", b"griffin "]
        # One block of text repeated with a changing line: compressible as text is, quick to make.
        block = b"".join(random.choice(words) for _ in range(1 << 17))
        recs = []
        for i in range(n):
            if fill == "zeros":
                data = bytes(size)
            else:
                parts, total, k = [], 0, 0
                while total < size:
                    part = b"line %d of entry %d\r\n" % (k, i) + block[(k * 7919) % len(block):]
                    parts.append(part)
                    total += len(part)
                    k += 1
                data = b"".join(parts)[:size]
            name = b"table.large_%04d" % i
            recs.append((name + b".h4d", b"D:\\work\\tables\\", member(name, data, size), listed))
        write_members(out, recs)
        return
    if kind == "varied":
        n = int(sys.argv[3])
        payload = gzip.compress(b"x", mtime=0)
        types = [b"table", b"actor_sequence", b"layers", b"sound", b"Strings", b"bitmap_raw", b"adv_object"]
        words = [b"Dragon", b"castle", b"gold", b"Hero", b"spell", b"army", b"mana", b"griffin", b"_x", b"9"]
        recs = []
        for i in range(n):
            name = random.choice(types) + b"." + b"".join(random.choice(words) for _ in range(3)) + b"%d" % random.randrange(n)
            dev = b"D:\\work\\" + random.choice(words) + b"\\"
            recs.append((name + b".h4d", dev, payload, random.randrange(1 << 24)))
        with open(out, "wb") as f:
            f.writelines(archive(recs))
            for _ in range(n):
                f.write(payload)
        return
    if kind == "extras":
        n = int(sys.argv[3])
        payload = gzip.compress(b"x", mtime=0)
        count = n + 1
        index_size = 4 + 26 + len(b"table.only.h4d") + sum(26 + len(b"adv_object.e%07d.h4d" % i) + len(b"adv_object.f.h4d") for i in range(n))
        with open(out, "wb") as f:
            f.write(b"H4R\x05" + struct.pack("<I", 8) + struct.pack("<I", count))
            f.write(struct.pack("<IIII", 8 + index_size, len(payload), 1, 0) + struct.pack("<H", 14) + b"table.only.h4d" + struct.pack("<HHI", 0, 0, 3))
            link = b"adv_object.f.h4d"
            for i in range(n):
                name = b"adv_object.e%07d.h4d" % i
                f.write(struct.pack("<IIIIH", 0, 0, 0, 0, len(name)) + name + struct.pack("<HH", 0, len(link)) + link + struct.pack("<I", 0))
            f.write(payload)
        return
    if kind == "many":
        n = int(sys.argv[3])
        payload = gzip.compress(b"x", mtime=0)
        recs = [(b"table.entry_%07d.h4d" % i, b"D:\\work\\heroes4\\data\\tables\\", payload, 1) for i in range(n)]
        with open(out, "wb") as f:
            f.writelines(archive(recs))
            for _ in range(n):
                f.write(payload)
    else:
        n, size = int(sys.argv[3]), int(sys.argv[4])
        words = [b"dragon ", b"castle ", b"gold ", b"hero ", b"spell ", b"army\r\n", b"mana ", b"griffin "]
        recs = []
        for i in range(n):
            text = b"".join(random.choice(words) for _ in range(size // 6))[:size]
            name = b"table.text_%04d" % i
            recs.append((name + b".h4d", b"D:\\work\\tables\\", member(name, text, len(text)), len(text)))
        write_members(out, recs)

main()
