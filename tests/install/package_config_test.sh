#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds a one-file program
# against it through find_package(OVXExport), as another project would, then
# runs the program.
#
# Arguments: build folder, the consumer project's folder, the project's version,
# the C++ compiler, the compiler flags and the linker flags of the build (a
# sanitizer build's static library needs its flags in the program too).
set -euo pipefail
build=$1 consumer=$2 version=$3 compiler=$4 cxx_flags=$5 linker_flags=$6

Fail() {
    echo "package config: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/prefix" --component development >"$scratch/install.log" ||
    Fail "cmake --install failed: $(cat "$scratch/install.log")"
# The next major version is not compatible with this one.
if cmake -S "$consumer" -B "$scratch/newer" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
    -DOVX_REQUIRED_VERSION=$((${version%%.*} + 1)).0 >"$scratch/newer.log" 2>&1; then
    Fail "find_package accepted version ${version} for $((${version%%.*} + 1)).0"
fi
grep -q "compatible with requested version" "$scratch/newer.log" ||
    Fail "find_package of the next major version failed for another reason:"$'\n'"$(cat "$scratch/newer.log")"

cmake -S "$consumer" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$scratch/prefix" \
    -DOVX_REQUIRED_VERSION="$version" \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$cxx_flags" -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" \
    >"$scratch/configure.log" 2>&1 || Fail "configuring the consumer failed:"$'\n'"$(cat "$scratch/configure.log")"
cmake --build "$scratch/build" >"$scratch/build.log" 2>&1 ||
    Fail "building the consumer failed:"$'\n'"$(cat "$scratch/build.log")"

output=$("$scratch/build/make_image" "$scratch/image.tga") || Fail "make_image failed"
[[ $output == "made a 6 x 5 image at 8 bits" ]] || Fail "make_image said: $output"
# A colour-mapped TGA: no ID, a colour map, image type 1.
[[ $(head -c 3 "$scratch/image.tga" | od -An -tu1 | tr -s ' ') == " 0 1 1" ]] ||
    Fail "image.tga is not a colour-mapped TGA"
echo "package config: built and ran a program against the installed image library"
