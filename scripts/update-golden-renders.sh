#!/usr/bin/env bash
# Renders every golden sound anew and stores its fingerprint in
# tests/data/golden. Run it after an intended change to the sound and review
# the diff: it shows which sounds moved, and where.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/configure.sh
cmake --build build --target vorlane_tests

rm -f tests/data/golden/*.txt
VORLANE_UPDATE_GOLDEN=1 build/bin/vorlane_tests --gtest_filter='AllSounds/GoldenRender.*' --gtest_brief=1
git status --short tests/data/golden 2> /dev/null || true
