#!/usr/bin/env python3
"""Writes src/assets/start.wav: a soft three-note chime of about 3 seconds."""
import math, struct, wave, sys, os

RATE = 22050
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src", "assets", "start.wav")

# (start seconds, frequency Hz): a rising major triad, like a bell.
notes = [(0.0, 523.25), (0.35, 659.25), (0.7, 783.99)]
length = 3.0
samples = [0.0] * int(RATE * length)
for start, freq in notes:
    begin = int(start * RATE)
    for i in range(begin, len(samples)):
        t = (i - begin) / RATE
        envelope = math.exp(-2.2 * t) * min(1.0, t / 0.01)
        # A bell: the fundamental with two soft overtones.
        v = (math.sin(2 * math.pi * freq * t)
             + 0.35 * math.sin(2 * math.pi * 2 * freq * t) * math.exp(-1.5 * t)
             + 0.12 * math.sin(2 * math.pi * 3 * freq * t) * math.exp(-3 * t))
        samples[i] += 0.22 * envelope * v
# Fade out the tail so the sound ends on silence.
fade = int(0.3 * RATE)
for k in range(fade):
    samples[-1 - k] *= k / fade

with wave.open(out, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))
