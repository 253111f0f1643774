#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build and its Debian
# package, the Windows build and its zips under Wine, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/check-format.sh
scripts/check-layers.sh
scripts/setup-windows.sh
cmake --workflow --preset release
# The Debian package (in build/release/packages); the test command makes the Windows zips.
(cd build/release && cpack -G DEB)
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v i686-w64-mingw32-g++-posix >/dev/null &&
    command -v wine >/dev/null; then
    scripts/test-windows.sh
else
    echo "test-all: no mingw-w64 toolchain or Wine; the Windows build is not tested"
fi
cmake --workflow --preset sanitize
