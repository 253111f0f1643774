#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages (and the npm
# registry for the test tools). Installs only what is missing, so a second run
# costs a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config clang-format ccache libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libjpeg-dev
    nlohmann-json3-dev chromium zlib1g-dev libstb-dev help2man dpkg-dev libcli11-dev libassimp-dev
    # Memory checks (valgrind) and the fuzz preset (clang with libFuzzer).
    valgrind clang libclang-rt-dev
    # Public scenes for the scene-format tests and scripts/check-public-scenes.sh.
    assimp-testmodels)

missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
# Node may come from elsewhere than Debian; only a machine without it gets Debian's.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]} > 0)); then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The converter's checks run the glTF validator and a headless renderer from
# npm, pinned by tools/node/package-lock.json.
if [[ ! -d tools/node/node_modules/gltf-validator || ! -d tools/node/node_modules/three ||
      ! -d tools/node/node_modules/playwright-core ]]; then
    echo "setup: installing the converter's test tools (npm)"
    (cd tools/node && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
