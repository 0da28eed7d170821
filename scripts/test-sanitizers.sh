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

# The window tests need a display and a home of their own. JUCE keeps a few
# singletons until exit, so leak reports are left out.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
HOME="$test_home" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    scripts/with-display.sh build-sanitize/bin/vorlane_tests
