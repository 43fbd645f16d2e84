#!/usr/bin/env python3
"""Generates the factory reflection maps shipped with the product.

The maps are plain synthetic environments (no photographs) in three categories: Nature (open
ground under a sky, a beach, a lake at sunset, a forest clearing), Indoor (an office lit by window
panels, a photo studio with soft boxes, a warehouse under skylights) and Abstract (copper coins, a
chequer board, colour bands). Each is drawn as a PPM in memory and encoded with libjpeg-turbo's
cjpeg (or ImageMagick's convert where cjpeg is missing). Beside each image goes its description
file, named by a UUID derived from the image name, so the output is the same on every run.

An image that is already there is kept unless --force is given: the maps the presets were designed
with stay byte for byte the same.

Usage: generate_reflection_maps.py [--force] [output folder]   (default: the folder of this script)
"""

import math
import os
import shutil
import subprocess
import sys
import uuid
from xml.sax.saxutils import quoteattr, escape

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
        # A hazy sky and pale dry ground: metal that mirrors it stays a cool grey.
        sky = mix((105, 135, 180), (222, 230, 240), t ** 1.5)
        # A soft sun high on the left.
        d = math.hypot(x - WIDTH * 0.28, y - HEIGHT * 0.18)
        return mix(sky, (255, 250, 235), math.exp(-(d / 26.0) ** 2))
    t = (y - horizon) / (HEIGHT - horizon)
    ground = mix((160, 156, 146), (92, 90, 84), t)
    return mix(ground, (118, 112, 100), 0.25 + 0.25 * ripple(x, y, 1.0))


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


def sunset_lake(x, y):
    # A low orange sun over still water that mirrors the sky, dark hills between.
    horizon = HEIGHT * 0.5
    hills = horizon - 14 - 10 * math.sin(x * 0.021 + 1.3) - 6 * math.sin(x * 0.057)
    if y < hills:
        t = y / hills
        sky = mix((40, 30, 90), (250, 150, 70), t ** 1.2)
        d = math.hypot(x - WIDTH * 0.62, y - (hills - 8))
        return mix(sky, (255, 230, 160), math.exp(-(d / 18.0) ** 2))
    if y < horizon:
        return mix((35, 25, 40), (60, 40, 50), (y - hills) / max(1.0, horizon - hills))
    t = (y - horizon) / (HEIGHT - horizon)
    mirrored = sunset_lake(x + 3 * math.sin(y * 0.4), max(0.0, 2 * horizon - y - 1))
    return mix(mirrored, (20, 30, 60), 0.25 + 0.5 * t)


def forest(x, y):
    # Bright sky through a ring of dark trunks over a mossy floor.
    horizon = HEIGHT * 0.6
    if y < horizon:
        sky = mix((150, 200, 235), (230, 240, 220), y / horizon)
        canopy = smooth((HEIGHT * 0.25 - y) / (HEIGHT * 0.25)) * (0.6 + 0.4 * ripple(x, y, 6.0))
        base = mix(sky, (40, 80, 35), canopy)
        trunk = abs(math.sin(x * math.pi / 37.0 + 0.6 * math.sin(x * 0.013)))
        return mix(base, (55, 40, 25), smooth((0.18 - trunk) / 0.08) * smooth((y - 20) / 30.0))
    t = (y - horizon) / (HEIGHT - horizon)
    return mix((90, 120, 50), (40, 60, 25), t + 0.15 * ripple(x, y, 7.0))


def studio(x, y):
    # A dark studio with two large soft boxes and a bright floor bounce.
    base = mix((25, 25, 28), (60, 60, 64), y / HEIGHT)
    glow = 0.0
    for cx in (WIDTH * 0.25, WIDTH * 0.75):
        dx = abs(x - cx) - WIDTH * 0.1
        dy = abs(y - HEIGHT * 0.38) - HEIGHT * 0.16
        edge = max(dx, dy)
        glow = max(glow, smooth(1.0 - edge / 10.0) if edge > 0 else 1.0)
    floor = smooth((y - HEIGHT * 0.82) / (HEIGHT * 0.18)) * 0.35
    return mix(base, (250, 248, 240), max(glow, floor))


def warehouse(x, y):
    # Rows of skylights in a dark roof, grey walls and a concrete floor.
    if y < HEIGHT * 0.35:
        beam = abs(math.sin(x * math.pi / 32.0)) < 0.25
        light = (y > HEIGHT * 0.08 and y < HEIGHT * 0.28) and (x % 64) > 16
        if light:
            return (235, 240, 245)
        return (45, 45, 50) if beam else (70, 70, 75)
    if y < HEIGHT * 0.7:
        return mix((120, 118, 110), (100, 98, 92), (y - HEIGHT * 0.35) / (HEIGHT * 0.35))
    return mix((150, 148, 140), (110, 108, 100), (y - HEIGHT * 0.7) / (HEIGHT * 0.3) + 0.08 * ripple(x, y, 8.0))


def chequer(x, y):
    # Black and white squares with softened edges.
    cell = 32.0
    u = x / cell
    v = y / cell
    sx = math.sin(u * math.pi)
    sy = math.sin(v * math.pi)
    t = 0.5 + 0.5 * max(-1.0, min(1.0, 4.0 * sx * sy))
    return mix((20, 20, 22), (240, 240, 236), t)


def colour_bands(x, y):
    # Soft horizontal bands running through the colours of the rainbow, lighter towards the top.
    h = (y / HEIGHT * 1.5 + 0.05 * math.sin(x * 0.03)) % 1.0
    r = 0.5 + 0.5 * math.cos(2 * math.pi * (h + 0.0))
    g = 0.5 + 0.5 * math.cos(2 * math.pi * (h + 0.33))
    b = 0.5 + 0.5 * math.cos(2 * math.pi * (h + 0.67))
    lift = 0.3 * (1 - y / HEIGHT)
    return tuple(255 * (c * (1 - lift) + lift) for c in (r, g, b))


MAPS = {
    "Nature - Outdoor.jpg": outdoor,
    "Nature - Beach.jpg": beach,
    "Nature - Sunset Lake.jpg": sunset_lake,
    "Nature - Forest Clearing.jpg": forest,
    "Indoor - Office Space.jpg": office,
    "Indoor - Photo Studio.jpg": studio,
    "Indoor - Warehouse.jpg": warehouse,
    "Abstract - Penny.jpg": penny,
    "Abstract - Chequer.jpg": chequer,
    "Abstract - Colour Bands.jpg": colour_bands,
}

DESCRIPTIONS = {
    "Nature - Outdoor.jpg": "Pale open ground under a hazy blue sky with a high sun.",
    "Nature - Beach.jpg": "A bright beach with sea and sky.",
    "Nature - Sunset Lake.jpg": "A low orange sun over still water between dark hills.",
    "Nature - Forest Clearing.jpg": "Sky seen through dark trunks over a mossy floor.",
    "Indoor - Office Space.jpg": "Grey walls lit by window panels and ceiling strips.",
    "Indoor - Photo Studio.jpg": "Two large soft boxes in a dark studio.",
    "Indoor - Warehouse.jpg": "Rows of skylights over grey walls and concrete.",
    "Abstract - Penny.jpg": "Rows of copper coins on a dark ground.",
    "Abstract - Chequer.jpg": "Black and white squares.",
    "Abstract - Colour Bands.jpg": "Soft bands running through the colours of the rainbow.",
}

# The description files' key of the image name ('RfMp') and the product's title.
MAP_KEY = 1382436208
APPLICATION_TITLE = "Lustrane 7"
NAMESPACE = uuid.UUID("6f1c0b8e-2d4a-4c3e-9a51-7e0d5b2c9f30")


def description_xml(image):
    base = image.rsplit(".", 1)[0]
    category, name = (part.strip() for part in base.split("-", 1))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<setting set=%s filter="Reflection Maps" vtxml_version="1">\n'
            '    <languages>\n'
            '        <lang locale="en_us" name=%s category=%s desc=%s/>\n'
            '    </languages>\n'
            '    <parameters>\n'
            '        <param keyid="%d">%s</param>\n'
            '    </parameters>\n'
            '</setting>\n') % (quoteattr(APPLICATION_TITLE), quoteattr(name), quoteattr(category),
                               quoteattr(DESCRIPTIONS[image]), MAP_KEY, escape(image))


def encode(ppm):
    if shutil.which("cjpeg"):
        command = ["cjpeg", "-quality", "90", "-optimize"]
    else:
        command = ["convert", "ppm:-", "-quality", "90", "-strip", "jpg:-"]
    return subprocess.run(command, input=ppm, stdout=subprocess.PIPE, check=True).stdout


def write_through_temporary(path, data):
    with open(path + ".tmp", "wb") as out:
        out.write(data)
    os.replace(path + ".tmp", path)


def render(shade):
    rows = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            rows.extend(clamp(c) for c in shade(x + 0.5, y + 0.5))
    return b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + bytes(rows)


def main():
    args = [a for a in sys.argv[1:] if a != "--force"]
    force = "--force" in sys.argv[1:]
    folder = args[0] if args else os.path.dirname(os.path.abspath(__file__))
    for name, shade in MAPS.items():
        path = os.path.join(folder, name)
        if force or not os.path.exists(path):
            jpeg = encode(render(shade))
            write_through_temporary(path, jpeg)
            print("%s: %d bytes" % (name, len(jpeg)))
        description = "{%s}.f1s" % uuid.uuid5(NAMESPACE, name)
        write_through_temporary(os.path.join(folder, description), description_xml(name).encode("utf-8"))


if __name__ == "__main__":
    main()
