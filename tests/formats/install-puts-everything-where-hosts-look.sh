#!/usr/bin/env bash
# `cmake --install` for one user (bundles in ~/.vst3 and ~/.lv2, the
# application in ~/.local/bin with its menu entry and icon) and system-wide
# under a prefix through DESTDIR, as a package build would; installing again
# replaces each bundle whole.
#   install-puts-everything-where-hosts-look.sh CMAKE BUILD_DIR LV2_URI
set -euo pipefail
cmake=$1
build=$2
uri=$3
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }
expect_file() { [ -f "$1" ] || fail "missing after install: $1"; }

check_layout() {
    local vst3=$1 lv2=$2 prefix_on_disk=$3 prefix_in_entry=$4
    expect_file "$vst3/Vorlane Merva.vst3/Contents/x86_64-linux/Vorlane Merva.so"
    expect_file "$lv2/Vorlane Merva.lv2/manifest.ttl"
    expect_file "$lv2/Vorlane Merva.lv2/dsp.ttl"
    expect_file "$lv2/Vorlane Merva.lv2/libVorlane Merva.so"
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
check_layout "$home/.vst3" "$home/.lv2" "$home/.local" "$home/.local"

# Again, over a bundle holding a file of an older version: the bundle is replaced whole.
touch "$home/.lv2/Vorlane Merva.lv2/left-over.ttl"
HOME="$home" "$cmake" --install "$build" --prefix "$home/.local" >/dev/null
[ ! -e "$home/.lv2/Vorlane Merva.lv2/left-over.ttl" ] || fail "a file of the older bundle stayed after installing again"
check_layout "$home/.vst3" "$home/.lv2" "$home/.local" "$home/.local"

# System-wide, staged through DESTDIR: nothing lands outside the stage.
stage="$work/stage"
HOME="$home" DESTDIR="$stage" "$cmake" --install "$build" --prefix /usr/local >/dev/null
check_layout "$stage/usr/local/lib/vst3" "$stage/usr/local/lib/lv2" "$stage/usr/local" /usr/local

echo "installed for one user and system-wide: VST3, LV2, application, menu entry and icon in place"
