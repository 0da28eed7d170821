#!/usr/bin/env bash
# Builds the concurrency test with the thread sanitizer (in build-tsan/) and
# runs it: any data race between the audio, automation and message threads
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh

flags="-fsanitize=thread -fno-omit-frame-pointer -g"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLANE_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" > /dev/null
cmake --build build-tsan --target vorlane_thread_tests

test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
HOME="$test_home" TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/threads/tsan-suppressions.txt" \
    scripts/with-display.sh build-tsan/bin/vorlane_thread_tests
