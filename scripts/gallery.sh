#!/usr/bin/env bash
# Renders the sound gallery: every factory preset and a few seeded INSPIRE
# sounds play one short phrase, each to a WAV file and a spectrogram, with a
# static page (index.html) that plays them from disk, no network needed.
#   scripts/gallery.sh [--presets N] [--inspire N] [--jobs N] [--tool PATH] [OUTPUT_DIR]
set -euo pipefail

usage="usage: scripts/gallery.sh [--presets N] [--inspire N] [--jobs N] [--tool PATH] [OUTPUT_DIR]
  OUTPUT_DIR    where the page and its sounds go (default build/gallery)
  --presets N   only the first N factory presets (default all)
  --inspire N   INSPIRE sounds with seeds 1 to N (default 4)
  --jobs N      renders at once (default: the number of cores)
  --tool PATH   the vorlane-render to use (default: build it in build/)"

fail() {
    echo "gallery: $*" >&2
    exit 1
}

is_count() { [[ "$1" =~ ^[0-9]+$ ]] && [ "$1" -le 10000 ]; }

repository=$(cd "$(dirname "$0")/.." && pwd)
output=""
preset_limit=""
inspire_count=4
jobs=$(nproc 2>/dev/null || echo 2)
tool=""

while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help)
            echo "$usage"
            exit 0
            ;;
        --presets | --inspire | --jobs | --tool)
            [ $# -ge 2 ] || fail "$1 needs a value"$'\n'"$usage"
            case "$1" in
                --presets) is_count "$2" || fail "--presets expects a count, not '$2'"; preset_limit=$2 ;;
                --inspire) is_count "$2" || fail "--inspire expects a count, not '$2'"; inspire_count=$2 ;;
                --jobs) { is_count "$2" && [ "$2" -ge 1 ]; } || fail "--jobs expects a count from 1, not '$2'"; jobs=$2 ;;
                --tool) tool=$2 ;;
            esac
            shift 2
            ;;
        -*)
            fail "unknown option '$1'"$'\n'"$usage"
            ;;
        *)
            [ -z "$output" ] || fail "only one output folder, not '$output' and '$1'"
            [ -n "$1" ] || fail "the output folder name is empty"
            output=$1
            shift
            ;;
    esac
done

output=${output:-$repository/build/gallery}

# The render settings every sound shares. 44.1 kHz and a short tail keep the
# whole gallery near 40 MB of 24-bit WAV.
rate=44100
tail_seconds=1.5
preset_seed=1

if [ -z "$tool" ]; then
    "$repository/scripts/configure.sh"
    cmake --build "$repository/build" --target vorlane-render
    tool=$repository/build/bin/vorlane-render
fi
if [ ! -f "$tool" ] || [ ! -x "$tool" ]; then
    fail "the render tool '$tool' is not an executable file"
fi
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")

# The output folder is ours only if it is new, empty or an earlier gallery:
# anything else in it could be someone's files.
marker=.vorlane-gallery
if [ -e "$output" ] && [ ! -d "$output" ]; then
    fail "'$output' exists and is not a folder"
fi
if [ -d "$output" ] && [ ! -e "$output/$marker" ] && [ -n "$(ls -A "$output")" ]; then
    fail "'$output' holds other files and no earlier gallery; choose a new or empty folder"
fi
mkdir -p "$output" 2>/dev/null || fail "cannot create the output folder '$output'"
output=$(cd "$output" && pwd)
touch "$output/$marker" 2>/dev/null || fail "cannot write into the output folder '$output'"

# Everything is made in a staging folder inside the output folder and moved
# into place only when every sound has rendered, the page last: an interrupted
# or failed run leaves no page that looks complete.
staging=$(mktemp -d "$output/.staging.XXXXXX")
trap 'rm -rf "$staging"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir "$staging/sounds" "$staging/jobs"

# --- The phrase: a standard MIDI file written byte by byte ------------------
# Two chords (Cadd9, then Am7) under a five-note melody, three seconds at
# 120 bpm; short enough to keep the files small, long
# enough for each sound's attack, movement and release to be heard.

midi_bytes() {
    local byte
    for byte in "$@"; do
        printf "\\$(printf '%03o' "$byte")"
    done
}

# A MIDI variable-length quantity: seven bits a byte, high bit set on all but
# the last.
vlq() {
    local value=$1 bytes=()
    bytes=($((value & 0x7f)))
    value=$((value >> 7))
    while [ "$value" -gt 0 ]; do
        bytes=($(((value & 0x7f) | 0x80)) "${bytes[@]}")
        value=$((value >> 7))
    done
    echo "${bytes[@]}"
}

write_phrase() {
    local file=$1 ticks_per_second=960   # 480 ticks a quarter note at 120 bpm
    local notes=(
        # note start length velocity (seconds)
        48 0.00 1.60 84   55 0.00 1.60 80   62 0.00 1.60 80   64 0.00 1.60 80
        45 1.50 1.50 84   52 1.50 1.50 80   60 1.50 1.50 80   67 1.50 1.50 80
        67 0.00 0.45 100  72 0.50 0.45 100  74 1.00 0.45 100  76 1.50 0.70 104
        71 2.25 0.75 96
    )
    local events=() i note start length velocity on off
    for ((i = 0; i < ${#notes[@]}; i += 4)); do
        note=${notes[i]} start=${notes[i + 1]} length=${notes[i + 2]} velocity=${notes[i + 3]}
        on=$(awk -v s="$start" -v t="$ticks_per_second" 'BEGIN { printf "%d", s * t + 0.5 }')
        off=$(awk -v s="$start" -v l="$length" -v t="$ticks_per_second" 'BEGIN { printf "%d", (s + l) * t + 0.5 }')
        # Offs sort before ons at the same tick, so that a repeated note is not cut.
        events+=("$on 1 144 $note $velocity" "$off 0 128 $note 0")
    done

    local track=(0 255 81 3 7 161 32)   # tempo: 500000 microseconds a quarter note
    local last=0 tick status data1 data2 delta
    while read -r tick _ status data1 data2; do
        read -ra delta <<< "$(vlq $((tick - last)))"
        track+=("${delta[@]}" "$status" "$data1" "$data2")
        last=$tick
    done < <(printf '%s\n' "${events[@]}" | sort -n -k1,1 -k2,2)
    track+=(0 255 47 0)   # end of track

    local length=${#track[@]}
    {
        midi_bytes 77 84 104 100 0 0 0 6 0 0 0 1 1 224   # MThd: format 0, one track, 480 ticks a quarter
        midi_bytes 77 84 114 107 $((length >> 24 & 255)) $((length >> 16 & 255)) $((length >> 8 & 255)) $((length & 255))
        midi_bytes "${track[@]}"
    } > "$file"
}

write_phrase "$staging/phrase.mid"

# --- The sounds ---------------------------------------------------------------

# One line per factory preset, "Category/Name"; categories hold no "/". The
# user's own presets follow under "User/" and are not part of the gallery.
listing=$("$tool" --list-presets) || fail "'$tool --list-presets' failed"
listing=$(printf '%s\n' "$listing" | awk '!/^User\//')
mapfile -t bank <<< "$listing"
[ -n "$listing" ] || fail "'$tool --list-presets' printed no presets"
if [ -n "$preset_limit" ] && [ "$preset_limit" -lt ${#bank[@]} ]; then
    bank=("${bank[@]:0:preset_limit}")
fi

slug() {
    local text=${1,,}
    text=$(printf '%s' "$text" | tr -c 'a-z0-9' '-' | tr -s '-')
    text=${text#-}
    echo "${text%-}"
}

# Each job is a file of NUL-separated arguments, run from the staging folder
# so that the paths in it are the ones the page shows.
names=() categories=() kinds=() files=() count=0
add_job() {
    local kind=$1 name=$2 category=$3 file=$4
    shift 4
    local arguments=("$@" --midi phrase.mid --rate "$rate" --tail "$tail_seconds"
                     --out "sounds/$file.wav" --spectrogram "sounds/$file.png")
    printf '%s\0' "${arguments[@]}" > "$staging/jobs/$count"
    printf '%s\n' "$name" > "$staging/jobs/$count.name"
    names+=("$name") categories+=("$category") kinds+=("$kind") files+=("$file")
    count=$((count + 1))
}

for entry in "${bank[@]}"; do
    category=${entry%%/*}
    name=${entry#*/}
    add_job preset "$name" "$category" "$(printf '%02d' $((count + 1)))-$(slug "$name")" --preset "$name" --seed "$preset_seed"
done
for ((seed = 1; seed <= inspire_count; seed++)); do
    add_job inspire "INSPIRE, seed $seed" "Inspire" "inspire-seed-$seed" --inspire --seed "$seed"
done
[ "$count" -gt 0 ] || fail "nothing to render"

echo "Rendering $count sounds, $jobs at a time, into $output"
started=$(date +%s.%N)

# A failed render keeps its tool's message in its log and marks the run failed;
# the others still finish, so that one run shows every failure.
render_job() {
    local job=$1
    if (cd "$staging" && xargs -0 -a "jobs/$job" "$tool" > "jobs/$job.log" 2>&1); then
        echo "  $(cat "$staging/jobs/$job.name")"
    else
        echo "gallery: \"$(cat "$staging/jobs/$job.name")\" did not render:" >&2
        sed 's/^/    /' "$staging/jobs/$job.log" >&2
        return 1
    fi
}
export -f render_job
export staging tool

if ! seq 0 $((count - 1)) | xargs -P "$jobs" -I{} bash -c 'render_job "$1"' _ {}; then
    fail "some sounds did not render (see above); the gallery was left as it was"
fi

finished=$(date +%s.%N)

# --- The page -------------------------------------------------------------------

# Escapes text for HTML; the replacements are quoted so that bash's
# patsub_replacement does not read "&" in them as the matched text.
html() {
    local text=$1
    text=${text//&/"&amp;"}
    text=${text//</"&lt;"}
    text=${text//>/"&gt;"}
    text=${text//\"/"&quot;"}
    text=${text//\'/"&#39;"}
    printf '%s' "$text"
}

# Quotes one argument for a POSIX shell, only where it needs it.
shell_word() {
    if [[ "$1" =~ ^[A-Za-z0-9_./=:,+-]+$ ]]; then
        printf '%s' "$1"
    else
        printf "'%s'" "${1//\'/\'\\\'\'}"
    fi
}

# The command as HTML, each shell word kept on one line: a browser would
# otherwise wrap "--seed" after its first hyphen.
command_html() {
    local arguments=() word line="<span>vorlane-render</span>"
    mapfile -d '' -t arguments < "$staging/jobs/$1"
    for word in "${arguments[@]}"; do
        line+=" <span>$(html "$(shell_word "$word")")</span>"
    done
    printf '%s' "$line"
}

cat > "$staging/gallery.css" <<'CSS'
:root {
    color-scheme: dark;
    --background: #0d0f14;
    --card: #171a22;
    --line: #2a2f3c;
    --text: #e6e8ef;
    --muted: #9098ad;
    --accent: #7fd1c7;
}
* { box-sizing: border-box; }
body {
    margin: 0;
    padding: 32px clamp(16px, 4vw, 48px) 48px;
    background: radial-gradient(ellipse at top, #1a1f2e 0%, var(--background) 60%) fixed;
    color: var(--text);
    font: 15px/1.5 "DejaVu Sans", system-ui, sans-serif;
}
header { max-width: 1400px; margin: 0 auto 28px; }
h1 { margin: 0 0 6px; font-weight: 300; letter-spacing: 0.06em; font-size: 30px; }
h1 span { color: var(--accent); }
header p { margin: 4px 0; color: var(--muted); }
a { color: var(--accent); }
code { font-family: "DejaVu Sans Mono", ui-monospace, monospace; font-size: 12.5px; }
.grid {
    max-width: 1400px;
    margin: 0 auto;
    display: grid;
    grid-template-columns: repeat(auto-fill, minmax(360px, 1fr));
    gap: 18px;
}
.card {
    background: var(--card);
    border: 1px solid var(--line);
    border-radius: 10px;
    padding: 14px 16px 16px;
    display: flex;
    flex-direction: column;
    gap: 10px;
}
.card h2 { margin: 0; font-size: 18px; font-weight: 500; }
.category {
    align-self: flex-start;
    color: var(--accent);
    border: 1px solid currentColor;
    border-radius: 999px;
    padding: 0 10px;
    font-size: 12px;
    letter-spacing: 0.05em;
    text-transform: uppercase;
}
.card.inspire .category { color: #e0a3ff; }
audio { width: 100%; }
.card img { width: 100%; height: auto; border-radius: 6px; background: #000; }
.card pre {
    margin: 0;
    padding: 8px 10px;
    background: #0b0d12;
    border-radius: 6px;
    color: var(--muted);
    white-space: pre-wrap;
}
.card pre span { white-space: nowrap; }
footer { max-width: 1400px; margin: 28px auto 0; color: var(--muted); font-size: 13px; }
CSS

{
    cat <<HTML
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vorlane Merva — Sound Gallery</title>
<link rel="stylesheet" href="gallery.css">
</head>
<body>
<header>
<h1>Vorlane Merva <span>—</span> Sound Gallery</h1>
<p>Factory presets ($((count - inspire_count))) and seeded INSPIRE results ($inspire_count), each playing the same three-second phrase
(<a href="phrase.mid">phrase.mid</a>), rendered offline at $rate Hz as 24-bit stereo WAV.</p>
<p>Each command reproduces its sound when run in this folder with <code>vorlane-render</code> from the build
(<code>build/bin/vorlane-render</code>).</p>
</header>
<main class="grid">
HTML
    for ((i = 0; i < count; i++)); do
        file=$(html "${files[i]}")
        cat <<HTML
<article class="card ${kinds[i]}">
<h2>$(html "${names[i]}")</h2>
<span class="category">$(html "${categories[i]}")</span>
<audio controls preload="metadata" src="sounds/$file.wav"></audio>
<a href="sounds/$file.png"><img src="sounds/$file.png" alt="Spectrogram of $(html "${names[i]}")" loading="lazy"></a>
<pre><code>$(command_html "$i")</code></pre>
</article>
HTML
    done
    cat <<HTML
</main>
<footer>Made by <code>scripts/gallery.sh</code>.</footer>
</body>
</html>
HTML
} > "$staging/index.html"

# Into place: the old page goes first and the new one comes last.
rm -f "$output/index.html"
rm -rf "$output/sounds"
mv "$staging/sounds" "$staging/gallery.css" "$staging/phrase.mid" "$output/"
mv "$staging/index.html" "$output/index.html"
rm -rf "$staging"

seconds=$(awk -v a="$started" -v b="$finished" 'BEGIN { printf "%.1f", b - a }')
echo
echo "Rendered $count sounds in $seconds s with $jobs jobs; the gallery takes $(du -sh "$output" | cut -f1)."
echo "Open file://$output/index.html in a browser."
