#!/usr/bin/env bash
# Builds the snapshot tool and draws the plug-in window into PNG files, on a
# private display. Options go to the tool, for example:
#   scripts/snapshot.sh --out snapshots --size 1180x720 --preset "Vorlane Grand Merva"
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/configure.sh
cmake --build build --target vorlane-snapshot
scripts/with-display.sh build/bin/vorlane-snapshot "$@"
