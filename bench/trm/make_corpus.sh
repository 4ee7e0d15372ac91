#!/usr/bin/env bash
# Builds the benchmark corpus from the Ogg tracks of Debian game-music
# packages: every recording re-encoded and altered in the ways copies of one
# recording differ (and in the ways different recordings can look alike).
# Usage: make_corpus.sh OUT TAGGER; writes OUT/manifest (format recording
# variant seconds path) and is a no-op when OUT/manifest exists. sox runs
# repeatable (-R): its dither and noise are the same on every machine, and so
# is every figure measured on the corpus.
set -euo pipefail
out=$1 tagger=$2
version=5 # bump when the cases change, so that a cached corpus is rebuilt
[[ -s $out/manifest && $(cat "$out/version" 2>/dev/null) == "$version" ]] && exit 0
rm -rf "$out"
mkdir -p "$out/wav" "$out/mp3" "$out/ogg" "$out/bad"
cd "$out"

sources=()
for dir in /usr/share/games/singularity/music /usr/share/hyperrogue/music; do
  while IFS= read -r -d '' f; do sources+=("$f"); done < <(find "$dir" -name '*.ogg' -print0 | sort -z)
done
(( ${#sources[@]} >= 30 )) || { echo "only ${#sources[@]} recordings found" >&2; exit 1; }
count=${#sources[@]}

# Every recording as 44.1 kHz stereo first, since splices and mixes borrow
# audio from the next recording.
i=0
for src in "${sources[@]}"; do
  i=$((i + 1))
  printf 'r%02d\t%s\0' "$i" "$src"
done | xargs -0 -P 8 -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r id src <<<"{}"; sox -R -q "$src" -r 44100 -c 2 -b 16 "wav/$id.wav"'

encode() { # id next-id
  local id=$1 next=$2 w=wav/$1.wav t; t=$(mktemp -d)
  local secs; secs=$(soxi -D "$w")
  mp3() { lame --quiet -V 2 "$1" "mp3/$id.$2.mp3"; }
  ogg() { oggenc --quiet -q 5 -o "ogg/$id.$2.ogg" "$1"; }
  both() { mp3 "$1" "$2"; ogg "$1" "$2"; }
  calc() { awk "BEGIN{print $*}"; }

  # Copies: the plain encodes and everything that must join them.
  both "$w" plain
  lame --quiet -b 128 "$w" "mp3/$id.cbr128.mp3"
  lame --quiet -b 32 "$w" "mp3/$id.cbr32.mp3"
  lame --quiet -b 64 "$w" "mp3/$id.cbr64.mp3"
  lame --quiet -V 9 "$w" "mp3/$id.v9.mp3"
  lame --quiet -V 2 -t "$w" "mp3/$id.notag.mp3"
  "$tagger" "mp3/$id.plain.mp3" "mp3/$id.retag.mp3" "Retagged $id"
  oggenc --quiet -q -1 -o "ogg/$id.q-1.ogg" "$w"
  oggenc --quiet -q 0 -o "ogg/$id.q0.ogg" "$w"
  vorbiscomment -w -t "TITLE=Retagged $id" "ogg/$id.plain.ogg" "ogg/$id.retag.ogg"
  sox -R -q "$w" -r 48000 "$t/r48.wav" && both "$t/r48.wav" r48k
  sox -R -q "$w" -r 22050 "$t/r22.wav" && both "$t/r22.wav" r22k
  sox -R -q "$w" -c 1 "$t/mono.wav" && both "$t/mono.wav" mono
  sox -R -q "$w" "$t/clip.wav" vol 3dB 2>/dev/null && both "$t/clip.wav" clip3db
  sox -R -q "$w" "$t/soft.wav" vol -6dB && both "$t/soft.wav" minus6db
  sox -R -q --norm "$w" "$t/norm.wav" && both "$t/norm.wav" normalised
  sox -R -q "$w" "$t/fade.wav" fade t 0 "$secs" 5 && both "$t/fade.wav" fadeout5
  # A transcode chain: MP3 to Ogg to MP3, and the other way round.
  lame --quiet --decode "mp3/$id.cbr128.mp3" "$t/c1.wav" && oggenc --quiet -q 2 -o "$t/c1.ogg" "$t/c1.wav"
  oggdec -Q -o "$t/c2.wav" "$t/c1.ogg" && mp3 "$t/c2.wav" chain
  oggdec -Q -o "$t/c3.wav" "ogg/$id.q0.ogg" && lame --quiet -b 96 "$t/c3.wav" "$t/c3.mp3"
  lame --quiet --decode "$t/c3.mp3" "$t/c4.wav" && ogg "$t/c4.wav" chain
  ffmpeg -loglevel error -i "$w" -c:a libshine -b:a 128k "mp3/$id.ffmpeg.mp3"
  ffmpeg -loglevel error -i "$w" -c:a vorbis -strict -2 "ogg/$id.ffmpeg.ogg"
  for s in 0.3 1 2.5; do sox -R -q "$w" "$t/p.wav" pad "$s" 0 && both "$t/p.wav" "padstart$s"; done
  for s in 0.5 2 5; do sox -R -q "$w" "$t/p.wav" pad 0 "$s" && both "$t/p.wav" "padend$s"; done
  for s in 0.5 1; do
    sox -R -q "$w" "$t/p.wav" trim "$s" && both "$t/p.wav" "trimstart$s"
    sox -R -q "$w" "$t/p.wav" trim 0 "$(calc "$secs - $s")" && both "$t/p.wav" "trimend$s"
  done

  # Different recordings that share much with this one: 5 s (and 20 s)
  # replaced by the next recording, a remix, tempo and speed changes.
  local o=wav/$next.wav mid osecs; mid=$(calc "$secs / 2 - 2.5"); osecs=$(soxi -D "$o")
  splice() { # at, seconds, name; the other recording may be shorter
    sox -R -q "$w" "$t/a.wav" trim 0 "$1"
    sox -R -q "$o" "$t/b.wav" trim "$(calc "$1 < $osecs - $2 ? $1 : $osecs - $2")" "$2"
    sox -R -q "$w" "$t/c.wav" trim "$(calc "$1 + $2")"
    sox -R -q "$t/a.wav" "$t/b.wav" "$t/c.wav" "$t/s.wav" && both "$t/s.wav" "$3"
  }
  splice 0 5 splicestart
  splice "$mid" 5 splicemid
  splice "$(calc "$secs - 5")" 5 spliceend
  if awk "BEGIN{exit !($secs > 60)}"; then splice "$(calc "$secs / 2 - 10")" 20 splice20; fi
  sox -R -q -m "$w" -v 0.1 "$o" "$t/m.wav" trim 0 "$secs" && both "$t/m.wav" remix20db
  sox -R -q -m "$w" -v 0.0316 "$o" "$t/m.wav" trim 0 "$secs" && both "$t/m.wav" remix30db
  sox -R -q "$w" "$t/x.wav" tempo 1.02 && both "$t/x.wav" tempo+2
  sox -R -q "$w" "$t/x.wav" tempo 0.98 && both "$t/x.wav" tempo-2
  sox -R -q "$w" "$t/x.wav" speed 1.02 && both "$t/x.wav" speed+2
  # Short tracks, where a tempo change moves the end by little.
  sox -R -q "$w" "$t/s20.wav" trim 0 20 && both "$t/s20.wav" short20
  sox -R -q "$t/s20.wav" "$t/x.wav" tempo 1.02 && both "$t/x.wav" short20tempo+2
  # Cut to one length for all recordings, also 40 dB down; and the same
  # length of silence, of hiss below -70 dBFS and of faint music.
  sox -R -q "$w" "$t/c30.wav" trim 0 30 && both "$t/c30.wav" same30
  sox -R -q "$t/c30.wav" "$t/q.wav" vol -40dB && both "$t/q.wav" same30quiet
  sox -R -q "$t/c30.wav" "$t/q.wav" vol -50dB && both "$t/q.wav" same30faint
  rm -rf "$t"
}
export -f encode
export tagger
for ((i = 1; i <= count; i++)); do
  printf 'r%02d r%02d\0' "$i" $((i % count + 1))
done | xargs -0 -P "$(nproc)" -I{} bash -c 'encode {}'

# Noise and silence, 30 s like the cut recordings: different noise of one
# length never matches; silence and inaudible hiss may match each other only.
# Repeatable noise is one sequence, and pink or brown noise is white noise
# through a filter, which the signatures do not see: each file takes its own
# 30 s of the sequence.
stretch=0
for n in 1 2 3 4; do
  for colour in white pink brown; do
    stretch=$((stretch + 1))
    sox -R -q -n -r 44100 -c 2 -b 16 "wav/$colour$n.wav" synth $((30 * stretch)) ${colour}noise vol 0.3 trim $((30 * (stretch - 1)))
  done
  sox -R -q -n -r 44100 -c 2 -b 16 "wav/hiss$n.wav" synth $((30 * (n + 12))) whitenoise vol -80dB trim $((30 * (n + 11)))
done
sox -R -q -n -r 44100 -c 2 -b 16 wav/silence.wav trim 0 30
for f in wav/white* wav/pink* wav/brown* wav/hiss* wav/silence.wav; do
  b=$(basename "$f" .wav)
  lame --quiet -V 2 "$f" "mp3/$b.plain.mp3" &
  oggenc --quiet -q 5 -o "ogg/$b.plain.ogg" "$f" &
done
wait

# One long track (four recordings back to back) for the memory figures.
sox -R wav/r0[1-4].wav wav/long.wav
lame --quiet -V 2 wav/long.wav mp3/long.mp3 &
oggenc --quiet -q 5 -o ogg/long.ogg wav/long.wav &
wait

# Files that must fail, for each format.
rand() { head -c "$1" /dev/urandom; }
for ext in mp3 ogg; do
  other=$([[ $ext == mp3 ]] && echo ogg/r01.plain.ogg || echo mp3/r01.plain.mp3)
  same=$ext/r01.plain.$ext
  : > "bad/empty.$ext"
  head -c 10 "$same" > "bad/few-bytes.$ext"
  head -c 1000 "$same" > "bad/truncated-1k.$ext"
  rand 300000 > "bad/random.$ext"
  rand 8000000 > "bad/random-8mb.$ext"
  printf "not music at all, only text %.0s\n" {1..700} > "bad/text.$ext"
  { printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00'; rand 50000; } > "bad/jpeg.$ext"
  cp "$other" "bad/other-format.$ext"
  { head -c 8000 "$same"; rand 400000; } > "bad/head-then-junk.$ext"
done

declare -A seconds
for w in wav/*.wav; do id=${w#wav/}; id=${id%.wav}; seconds[$id]=$(soxi -D "$w"); done
{
  for f in mp3/*.*.mp3 ogg/*.*.ogg; do
    b=${f#*/}; id=${b%%.*}; rest=${b#*.}; variant=${rest%.*}
    printf '%s\t%s\t%s\t%s\t%s\n' "${f%%/*}" "$id" "$variant" "${seconds[$id]}" "$out/$f"
  done
  for f in bad/*; do b=${f#*/}; printf '%s\tbad\t%s\t0\t%s\n' "${b##*.}" "${b%.*}" "$out/$f"; done
  for ext in mp3 ogg; do printf '%s\tlong\tlong\t%s\t%s\n' $ext "${seconds[long]}" "$out/$ext/long.$ext"; done
} > manifest.tmp
rm -f wav/*.wav
mv manifest.tmp manifest
echo "$version" > version
