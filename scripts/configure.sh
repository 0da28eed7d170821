#!/usr/bin/env bash
# Configures the build folder once; later runs reuse it (Ninja rebuilds incrementally).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
