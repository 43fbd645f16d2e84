#!/usr/bin/env python3
"""Generates the factory reflection maps shipped with the product.

The maps are plain synthetic environments (no photographs): a sky over open ground, a
beach, an office lit by window panels, and an abstract field of copper coins. Each is drawn as a PPM in memory and encoded
with libjpeg-turbo's cjpeg, so the output is the same on every run.

Usage: generate_reflection_maps.py [output folder]   (default: the folder of this script)
"""

import math
import os
import subprocess
import sys

WIDTH, HEIGHT = 512, 256


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def ripple(x, y, seed):
    # Cheap deterministic texture: a few summed sines.
    return (math.sin(x * 0.043 + seed) * math.sin(y * 0.061 + 2 * seed) +
            0.5 * math.sin(x * 0.17 + y * 0.11 + 3 * seed)) / 1.5


def outdoor(x, y):
    horizon = HEIGHT * 0.55
    if y < horizon:
        t = y / horizon
        sky = mix((40, 90, 190), (200, 225, 250), t ** 1.5)
        # A soft sun high on the left.
        d = math.hypot(x - WIDTH * 0.28, y - HEIGHT * 0.18)
        return mix(sky, (255, 250, 235), math.exp(-(d / 26.0) ** 2))
    t = (y - horizon) / (HEIGHT - horizon)
    ground = mix((120, 130, 80), (60, 75, 35), t)
    return mix(ground, (90, 80, 50), 0.25 + 0.25 * ripple(x, y, 1.0))


def beach(x, y):
    horizon = HEIGHT * 0.45
    shore = HEIGHT * 0.7 + 6 * math.sin(x * 0.03)
    if y < horizon:
        return mix((70, 140, 220), (215, 235, 250), (y / horizon) ** 1.3)
    if y < shore:
        t = (y - horizon) / (shore - horizon)
        sea = mix((30, 90, 150), (60, 160, 170), t)
        return mix(sea, (230, 240, 245), 0.15 * smooth(ripple(x, y, 2.0) + 0.3))
    t = (y - shore) / (HEIGHT - shore)
    return mix((225, 205, 160), (190, 165, 120), t + 0.1 * ripple(x, y, 4.0))


def office(x, y):
    # Grey walls, a darker floor and ceiling, and bright window panels like a light box.
    wall = (150, 150, 145)
    if y < HEIGHT * 0.18:
        base = mix((205, 205, 200), wall, y / (HEIGHT * 0.18))
    elif y > HEIGHT * 0.8:
        base = mix(wall, (70, 65, 60), (y - HEIGHT * 0.8) / (HEIGHT * 0.2))
    else:
        base = wall
    glow = 0.0
    for i in range(4):
        cx = WIDTH * (0.125 + 0.25 * i)
        dx = abs(x - cx) - WIDTH * 0.07
        dy = abs(y - HEIGHT * 0.45) - HEIGHT * 0.2
        edge = max(dx, dy)
        glow = max(glow, smooth(1.0 - edge / 6.0) if edge > 0 else 1.0)
    # Ceiling lights: two long strips.
    for cy in (HEIGHT * 0.06, HEIGHT * 0.12):
        d = abs(y - cy) - 2.0
        glow = max(glow, 0.8 * (smooth(1.0 - d / 3.0) if d > 0 else 1.0))
    return mix(base, (252, 252, 248), glow)


def penny(x, y):
    # Warm copper with rows of round coins, each rimmed and lit from above, on a dark ground.
    ground = mix((60, 30, 18), (110, 60, 35), 0.5 + 0.5 * ripple(x, y, 5.0))
    cell = 64.0
    row = math.floor(y / cell)
    cx = (math.floor(x / cell + 0.5 * (row % 2)) - 0.5 * (row % 2) + 0.5) * cell
    cy = (row + 0.5) * cell
    d = math.hypot(x - cx, y - cy) / (cell * 0.46)
    if d >= 1.0:
        return ground
    # Lighter towards the top of each coin, a bright rim and fine concentric rings.
    light = 0.55 + 0.35 * (cy - y) / cell + 0.1 * math.sin(d * 40.0)
    copper = mix((150, 75, 40), (250, 185, 120), light)
    copper = mix(copper, (255, 225, 180), smooth((d - 0.82) / 0.1) * (1.0 - smooth((d - 0.93) / 0.07)))
    return mix(copper, ground, smooth((d - 0.96) / 0.04))


MAPS = {
    "Nature - Outdoor.jpg": outdoor,
    "Nature - Beach.jpg": beach,
    "Indoor - Office Space.jpg": office,
    "Abstract - Penny.jpg": penny,
}


def render(shade):
    rows = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            rows.extend(clamp(c) for c in shade(x + 0.5, y + 0.5))
    return b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + bytes(rows)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, shade in MAPS.items():
        path = os.path.join(folder, name)
        jpeg = subprocess.run(["cjpeg", "-quality", "90", "-optimize"], input=render(shade),
                              stdout=subprocess.PIPE, check=True).stdout
        with open(path + ".tmp", "wb") as out:
            out.write(jpeg)
        os.replace(path + ".tmp", path)
        print("%s: %d bytes" % (name, len(jpeg)))


if __name__ == "__main__":
    main()
