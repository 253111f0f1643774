#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere (an
# installed tree must not depend on where it was installed), then exports the
# sample scene with the installed ovx-export from a folder of its own.
#
# Arguments: build folder, samples folder, ON when manual pages are built, then
# the install folders of the programs, the plug-in, the stand-in host and the
# manual pages, relative to the prefix.
set -euo pipefail
build=$1 samples=$2 man_pages=$3 program_dir=$4 plugin_dir=$5 host_dir=$6 man_dir=$7

Fail() {
    echo "installed tree: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset LD_LIBRARY_PATH

cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" ||
    Fail "cmake --install failed: $(cat "$scratch/install.log")"
mv "$scratch/prefix" "$scratch/moved"
prefix=$(realpath "$scratch/moved")

# --- the layout -----------------------------------------------------------------------
expected=(
    "$program_dir/ovx-export"
    "$program_dir/dibtool"
    "$host_dir/libmqhost.so"
    "$plugin_dir/OVXExport.so"
    "$plugin_dir/Orvane3D.so"
    include/ovx-exporter/image/dib_image.h
    include/ovx-exporter/hostapi/host_types.h
    include/ovx-exporter/platform/win_types.h
)
[[ $man_pages == ON ]] && expected+=("$man_dir/man1/ovx-export.1" "$man_dir/man1/dibtool.1")
for file in "${expected[@]}"; do
    [[ -s $prefix/$file ]] || Fail "$file was not installed"
done
# Run paths are relative to the module, never the build tree's.
for file in "$program_dir/ovx-export" "$program_dir/dibtool" "$plugin_dir/OVXExport.so"; do
    runpath=$(readelf -d "$prefix/$file" | sed -n 's/.*\(RUNPATH\|RPATH\).*\[\(.*\)\]/\2/p')
    [[ -n $runpath && $runpath != *"$build"* && $runpath == '$ORIGIN'* ]] ||
        Fail "$file has the run path '$runpath'"
done

# --- the installed programs --------------------------------------------------------------
mkdir "$scratch/work"
cd "$scratch/work"
info=$("$prefix/$program_dir/ovx-export" --info) || Fail "ovx-export --info failed"
grep -Fq "$prefix/$plugin_dir/OVXExport.so" <<<"$info" ||
    Fail "ovx-export did not load the installed plug-in:"$'\n'"$info"

"$prefix/$program_dir/ovx-export" "$samples/sample.obj" -o out/sample.ovx -q ||
    Fail "the installed ovx-export failed on the sample"
[[ $(head -c 4 out/sample.ovx) == glTF ]] || Fail "out/sample.ovx is not a glTF binary"
for texture in bricks_24bit.tga gradient_8bit.tga swirl.tga stripes_4bit.tga checker_1bit.tga; do
    [[ $(stat -c %s "out/$texture") == $((18 + 256 * 256 * 3)) ]] || Fail "out/$texture is missing or cut short"
done
[[ ! -e $samples/swirl.tga ]] || Fail "the export wrote beside the sources"

"$prefix/$program_dir/dibtool" "$samples/checker_1bit.bmp" checker.tga --depth 24 ||
    Fail "the installed dibtool failed"
[[ $(head -c 3 checker.tga | od -An -tu1 | tr -s ' ') == " 0 0 2" ]] || Fail "checker.tga is not a true-colour TGA"

if [[ $man_pages == ON ]]; then
    for program in ovx-export dibtool; do
        page=$prefix/$man_dir/man1/$program.1
        grep -q "^\.TH ${program^^} " "$page" || Fail "$page has no title line"
    done
    # The page carries the options as --help lists them.
    grep -q 'keep\\-sdf' "$prefix/$man_dir/man1/ovx-export.1" || Fail "ovx-export.1 lacks --keep-sdf"
fi
echo "installed tree: exported the sample from $prefix"
