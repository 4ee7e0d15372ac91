#!/usr/bin/env bash
# Wraps an MP3 stream in every kind of tag, without touching its frames: an
# ID3v2.3 tag with 4 KiB of padding in front, an APEv2 tag and an ID3v1 tag
# behind. Usage: add_mp3_tags.sh IN.mp3 OUT.mp3 [TITLE]
set -euo pipefail
in=$1 out=$2 title=${3:-A retagged copy}
byte() { printf "\\x$(printf %02x $(($1 & 255)))"; }
be32() { byte $(($1 >> 24)); byte $(($1 >> 16)); byte $(($1 >> 8)); byte $1; }
le32() { byte $1; byte $(($1 >> 8)); byte $(($1 >> 16)); byte $(($1 >> 24)); }
syncsafe() { byte $(($1 >> 21 & 127)); byte $(($1 >> 14 & 127)); byte $(($1 >> 7 & 127)); byte $(($1 & 127)); }
{
  frame_len=$((1 + ${#title}))
  printf 'ID3\x03\x00\x00'; syncsafe $((10 + frame_len + 4096))
  printf 'TIT2'; be32 $frame_len; printf '\x00\x00\x00%s' "$title"
  head -c 4096 /dev/zero
  cat "$in"
  value="Retagged"
  item_len=$((8 + 6 + ${#value}))
  le32 ${#value}; le32 0; printf 'Title\x00%s' "$value"
  printf 'APETAGEX'; le32 2000; le32 $((item_len + 32)); le32 1; le32 0; head -c 8 /dev/zero
  printf 'TAG%-30.30s%-30s%-30s%-4s%-30s\x0c' "$title" "Other artist" "Album" 2024 "comment"
} > "$out"
