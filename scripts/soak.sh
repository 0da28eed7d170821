#!/usr/bin/env bash
# Builds the soak tool and plays the instrument for a long stretch (default
# 10 minutes of audio): every factory preset and INSPIRE results, random
# dense MIDI, silent tails; fails on a non-finite sample, a runaway level or
# memory growth, and reports the cost of a block playing and in silent tails.
#   scripts/soak.sh [MINUTES] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-10}
seed=${2:-1}

scripts/install-dependencies.sh
scripts/configure.sh
cmake --build build --target vorlane-soak
build/bin/vorlane-soak --minutes "$minutes" --seed "$seed"
