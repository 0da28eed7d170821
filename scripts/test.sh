#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/configure.sh
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
