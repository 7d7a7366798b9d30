#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the formatting and the shell scripts, builds, and runs the whole test suite: the normal
# build, the address/undefined-behaviour sanitizer build, the Windows build under Wine
# (VANTREL_WINDOWS=0 skips it), then a short fuzzing pass over every reader
# (VANTREL_FUZZ_SECONDS a target, 30 by default; 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/format.sh
# The shell scripts and the bash completion, through shellcheck.
shellcheck tools/*.sh .ci/run && shellcheck -s bash data/vantrel-cli.bash-completion && echo "shellcheck: clean"
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# On a CI machine (thrown away after the run) the install test also installs
# the Debian package with dpkg -i, tries it and removes it again.
if [ "${CI:-}" = true ]; then export VANTREL_INSTALL_PACKAGE=1; fi
(cd build && ctest --output-on-failure -j2)
tools/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j2)
# The Windows build (mingw-w64) and its tests under Wine, where they can be installed.
if [ "${VANTREL_WINDOWS:-1}" = 0 ]; then
  echo "Windows build skipped (VANTREL_WINDOWS=0)."
elif ! tools/build-windows.sh --install-only >/dev/null 2>&1; then
  # On CI the stage is part of the run: a machine that cannot install it fails.
  if [ "${CI:-}" = true ]; then
    echo "Windows build: mingw-w64, its zlib or Wine cannot be installed here; CI needs them." >&2
    exit 1
  fi
  echo "Windows build skipped: mingw-w64, its zlib or Wine cannot be installed here."
else
  tools/build-windows.sh build-windows
  tests/windows/wine_tests.sh build build-windows
fi
seconds=${VANTREL_FUZZ_SECONDS:-30}
if [ "$seconds" = 0 ]; then
  echo "Fuzzing pass skipped (VANTREL_FUZZ_SECONDS=0)."
elif ! command -v clang++ >/dev/null || ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
    clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
  echo "Fuzzing pass skipped: clang with its libFuzzer runtime is not installed."
else
  tools/fuzz.sh "$seconds"
fi
