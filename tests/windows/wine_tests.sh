#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Wine: its core tests, the plug-in DLLs' export
# tables, a command-line round trip that must give what the Linux build gives
# (line ends aside), and game detection through Wine's own registry.
#   wine_tests.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
set -uo pipefail
linux=$(cd "$1" && pwd)/bin/vantrel-cli
winbin=$(cd "$2" && pwd)/bin
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(Vantrel VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
export WINEDEBUG=-all WINEPREFIX=${VANTREL_WINEPREFIX:-$(cd "$2" && pwd)/wineprefix}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
win() { wine "$winbin/vantrel-cli.exe" "$@"; }
nocr() { tr -d '\r'; }

# A prefix of our own, made once (the first start takes some seconds).
[ -f "$WINEPREFIX/system.reg" ] || wine cmd /c exit >/dev/null 2>&1

[ "$(win --version | nocr)" = "vantrel-cli $version" ] || fail "vantrel-cli.exe --version: $(win --version)"

# The core tests.
(cd "$winbin" && wine test_windows_core.exe >"$scratch/core.log" 2>&1) || { cat "$scratch/core.log"; fail "test_windows_core"; }
grep -h "PASSED\|FAILED" "$scratch/core.log" | nocr

# The plug-in contract: exactly the two names, undecorated, in both DLLs.
for dll in w.vnp w32.vnp; do
  names=$(x86_64-w64-mingw32-objdump -p "$winbin/$dll" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n '2,$s/.*\] //p' | tr '\n' ' ')
  [ "$names" = "GetParams ShowModal " ] || fail "$dll exports: $names"
done
x86_64-w64-mingw32-objdump -f "$winbin/w32.vnp" | grep -q 'pei-i386' || fail "w32.vnp is not a 32-bit DLL"

# The round trip, in a folder whose name is not ASCII.
work=$scratch/$'\xd0\x9c\xd0\xbe\xd0\xb4_\xc3\xa9t\xc3\xa9'
mkdir -p "$work/w" "$work/l"
cd "$work"
cp "$source/tests/examples/demo-reference.h4r" $'\xd0\x9a\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0.h4r'
archive=$'\xd0\x9a\xd0\xb0\xd1\x80\xd1\x82\xd0\xb0.h4r'
# An entry whose object name is not ASCII ("table.\xE9t\xE9" in the Western
# page): both builds name its file "table.été", each in its platform's form.
odd=$'table.\xc3\xa9t\xc3\xa9'
mkdir src && printf 'a table named in the Western page' >"src/$odd"
"$linux" update "$archive" "src/$odd" >/dev/null 2>&1 || fail "update with a name that is not ASCII"
same() {  # what, windows command's output file, linux command's output file
  cmp -s <(nocr <"$2") "$3" || { fail "$1 differs:"; diff <(nocr <"$2") "$3" | head -5; }
}
win list "$archive" >w.list 2>w.err
echo "list $?" >>w.status
"$linux" list "$archive" >l.list 2>l.err
echo "list $?" >>l.status
same "list" w.list l.list
same "list's count" w.err l.err
(cd w && win extract "../$archive" --workspace . >/dev/null 2>../w.extract)
echo "extract $?" >>w.status
(cd l && "$linux" extract "../$archive" --workspace . >/dev/null 2>../l.extract)
echo "extract $?" >>l.status
same "extract's report" w.extract l.extract
diff -r w/extracted l/extracted >/dev/null || fail "extracted files differ"
[ -f "w/extracted/table/$odd" ] || fail "the Windows build did not write extracted/table/$odd"
files=$(cd l && find extracted -type f | sort)
# shellcheck disable=SC2086
(cd w && win pack out $files >/dev/null 2>../w.pack)
echo "pack $?" >>w.status
# shellcheck disable=SC2086
(cd l && "$linux" pack out $files >/dev/null 2>../l.pack)
echo "pack $?" >>l.status
same "pack's report" w.pack l.pack
# The archives are compared without their developer paths (each build writes its own rule's text).
cut -f1-5 <("$linux" list w/out.h4r 2>/dev/null) >w.cols
cut -f1-5 <("$linux" list l/out.h4r 2>/dev/null) >l.cols
# Offsets move with the paths' lengths: compare sizes, types and names.
cmp -s <(cut -f2-5 w.cols) <(cut -f2-5 l.cols) || fail "the packed archives list differently"
"$linux" diff l/out.h4r w/out.h4r >/dev/null 2>&1 || fail "the packed archives hold different data"
win verify w/out.h4r >w.verify 2>w.verify.err
echo "verify $?" >>w.status
"$linux" verify l/out.h4r >l.verify 2>l.verify.err
echo "verify $?" >>l.status
same "verify" w.verify l.verify
win diff "$archive" w/out.h4r >w.diff 2>w.diff.err
echo "diff $?" >>w.status
"$linux" diff "$archive" l/out.h4r >l.diff 2>l.diff.err
echo "diff $?" >>l.status
same "diff" w.diff l.diff
# update replaces the archive it read (the Windows build closes it first).
cp "$archive" w/upd.h4r
cp "$archive" l/upd.h4r
(cd w && win update upd.h4r "../src/$odd" >/dev/null 2>../w.update)
echo "update $?" >>w.status
(cd l && "$linux" update upd.h4r "../src/$odd" >/dev/null 2>../l.update)
echo "update $?" >>l.status
same "update's report" w.update l.update
"$linux" diff l/upd.h4r w/upd.h4r >/dev/null 2>&1 || fail "the updated archives hold different data"
same "exit statuses" w.status l.status

# Names that Windows takes as one file (case, trailing dots and spaces, 0xC0
# and 0xE0 in both code pages): on Linux every entry is a file of its own, on
# Windows the first stays and each later one is a failed row naming both.
mkdir fold && cd fold
mkdir src
folded=(table.A table.a table.x 'table.x.' 'table.x ' $'table.\xc3\x80' $'table.\xc3\xa0')
for n in "${folded[@]}"; do printf '%s' "bytes of $n" >"src/$n"; done
"$linux" pack fold "${folded[@]/#/src/}" >/dev/null 2>&1 || fail "pack of the names Windows folds"
for page in 1252 1251; do
  rm -rf w l && mkdir w l
  (cd w && win extract ../fold.h4r --workspace . --codepage $page >/dev/null 2>../w.err)
  wstatus=$?
  (cd l && "$linux" extract ../fold.h4r --workspace . --codepage $page >/dev/null 2>../l.err)
  lstatus=$?
  [ $lstatus -eq 0 ] && [ "$(find l/extracted -type f | wc -l)" -eq 7 ] ||
    fail "Linux, page $page: $lstatus, $(cat l.err)"
  [ $wstatus -eq 1 ] && [ "$(find w/extracted -type f | wc -l)" -eq 3 ] && grep -q "^3 extracted, 4 failed" w.err ||
    fail "Windows, page $page: $wstatus, $(cat w.err)"
  for pair in 'table.a table.A' 'table.x. table.x' 'table.x  table.x' $'table.\xe0 table.\xc0'; do
    LC_ALL=C grep -qF "Cannot extract ${pair% *}: its file is the same file as ${pair##* }'s" w.err ||
      fail "Windows, page $page: no failed row for ${pair% *} naming ${pair##* }"
  done
  [ "$(cat w/extracted/table/table.A)" = "bytes of table.A" ] && [ "$(cat w/extracted/table/table.x)" = "bytes of table.x" ] ||
    fail "Windows, page $page: a later entry overwrote an earlier one"
done
cd "$scratch"

# Game detection: the installer's key written with Wine's reg (in the 32-bit
# view, as a 32-bit installer writes it), a stand-in game executable with a
# version resource, then the Windows build reads the registry and the Linux
# build the prefix's system.reg.
key=$(sed -n 's/.*kGameRegistryKey = "\(.*\)";/\1/p' "$source/common/platform/registry.h" | sed 's/\\\\/\\/g')
game="$WINEPREFIX/drive_c/Games/Vantrel Test"
mkdir -p "$game/Data"
cat >game.rc <<'RC'
1 VERSIONINFO
FILEVERSION 1,3,0,7
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "FileVersion", "1.3.0.7"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
RC
echo 'int main(void) { return 0; }' >game.c
x86_64-w64-mingw32-windres game.rc -O coff -o game.res &&
  x86_64-w64-mingw32-gcc game.c game.res -o "$game/heroes4.exe" || fail "the stand-in game executable"
wine reg add "HKLM\\$key" /v AppPath /t REG_SZ /d 'C:\Games\Vantrel Test\' /f /reg:32 >/dev/null 2>&1 ||
  fail "wine reg add"
wineserver -w  # the registry reaches system.reg
got=$(win game | nocr)
[ "$got" = $'C:\\\\Games\\\\Vantrel Test\\\\Data\\\\\t1.3.0.7' ] || fail "vantrel-cli.exe game: '$got'"
got=$("$linux" game --prefix "$WINEPREFIX")
# The prefix's C: drive is reached through its dosdevices link.
[ "$(realpath "${got%%$'\t'*}")" = "$(realpath "$game/Data")" ] && [ "${got#*$'\t'}" = 1.3.0.7 ] ||
  fail "vantrel-cli game --prefix: '$got'"
wine reg delete "HKLM\\$key" /f /reg:32 >/dev/null 2>&1
wineserver -w
win game >/dev/null 2>&1
[ $? -eq 1 ] || fail "vantrel-cli.exe game finds a game after the key is gone"

if [ $failures -ne 0 ]; then
  echo "Windows build under Wine: $failures check(s) failed"
  exit 1
fi
echo "Windows build under Wine: all checks passed"
