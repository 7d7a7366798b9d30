#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Decode throughput of a large Creature file (200 frames of 256 x 256, every
# other one an alpha frame) in megapixels per second; the goal is 100 or more.
# Then the re-skin encoder on the same file, per megapixel, against the decoder.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bin/bench-image-decode ] || tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/actor_sequence.bench" <<'PY'
import random, struct, sys
random.seed(5)
W = H = 256
out = [struct.pack("<HHH", 0, 0, 400)]  # stored count 400: 200 frames
for i in range(200):
    alpha = i % 2 == 1
    pal = bytes(random.randrange(256) for _ in range(3 * 256))
    name = b"walk%03d" % i
    rows, pix = [], bytearray()
    for y in range(H):
        start, end = 8 + y % 16, W - 8 - y % 16
        rows.append(struct.pack("<HHi", start, end, len(pix)))
        pix += bytes((x * 7 + y * 3 + i) & 0xFF for x in range(end - start))
    rec = struct.pack("<HH", 256, 1) + pal + struct.pack("<H", len(name)) + name
    rec += bytes([4 if alpha else 0]) + struct.pack("<iiii", 0, 0, W, H) + b"".join(rows) + bytes(pix)
    if alpha:
        rec += bytes(random.randrange(256) for _ in range((len(pix) + 1) // 2))
        if i != 199:
            rec += b"\0" * 4  # trailing area, scanned over to the next record's marker
    out.append(rec)
open(sys.argv[1], "wb").write(b"".join(out))
PY
build/bin/bench-image-decode "$work/actor_sequence.bench"
# The re-skin's peak memory beside its speed, on the widest frame a file can
# hold (65535 x 360, a 90 MiB canvas): the PNG export, an unchanged re-skin
# (the original back) and one whose every pixel has a new colour (more colours
# than the palette holds, so they are reduced). The goal: a small multiple of
# the canvas, as the export.
python3 - "$work" <<'PY'
import random, struct, sys, zlib
work = sys.argv[1]
W, H = 65535, 360
random.seed(3)
pal = [(255, 0, 255)] + [tuple(random.randrange(256) for _ in range(3)) for _ in range(255)]
base = bytes(((x >> 4) % 255) + 1 for x in range(W))
rows = [base[y % 7:] + base[:y % 7] for y in range(7)]
rec = struct.pack("<HH", 256, 1) + b"".join(bytes(c) for c in pal) + struct.pack("<H", 4) + b"wide" + bytes([0])
rec += struct.pack("<iiii", 0, 0, W, H) + b"".join(struct.pack("<HHi", 0, W, y * W) for y in range(H))
rec += b"".join(rows[y % 7] for y in range(H))
open(work + "/layers.wide", "wb").write(struct.pack("<H", 1) + rec)
# The recoloured picture as an RGBA PNG: each entry's colour turned and shifted by the row, 7 x 255 colours.
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
z = zlib.compressobj(1)
body = []
lines = []
for shift in range(7):
    lut = [bytes(((b + 9 * shift) % 256, r, g, 255)) for (b, g, r) in pal]
    lines.append(b"\0" + b"".join(lut[i] for i in rows[shift]))
for y in range(H):
    body.append(z.compress(lines[y % 7]))
body.append(z.flush())
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", b"".join(body)) + chunk(b"IEND", b"")
open(work + "/recoloured_wide.png", "wb").write(png)
PY
peak() {  # seconds and peak resident MiB of a command
  python3 -c 'import resource, subprocess, sys, time
t = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.2f s, peak %d MiB" % (time.monotonic() - t, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024))' "$@"
}
cli=build/bin/vantrel-cli
echo "re-skin of one 65535 x 360 frame (canvas 90 MiB):"
echo "  PNG export:   $(peak "$cli" image "$work/layers.wide" --png "$work/same")"
echo "  unchanged:    $(peak "$cli" image --reskin "$work/layers.wide" "$work/out" --png "$work/same")"
cmp -s "$work/out" "$work/layers.wide" || { echo "the unchanged re-skin did not give the original back"; exit 1; }
echo "  recoloured:   $(peak "$cli" image --reskin "$work/layers.wide" "$work/out" --png "$work/recoloured")"
