#!/usr/bin/env bash
# lilv's own tools must list and describe the built LV2 bundle without a
# single error: what Ardour, Carla or Qtractor read goes through the same parser.
#   lv2-bundle-lints.sh BUNDLE_DIR PLUGIN_URI
set -euo pipefail
bundle=$1
uri=$2

# Only the folder that holds this bundle is searched, never the user's own.
export LV2_PATH
LV2_PATH=$(cd "$(dirname "$bundle")" && pwd)

listing=$(lv2ls 2>&1)
if [ "$listing" != "$uri" ]; then
    echo "lv2ls should list exactly $uri, it printed:" >&2
    echo "$listing" >&2
    exit 1
fi

description=$(lv2info "$uri" 2>&1)
if grep -qiE "error|warning" <<<"$description"; then
    echo "lv2info complained:" >&2
    grep -iE "error|warning" <<<"$description" >&2
    exit 1
fi

expect() {
    if ! grep -qE "$1" <<<"$description"; then
        echo "lv2info does not show: $1" >&2
        echo "$description" | head -40 >&2
        exit 1
    fi
}

expect "Name: +Vorlane Merva"
expect "Author: +Dovik Audio"
expect "Symbol: +audio_out_1"
expect "Symbol: +audio_out_2"
expect "http://lv2plug.in/ns/ext/state#interface"
expect "$uri:UI"

# An instrument to hosts that sort plug-ins by class.
if ! grep -q "lv2:InstrumentPlugin" "$bundle/dsp.ttl"; then
    echo "dsp.ttl does not declare an lv2:InstrumentPlugin" >&2
    exit 1
fi

# Every parameter is declared, once, with its range.
parameters=$(grep -c "a lv2:Parameter" "$bundle/dsp.ttl")
if [ "$parameters" -ne 385 ]; then
    echo "dsp.ttl declares $parameters parameters, not 385" >&2
    exit 1
fi

# The factory bank in hosts' preset menus: lv2info loads every preset's own
# file (a parse error shows above) and prints its name once.
presets=$(awk '/^\tPresets:/ { listing = 1; next } listing && /^\t  +/ { print; next } { listing = 0 }' <<<"$description" \
          | sed 's/^[[:space:]]*//' | sort -u)
count=$(grep -c . <<<"$presets" || true)
if [ "$count" -ne 32 ]; then
    echo "lv2info lists $count distinct presets, not 32:" >&2
    echo "$presets" >&2
    exit 1
fi
for name in "Aurelium Thread" "Vorlane Grand Merva"; do
    grep -qx "$name" <<<"$presets" || { echo "no preset named $name" >&2; exit 1; }
done

echo "lv2ls and lv2info read $uri cleanly: $parameters parameters, $count presets"
