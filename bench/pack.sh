#!/usr/bin/env bash
# In one run: vantrel-cli pack of 300 text files (~100 MB) against gzip -6 -c
# of the same files; prints the ratio (ours / gzip).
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
ours=$(best "'$cli' pack '$work/out' '$work'/src/table.* 2>/dev/null")
peer=$(best "gzip -6 -c '$work'/src/table.* > '$work/peer.gz'")
echo "pack 300 files: vantrel-cli pack ${ours}s  gzip -6 -c ${peer}s  ratio $(ratio "$ours" "$peer")"
