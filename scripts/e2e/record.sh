# Sourced by the scripts that make music for the end-to-end checks; needs
# $work, a private folder. record NAME SECONDS TEXT NOTES... writes
# $work/NAME.wav: a spoken text over a plucked melody, so that each recording
# has its own rhythm and pitch.

# espeak-ng's audio library looks for a sound server even when it writes a
# file, and without a runtime folder it leaves one of its own in /tmp.
mkdir -p -m 700 "$work/runtime"

# The same music in every run: sox dithers with a seed of its own otherwise.
sox() { command sox -R "$@"; }

record() { # name, seconds, text, notes...
  local name=$1 seconds=$2 text=$3
  shift 3
  XDG_RUNTIME_DIR=$work/runtime espeak-ng -s 150 -w "$work/$name.speech.wav" "$text"
  sox "$work/$name.speech.wav" -r 44100 -c 2 "$work/$name.voice.wav" repeat 20 trim 0 "$seconds"
  local melody=() note
  for note in "$@"; do
    melody+=(synth 0.5 pluck "$note" :)
  done
  unset 'melody[-1]'
  sox -n -r 44100 -c 2 "$work/$name.phrase.wav" "${melody[@]}"
  sox "$work/$name.phrase.wav" "$work/$name.melody.wav" repeat 80 trim 0 "$seconds" vol 0.4
  sox -m "$work/$name.voice.wav" "$work/$name.melody.wav" "$work/$name.wav" norm -1
}
