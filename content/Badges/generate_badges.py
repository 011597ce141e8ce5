#!/usr/bin/env python3
"""Draws the 64x64 player badges of this folder: twelve shields, each a hue of its own with 1 to
12 pips, and the grey default badge. Run it from anywhere: python3 generate_badges.py. Needs only
the standard library."""
import colorsys
import math
import os
import struct
import zlib

S = 64


def shield(x, y):
    # A rounded top and a point at the bottom.
    cx = S / 2 - 0.5
    if y < 40:
        return abs(x - cx) <= 26 and y >= 6
    return abs(x - cx) <= 26 * (1 - (y - 40) / 20)


def pips(n):
    centres = []
    cols = min(n, 4)
    rows = (n + 3) // 4
    for i in range(n):
        r, c = divmod(i, 4)
        in_row = min(cols, n - r * 4)
        cx = S / 2 + (c - (in_row - 1) / 2) * 11
        cy = 22 + (r - (rows - 1) / 2) * 11
        centres.append((cx, cy))
    return centres


def draw(path, colour, n):
    centres = pips(n)
    rows = []
    for y in range(S):
        row = bytearray([0])
        for x in range(S):
            if not shield(x, y):
                row += bytes([0, 0, 0, 0])
                continue
            shade = 1.0 - 0.35 * y / S
            r, g, b = (int(min(255, c * shade)) for c in colour)
            if any(math.hypot(x - cx, y - cy) <= 3.6 for cx, cy in centres):
                r, g, b = 255, 244, 200
            row += bytes([r, g, b, 255])
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", S, S, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", raw))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    draw(os.path.join(here, "Default.png"), (120, 120, 128), 0)
    for i in range(12):
        rgb = colorsys.hsv_to_rgb(i / 12.0, 0.75, 0.9)
        draw(os.path.join(here, "Badge_%d.png" % (i + 1)), tuple(int(255 * c) for c in rgb), i + 1)
