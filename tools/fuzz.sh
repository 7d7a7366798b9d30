#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 30).
# Fails on any crash, sanitizer report, input slower than 10 s (a hang; the
# inputs replay in milliseconds, and load on the machine never takes one
# near that) or memory over 256 MiB. Findings are kept in build-fuzz/findings/<target>/; copy them into
# tests/fuzz/regressions/<target>/ once fixed, so every test run replays them.
#   tools/fuzz.sh            the short pass that the test command runs
#   tools/fuzz.sh 600        ten minutes a target, before a release
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON >/dev/null
cmake --build build-fuzz
build-fuzz/bin/make_seeds build-fuzz/seeds
# The checker keeps freed blocks in quarantine (256 MiB by default); keep it small so
# that the memory limit measures what a reader holds, not what it has freed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:detect_leaks=1}
status=0
passed=0
failed=0
# The targets, as the builds list them.
targets=$(sed -n 's/^set(VANTREL_FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/targets.cmake)
[ -n "$targets" ] || { echo "fuzz: no targets listed in tests/fuzz/targets.cmake"; exit 1; }
for target in $targets; do
  corpus=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  log=build-fuzz/$target.log
  if "build-fuzz/bin/fuzz_$target" "$corpus" "build-fuzz/seeds/$target" "tests/fuzz/regressions/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=256 -malloc_limit_mb=256 -print_final_stats=1 \
      -artifact_prefix="$findings/" >"$log" 2>&1; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    cov=$(grep -E '^#[0-9]+.*cov:' "$log" | tail -1 | sed -E 's/.*cov: ([0-9]+).*/\1/')
    echo "fuzz $target: ${runs:-?} runs, coverage ${cov:-?}, no finding"
    passed=$((passed + 1))
  else
    echo "fuzz $target: FINDING (see $log and $findings/)"
    tail -30 "$log"
    status=1
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
