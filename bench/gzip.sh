#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times vantrel-cli gzip/gunzip against GNU gzip -6 / gzip -d on the same 200 MiB
# file in one run and prints the two ratios (ours / gzip; below 1 is faster).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
# Game-like data: mostly text with stretches of incompressible bytes.
python3 - "$work/data" <<'PY'
import random, sys
random.seed(42)
words = [b"dragon ", b"castle ", b"gold ", b"hero ", b"spell ", b"army\r\n", b"mana ", b"12345 ", b"griffin "]
with open(sys.argv[1], "wb") as f:
    total = 0
    while total < 200 * 1024 * 1024:
        text = b"".join(random.choice(words) for _ in range(150000))
        noise = random.randbytes(200000)
        f.write(text); f.write(noise)
        total += len(text) + len(noise)
PY
ours_c=$(best "$cli" gzip "$work/data" "$work/ours.gz")
peer_c=$(best "gzip -6 -c '$work/data' > '$work/peer.gz'")
ours_d=$(best "$cli" gunzip "$work/peer.gz" "$work/ours.out")
peer_d=$(best "gzip -d -c '$work/peer.gz' > '$work/peer.out'")
cmp -s "$work/data" "$work/ours.out" || { echo "gunzip output differs"; exit 1; }
gzip -t "$work/ours.gz"
echo "pack   200 MiB: vantrel-cli gzip ${ours_c}s  gzip -6 ${peer_c}s  ratio $(ratio "$ours_c" "$peer_c")"
echo "unpack 200 MiB: vantrel-cli gunzip ${ours_d}s  gzip -d ${peer_d}s  ratio $(ratio "$ours_d" "$peer_d")"
