#!/usr/bin/env bash
# Configures (once) and builds the fuzz targets in build-fuzz with clang (preset "fuzz").
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build-fuzz/CMakeCache.txt ]]; then
    cmake --preset fuzz
fi
cmake --build --preset fuzz
