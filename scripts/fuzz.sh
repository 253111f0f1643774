#!/usr/bin/env bash
# Fuzzes one target, or each in turn, for a while: builds the fuzz preset (clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and runs libFuzzer
# from the kept corpus and crashers. New inputs go to build/fuzz/corpus/<target>;
# with --merge, those that add coverage are also merged into fuzz/corpus/<target>
# (review what that adds: the kept corpus stays at a few dozen small files).
#
#   scripts/fuzz.sh [TARGET] [SECONDS] [--merge]
#
# TARGET: sdf_convert, obj_mtl, image_texture, dib_image, number_format, or all
# (the default, one after another); SECONDS per target, 300 by default.
# A fault stops the script; libFuzzer's input is left in build/fuzz/artifacts/<target>/.
# Once fixed, keep it as fuzz/crashers/<target>/<name>, where every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(sdf_convert obj_mtl image_texture dib_image number_format)
merge=0
positional=()
for argument in "$@"; do
    case "$argument" in
        --merge) merge=1 ;;
        -h | --help) sed -n '2,12p' "$0"; exit 0 ;;
        *) positional+=("$argument") ;;
    esac
done
target="${positional[0]:-all}"
seconds="${positional[1]:-300}"
if [[ "$target" == all ]]; then
    targets=("${all_targets[@]}")
elif [[ " ${all_targets[*]} " == *" $target "* ]]; then
    targets=("$target")
else
    echo "fuzz: unknown target '$target' (one of: ${all_targets[*]}, all)" >&2
    exit 2
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds == 0)); then
    echo "fuzz: SECONDS must be a positive whole number, not '$seconds'" >&2
    exit 2
fi

# The targets hand their inputs over as files: memory-backed ones keep that cheap.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi

cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j2 --target "${targets[@]/#/fuzz_}"

for name in "${targets[@]}"; do
    work=build/fuzz/corpus/$name
    artifacts=build/fuzz/artifacts/$name
    mkdir -p "$work" "$artifacts" "fuzz/corpus/$name"
    seeds=("fuzz/corpus/$name")
    [[ -d "fuzz/crashers/$name" ]] && seeds+=("fuzz/crashers/$name")
    echo "fuzz: $name for $seconds s"
    # A failed conversion reports on standard error; closing it keeps the log to
    # libFuzzer's own lines, which still reach the terminal, as do the sanitizers'.
    build/fuzz/bin/fuzz_"$name" "$work" "${seeds[@]}" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -timeout=30 -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$artifacts/"
    if ((merge)); then
        build/fuzz/bin/fuzz_"$name" -merge=1 -rss_limit_mb=2048 "fuzz/corpus/$name" "$work"
    fi
done
