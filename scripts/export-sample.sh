#!/usr/bin/env bash
# Installs what the build needs, builds everything (release preset) and exports
# the bundled sample scene with ovx-export into build/release/sample-export/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

out=build/release/sample-export
rm -rf "$out"
# The export runs in the output folder, so the textures' TGA files land there too.
build/release/bin/ovx-export samples/sample.obj -o "$out/sample.ovx" --keep-sdf

cat <<TEXT

The sample scene (samples/sample.obj, its materials in samples/sample.mtl and five
textures: 1-, 4-, 8- and 24-bit BMP and a PNG) is exported to $out/:
  sample.ovx   the final file, a glTF 2.0 binary written by the converter module (Orvane3D)
  sample.sdf   the intermediate SDF scene text the plug-in wrote (kept with --keep-sdf)
  *.tga        each material's texture as a 256 x 256, 24-bit TGA, named after the texture
The material "Marble" names marble.bmp, which the sample leaves out on purpose:
the summary above lists it under "not found".
TEXT
