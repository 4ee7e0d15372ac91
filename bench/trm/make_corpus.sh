#!/usr/bin/env bash
# Builds the benchmark corpus from the Ogg tracks of Debian game-music
# packages: every recording re-encoded, retagged, made louder and cut short.
# Usage: make_corpus.sh OUT TAGGER; writes OUT/manifest (format recording
# variant seconds path) and is a no-op when OUT/manifest exists.
set -euo pipefail
out=$1 tagger=$2
[[ -s $out/manifest ]] && exit 0
mkdir -p "$out/wav" "$out/mp3" "$out/ogg" "$out/bad"
cd "$out"

sources=()
for dir in /usr/share/games/singularity/music /usr/share/hyperrogue/music; do
  while IFS= read -r -d '' f; do sources+=("$f"); done < <(find "$dir" -name '*.ogg' -print0 | sort -z)
done
(( ${#sources[@]} >= 30 )) || { echo "only ${#sources[@]} recordings found" >&2; exit 1; }

jobs=$(nproc)
encode() { # id source
  local id=$1 src=$2 w=wav/$1
  [[ -e $w.done ]] && return 0 # resuming an interrupted build
  oggdec -Q -o "$w.wav" "$src"
  local secs; secs=$(soxi -D "$w.wav")
  sox -q "$w.wav" "$w.gain.wav" vol 1dB
  lame --quiet -b 128 "$w.wav" "mp3/$id.cbr128.mp3"
  lame --quiet -b 192 "$w.wav" "mp3/$id.cbr192.mp3"
  lame --quiet -b 320 "$w.wav" "mp3/$id.cbr320.mp3"
  lame --quiet -V 2 "$w.wav" "mp3/$id.v2.mp3"
  lame --quiet -V 6 "$w.wav" "mp3/$id.v6.mp3"
  lame --quiet -V 2 "$w.gain.wav" "mp3/$id.gain.mp3"
  "$tagger" "mp3/$id.v2.mp3" "mp3/$id.retag.mp3" "Retagged $id"
  for q in 2 5 8; do oggenc --quiet -q $q -o "ogg/$id.q$q.ogg" "$w.wav"; done
  oggenc --quiet -q 5 -o "ogg/$id.gain.ogg" "$w.gain.wav"
  vorbiscomment -w -t "TITLE=Retagged $id" -t "ARTIST=Somebody" "ogg/$id.q5.ogg" "ogg/$id.retag.ogg"
  if awk "BEGIN{exit !($secs > 45)}"; then
    sox -q "$w.wav" "$w.cut.wav" trim 0 "$(awk "BEGIN{print $secs - 30}")"
    lame --quiet -V 2 "$w.cut.wav" "mp3/$id.cut.mp3"
    oggenc --quiet -q 5 -o "ogg/$id.cut.ogg" "$w.cut.wav"
  fi
  rm -f "$w.gain.wav" "$w.cut.wav"
  touch "$w.done"
}
export -f encode
export tagger
i=0
for src in "${sources[@]}"; do
  i=$((i + 1))
  printf 'r%02d\t%s\0' "$i" "$src"
done | xargs -0 -P "$jobs" -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r id src <<<"{}"; encode "$id" "$src"'

# One long track (four recordings back to back) for the memory figures.
[[ -s wav/long.wav ]] || sox $(ls wav/r0[1-4].wav) wav/long.wav
lame --quiet -V 2 wav/long.wav mp3/long.mp3 &
oggenc --quiet -q 5 -o ogg/long.ogg wav/long.wav &
wait

# Files that must fail, for each format.
rand() { head -c "$1" /dev/urandom; }
for ext in mp3 ogg; do
  other=$([[ $ext == mp3 ]] && echo ogg/r01.q5.ogg || echo mp3/r01.v2.mp3)
  same=$([[ $ext == mp3 ]] && echo mp3/r01.v2.mp3 || echo ogg/r01.q5.ogg)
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
  for f in mp3/r*.mp3 ogg/r*.ogg; do
    b=${f#*/}; id=${b%%.*}; rest=${b#*.}; variant=${rest%.*}
    secs=${seconds[$id]}
    [[ $variant == cut ]] && secs=$(awk "BEGIN{print $secs - 30}")
    printf '%s\t%s\t%s\t%s\t%s\n' "${f%%/*}" "$id" "$variant" "$secs" "$out/$f"
  done
  for f in bad/*; do b=${f#*/}; printf '%s\tbad\t%s\t0\t%s\n' "${b##*.}" "${b%.*}" "$out/$f"; done
  for ext in mp3 ogg; do printf '%s\tlong\tlong\t%s\t%s\n' $ext "${seconds[long]}" "$out/$ext/long.$ext"; done
} > manifest.tmp
mv manifest.tmp manifest
