#!/bin/sh
# Makes the test audio files in tests/fixtures/audio. Run once by hand; the
# outputs are committed, so the build and the tests do not need these tools.
# Needs: sox, lame (Debian: apt-get install sox lame).
set -eu

out=$(cd "$(dirname "$0")/../tests/fixtures/audio" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# -R: repeatable output; -D: no dither noise, so the files come out the same every run.
tone() {  # name seconds-or-samples frequency rate
  sox -R -D -r "$4" -n -b 16 -c 1 "$work/$1.wav" synth "$2" sine "$3" vol 0.5
}

# CBR 128 kbit/s, 44.1 kHz, mono; -t leaves out the info frame and no ID3 tag
# is written, so each file is nothing but MPEG audio frames (and the stream
# loops frame to frame).
mp3() {  # name
  lame --quiet -t --cbr -b 128 -m m "$work/$1.wav" "$out/$1.mp3"
}

tone tone 4 440 44100 && mp3 tone
tone short 1.5 660 44100 && mp3 short
# 192 frames of 1152 samples (about 5.02 s) holding a whole number of cycles,
# so that the tone carries on across the loop point.
tone stream 221184s 440.0296 44100 && mp3 stream
tone tone 1 440 22050 && cp "$work/tone.wav" "$out/tone.wav"

ls -l "$out"
