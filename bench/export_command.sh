#!/usr/bin/env bash
# The whole ovx-export command on the generated 1-million-triangle scene of
# obj_bench: wall time, peak memory and the program's own stage timings.
#   bench/export_command.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
work=$(mktemp -d "${TMPDIR:-/tmp}/ovx-export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# obj_bench writes big.obj (and its material and texture) where OVX_BENCH_KEEP says.
OVX_BENCH_KEEP="$work" "$build/bin/obj_bench" --benchmark_filter=ObjLoad --benchmark_min_time=0 >/dev/null 2>&1
ls -l "$work/big.obj" | awk '{printf "scene      %.1f MB\n", $5 / 1e6}'
/usr/bin/time -f "command    %e s wall, %M KiB peak resident" \
    "$build/bin/ovx-export" "$work/big.obj" -o "$work/out/big.ovx" --timings
