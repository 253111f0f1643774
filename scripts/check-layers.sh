#!/usr/bin/env bash
# Fails when a source folder includes a header of a folder above it: layers
# point one way, from tools/ down to platform/.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(tools host plugin export mesh converter image hostapi platform)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
    folder=${layers[i]}
    above=("${layers[@]:0:i}")
    ((${#above[@]} == 0)) && continue
    pattern="#include \"($(IFS='|'; echo "${above[*]}"))/"
    while IFS= read -r hit; do
        echo "check-layers: $folder/ reaches up: $hit"
        status=1
    done < <(git ls-files -z "$folder" | xargs -0 grep -EnH "$pattern" 2>/dev/null || true)
done
((status == 0)) && echo "check-layers: every folder includes only the folders below it"
exit $status
