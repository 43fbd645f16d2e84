#!/usr/bin/env python3
"""Draws the bevel editor's profile pictures into resources/bevel_curves (a normal and a
"-disabled" 32 x 32 picture per built-in profile, the profile's height over its width,
interior on the left) and the in-preview grab-point cursor resources/cursors/sharktooth.png.
The curves are the built-in profiles' own formulas (filter/values/BevelCurve.cpp, builtInHeight);
a control test compares each picture with them. Run: python3 resources/make_bevel_curves.py"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icons import write_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def rolling(r):
    third, two_thirds = 1.0 / 3.0, 2.0 / 3.0
    if r < third:
        return 1.0 - 3.0 * r * r
    c = 3.0 * (r - two_thirds) ** 2
    return third + c if r < two_thirds else third - c


PROFILES = [
    ("BuiltinCurveTypeButton", lambda r: math.sqrt(max(0.0, 1.0 - r * r))),
    ("BuiltinCurveTypeFlat", lambda r: 1.0 - r),
    ("BuiltinCurveTypeConcave", lambda r: (1.0 - r) ** 2),
    ("BuiltinCurveTypeFlatCarve", lambda r: r),
    ("BuiltinCurveTypeRoundedCarve", lambda r: 1.0 - math.sqrt(max(0.0, 1.0 - r * r))),
    ("BuiltinCurveTypeRoundedPeak", lambda r: 1.0 - (2.0 * r - 1.0) ** 2),
    ("BuiltinCurveTypeRoundedGroove", lambda r: (2.0 * r - 1.0) ** 2),
    ("BuiltinCurveTypeSharpPeak", lambda r: 2.0 * r if r < 0.5 else 2.0 - 2.0 * r),
    ("BuiltinCurveTypeSharpGroove", lambda r: 1.0 - 2.0 * r if r < 0.5 else 2.0 * r - 1.0),
    ("BuiltinCurveTypeDoubleRounded",
     lambda r: 1.0 - 2.0 * r * r if r < 0.5 else 0.5 - 2.0 * (r - 0.5) ** 2),
    ("BuiltinCurveTypeRolling", rolling),
]

SIZE = 32
MARGIN = 2  # the profile spans x 2..29 and heights 0..1 map to y 29..2
SPAN = SIZE - 1 - 2 * MARGIN


def profile_picture(height, fill, line, back):
    samples = 4
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            cover = 0.0
            edge = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    r = (x - 0.5 - MARGIN) / SPAN
                    if r < 0.0 or r > 1.0 or y < MARGIN or y > SIZE - MARGIN:
                        continue
                    top = SIZE - 1 - MARGIN - height(min(max(r, 0.0), 1.0)) * SPAN + 0.5
                    if y >= top:
                        cover += 1.0
                    if abs(y - top) <= 0.75:
                        edge += 1.0
            n = samples * samples
            cover /= n
            edge = min(1.0, edge / n * 2.0)
            colour = [back[k] * (1 - cover) + fill[k] * cover for k in range(3)]
            colour = [colour[k] * (1 - edge) + line[k] * edge for k in range(3)]
            alpha = max(back[3], cover, edge)
            row.append((colour[0], colour[1], colour[2], alpha))
        rows.append(row)
    return rows


def sharktooth():
    """A 17 x 17 tooth-shaped ring: dark outline, light inside, a clear centre for the hot spot."""
    size = 17
    c = (size - 1) / 2.0
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = px - c, py - c
            d = math.hypot(x, y)
            # Three teeth around a ring.
            a = math.atan2(y, x)
            teeth = 6.5 + 1.5 * max(0.0, math.cos(3 * a))
            if 2.5 <= d <= teeth:
                inner = 3.5 <= d <= teeth - 1.0
                row.append((1.0, 1.0, 1.0, 1.0) if inner else (0.0, 0.0, 0.0, 1.0))
            else:
                row.append((0.0, 0.0, 0.0, 0.0))
        rows.append(row)
    return size, rows


def main():
    out = os.path.join(HERE, "bevel_curves")
    os.makedirs(out, exist_ok=True)
    normal = ((0.55, 0.66, 0.85), (0.10, 0.12, 0.16), (1.0, 1.0, 1.0, 1.0))
    disabled = ((0.80, 0.80, 0.80), (0.55, 0.55, 0.55), (0.94, 0.94, 0.94, 1.0))
    for name, height in PROFILES:
        for suffix, (fill, line, back) in (("", normal), ("-disabled", disabled)):
            write_png(os.path.join(out, name + suffix + ".png"), SIZE, SIZE,
                      profile_picture(height, fill, line, back))
    size, rows = sharktooth()
    write_png(os.path.join(HERE, "cursors", "sharktooth.png"), size, size, rows)


if __name__ == "__main__":
    main()
