#!/usr/bin/env bash
# Makes the MP3 tones tests/presentation/tones.txt lists into FOLDER, for the Windows tests:
# sox and lame have no Windows form, so the tests copy the tones made here on the host
# (tests/presentation/mp3fixtures.h), each found by its line's file name: the line's bytes,
# each but a letter, a digit, '.' and '-' replaced by '_', then ".mp3". A tone already made
# is kept.
#   scripts/windows/tones.sh FOLDER
set -euo pipefail
export LC_ALL=C # the name is made byte by byte, as the tests make it
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:?usage: tones.sh FOLDER}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 96x96 PNG of noise from a fixed seed: a real picture of mostly high-entropy bytes.
noisePng() {
    /usr/bin/python3 - "$1" <<'PY'
import random, struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
size, rng = 96, random.Random(7)
rows = b''.join(b'\0' + bytes(rng.randrange(256) for _ in range(size * 3)) for _ in range(size))
header = struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)
with open(sys.argv[1], 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
PY
}

made=0
while read -r seconds rate channels rest; do
    [[ -n $seconds && $seconds != \#* ]] || continue
    read -ra lame <<<"$rest"
    key="$seconds $rate $channels${lame[*]:+ ${lame[*]}}"
    name=${key//[^A-Za-z0-9.-]/_}.mp3
    [[ -f $out/$name ]] && continue
    for option in "${lame[@]}"; do
        if [[ $option == *.png && ! -f $work/$option ]]; then noisePng "$work/$option"; fi
    done
    (cd "$work" &&
        sox -n -r "$rate" -c "$channels" -b 16 tone.wav synth "$seconds" sine 440 vol 0.5 &&
        lame --quiet "${lame[@]}" tone.wav "$out/$name.part") ||
        { echo "tones: cannot make \"$key\"" >&2; exit 1; }
    mv "$out/$name.part" "$out/$name"
    made=$((made + 1))
done <"$repo/tests/presentation/tones.txt"
echo "tones: $made made in $out" >&2
