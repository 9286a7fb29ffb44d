#!/usr/bin/env bash
# Synthesises the raffle's two sample sounds with sox and encodes them with lame:
#   恭喜发财.mp3  background tune, about 16 s, made to loop: a pentatonic melody over soft chords
#   中奖.mp3      prize jingle, about 1.5 s: a rising arpeggio of bell tones
# Both 44100 Hz stereo, under 300 KB together.
#
# Usage: make-sounds.sh [DIR]                  writes DIR/sound/恭喜发财.mp3 and DIR/sound/中奖.mp3 (DIR: .)
#        make-sounds.sh TUNE.mp3 JINGLE.mp3    writes the two files named
# The committed copies live in assets/sound/: tools/make-sounds/make-sounds.sh assets
set -euo pipefail

if [[ $# -eq 2 ]]; then
    tune_out=$1
    jingle_out=$2
elif [[ $# -le 1 ]]; then
    tune_out=${1:-.}/sound/恭喜发财.mp3
    jingle_out=${1:-.}/sound/中奖.mp3
else
    echo "usage: $0 [DIR] | TUNE.mp3 JINGLE.mp3" >&2
    exit 2
fi
for tool in sox lame; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is required" >&2; exit 1; }
done
mkdir -p "$(dirname "$tune_out")" "$(dirname "$jingle_out")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

rate=44100
beat=0.25 # seconds per eighth note: 120 beats a minute

# Pitches as sox's "%n": n semitones above A4 (440 Hz).
declare -A pitch=(
    [G2]=-26 [A2]=-24 [C3]=-21 [D3]=-19 [E3]=-17 [G3]=-14 [A3]=-12
    [C4]=-9 [D4]=-7 [E4]=-5 [G4]=-2 [A4]=0
    [C5]=3 [D5]=5 [E5]=7 [G5]=10 [A5]=12 [C6]=15 [E6]=19
)

# --- Background tune ------------------------------------------------------------------
# Melody: note and length in eighths; 64 eighths make the 16-second phrase.
melody=(
    E5:2 G5:1 A5:1 G5:2 E5:2   D5:1 E5:1 G5:2 E5:2 D5:2
    C5:2 D5:1 E5:1 G5:2 A5:2   G5:4 E5:4
    A5:2 C6:1 A5:1 G5:2 E5:2   D5:1 E5:1 G5:2 A5:2 G5:2
    E5:2 D5:1 C5:1 D5:2 E5:2   C5:8
)
parts=()
i=0
for entry in "${melody[@]}"; do
    note=${entry%%:*}
    length=$(calc "${entry##*:} * $beat")
    file=$work/melody-$(printf %03d $i).wav
    # A plucked string, its tail softened so notes do not click into each other.
    sox -n -r $rate -c 1 -b 16 "$file" synth "$length" pluck "%${pitch[$note]}" fade h 0.005 "$length" 0.06 vol 0.6
    parts+=("$file")
    i=$((i + 1))
done
sox "${parts[@]}" "$work/phrase.wav"

# Chords, two seconds each: C, Am, C over G, G. Three sines with a slow swell.
chord() { # name, then the notes
    local out=$work/chord-$1.wav
    shift
    sox -n -r $rate -c 1 -b 16 "$out" synth 2 sine "%${pitch[$1]}" synth 2 sine mix "%${pitch[$2]}" \
        synth 2 sine mix "%${pitch[$3]}" fade q 0.4 2 0.6 vol 0.5
    echo "$out"
}
sox "$(chord 1 C3 E3 G3)" "$(chord 2 A2 C3 E3)" "$(chord 3 G2 C3 E3)" "$(chord 4 G2 D3 G3)" "$work/chords.wav"

sox "$work/chords.wav" "$work/chords.wav" "$work/accompaniment.wav"

# Melody a little to the left, chords a little to the right, a touch of room; it starts and
# ends without a click, so it loops cleanly.
sox -M "$work/phrase.wav" "$work/accompaniment.wav" -c 2 "$work/tune.wav" \
    remix 1v0.75,2v0.35 1v0.45,2v0.6 reverb 25 50 60 norm -4 fade t 0.01 -0 0.05
lame --quiet -b 128 --tt "Gong Xi Fa Cai" "$work/tune.wav" "$tune_out"

# --- Jingle ---------------------------------------------------------------------------
# Bell tones: a fundamental and an inharmonic partial at 2.76 times it, struck and left
# to ring; each note enters 0.12 s after the one before.
notes=(C5 E5 G5 C6 E6)
bells=()
for i in "${!notes[@]}"; do
    start=$(calc "$i * 0.12")
    ring=$(calc "1.5 - $start")
    hz=$(calc "440 * 2 ^ (${pitch[${notes[$i]}]} / 12)")
    partial=$(calc "$hz * 2.76")
    file=$work/bell-$i.wav
    sox -n -r $rate -c 1 -b 16 "$file" synth "$ring" sine "$hz" synth "$ring" sine mix "$partial" \
        fade l 0.003 "$ring" "$ring" vol 0.8 pad "$start"
    bells+=("$file")
done
sox -m "${bells[@]}" "$work/bells.wav"
sox "$work/bells.wav" "$work/jingle.wav" remix 1 1 reverb 30 50 70 norm -3 fade t 0 -0 0.3
lame --quiet -b 128 --tt "Zhong Jiang" "$work/jingle.wav" "$jingle_out"

ls -l "$tune_out" "$jingle_out"
