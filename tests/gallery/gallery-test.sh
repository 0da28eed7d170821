#!/usr/bin/env bash
# The sound gallery as a visitor gets it: scripts/gallery.sh renders a small
# gallery (three presets, one INSPIRE sound), headless Chromium opens the page
# with tests/gallery/check-page.js injected, which reports every console or
# loading error and whether each player and picture loaded; the test then
# takes a screenshot, replays two of the page's command lines and compares
# their WAVs with the gallery's, and drives the script with a stand-in render
# tool for the escaping, the failures and the bad input.
#   gallery-test.sh GALLERY_SCRIPT RENDER_TOOL WORK_DIR
# WORK_DIR is emptied first and kept afterwards (the screenshot is
# WORK_DIR/gallery-screenshot.png).
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: gallery-test.sh GALLERY_SCRIPT RENDER_TOOL WORK_DIR" >&2
    exit 2
fi

absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
gallery_script=$(absolute "$1")
tool=$(absolute "$2")
work=$3
here=$(cd "$(dirname "$0")" && pwd)

passed=0
failed=0
pass() {
    echo "ok: $*"
    passed=$((passed + 1))
}
fail() {
    echo "FAILED: $*"
    failed=$((failed + 1))
}
check() {
    local description=$1
    shift
    if "$@"; then pass "$description"; else fail "$description"; fi
}
finish() {
    echo "$passed passed, $failed failed"
    if [ "$failed" -eq 0 ]; then exit 0; fi
    exit 1
}

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
    echo "FAILED: no chromium to open the page with (scripts/install-dependencies.sh installs it)"
    exit 1
fi

rm -rf "$work"
mkdir -p "$work/home"
work=$(cd "$work" && pwd)

# Chromium writes its profile and caches under a home of its own here.
run_browser() {
    HOME="$work/home" "$browser" --headless=new --disable-gpu --no-sandbox --no-first-run \
        --user-data-dir="$work/home/profile" --enable-logging=stderr --v=0 "$@"
}

# The page's texts back to what they stand for.
unescape_html() {
    sed -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&quot;/"/g' -e "s/&#39;/'/g" -e 's/&amp;/\&/g'
}

page_commands() {
    sed -n 's|^<pre><code>\(.*\)</code></pre>$|\1|p' "$1" | sed 's/<[^>]*>//g' | unescape_html
}

# --- A real gallery ---------------------------------------------------------------

gallery=$work/gallery
if "$gallery_script" --presets 3 --inspire 1 --jobs 2 --tool "$tool" "$gallery" > "$work/gallery.log" 2>&1; then
    pass "scripts/gallery.sh renders three presets and one INSPIRE sound"
else
    cat "$work/gallery.log"
    fail "scripts/gallery.sh renders three presets and one INSPIRE sound"
    finish
fi
sed 's/^/    /' "$work/gallery.log"

page=$gallery/index.html
check "the page is written" test -s "$page"
check "its stylesheet is written" test -s "$gallery/gallery.css"
check "four cards" [ "$(grep -c '^<article class="card' "$page")" -eq 4 ]
check "the page's title" grep -q '<title>Vorlane Merva — Sound Gallery</title>' "$page"
check "the first preset's card has its name" grep -q '<h2>Aurelium Thread</h2>' "$page"
check "and its category" grep -q '<span class="category">Luminous Filaments</span>' "$page"
check "the INSPIRE card" grep -q '<h2>INSPIRE, seed 1</h2>' "$page"
check "nothing is fetched from the network" bash -c '! grep -Eiq "(src|href)=\"(https?:)?//" "$1"' _ "$page"
check "no staging folder is left" bash -c '! compgen -G "$1/.staging.*" > /dev/null' _ "$gallery"

missing=0
while read -r source; do
    [ -s "$gallery/$source" ] || { echo "    missing: $source"; missing=$((missing + 1)); }
done < <(grep -o 'src="[^"]*"' "$page" | sed 's/^src="\(.*\)"$/\1/')
check "every file the page names is there" [ "$missing" -eq 0 ]

# --- The page in Chromium -------------------------------------------------------------

# A copy of the page with the check injected before everything else, in the
# same folder so that the relative paths hold.
sed 's|^<head>$|<head>\n<script src="check-page.js"></script>|' "$page" > "$gallery/check.html"
cp "$here/check-page.js" "$gallery/"
run_browser --allow-file-access-from-files --virtual-time-budget=60000 --dump-dom "file://$gallery/check.html" \
    > "$work/dom.html" 2> "$work/browser.log" || true

report=$(sed -n '/<pre id="gallery-check">/,/<\/pre>/p' "$work/dom.html" | sed -e 's/<[^>]*>//g' | unescape_html)
echo "$report" | sed 's/^/    /'
check "the check ran to its end in the page" grep -qx "done" <<< "$report"
check "four players" grep -qx 'players 4' <<< "$report"
check "four spectrograms" grep -qx 'pictures 4' <<< "$report"
check "no errors in the page" bash -c '! grep -q "^problem" <<< "$1"' _ "$report"
check "the page logs nothing to the console" bash -c '! grep ":CONSOLE" "$1"' _ "$work/browser.log"

# The phrase is three seconds; a shorter sound is a broken render.
short=$(awk '$1 == "duration" && ($2 == "none" || $2 < 3.0)' <<< "$report")
check "every player holds the whole phrase" [ -z "$short" ]
small=$(awk '$1 == "picture" { split($2, size, "x"); if (size[1] < 400 || size[2] < 200) print }' <<< "$report")
check "every spectrogram is a real picture" [ -z "$small" ]
rm "$gallery/check.html" "$gallery/check-page.js"

screenshot=$work/gallery-screenshot.png
run_browser --hide-scrollbars --window-size=1280,2000 --virtual-time-budget=10000 \
    --screenshot="$screenshot" "file://$page" > "$work/screenshot.log" 2>&1 || true
check "a screenshot of the page" test -s "$screenshot"
check "at 1280 x 2000" [ "$(od -An -tu1 -j16 -N8 "$screenshot" 2>/dev/null | tr -s ' ' | sed 's/^ //')" = "0 0 5 0 0 0 7 208" ]

# --- The command lines reproduce the sounds ---------------------------------------------

replay=$work/replay
mkdir -p "$replay/sounds"
cp "$gallery/phrase.mid" "$replay/"
vorlane-render() { "$tool" "$@"; }
replayed=0
while IFS= read -r command; do
    case "$command" in *Aurelium*|*--inspire*) ;; *) continue ;; esac
    wav=$(sed -n 's|.*--out \(sounds/[^ ]*\.wav\).*|\1|p' <<< "$command")
    if (cd "$replay" && eval "$command" > /dev/null) && cmp -s "$replay/$wav" "$gallery/$wav"; then
        replayed=$((replayed + 1))
    else
        echo "    does not reproduce $wav: $command"
    fi
done < <(page_commands "$page")
check "a preset's and the INSPIRE sound's command lines render the same WAVs" [ "$replayed" -eq 2 ]

# --- A stand-in render tool: escaping, failures, bad input ------------------------------

# It lists the names in STAND_IN_BANK, records each call's arguments (NUL-separated,
# under the name of its --out) and copies a real render for --out and
# --spectrogram; a preset named "Broken" fails.
stand_in=$work/stand-in-render
cat > "$stand_in" <<'TOOL'
#!/usr/bin/env bash
set -euo pipefail
if [ "$1" = "--list-presets" ]; then
    printf '%s\n' "$STAND_IN_BANK"
    exit 0
fi
arguments=("$@")
for ((i = 0; i < $#; i++)); do
    case "${arguments[i]}" in
        --preset) [ "${arguments[i + 1]}" != "Broken" ] || { echo "vorlane-render: broken on purpose" >&2; exit 1; } ;;
        --out) out=${arguments[i + 1]} ;;
        --spectrogram) picture=${arguments[i + 1]} ;;
    esac
done
printf '%s\0' "$@" > "$STAND_IN_CALLS/$(basename "$out")"
cp "$STAND_IN_WAV" "$out"
cp "$STAND_IN_PNG" "$picture"
echo "Rendered 4.50 s of audio in 0.01 s (real-time factor 450.0) to $PWD/$out"
TOOL
chmod +x "$stand_in"
export STAND_IN_CALLS=$work/calls STAND_IN_WAV=$gallery/sounds/01-aurelium-thread.wav STAND_IN_PNG=$gallery/sounds/01-aurelium-thread.png
mkdir -p "$STAND_IN_CALLS"

tricky_name=$'Tom\'s "Best" <b>Pad</b> & $(touch pwned) `x`'
tricky_category='Strings & <Things>'
export STAND_IN_BANK="$tricky_category/$tricky_name"
escaped=$work/escaped
"$gallery_script" --inspire 0 --tool "$stand_in" "$escaped" > "$work/escaped.log" 2>&1 || cat "$work/escaped.log"
check "names are escaped on the page" \
    grep -qF '<h2>Tom&#39;s &quot;Best&quot; &lt;b&gt;Pad&lt;/b&gt; &amp; $(touch pwned) `x`</h2>' "$escaped/index.html"
check "categories are escaped on the page" \
    grep -qF '<span class="category">Strings &amp; &lt;Things&gt;</span>' "$escaped/index.html"
check "no markup from a name reaches the page" bash -c '! grep -q "<b>" "$1"' _ "$escaped/index.html"

# Run through a shell, the page's command line gives the tool the very
# arguments the script gave it.
mkdir -p "$work/calls-by-the-page"
command=$(page_commands "$escaped/index.html")
(
    cd "$escaped"
    vorlane-render() { STAND_IN_CALLS=$work/calls-by-the-page "$stand_in" "$@"; }
    eval "$command" > /dev/null
) || true
check "the page's command line quotes the name as the shell needs" \
    cmp -s "$STAND_IN_CALLS/01-tom-s-best-b-pad-b-touch-pwned-x.wav" "$work/calls-by-the-page/01-tom-s-best-b-pad-b-touch-pwned-x.wav"
check "and runs nothing from it" test ! -e "$escaped/pwned"

# A render that fails leaves the earlier gallery as it was.
before=$(cat "$escaped/index.html")
export STAND_IN_BANK=$'Pads/Fine\nPads/Broken'
if "$gallery_script" --inspire 0 --tool "$stand_in" "$escaped" > "$work/broken.log" 2>&1; then
    fail "a failed render fails the gallery"
else
    pass "a failed render fails the gallery"
fi
check "and says which sound failed, with the tool's message" \
    grep -q 'gallery: "Broken" did not render' "$work/broken.log"
check "the earlier page stays" [ "$(cat "$escaped/index.html")" = "$before" ]
check "no staging folder stays" bash -c '! compgen -G "$1/.staging.*" > /dev/null' _ "$escaped"

expect_refusal() {
    local description=$1 message=$2
    shift 2
    if "$gallery_script" "$@" > "$work/refusal.log" 2>&1; then
        fail "$description (it ran)"
    elif ! grep -qF -- "$message" "$work/refusal.log"; then
        cat "$work/refusal.log"
        fail "$description (not the expected message)"
    else
        pass "$description"
    fi
}
touch "$work/a-file"
mkdir -p "$work/someones-folder"
touch "$work/someones-folder/notes.txt"
expect_refusal "an unknown option is refused" "unknown option '--colour'" --colour --tool "$stand_in" "$work/x"
expect_refusal "a bad count is refused" "--presets expects a count" --presets many --tool "$stand_in" "$work/x"
expect_refusal "an output folder that cannot be made is refused" "cannot create the output folder" \
    --tool "$stand_in" "$work/a-file/gallery"
expect_refusal "a folder of other files is not taken over" "holds other files" --tool "$stand_in" "$work/someones-folder"
check "and its files are untouched" test "$(ls -A "$work/someones-folder")" = notes.txt

finish
