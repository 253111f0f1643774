#!/usr/bin/env bash
# Installs the Windows cross toolchain (mingw-w64, both architectures) and Wine,
# which the Windows build and its test under Wine need. Installs only what is
# missing, so a second run costs well under a second.
set -euo pipefail

# zlib and stb_image (header-only) stand in for libpng and libjpeg, which have
# no Windows build in Debian.
x86_64_packages=(g++-mingw-w64-x86-64 wine64 wine libz-mingw-w64-dev libstb-dev unzip)
i686_packages=(g++-mingw-w64-i686 wine32:i386)

Missing() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || echo "$package"
    done
}

export DEBIAN_FRONTEND=noninteractive

mapfile -t missing < <(Missing "${x86_64_packages[@]}")
if ((${#missing[@]} > 0)); then
    echo "setup-windows: installing ${missing[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The 32-bit Wine comes from the i386 architecture, which must be known to dpkg
# (and its package lists fetched) before wine32 can be installed.
mapfile -t missing < <(Missing "${i686_packages[@]}")
if ((${#missing[@]} > 0)); then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    echo "setup-windows: installing ${missing[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
