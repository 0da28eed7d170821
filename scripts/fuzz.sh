#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers, in build-fuzz/) and runs each for a given time, starting from
# the committed seeds in fuzz/corpus/TARGET. New inputs the fuzzer finds go to
# build-fuzz/corpus/TARGET; a crash leaves its input in build-fuzz/ and fails
# the run.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET ...]     (default: 60 s, every target)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(HostStateFuzzer PresetFileFuzzer ProcessBlockFuzzer)
fi

scripts/install-dependencies.sh

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVORLANE_BUILD_FUZZERS=ON -DVORLANE_SANITIZER_BUILD=ON -DBUILD_TESTING=OFF -DVORLANE_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" > /dev/null
cmake --build build-fuzz --target "${targets[@]}"

for target in "${targets[@]}"; do
    corpus="build-fuzz/corpus/$target"
    log="build-fuzz/$target.log"
    mkdir -p "$corpus"
    echo "== $target: ${seconds} s"

    set +e
    (cd build-fuzz && ASAN_OPTIONS=detect_leaks=0 "bin/$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 "corpus/$target" "../fuzz/corpus/$target") > "$log" 2>&1
    status=$?
    set -e

    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|ERROR|broken promise|SUMMARY|Test unit written" "$log" || true
    if [ "$status" -ne 0 ]; then
        echo "$target failed (exit $status); its output is in $log" >&2
        exit 1
    fi
done
