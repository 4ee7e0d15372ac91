#!/usr/bin/env bash
# Makes a small music folder for the end-to-end check: three recordings, each
# as several files of one format (other bit rates or qualities, other tags, a
# copy in a subfolder), a corrupt file and files of other formats.
# Usage: make-library.sh mp3|ogg OUT_DIR
# Prints one line per recording: the relative paths of its files, the largest
# first, tab-separated; then a line "keep<TAB>paths..." of files that must stay.
set -euo pipefail
format=$1
out=$2
mkdir -p "$out/Album" "$out/Other folder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/record.sh"

record first 24 "The quick brown fox jumps over the lazy dog, while seven wizards quietly \
box the jumping frogs near the river bank at dawn." C4 E4 G4 C5 G4 E4 &
record second 30 "Numbers, colours and distant places: eleven orange lanterns drift across \
a frozen harbour, and somebody hums an old tune." A3 C4 E4 A4 B3 D4 &
record third 36 "Far away, a small robot counts the waves and writes each number in the \
sand, then the tide returns and it starts again from one." F3 A3 C4 F4 E4 D4 C4 &
wait

encode_mp3() { lame --quiet "$@"; }
encode_ogg() { oggenc --quiet "$@"; }
for name in first second third; do
  src=$work/$name.wav
  if [ "$format" = mp3 ]; then
    encode_mp3 -b 128 "$src" "$out/$name 128.mp3" &
    encode_mp3 -b 192 "$src" "$out/Album/$name 192.mp3" &
    encode_mp3 -b 320 "$src" "$out/$name 320.mp3" &
    encode_mp3 -b 128 --tt "A retagged $name" --ta "Somebody" --tl "Album" "$src" "$out/$name retagged.mp3" &
  else
    encode_ogg -q 2 -o "$out/$name q2.ogg" "$src" &
    encode_ogg -q 5 -o "$out/Album/$name q5.ogg" "$src" &
    encode_ogg -q 8 -o "$out/$name q8.ogg" "$src" &
    encode_ogg -q 5 -t "A retagged $name" -a "Somebody" -o "$out/$name retagged.ogg" "$src" &
  fi
done
wait
other=$([ "$format" = mp3 ] && echo ogg || echo mp3)
for name in first second third; do
  if [ "$format" = mp3 ]; then
    cp "$out/Album/$name 192.mp3" "$out/Other folder/$name 192 copy.mp3"
  else
    cp "$out/Album/$name q5.ogg" "$out/Other folder/$name q5 copy.ogg"
  fi
done

# Files that are not audio of the searched format, under its extension, and a
# recording of the other format, which the filter leaves alone.
head -c 65536 /dev/urandom >"$out/corrupt.$format"
head -c 3000 "$out/second $([ "$format" = mp3 ] && echo 128.mp3 || echo q2.ogg)" >"$out/Album/truncated.$format"
if [ "$format" = mp3 ]; then
  oggenc --quiet -q 3 -o "$out/an ogg file.mp3" "$work/first.wav"
  lame --quiet -b 128 "$work/third.wav" "$out/third.ogg"
  oggenc --quiet -q 3 -o "$out/Album/third.ogg" "$work/third.wav"
else
  lame --quiet -b 128 "$work/first.wav" "$out/an mp3 file.ogg"
  lame --quiet -b 128 "$work/third.wav" "$out/Album/third.mp3"
fi
convert -size 64x64 xc:steelblue "$out/cover.jpg"
cp "$out/cover.jpg" "$out/cover.$format"

# The expected outcome, from the sizes on disk.
cd "$out"
for name in first second third; do
  find . -type f -name "$name *.$format" -printf '%s\t%P\n' | sort -k1,1nr | cut -f2 | paste -sd '\t'
done
find . -type f ! -name "first *.$format" ! -name "second *.$format" ! -name "third *.$format" -printf '%P\n' |
  sort | paste -sd '\t' | sed 's/^/keep\t/'
