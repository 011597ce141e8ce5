#!/usr/bin/env python3
"""Draws the 64x64 "shiny" flag sprites of this folder (simplified designs: stripes, bands,
discs and triangles, with a soft gloss and rounded corners) and the grey "_unknown" flag.
Run it from anywhere: python3 generate_flags.py. Needs only the standard library."""
import math
import os
import struct
import zlib

S = 64
R, W, K, G = (206, 17, 38), (255, 255, 255), (20, 20, 20), (0, 122, 61)
Y, B, LB, MAROON = (252, 209, 22), (0, 56, 147), (65, 137, 221), (138, 21, 56)


def hstripes(*colors):
    n = len(colors)
    return lambda x, y: colors[min(n - 1, y * n // S)]


def vstripes(*colors):
    n = len(colors)
    return lambda x, y: colors[min(n - 1, x * n // S)]


def disc(base, color, cx, cy, r):
    return lambda x, y: color if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else base(x, y)


def crescent(base, color, cx, cy, r, shift):
    def f(x, y):
        inside = (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        cut = (x - cx - shift) ** 2 + (y - cy) ** 2 <= (r * 0.8) ** 2
        return color if inside and not cut else base(x, y)
    return f


def hoist_triangle(base, color, depth):
    return lambda x, y: color if x < depth * (1 - abs(y - S / 2 + 0.5) / (S / 2)) else base(x, y)


def hoist_band(base, color, width):
    return lambda x, y: color if x < width else base(x, y)


def serrated(base, color, width, teeth):
    def f(x, y):
        period = S / teeth
        t = abs((y % period) - period / 2) / (period / 2)
        return color if x < width + 8 * (1 - t) else base(x, y)
    return f


def cross(base, color, cx, thick):
    return lambda x, y: color if abs(x - cx) < thick or abs(y - S / 2) < thick else base(x, y)


FLAGS = {
    "EG": disc(hstripes(R, W, K), (192, 147, 0), 32, 32, 5),
    "IQ": disc(hstripes(R, W, K), G, 32, 32, 4),
    "SY": hstripes(R, W, K),
    "YE": hstripes(R, W, K),
    "SD": hoist_triangle(hstripes(R, W, K), G, 26),
    "JO": disc(hoist_triangle(hstripes(K, W, G), R, 30), W, 10, 32, 3),
    "PS": hoist_triangle(hstripes(K, W, G), R, 30),
    "AE": hoist_band(hstripes(G, W, K), R, 18),
    "KW": hoist_triangle(hstripes(G, W, R), K, 22),
    "LB": disc(lambda x, y: R if y < 16 or y >= 48 else W, G, 32, 32, 9),
    "LY": crescent(lambda x, y: R if y < 16 else (G if y >= 48 else K), W, 30, 32, 8, 3),
    "SA": lambda x, y: W if 24 <= y < 30 and 14 <= x < 50 else G,
    "QA": serrated(lambda x, y: MAROON, W, 16, 9),
    "BH": serrated(lambda x, y: R, W, 16, 5),
    "OM": hoist_band(lambda x, y: W if y < 21 else (R if y < 43 else G), R, 20),
    "MA": disc(lambda x, y: (193, 39, 45), (0, 98, 51), 32, 32, 9),
    "DZ": crescent(vstripes(G, W), R, 32, 32, 12, 4),
    "TN": crescent(disc(lambda x, y: R, W, 32, 32, 15), R, 32, 32, 10, 3),
    "MR": crescent(lambda x, y: R if y < 8 or y >= 56 else G, Y, 32, 34, 11, 0.0001),
    "SO": disc(lambda x, y: LB, W, 32, 32, 9),
    "DJ": hoist_triangle(hstripes((106, 178, 231), (18, 173, 43)), W, 30),
    "KM": hoist_triangle(hstripes(Y, W, R, B), G, 28),
    "TR": crescent(lambda x, y: (227, 10, 23), W, 26, 32, 14, 4),
    "IR": hstripes((35, 159, 64), W, (218, 0, 0)),
    "PK": hoist_band(crescent(lambda x, y: (1, 65, 28), W, 38, 32, 12, 4), W, 16),
    "FR": vstripes(B, W, (239, 65, 53)),
    "IT": vstripes((0, 146, 70), W, (206, 43, 55)),
    "DE": hstripes(K, (221, 0, 0), (255, 206, 0)),
    "ES": lambda x, y: Y if 16 <= y < 48 else (170, 21, 27),
    "NL": hstripes((174, 28, 40), W, (33, 70, 139)),
    "RU": hstripes(W, (0, 57, 166), (213, 43, 30)),
    "GB": cross(cross(lambda x, y: (1, 33, 105), W, 32, 7), (200, 16, 46), 32, 4),
    "US": lambda x, y: ((60, 59, 110) if x < 28 and y < 30 else ((178, 34, 52) if (y * 13 // S) % 2 == 0 else W)),
    "CA": lambda x, y: (216, 6, 33) if x < 16 or x >= 48 or (x - 32) ** 2 + (y - 32) ** 2 < 64 else W,
    "SE": cross(lambda x, y: (0, 106, 167), (254, 204, 0), 24, 4),
    "IN": disc(hstripes((255, 153, 51), W, (19, 136, 8)), (0, 0, 128), 32, 32, 5),
}


def unknown(x, y):
    grey = (150, 150, 150)
    # A plain grey flag with a darker question-mark-like ring and dot.
    d = math.hypot(x - 32, y - 26)
    if 8 <= d <= 12 and not (y > 26 and x < 32):
        return (90, 90, 90)
    if 30 <= x <= 34 and 34 <= y <= 42:
        return (90, 90, 90)
    if (x - 32) ** 2 + (y - 49) ** 2 <= 6:
        return (90, 90, 90)
    return grey


FLAGS["_unknown"] = unknown


def shine(rgb, x, y):
    # Gloss: lighter towards the top, a little darker towards the bottom.
    k = 1.18 - 0.36 * (y / (S - 1))
    return tuple(max(0, min(255, int(c * k + (22 if y < S * 0.45 else 0)))) for c in rgb)


def alpha(x, y, radius=6):
    cx = min(max(x, radius), S - 1 - radius)
    cy = min(max(y, radius), S - 1 - radius)
    d = math.hypot(x - cx, y - cy)
    return 255 if d <= radius - 1 else (0 if d >= radius else int(255 * (radius - d)))


def png(path, pixel):
    rows = []
    for y in range(S):  # PNG rows run top to bottom
        row = bytearray([0])
        for x in range(S):
            row += bytes(shine(pixel(x, y), x, y)) + bytes([alpha(x, y)])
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
    for code, pixel in FLAGS.items():
        png(os.path.join(here, code + ".png"), pixel)
