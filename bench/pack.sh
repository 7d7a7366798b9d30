#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# In one run: vantrel-cli pack of 300 text files (~100 MB), with --jobs 1 and
# with the default (one thread per core), against gzip -6 -c and pigz -6 -p2
# (when installed) of the same files; prints the ratios (ours / peer) and
# checks that both runs wrote the same bytes. Then pack --fast against pack
# and libdeflate-gzip -4 (goal: 0.2x pack or less, 1.15x its size or less),
# pack --best against libdeflate-gzip -12, and the archive's size at each level.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
mkdir -p "$work/src"
python3 - "$work/src" <<'PY'
import random, sys
random.seed(3)
words = [b"dragon ", b"castle ", b"gold ", b"hero ", b"spell ", b"army\r\n", b"mana ", b"griffin ", b"%d " % 12345]
for i in range(300):
    n = 349525
    text = b"".join(random.choice(words) + (b"%d " % random.randrange(100000) if random.random() < 0.2 else b"")
                    for _ in range(n // 6))[:n]
    open(f"{sys.argv[1]}/table.text_{i:04d}", "wb").write(text)
PY
echo "sources: $(du -sh "$work/src" | cut -f1) in 300 files"
one=$(best "'$cli' pack '$work/one' '$work'/src/table.* --jobs 1 2>/dev/null")
all=$(best "'$cli' pack '$work/all' '$work'/src/table.* 2>/dev/null")
cmp -s "$work/one.h4r" "$work/all.h4r" || { echo "pack: --jobs 1 and the default wrote different archives" >&2; exit 1; }
gz=$(best "gzip -6 -c '$work'/src/table.* > '$work/peer.gz'")
echo "pack 300 files on $(nproc) cores: vantrel-cli pack --jobs 1 ${one}s  default ${all}s  gzip -6 -c ${gz}s"
echo "  ratio to gzip -6: --jobs 1 $(ratio "$one" "$gz")  default $(ratio "$all" "$gz")"
if command -v pigz > /dev/null; then
  pz=$(best "pigz -6 -p2 -c '$work'/src/table.* > '$work/peer.gz'")
  echo "  pigz -6 -p2 ${pz}s: ratio --jobs 1 $(ratio "$one" "$pz")  default $(ratio "$all" "$pz")"
else
  echo "  pigz is not installed (tools/deps.sh installs it): skipped"
fi

fast=$(best "'$cli' pack '$work/fast' '$work'/src/table.* --fast 2>/dev/null")
echo "pack --fast ${fast}s: ratio to pack (default jobs) $(ratio "$fast" "$all") (goal: 0.2 or less)"
bestrun=$(best "'$cli' pack '$work/best' '$work'/src/table.* --best 2>/dev/null")
echo "pack --best ${bestrun}s: ratio to pack (default jobs) $(ratio "$bestrun" "$all")"
if command -v libdeflate-gzip > /dev/null; then
  ld=$(best "for f in '$work'/src/table.*; do libdeflate-gzip -4 -c \"\$f\"; done > '$work/peer.gz'")
  echo "  libdeflate-gzip -4 -c (one file at a time) ${ld}s: ratio --fast $(ratio "$fast" "$ld")"
  ld12=$(best "for f in '$work'/src/table.*; do libdeflate-gzip -12 -c \"\$f\"; done > '$work/peer.gz'")
  echo "  libdeflate-gzip -12 -c ${ld12}s: ratio --best $(ratio "$bestrun" "$ld12")"
else
  echo "  libdeflate-gzip is not installed (tools/deps.sh installs it): skipped"
fi
six=$(stat -c %s "$work/all.h4r")
echo "archive sizes (level 6: $six bytes):"
for level in 0 1 9; do
  "$cli" pack "$work/l$level" "$work"/src/table.* --level $level 2>/dev/null
  echo "  --level $level: $(stat -c %s "$work/l$level.h4r") bytes, $(ratio "$(stat -c %s "$work/l$level.h4r")" "$six")x level 6"
done
echo "  --fast: $(stat -c %s "$work/fast.h4r") bytes, $(ratio "$(stat -c %s "$work/fast.h4r")" "$six")x level 6 (goal: 1.15 or less)"
echo "  --best: $(stat -c %s "$work/best.h4r") bytes, $(ratio "$(stat -c %s "$work/best.h4r")" "$six")x level 6, $(ratio "$(stat -c %s "$work/best.h4r")" "$(stat -c %s "$work/l9.h4r")")x level 9"
