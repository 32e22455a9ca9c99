#!/usr/bin/env bash
# Builds the programs and starts the main one. Reading disks needs root rights.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"

build="$top/build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYN_BUILD_TESTS=OFF
cmake --build "$build" --target file-recovery
exec "$build/vyn-file-recovery/file-recovery/bin/file-recovery" "$@"
