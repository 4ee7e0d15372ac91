#!/usr/bin/env bash
# Makes the audio fixtures of the unit tests in the folder given, from speech
# and synthesised signals: nothing copyrighted, nothing committed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$1
mkdir -p "$out"
cd "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Waits for every background job and fails when any of them did.
await() { local p; for p in $(jobs -p); do wait "$p"; done; }
# The same fixtures in every build: sox dithers with a seed of its own
# otherwise, and oggenc picks a random serial, so a test near a rule's edge
# could pass in one build and fail in the next.
sox() { command sox -R "$@"; }

# Two spoken recordings of exactly the same length, so that only their sound
# can tell them apart, and a third long enough to be cut by 30 s.
# espeak-ng's audio library looks for a sound server even when it writes a
# file, and without a runtime folder it leaves one of its own in /tmp.
mkdir -m 700 "$work/runtime"
speak() { # text, seconds, output
  XDG_RUNTIME_DIR=$work/runtime espeak-ng -s 150 -w "$3.speech.wav" "$1"
  sox "$3.speech.wav" -r 44100 -c 2 "$3" rate 44100 repeat 20 trim 0 "$2"
}
speak "The quick brown fox jumps over the lazy dog, while seven wizards quietly \
box the jumping frogs near the river bank at dawn." 20 "$work/a.wav" &
speak "Numbers, colours and distant places: eleven orange lanterns drift across \
a frozen harbour, and somebody hums an old tune." 20 "$work/b.wav" &
speak "Far away, a small robot counts the waves and writes each number in the \
sand, then the tide returns and it starts again from one." 40 "$work/c.wav" &
sox -n -r 44100 -c 2 -b 16 "$work/silence10.wav" trim 0 10 &
sox -n -r 44100 -c 2 -b 16 "$work/silence12.wav" trim 0 12 &
sox -n -r 44100 -c 1 -b 16 "$work/short.wav" synth 2 pluck A3 pluck E4 &
sox -n -r 48000 -c 1 -b 16 "$work/tiny.wav" synth 0.6 sine 440 &
await
sox "$work/a.wav" "$work/a_gain.wav" vol 1dB &
sox "$work/c.wav" "$work/c_cut.wav" trim 0 10 &
# Different speech after the same 12 s of silence, as hidden tracks have.
sox "$work/a.wav" "$work/hidden_a.wav" trim 0 3 pad 12 0 &
sox "$work/b.wav" "$work/hidden_b.wav" trim 0 3 pad 12 0 &
# The other speech mixed in 20 dB down: a copy at 32 kbit/s blurs it away.
sox -m "$work/a.wav" -v 0.1 "$work/b.wav" "$work/a_mixed.wav" &
# Links of chained files; one of an odd number of samples puts the samples
# of the link after it on odd positions.
sox "$work/c.wav" "$work/c_odd.wav" trim 0 1323001s & # 30 s and a sample
sox "$work/c.wav" "$work/link_odd.wav" trim 0 220501s & # 5 s and a sample
sox "$work/b.wav" "$work/link_odd2.wav" trim 0 132301s & # 3 s and a sample
sox "$work/a.wav" "$work/link_even.wav" trim 0 176400s & # 4 s
await

lame_() { lame --quiet "$@"; }
lame_ -b 128 "$work/a.wav" a.mp3 &
lame_ -V 6 "$work/a.wav" a_v6.mp3 &
lame_ -b 128 -t "$work/a.wav" a_noheader.mp3 &
lame_ -b 128 --resample 48 "$work/a.wav" a_48k.mp3 &
lame_ -b 128 "$work/a_gain.wav" a_gain.mp3 &
lame_ -b 128 "$work/b.wav" b.mp3 &
lame_ -b 128 "$work/c.wav" c.mp3 &
lame_ -b 128 "$work/c_cut.wav" c_cut.mp3 &
lame_ -b 64 "$work/silence10.wav" silence10.mp3 &
lame_ -b 64 "$work/silence12.wav" silence12.mp3 &
lame_ -b 64 "$work/short.wav" short.mp3 &
lame_ -b 64 "$work/tiny.wav" tiny.mp3 &
lame_ -b 128 "$work/hidden_a.wav" hidden_a.mp3 &
lame_ -b 128 "$work/hidden_b.wav" hidden_b.mp3 &
lame_ -b 32 "$work/a.wav" a_32.mp3 &
lame_ -b 128 "$work/a_mixed.wav" a_mixed.mp3 &
oggenc_() { oggenc --quiet "$@"; }
oggenc_ -q 5 -s 2001 -o a.ogg "$work/a.wav" &
oggenc_ -q 2 -s 2002 -o a_q2.ogg "$work/a.wav" &
oggenc_ -q 5 -s 2003 -o a_gain.ogg "$work/a_gain.wav" &
oggenc_ -q 5 -s 2004 -o b.ogg "$work/b.wav" &
oggenc_ -q 5 -s 2005 -o c.ogg "$work/c.wav" &
oggenc_ -q 5 -s 2006 -o c_cut.ogg "$work/c_cut.wav" &
oggenc_ -q 2 -s 2007 -o silence10.ogg "$work/silence10.wav" &
oggenc_ -q 2 -s 2008 -o silence12.ogg "$work/silence12.wav" &
oggenc_ -q 2 -s 2009 -o short.ogg "$work/short.wav" &
oggenc_ -q 5 -s 2010 -o hidden_a.ogg "$work/hidden_a.wav" &
oggenc_ -q 5 -s 2011 -o hidden_b.ogg "$work/hidden_b.wav" &
# Each link of a chain its own logical stream, with a serial number of its own.
oggenc_ -q 5 -s 1001 -o c_odd.ogg "$work/c_odd.wav" &
oggenc_ -q 5 -s 1002 -o "$work/link_odd.ogg" "$work/link_odd.wav" &
oggenc_ -q 5 -s 1003 -o "$work/link_odd2.ogg" "$work/link_odd2.wav" &
oggenc_ -q 5 -s 1004 -o "$work/link_even.ogg" "$work/link_even.wav" &
await

# Chained files: recordings joined end to end, as internet-radio recordings
# and joined files are.
cat "$work/link_odd.ogg" "$work/link_even.ogg" > chain_odd.ogg
cat "$work/link_odd.ogg" "$work/link_odd2.ogg" "$work/link_even.ogg" > chain_three.ogg
# 2 s longer than its first recording alone, so compared with it over its
# whole length.
cat c_odd.ogg short.ogg > chain_close.ogg

# The same streams with other tags.
"$here/add_mp3_tags.sh" a.mp3 a_retag.mp3
vorbiscomment -w -t "TITLE=A retagged copy" -t "ARTIST=Somebody else" a.ogg a_retag.ogg
# Comments longer than a page, so that the audio pages of the copy are
# numbered anew.
vorbiscomment -w -t "COMMENT=$(printf '%070000d' 0)" a.ogg a_longtag.ogg
