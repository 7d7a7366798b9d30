#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages that building and testing need, when missing.
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev zlib1g-dev libgtest-dev gzip python3 imagemagick xvfb xauth clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
