#!/usr/bin/env bash
# Builds the core and its unit tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ and runs them: any invalid
# memory access or undefined behaviour fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANE_BUILD_BENCHMARKS=OFF \
    -DVORLANE_SANITIZER_BUILD=ON \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" > /dev/null

cmake --build build-sanitize --target vorlane_tests

# The suite runs as two shards side by side, one per core (the reference
# comparison alone takes minutes under the sanitizers). The window tests need
# a display, and each shard a home of its own. JUCE keeps a few singletons
# until exit, so leak reports are left out.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    scripts/with-display.sh bash -c '
        work=$1
        for shard in 0 1; do
            mkdir -p "$work/home$shard"
            HOME="$work/home$shard" GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$shard \
                build-sanitize/bin/vorlane_tests > "$work/shard$shard.log" 2>&1 &
            pids[shard]=$!
        done
        status=0
        for shard in 0 1; do
            if wait "${pids[shard]}"; then
                grep -E "^\[(==========|  PASSED  )\]" "$work/shard$shard.log" | sed "s/^/shard $shard: /"
            else
                echo "shard $shard failed; its output:" >&2
                cat "$work/shard$shard.log" >&2
                status=1
            fi
        done
        exit $status' run-shards "$test_home"
