#!/usr/bin/env bash
# `cmake --install` for one user (bundles in ~/.vst3 and ~/.lv2, the
# application in ~/.local/bin with its menu entry and icon, the factory sounds
# as .vstpreset files in ~/.vst3/presets) and system-wide under a prefix
# through DESTDIR, as a package build would; installing again replaces each
# bundle whole and the factory presets, and keeps the user's own presets.
#   install-puts-everything-where-hosts-look.sh CMAKE BUILD_DIR LV2_URI RENDER_TOOL
set -euo pipefail
cmake=$1
build=$2
uri=$3
render=$4
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }
expect_file() { [ -f "$1" ] || fail "missing after install: $1"; }

# Every factory sound, by its name, as a VST3 preset file of this plug-in.
check_vst3_presets() {
    local folder="$1/Dovik Audio/Vorlane Merva"
    local count=0 name
    while IFS= read -r name; do
        local file="$folder/${name#*/}.vstpreset"
        expect_file "$file"
        [ "$(head -c 4 "$file")" = VST3 ] || fail "$file is not a VST3 preset"
        count=$((count + 1))
    done < <("$render" --list-presets)
    [ "$count" -eq 32 ] || fail "the render tool lists $count factory sounds, not 32"
}

check_layout() {
    local vst3=$1 lv2=$2 prefix_on_disk=$3 prefix_in_entry=$4 vst3_presets=$5
    expect_file "$vst3/Vorlane Merva.vst3/Contents/x86_64-linux/Vorlane Merva.so"
    expect_file "$lv2/Vorlane Merva.lv2/manifest.ttl"
    expect_file "$lv2/Vorlane Merva.lv2/dsp.ttl"
    expect_file "$lv2/Vorlane Merva.lv2/libVorlane Merva.so"
    [ "$(find "$lv2/Vorlane Merva.lv2/presets" -name '*.ttl' | wc -l)" -eq 32 ] || fail "the LV2 bundle lacks its 32 presets"
    check_vst3_presets "$vst3_presets"
    [ -x "$prefix_on_disk/bin/vorlane-merva" ] || fail "no executable $prefix_on_disk/bin/vorlane-merva"
    expect_file "$prefix_on_disk/share/icons/hicolor/scalable/apps/vorlane-merva.svg"

    local entry="$prefix_on_disk/share/applications/vorlane-merva.desktop"
    expect_file "$entry"
    grep -qx "Exec=\"$prefix_in_entry/bin/vorlane-merva\"" "$entry" || fail "$entry does not start $prefix_in_entry/bin/vorlane-merva"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
    fi

    "$here/lv2-bundle-lints.sh" "$lv2/Vorlane Merva.lv2" "$uri" >/dev/null
}

# For the user: the default prefix is ~/.local.
home="$work/home"
mkdir -p "$home"
HOME="$home" "$cmake" --install "$build" --prefix "$home/.local" >/dev/null
check_layout "$home/.vst3" "$home/.lv2" "$home/.local" "$home/.local" "$home/.vst3/presets"

# Again, over a bundle holding a file of an older version: the bundle is
# replaced whole. A preset that the user saved from a host beside the factory
# ones stays, and a factory preset that was changed is written anew.
touch "$home/.lv2/Vorlane Merva.lv2/left-over.ttl"
presets="$home/.vst3/presets/Dovik Audio/Vorlane Merva"
echo "the user's own" >"$presets/My Sound.vstpreset"
echo "spoilt" >"$presets/Aurelium Thread.vstpreset"
HOME="$home" "$cmake" --install "$build" --prefix "$home/.local" >/dev/null
[ ! -e "$home/.lv2/Vorlane Merva.lv2/left-over.ttl" ] || fail "a file of the older bundle stayed after installing again"
[ "$(cat "$presets/My Sound.vstpreset")" = "the user's own" ] || fail "installing again lost the user's own VST3 preset"
check_layout "$home/.vst3" "$home/.lv2" "$home/.local" "$home/.local" "$home/.vst3/presets"

# System-wide, staged through DESTDIR: nothing lands outside the stage.
stage="$work/stage"
HOME="$home" DESTDIR="$stage" "$cmake" --install "$build" --prefix /usr/local >/dev/null
check_layout "$stage/usr/local/lib/vst3" "$stage/usr/local/lib/lv2" "$stage/usr/local" /usr/local \
    "$stage/usr/local/share/vst3/presets"

echo "installed for one user and system-wide: VST3, LV2 (with presets), VST3 presets, application, menu entry and icon in place"
