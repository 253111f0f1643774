#!/usr/bin/env bash
# Makes the Debian package of the build, unpacks it into a scratch root (as
# dpkg would install it, without touching the system) and runs its programs
# from there.
#
# Arguments: build folder, samples folder, the project's version, ON when manual
# pages are built, then the install folders of the programs and the plug-in.
set -euo pipefail
build=$1 samples=$2 version=$3 man_pages=$4 program_dir=$5 plugin_dir=$6

Fail() {
    echo "Debian package: $*" >&2
    exit 1
}
if ! command -v dpkg-deb >/dev/null || ! command -v cpack >/dev/null; then
    echo "Debian package: no dpkg-deb or cpack here; skipped"
    exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset LD_LIBRARY_PATH

(cd "$build" && cpack -G DEB -B "$scratch/packages") >"$scratch/cpack.log" 2>&1 ||
    Fail "cpack failed:"$'\n'"$(cat "$scratch/cpack.log")"
packages=("$scratch"/packages/*.deb)
((${#packages[@]} == 1)) && [[ -f ${packages[0]} ]] || Fail "cpack made ${packages[*]}"
package=${packages[0]}

# --- what dpkg reads -------------------------------------------------------------------
[[ $(dpkg-deb -f "$package" Package) == ovx-exporter ]] || Fail "the package is not named ovx-exporter"
[[ $(dpkg-deb -f "$package" Version) == "$version" ]] || Fail "the package's version is not $version"
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 libstdc++6 libpng; do
    [[ $depends == *"$library"* ]] || Fail "the package does not depend on $library: $depends"
done

# --- the unpacked tree -------------------------------------------------------------------
dpkg-deb -x "$package" "$scratch/root"
root=$(realpath "$scratch/root")
expected=("usr/$program_dir/ovx-export" "usr/$program_dir/dibtool" "usr/$plugin_dir/OVXExport.so"
    "usr/$plugin_dir/Orvane3D.so" usr/include/ovx-exporter/image/dib_image.h)
[[ $man_pages == ON ]] && expected+=(usr/share/man/man1/ovx-export.1 usr/share/man/man1/dibtool.1)
for file in "${expected[@]}"; do
    [[ -s $root/$file ]] || Fail "the package lacks /$file"
done

program=$root/usr/$program_dir/ovx-export
# --version where the program has it, else --help.
if output=$("$program" --version 2>&1); then
    [[ $output == *"$version"* ]] || Fail "ovx-export --version printed '$output', without $version"
else
    output=$("$program" --help) || Fail "the packaged ovx-export does not run:"$'\n'"$output"
    [[ $output == *"usage: ovx-export"* ]] || Fail "ovx-export --help printed '$output'"
fi

mkdir "$scratch/work"
cd "$scratch/work"
"$program" "$samples/sample.obj" -o sample.ovx -q || Fail "the packaged ovx-export failed on the sample"
[[ $(head -c 4 sample.ovx) == glTF ]] || Fail "sample.ovx is not a glTF binary"
echo "Debian package: $(basename "$package") runs from $root"
