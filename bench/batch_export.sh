#!/usr/bin/env bash
# ovx-export on 100 copies of the bundled sample: two exports side by side
# (-j 2) against one at a time (-j 1), wall time and the ratio.
#   bench/batch_export.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
work=$(mktemp -d "${TMPDIR:-/tmp}/ovx-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The copies share the sample's material library and textures, beside them.
mkdir -p "$work/scenes"
cp samples/sample.mtl samples/*.bmp samples/*.png "$work/scenes/"
for i in $(seq -w 1 100); do cp samples/sample.obj "$work/scenes/sample_$i.obj"; done

run() {
    local jobs=$1 start end
    rm -rf "$work/out"
    start=$(date +%s.%N)
    "$build/bin/ovx-export" "$work/scenes" -o "$work/out" -j "$jobs" -q
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }' 
}
one=$(run 1)
two=$(run 2)
printf 'scenes     100 copies of samples/sample.obj\n'
printf -- '-j 1       %.2f s\n' "$one"
printf -- '-j 2       %.2f s\n' "$two"
printf 'speed-up   %.2f x (-j 1 time over -j 2 time, %s cores)\n' "$(awk -v a="$one" -v b="$two" 'BEGIN { print a / b }')" "$(nproc)"
