#!/usr/bin/env python3
"""Writes the program's two sounds: point.wav (a short click, ~80 ms) and
long.wav (a longer tone, ~400 ms), 16-bit mono at 22050 Hz."""
import math
import os
import struct
import wave

RATE = 22050


def tone(path, seconds, partials, attack=0.004, release=0.03, level=0.5):
    frames = int(RATE * seconds)
    data = bytearray()
    for n in range(frames):
        t = n / RATE
        envelope = min(1.0, t / attack, (seconds - t) / release)
        value = sum(a * math.sin(2 * math.pi * f * t) for f, a in partials)
        sample = int(max(-1.0, min(1.0, level * envelope * value)) * 32767)
        data += struct.pack('<h', sample)
    with wave.open(path, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(data))


here = os.path.dirname(os.path.abspath(__file__))
tone(os.path.join(here, 'point.wav'), 0.08, [(1760, 0.7), (3520, 0.3)], release=0.05)
tone(os.path.join(here, 'long.wav'), 0.40, [(880, 0.8), (1320, 0.2)], release=0.1)
