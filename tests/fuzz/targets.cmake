# SPDX-License-Identifier: GPL-3.0-or-later
# The fuzz targets, one per reader of outside input: tests/fuzz/fuzz_<name>.cpp.
# The fuzzing build (tests/fuzz), the replay in the normal suite (tests) and
# tools/fuzz.sh all take them from this one line.
set(VANTREL_FUZZ_TARGETS index extract gunzip preset table csv creature layer peversion winereg reskin)
