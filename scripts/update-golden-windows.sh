#!/usr/bin/env bash
# Draws the window's golden pictures anew (the window at 1180x720 and 885x540,
# as it opens, with the About card, in CPU SAVER and with the preset list
# open) into tests/data/golden-window, with the typeface they were drawn with.
# Run it after an intended change of look and review the pictures.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/configure.sh
cmake --build build --target vorlane_tool_tests vorlane-snapshot

rm -f tests/data/golden-window/*.png
VORLANE_UPDATE_GOLDEN=1 scripts/with-display.sh build/bin/vorlane_tool_tests --gtest_filter='WindowGolden.*' --gtest_brief=1
git status --short tests/data/golden-window 2> /dev/null || true
