#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/configure.sh
cmake --build build

# Window tests need a display; user presets live under HOME, so the suite gets
# a home of its own and never touches the real one.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
HOME="$test_home" scripts/with-display.sh ctest --test-dir build --output-on-failure -j "$(nproc)"
