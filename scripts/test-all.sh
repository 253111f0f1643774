#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --workflow --preset release
cmake --workflow --preset sanitize
