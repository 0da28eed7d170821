#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Safe to run again: with everything present it changes nothing.
set -euo pipefail

packages=(
    g++ cmake ninja-build ccache pkg-config
    juce-modules-source      # JUCE 7.0.5 modules, its CMake package and the VST3 SDK
    libasound2-dev libjack-jackd2-dev   # the standalone application's ALSA and JACK audio
    lilv-utils               # lv2ls and lv2info check the LV2 bundle
    libgtest-dev             # tests
    libbenchmark-dev         # benchmarks
    xvfb xauth openbox       # a display and a window manager for window tests and snapshots
    x11-utils wmctrl         # the standalone test finds its window and closes it
    desktop-file-utils       # checks the installed menu entry
    clang-14 libclang-rt-14-dev   # libFuzzer and the thread sanitizer
    chromium                 # opens the sound gallery's page headless in its test
)

# The window's typeface (with the favourite stars), at the release its golden
# pictures (tests/data/golden-window) are drawn with: another one moves the
# letters by a pixel or two.
pinned_font_package=fonts-dejavu-core
pinned_font_version=2.37-6

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

installed_font_version=$(dpkg-query -W -f='${Version}' "$pinned_font_package" 2>/dev/null || true)
if [ "$installed_font_version" != "$pinned_font_version" ]; then
    missing+=("$pinned_font_package=$pinned_font_version")
fi

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"

run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        run_as_root=(sudo)
    else
        echo "error: missing packages (${missing[*]}) and no root rights to install them" >&2
        exit 1
    fi
fi

export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -q
"${run_as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
