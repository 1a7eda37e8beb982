#!/usr/bin/env python3
"""Writes the seed corpus of the renderer's audio input: small WAV and AIFF files of each kind
the renderer reads, and the damage it must refuse (a cut data chunk, an absurd rate).

Run from anywhere: python3 fuzz/make_audio_corpus.py. The FLAC seed comes from the renderer
itself: k27-render --impulse --rate 8000 --tail 0.004 --format 16 fuzz/corpus-audio/impulse.flac
"""
import math
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus-audio")
FRAMES = 24


def samples(channels):
    return [[math.sin(0.7 * i + c) * 0.5 for c in range(channels)] for i in range(FRAMES)]


def pcm(frames, bits):
    scale = (1 << (bits - 1)) - 1
    out = b""
    for frame in frames:
        for v in frame:
            out += int(v * scale).to_bytes(bits // 8, "little", signed=True)
    return out


def wav(channels, rate, bits, data, tag=1, extensible=False):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * block,
                      block, bits)
    if extensible:
        guid = struct.pack("<I", tag) + bytes.fromhex("00001000800000aa00389b71")
        fmt += struct.pack("<HHI", 22, bits, (1 << channels) - 1) + guid
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack(
        "<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def aiff(channels, rate, bits, frames):
    data = b""
    scale = (1 << (bits - 1)) - 1
    for frame in frames:
        for v in frame:
            data += int(v * scale).to_bytes(bits // 8, "big", signed=True)
    # The rate as an 80-bit extended float.
    exponent = int(math.floor(math.log2(rate)))
    mantissa = int(rate * (1 << (63 - exponent)))
    rate80 = struct.pack(">HQ", 16383 + exponent, mantissa)
    comm = struct.pack(">hIh", channels, len(frames), bits) + rate80
    ssnd = struct.pack(">II", 0, 0) + data
    body = (b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" +
            struct.pack(">I", len(ssnd)) + ssnd)
    return b"FORM" + struct.pack(">I", len(body)) + body


def main():
    os.makedirs(OUT, exist_ok=True)
    stereo, mono = samples(2), samples(1)
    floats = b"".join(struct.pack("<2f", *f) for f in stereo)
    files = {
        "pcm16-stereo.wav": wav(2, 44100, 16, pcm(stereo, 16)),
        "pcm24-mono.wav": wav(1, 48000, 24, pcm(mono, 24)),
        "float-stereo.wav": wav(2, 96000, 32, floats, tag=3),
        "extensible-pcm16.wav": wav(2, 44100, 16, pcm(stereo, 16), extensible=True),
        "pcm16-stereo.aiff": aiff(2, 44100, 16, stereo),
        "cut-data.wav": wav(2, 44100, 16, pcm(stereo, 16))[:-20],
        "rate-too-high.wav": wav(1, 2147483647, 16, pcm(mono, 16)),
        "three-channels.wav": wav(3, 8000, 16, pcm(samples(3), 16)),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
