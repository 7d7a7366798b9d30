#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed tree and the Debian package, checked with the desktop's own
# tools: cmake --install into a scratch DESTDIR, then cpack -G DEB.
#   test_install.sh BUILD_DIR SOURCE_DIR VERSION
# With VANTREL_INSTALL_PACKAGE=1 (CI) the package is also installed on this
# machine with dpkg -i, tried, and removed again.
set -uo pipefail
build=$1 source=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
need() {
  command -v "$1" >/dev/null || { echo "FAIL: $1 is not installed (tools/deps.sh installs it)"; exit 1; }
}
for tool in desktop-file-validate appstreamcli update-mime-database man dpkg-deb cpack lintian; do need "$tool"; done
demo=$(cd "$source" && pwd)/tests/examples/demo-reference.h4r
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$scratch/run
mkdir -m 700 "$scratch/run"

# Checks an installed tree under ROOT (prefix /usr): its files, the desktop's
# validators, the file type, the pages, and the programs run from there.
check_tree() {
  local root=$1 what=$2
  local share=$root/usr/share
  for f in usr/bin/vantrel usr/bin/vantrel-cli usr/share/applications/vantrel.desktop \
    usr/share/mime/packages/vantrel.xml usr/share/metainfo/org.vantrel.Vantrel.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/vantrel.svg usr/share/icons/hicolor/48x48/apps/vantrel.png \
    usr/share/icons/hicolor/256x256/apps/vantrel.png usr/share/man/man1/vantrel-cli.1.gz usr/share/man/man1/vantrel.1.gz \
    usr/share/bash-completion/completions/vantrel-cli usr/share/doc/vantrel/copyright \
    usr/share/doc/vantrel/changelog.Debian.gz; do
    [ -f "$root/$f" ] || fail "$what: $f is missing"
  done
  local plugins
  plugins=$(cd "$root/usr" && find lib* -name '*.vnp' -printf '%f\n' | sort | tr '\n' ' ')
  [ "$plugins" = "oskary.vnp pellum.vnp sabrel.vnp tindra.vnp " ] || fail "$what: plug-ins installed: $plugins"
  local extra
  extra=$(cd "$root" && find . -type f | grep -Ei 'make-demo|make-icon|test|gtest|fuzz|bench|\.a$' || true)
  [ -z "$extra" ] || fail "$what: not for installing: $extra"
  # PNG icons of the sizes their folders name.
  for size in 48 256; do
    local dims
    dims=$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print(*struct.unpack('>II', d[16:24]))" \
      "$share/icons/hicolor/${size}x${size}/apps/vantrel.png")
    [ "$dims" = "$size $size" ] || fail "$what: the ${size} px icon is $dims"
  done

  desktop-file-validate "$share/applications/vantrel.desktop" || fail "$what: desktop-file-validate"
  grep -qx 'Exec=vantrel %f' "$share/applications/vantrel.desktop" || fail "$what: Exec line"
  appstreamcli validate --no-net "$share/metainfo/org.vantrel.Vantrel.metainfo.xml" >"$scratch/as.log" 2>&1 ||
    { cat "$scratch/as.log"; fail "$what: appstreamcli validate"; }
  grep -q "<release version=\"$version\"" "$share/metainfo/org.vantrel.Vantrel.metainfo.xml" ||
    fail "$what: the metadata's release is not $version"

  # The file type, compiled into the scratch tree's own database.
  update-mime-database "$share/mime" >/dev/null 2>&1 || fail "$what: update-mime-database"
  [ -f "$share/mime/application/x-vantrel-h4r.xml" ] || fail "$what: the database lacks application/x-vantrel-h4r"
  grep -q 'application/x-vantrel-h4r' "$share/mime/globs2" || fail "$what: no glob in the database"
  grep -qa 'application/x-vantrel-h4r' "$share/mime/magic" || fail "$what: no magic in the database"
  cp "$demo" "$scratch/demo.h4r"
  cp "$demo" "$scratch/no-extension"
  printf 'not an archive' >"$scratch/other.bin"
  if command -v gio >/dev/null; then
    local type
    for f in demo.h4r no-extension; do
      type=$(XDG_DATA_HOME=$scratch/nohome XDG_DATA_DIRS=$share gio info -a standard::content-type "$scratch/$f" |
        sed -n 's/.*standard::content-type: //p')
      [ "$type" = application/x-vantrel-h4r ] || fail "$what: gio sees $f as '$type'"
    done
    type=$(XDG_DATA_HOME=$scratch/nohome XDG_DATA_DIRS=$share gio info -a standard::content-type "$scratch/other.bin" |
      sed -n 's/.*standard::content-type: //p')
    [ "$type" != application/x-vantrel-h4r ] || fail "$what: gio sees any file as an archive"
  else
    echo "gio is not installed: the file type checked by its magic rule only"
    [ "$(head -c 4 "$demo" | od -An -tx1 | tr -d ' ')" = 48345205 ] || fail "$what: the demo lacks the magic"
    grep -q 'value="H4R\\x05" offset="0"' "$share/mime/packages/vantrel.xml" || fail "$what: magic rule"
  fi

  # Manual pages without warnings, naming every verb of --help.
  for page in vantrel-cli vantrel; do
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1.gz" 2>&1 >"$scratch/$page.txt")
    [ -z "$warnings" ] || fail "$what: man $page: $warnings"
  done
  local verbs
  verbs=$("$root/usr/bin/vantrel-cli" --help | sed -n 's/^  \([a-z]\+\) .*/\1/p' | sort -u)
  [ -n "$verbs" ] || fail "$what: vantrel-cli --help lists no verbs"
  for v in $verbs; do
    grep -Eq "^ {7}$v( |$)" "$scratch/vantrel-cli.txt" || fail "$what: the manual page lacks the verb $v"
  done

  # The programs run from the tree.
  [ "$("$root/usr/bin/vantrel-cli" --version)" = "vantrel-cli $version" ] || fail "$what: vantrel-cli --version"
  [ "$("$root/usr/bin/vantrel" --version)" = "vantrel $version" ] || fail "$what: vantrel --version"
  "$root/usr/bin/vantrel" --help | grep -q 'XDG_DATA_HOME' || fail "$what: vantrel --help states no workspace rule"
  "$root/usr/bin/vantrel-cli" list "$demo" >/dev/null 2>&1 || fail "$what: vantrel-cli list"
  check_explorer "$root/usr/bin/vantrel" "$what"

  # The completion offers the verbs, and archives after list.
  local words
  words=$(bash -c 'source "$1"; COMP_WORDS=(vantrel-cli ver); COMP_CWORD=1; _vantrel_cli; echo "${COMPREPLY[*]}"' _ \
    "$share/bash-completion/completions/vantrel-cli")
  [ "$words" = verify ] || fail "$what: completion of 'ver' gave '$words'"
  mkdir -p "$scratch/complete"
  cp "$demo" "$scratch/complete/demo.h4r"
  cp "$demo" "$scratch/complete/d.bin"
  words=$(cd "$scratch/complete" && bash -c 'source "$1"; COMP_WORDS=(vantrel-cli list d); COMP_CWORD=2; _vantrel_cli;
    echo "${COMPREPLY[*]}"' _ "$share/bash-completion/completions/vantrel-cli")
  [ "$words" = demo.h4r ] || fail "$what: completion of 'list d' gave '$words'"
  # A name with spaces stays one word, and so does one with a quote and a tab.
  cp "$demo" "$scratch/complete/my mod.h4r"
  cp "$demo" "$scratch/complete/my 'odd'"$'\t'"name.h4r"
  words=$(cd "$scratch/complete" && bash -c 'source "$1"; COMP_WORDS=(vantrel-cli verify my); COMP_CWORD=2; _vantrel_cli;
    printf "%s\n" "${COMPREPLY[@]}"' _ "$share/bash-completion/completions/vantrel-cli" | LC_ALL=C sort | tr '\n' '|')
  [ "$words" = "my 'odd'"$'\t'"name.h4r|my mod.h4r|" ] || fail "$what: completion of 'verify my' gave '$words'"
}

# The explorer started outside a workspace (in the home folder): the data
# folder becomes the workspace, the menu holds the four installed plug-ins,
# and the demo archive lists; in a plain shell (no display, no Qt platform
# named), as --list-plugins only prints.
check_explorer() {
  local exe=$1 what=$2
  local home=$scratch/home-$RANDOM
  mkdir -p "$home"
  local out
  out=$(cd "$home" && env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME= \
    "$exe" --list-plugins "$demo" 2>"$scratch/explorer.err")
  local status=$?
  [ $status -eq 0 ] || fail "$what: vantrel --list-plugins exited $status: $(cat "$scratch/explorer.err")"
  local captions
  captions=$(echo "$out" | grep -v 'entries$' | cut -f1 | sort | tr '\n' '|')
  [ "$captions" = "Gzip utility|Image converter|Mod maker|Tables editor|" ] || fail "$what: plug-ins menu: $captions"
  echo "$out" | grep -q "demo-reference.h4r	7 entries" || fail "$what: the demo archive did not list: $out"
  for d in extracted packed presets; do
    [ -d "$home/.local/share/vantrel/$d" ] || fail "$what: no $d in the data folder"
    [ ! -e "$home/$d" ] || fail "$what: $d made in the home folder"
  done
}

# 1. cmake --install into a scratch DESTDIR.
DESTDIR=$scratch/destdir cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install"
check_tree "$scratch/destdir" "DESTDIR install"

# 2. The Debian package.
(cd "$build" && cpack -G DEB -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(find "$scratch/pkg" -maxdepth 1 -name "vantrel_${version}-1_*.deb" | head -1)
if [ -z "$deb" ]; then
  fail "no vantrel_${version}-1_<arch>.deb: $(ls "$scratch/pkg")"
else
  info=$(dpkg-deb -I "$deb")
  depends=$(echo "$info" | sed -n 's/^ Depends: //p')
  for lib in libc6 libqt6widgets6 zlib1g libisal2 libdeflate0 libpng16-16 libgif7; do
    echo "$depends" | grep -q "\b$lib\b" || fail "package: Depends lacks $lib: $depends"
  done
  echo "$info" | grep -q "^ Architecture: $(dpkg --print-architecture)$" || fail "package: architecture"
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for f in ./usr/bin/vantrel ./usr/bin/vantrel-cli ./usr/share/applications/vantrel.desktop \
    ./usr/share/man/man1/vantrel-cli.1.gz ./usr/share/doc/vantrel/copyright; do
    echo "$contents" | grep -qx "$f" || fail "package: $f missing"
  done
  echo "$contents" | grep -Ei 'make-demo|make-icon|test|fuzz|bench' && fail "package: holds test or demo files"
  echo "$info" | grep -q '^ Section: utils$' || fail "package: section"
  echo "$info" | grep -q '^ Maintainer: .*@vantrel.org>$' || fail "package: maintainer address"
  # Debian's own checker: no error and no warning. Informational tags left:
  # none expected; any that appears is printed for the log.
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>"$scratch/lintian.err" ||
    fail "lintian: $(cat "$scratch/lintian.log" "$scratch/lintian.err")"
  [ -s "$scratch/lintian.log" ] && { echo "lintian says:"; cat "$scratch/lintian.log"; }
  mkdir "$scratch/root"
  dpkg -x "$deb" "$scratch/root" || fail "dpkg -x"
  check_tree "$scratch/root" "package (dpkg -x)"

  if [ "${VANTREL_INSTALL_PACKAGE:-0}" = 1 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # dpkg itself has no lock timeout: while another package tool holds the
    # lock, it is tried again (for up to 10 minutes) instead of failing at once.
    dpkg_waiting() {
      local tries=0
      until $sudo dpkg "$@" >"$scratch/dpkg.log" 2>&1; do
        grep -qi 'lock' "$scratch/dpkg.log" && [ $tries -lt 120 ] || return 1
        tries=$((tries + 1))
        sleep 5
      done
    }
    if dpkg_waiting -i "$deb"; then
      [ "$(/usr/bin/vantrel-cli --version)" = "vantrel-cli $version" ] || fail "installed: vantrel-cli --version"
      check_explorer /usr/bin/vantrel "installed package"
      man -w vantrel-cli >/dev/null 2>&1 || fail "installed: man -w vantrel-cli finds no page"
      dpkg_waiting -r vantrel || fail "dpkg -r: $(cat "$scratch/dpkg.log")"
      [ ! -e /usr/bin/vantrel ] || fail "dpkg -r left /usr/bin/vantrel"
    else
      cat "$scratch/dpkg.log"
      fail "dpkg -i (are the Depends installed?)"
    fi
  fi
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install and package: all checks passed"
