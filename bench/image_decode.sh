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
