#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and the render tool, and renders
# the demo phrase to out/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/configure.sh
cmake --build build --target VorlaneMerva_VST3 VorlaneMerva_LV2 VorlaneMerva_Standalone vorlane-render

mkdir -p out
build/bin/vorlane-render --out out/demo.wav

echo
echo "VST3 plug-in:  build/VorlaneMerva_artefacts/Release/VST3/Vorlane Merva.vst3"
echo "LV2 plug-in:   build/VorlaneMerva_artefacts/Release/LV2/Vorlane Merva.lv2"
echo "Standalone:    build/VorlaneMerva_artefacts/Release/Standalone/Vorlane Merva"
echo "Render tool:   build/bin/vorlane-render"
echo "Demo render:   out/demo.wav"
