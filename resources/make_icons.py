#!/usr/bin/env python3
"""Draws the effect switcher's 50 x 50 effect icons and the colour control's small
pictures into resources/icons. Every picture is a small shader of our own, rendered
with 4 x 4 supersampling; the output is deterministic. Run: python3 resources/make_icons.py"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "icons")


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples with components 0..1."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes(max(0, min(255, int(round(c * 255)))) for c in (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(shader, width, height, samples=4):
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / width
                    y = (py + (sy + 0.5) / samples) / height
                    r, g, b, a = shader(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            a = acc[3] / n
            row.append((acc[0] / acc[3] if acc[3] else 0, acc[1] / acc[3] if acc[3] else 0,
                        acc[2] / acc[3] if acc[3] else 0, a))
        rows.append(row)
    return rows


# --- helpers -----------------------------------------------------------------------------

def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smooth(e0, e1, v):
    t = clamp((v - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def hash2(ix, iy, seed=0):
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def noise(x, y, seed=0):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    ux, uy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a, b = hash2(ix, iy, seed), hash2(ix + 1, iy, seed)
    c, d = hash2(ix, iy + 1, seed), hash2(ix + 1, iy + 1, seed)
    return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy


def fbm(x, y, octaves=4, seed=0):
    total, amp, norm = 0.0, 0.5, 0.0
    for o in range(octaves):
        total += noise(x, y, seed + o) * amp
        norm += amp
        x, y, amp = x * 2.03, y * 2.03, amp * 0.5
    return total / norm


def cells(x, y, seed=0):
    """Distances to the nearest and second-nearest jittered cell points, and the cell id."""
    ix, iy = math.floor(x), math.floor(y)
    best, second, ident = 9.0, 9.0, 0
    for j in (-1, 0, 1):
        for i in (-1, 0, 1):
            cx, cy = ix + i, iy + j
            px = cx + 0.15 + 0.7 * hash2(cx, cy, seed)
            py = cy + 0.15 + 0.7 * hash2(cx, cy, seed + 7)
            d = math.hypot(x - px, y - py)
            if d < best:
                best, second, ident = d, best, cx * 31 + cy
            elif d < second:
                second = d
    return best, second, ident


def over(top, bottom):
    a = top[3] + bottom[3] * (1 - top[3])
    if a <= 0:
        return (0, 0, 0, 0)
    return tuple((top[i] * top[3] + bottom[i] * bottom[3] * (1 - top[3])) / a for i in range(3)) + (a,)


def rgb(hexcode, a=1.0):
    return (int(hexcode[0:2], 16) / 255, int(hexcode[2:4], 16) / 255, int(hexcode[4:6], 16) / 255, a)


def in_polygon(x, y, points):
    inside = False
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            inside = not inside
    return inside


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1e-9))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def polyline_distance(x, y, points):
    return min(segment_distance(x, y, *points[i], *points[i + 1]) for i in range(len(points) - 1))


def tile(shader):
    """Every effect icon: the motif on a rounded tile with a thin dark edge."""
    def framed(x, y):
        cx, cy = abs(x - 0.5), abs(y - 0.5)
        r = 0.1
        qx, qy = max(cx - (0.5 - r), 0), max(cy - (0.5 - r), 0)
        if math.hypot(qx, qy) > r:
            return (0, 0, 0, 0)
        edge = math.hypot(qx, qy) > r - 0.025 or (qx == 0 and qy == 0 and max(cx, cy) > 0.475)
        color = shader(x, y)
        color = over(color, rgb("292929"))
        if edge:
            return mix(color, rgb("101010"), 0.6)
        return color
    return framed


STAR = [(0.5 + (0.36 if i % 2 == 0 else 0.15) * math.sin(i * math.pi / 5),
         0.53 - (0.36 if i % 2 == 0 else 0.15) * math.cos(i * math.pi / 5)) for i in range(10)]
BOLT = [(0.58, 0.08), (0.42, 0.42), (0.55, 0.44), (0.36, 0.92)]


# --- the 33 motifs ---------------------------------------------------------------------------

def animal_fur(x, y):
    hair = noise(x * 60, y * 8, 3) * 0.25
    stripe = math.sin((x * 3 + fbm(x * 4, y * 4, 3, 1) * 1.6) * math.pi * 2.2)
    base = mix(rgb("e08a2c"), rgb("f6c27a"), y * 0.6)
    c = mix(base, rgb("2a1606"), smooth(0.35, 0.6, stripe))
    return mix(c, rgb("ffffff"), hair * 0.4)


def backlight(x, y):
    dx, dy = x - 0.5, y - 0.55
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    rays = 0.5 + 0.5 * math.cos(angle * 12)
    glow = clamp(1.2 - r * 2.2) * (0.45 + 0.55 * rays)
    c = mix(rgb("1b2340"), rgb("ffe9a8"), glow)
    if r < 0.2:
        return rgb("0c0c10")
    return c


def bevel(x, y):
    c = mix(rgb("3c6fb5"), rgb("27548f"), y)
    if 0.18 < x < 0.82 and 0.18 < y < 0.82:
        inset = min(x - 0.18, y - 0.18, 0.82 - x, 0.82 - y)
        face = rgb("5b93dd")
        if inset < 0.1:
            lit = (x - 0.18) < (0.82 - y) if (x - 0.18) < (y - 0.18) else (y - 0.18) < (0.82 - x)
            light = (x + y) < 1.0
            face = mix(face, rgb("cfe3ff") if light else rgb("17335c"), 0.7 - inset * 4)
            del lit
        return face
    return c


def brick_wall(x, y):
    rows = 5
    row = math.floor(y * rows)
    bx = x * 2.5 + (0.5 if row % 2 else 0)
    fy, fx = y * rows - row, bx - math.floor(bx)
    if fy < 0.12 or fx < 0.05:
        return mix(rgb("bdb6a8"), rgb("8e877b"), noise(x * 40, y * 40))
    tone = hash2(math.floor(bx), row, 5)
    c = mix(rgb("9c3a22"), rgb("c2603a"), tone)
    return mix(c, rgb("5a1e10"), fbm(x * 20, y * 20, 3, 2) * 0.5)


def brushed_metal(x, y):
    streak = noise(x * 3, y * 140, 4) * 0.5 + noise(x * 12, y * 300, 5) * 0.3
    c = mix(rgb("8a9096"), rgb("d6dadf"), streak + 0.25 * math.sin(x * 3.1))
    return c


def chrome(x, y):
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    if r > 0.36 or r < 0.16:
        return rgb("2b3440")
    band = math.sin((dy * 5 + dx * 1.5) * math.pi)
    c = mix(rgb("1b2129"), rgb("f4f7fb"), 0.5 + 0.5 * band)
    return mix(c, rgb("8fb4e0"), smooth(0.1, 0.4, dy + 0.2) * 0.4)


def clouds(x, y):
    sky = mix(rgb("3b7dd8"), rgb("a6cdf7"), y)
    n = fbm(x * 4, y * 4, 5, 11)
    return mix(sky, rgb("ffffff"), smooth(0.45, 0.7, n))


def corona(x, y):
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    flame = fbm(math.atan2(dy, dx) * 3 + 10, r * 8, 3, 12)
    ring = clamp(1 - abs(r - 0.28 - flame * 0.06) * 10)
    c = mix(rgb("120606"), rgb("ff6a00"), ring)
    c = mix(c, rgb("fff1a0"), ring ** 3)
    if r < 0.22:
        return rgb("050505")
    return c


def diamond_plate(x, y):
    u, v = (x + y) * 4, (x - y) * 4
    fu, fv = u - math.floor(u), v - math.floor(v)
    base = mix(rgb("7d8288"), rgb("b9bec4"), fbm(x * 10, y * 10, 2, 13))
    ridge = abs(fu - 0.5) < 0.12 and abs(fv - 0.5) < 0.38 if (math.floor(u) + math.floor(v)) % 2 else \
        abs(fv - 0.5) < 0.12 and abs(fu - 0.5) < 0.38
    if ridge:
        return mix(base, rgb("f0f3f6"), 0.6 if fu + fv < 1 else 0.1)
    return base


def drip(x, y):
    bg = mix(rgb("e9e2d0"), rgb("cfc6b0"), y)
    length = 0.25 + 0.45 * noise(x * 7, 1.5, 14) ** 2
    width = 0.5 + 0.5 * math.cos(x * math.pi * 14)
    edge = 0.22 + length * width
    if y < edge:
        shade = 0.15 * smooth(edge - 0.05, edge, y)
        return mix(rgb("c4162a"), rgb("ffffff"), shade)
    return bg


def electrify(x, y):
    d = 9.0
    for s in range(3):
        pts = [(t / 8, 0.5 + (fbm(t * 0.8, s * 3.0, 3, 15 + s) - 0.5) * 1.1) for t in range(9)]
        d = min(d, polyline_distance(x, y, pts))
    glow = clamp(1 - d * 14)
    c = mix(rgb("0b0d24"), rgb("6b6cff"), glow)
    return mix(c, rgb("ffffff"), clamp(1 - d * 60))


def extrude(x, y):
    front = [(0.2, 0.2), (0.62, 0.2), (0.62, 0.62), (0.2, 0.62)]
    depth = 0.16
    if in_polygon(x, y, front):
        return mix(rgb("f2c14e"), rgb("f7dc8f"), 1 - y)
    top = [(0.2, 0.2), (0.62, 0.2), (0.62 + depth, 0.2 + depth), (0.2 + depth, 0.2 + depth)]
    side = [(0.62, 0.2), (0.62 + depth, 0.2 + depth), (0.62 + depth, 0.62 + depth), (0.62, 0.62)]
    bottom = [(0.2, 0.62), (0.62, 0.62), (0.62 + depth, 0.62 + depth), (0.2 + depth, 0.62 + depth)]
    if in_polygon(x, y, side):
        return rgb("a8741b")
    if in_polygon(x, y, bottom):
        return rgb("7a5210")
    if in_polygon(x, y, top):
        return rgb("c98f2a")
    return mix(rgb("354052"), rgb("202734"), y)


def fire(x, y):
    n = fbm(x * 5, y * 4 + 3, 4, 16)
    heat = clamp((y - 0.15) * 1.5 - (n - 0.5) * 1.2 - abs(x - 0.5) * 1.1)
    c = mix(rgb("1a0500"), rgb("d42a00"), smooth(0.05, 0.35, heat))
    c = mix(c, rgb("ff9a00"), smooth(0.35, 0.6, heat))
    return mix(c, rgb("fff3b0"), smooth(0.6, 0.9, heat))


def glass(x, y):
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    sx = x
    if r < 0.32:
        sx = 0.5 + dx * (0.55 + r * 1.2)
    stripes = 0.5 + 0.5 * math.sin(sx * math.pi * 10)
    c = mix(rgb("2f7a6b"), rgb("b7efe0"), stripes)
    if r < 0.32:
        c = mix(c, rgb("ffffff"), clamp(1 - math.hypot(dx + 0.12, dy + 0.12) * 9) * 0.8)
        c = mix(c, rgb("0c2d28"), smooth(0.28, 0.32, r) * 0.7)
    return c


def glow(x, y):
    r = math.hypot(x - 0.5, y - 0.5)
    if r < 0.18:
        return rgb("fefefe")
    return mix(rgb("12203a"), rgb("5fe3ff"), clamp(1 - (r - 0.18) * 3.2) ** 2)


def icicles(x, y):
    bg = mix(rgb("24385c"), rgb("4c6a99"), y)
    if y < 0.2:
        return mix(rgb("f5fbff"), rgb("cfe6fa"), y * 5)
    k = math.floor(x * 7)
    fx = x * 7 - k
    length = 0.35 + 0.45 * hash2(k, 0, 17)
    half = 0.42 * (1 - (y - 0.2) / length)
    if y < 0.2 + length and abs(fx - 0.5) < half:
        return mix(rgb("e9f6ff"), rgb("9fd0f5"), abs(fx - 0.5) / max(half, 1e-6))
    return bg


def lightning(x, y):
    d = polyline_distance(x, y, BOLT)
    sky = mix(rgb("0f1430"), rgb("2d2a5a"), y)
    sky = mix(sky, rgb("8886ff"), clamp(1 - d * 8) * 0.6)
    return mix(sky, rgb("ffffff"), clamp(1.3 - d * 50))


def marble(x, y):
    v = math.sin((x * 2 + y * 3 + fbm(x * 4, y * 4, 5, 18) * 3) * math.pi)
    c = mix(rgb("f1eee8"), rgb("c8c2b8"), 0.5 + 0.5 * v)
    return mix(c, rgb("4a4640"), smooth(0.93, 1.0, abs(v)) * 0.7)


def motion_trail(x, y):
    c = mix(rgb("1f2a38"), rgb("2e3d50"), y)
    for k in range(5, -1, -1):
        cx = 0.68 - k * 0.08
        if math.hypot(x - cx, y - 0.5) < 0.16:
            c = mix(c, rgb("ff5a36"), 1.0 if k == 0 else 0.5 - k * 0.07)
    return c


def reptile_skin(x, y):
    d1, d2, ident = cells(x * 5, y * 5, 19)
    edge = d2 - d1
    tone = hash2(ident, 0, 20)
    c = mix(rgb("3e6b2a"), rgb("9bbf4a"), tone)
    c = mix(c, rgb("ddeea0"), clamp(1 - d1 * 2.2) * 0.5)
    return mix(rgb("1a2a10"), c, smooth(0.02, 0.12, edge))


def ripples(x, y):
    r = math.hypot(x - 0.5, y - 0.5)
    w = math.sin(r * 60 - 1.0) * math.exp(-r * 3)
    return mix(rgb("0d4e8a"), rgb("9fd8ff"), 0.5 + 0.5 * w)


def rust(x, y):
    metal = mix(rgb("6f7780"), rgb("a5adb5"), fbm(x * 6, y * 6, 3, 21))
    n = fbm(x * 5, y * 5, 5, 22)
    c = mix(metal, rgb("8a3b12"), smooth(0.42, 0.55, n))
    return mix(c, rgb("c2661f"), smooth(0.55, 0.75, n) * (0.5 + noise(x * 30, y * 30, 23) * 0.5))


def shadow(x, y):
    bg = mix(rgb("e7e3da"), rgb("cfcabd"), y)
    d = max(abs(x - 0.56) - 0.22, abs(y - 0.56) - 0.22)
    sh = clamp(1 - max(d, 0) * 12) * 0.65
    c = mix(bg, rgb("25221e"), sh)
    if abs(x - 0.44) < 0.22 and abs(y - 0.44) < 0.22:
        return mix(rgb("3a86d6"), rgb("6fb0f0"), 1 - y)
    return c


def smoke(x, y):
    n = fbm(x * 3 + (1 - y) * 1.5, y * 4, 5, 24)
    column = clamp(1 - abs(x - 0.5 - (n - 0.5) * 0.8) * 4 * (0.6 + y * 0.8))
    c = mix(rgb("1d1f24"), rgb("8a8e96"), column * smooth(0.3, 0.7, n + y * 0.3))
    return mix(c, rgb("d7d9dd"), column ** 3 * 0.5)


def snow(x, y):
    bg = mix(rgb("1f3e66"), rgb("5880b3"), y)
    hill = 0.62 + 0.08 * math.sin(x * 5)
    if y > hill:
        return mix(rgb("ffffff"), rgb("c6daf0"), (y - hill) * 2)
    if 0.3 < x < 0.7 and 0.35 < y < hill:
        cap = 0.35 + 0.05 + 0.04 * math.sin(x * 20)
        return rgb("ffffff") if y < cap else rgb("7a4b2a")
    d = min(math.hypot(x - hash2(k, 0, 25), y - hash2(k, 1, 25) * 0.6) for k in range(14))
    return mix(bg, rgb("ffffff"), clamp(1 - d * 40))


def squint(x, y):
    c = mix(rgb("2b2b33"), rgb("3d3d48"), y)
    for offset, alpha in ((-0.07, 0.55), (0.07, 0.55)):
        r = math.hypot(x - 0.5 - offset, y - 0.5)
        c = mix(c, rgb("f7d046"), alpha * smooth(0.3, 0.2, r))
    return c


def star(x, y):
    bg = mix(rgb("160b2e"), rgb("3a1f6b"), y)
    r = math.hypot(x - 0.5, y - 0.53)
    bg = mix(bg, rgb("ffd98a"), clamp(1 - r * 2.5) * 0.6)
    if in_polygon(x, y, STAR):
        return mix(rgb("fff6c2"), rgb("ffb52e"), r * 2.2)
    return bg


def stone_wall(x, y):
    d1, d2, ident = cells(x * 3.2, y * 3.2, 26)
    edge = d2 - d1
    tone = hash2(ident, 3, 27)
    c = mix(rgb("6c665c"), rgb("b1aa9c"), tone)
    c = mix(c, rgb("403c36"), fbm(x * 18, y * 18, 3, 28) * 0.5)
    return mix(rgb("2a2723"), c, smooth(0.04, 0.14, edge))


def swirl(x, y):
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx) + r * 14
    v = 0.5 + 0.5 * math.sin(a * 3)
    c = mix(rgb("3b1f8f"), rgb("f2a2ff"), v)
    return mix(c, rgb("1a0c40"), smooth(0.3, 0.5, r))


def texture_noise(x, y):
    ix, iy = math.floor(x * 25), math.floor(y * 25)
    return (0.25 + 0.6 * hash2(ix, iy, 29), 0.25 + 0.6 * hash2(ix, iy, 30), 0.3 + 0.6 * hash2(ix, iy, 31), 1.0)


def water_drops(x, y):
    c = mix(rgb("4d7f73"), rgb("7fb0a2"), y)
    for k in range(6):
        cx, cy = 0.15 + 0.7 * hash2(k, 0, 32), 0.15 + 0.7 * hash2(k, 1, 32)
        rr = 0.06 + 0.07 * hash2(k, 2, 32)
        d = math.hypot(x - cx, y - cy)
        if d < rr:
            inner = mix(rgb("2d5a50"), rgb("d8fff4"), clamp((y - cy) / rr * 0.5 + 0.5))
            inner = mix(inner, rgb("ffffff"), clamp(1 - math.hypot(x - cx + rr * 0.35, y - cy + rr * 0.35) / rr * 4))
            c = inner
        elif d < rr * 1.25:
            c = mix(c, rgb("1f3d36"), 0.5)
    return c


def weave(x, y):
    n = 5
    i, j = math.floor(x * n), math.floor(y * n)
    fx, fy = x * n - i, y * n - j
    horizontal_on_top = (i + j) % 2 == 0
    if horizontal_on_top:
        shade = math.sin(fy * math.pi)
        return mix(rgb("6b3d1a"), rgb("e0b27a"), shade * (0.7 + 0.3 * math.sin(fx * math.pi)))
    shade = math.sin(fx * math.pi)
    return mix(rgb("4f2c12"), rgb("c9975c"), shade * (0.7 + 0.3 * math.sin(fy * math.pi)))


def wood(x, y):
    r = math.hypot((x + 0.3) * 1.0, (y - 0.5) * 3.0) * 8 + fbm(x * 3, y * 10, 4, 33) * 2
    ring = r - math.floor(r)
    c = mix(rgb("b8773a"), rgb("e1a863"), smooth(0.0, 0.7, ring))
    c = mix(c, rgb("6a3d18"), smooth(0.85, 1.0, ring) * 0.8)
    return mix(c, rgb("7a4a20"), noise(x * 4, y * 80, 34) * 0.25)


ICONS = {
    "AnimalFur": animal_fur, "Backlight": backlight, "Bevel": bevel, "BrickWall": brick_wall,
    "BrushedMetal": brushed_metal, "Chrome": chrome, "Clouds": clouds, "Corona": corona,
    "DiamondPlate": diamond_plate, "Drip": drip, "Electrify": electrify, "Extrude": extrude,
    "Fire": fire, "Glass": glass, "Glow": glow, "Icicles": icicles, "Lightning": lightning,
    "Marble": marble, "MotionTrail": motion_trail, "ReptileSkin": reptile_skin, "Ripples": ripples,
    "Rust": rust, "Shadow": shadow, "Smoke": smoke, "Snow": snow, "Squint": squint, "Star": star,
    "StoneWall": stone_wall, "Swirl": swirl, "TextureNoise": texture_noise,
    "WaterDrops": water_drops, "Weave": weave, "Wood": wood,
}


# --- the small pictures of the colour control and the switcher ------------------------------

def menu_icon(x, y):
    """Three colour dots above a down arrow."""
    for cx, col in ((0.22, "e53935"), (0.5, "43a047"), (0.78, "1e88e5")):
        if math.hypot(x - cx, y - 0.3) < 0.16:
            return rgb(col)
    if in_polygon(x, y, [(0.25, 0.62), (0.75, 0.62), (0.5, 0.9)]):
        return rgb("d0d0d0")
    return (0, 0, 0, 0)


def eyedropper(x, y):
    """A pipette from the bottom-left corner (the cursor's hot spot) to the top right."""
    t = (x - (1 - y)) / 2
    along = (x + (1 - y)) / 2
    d = abs(x + y - 1) / math.sqrt(2)
    if along > 0.72 and math.hypot(x - 0.82, y - 0.18) < 0.2:
        return rgb("404040")
    if d < 0.09 and 0.12 < along < 0.75:
        return rgb("e8e8e8") if d < 0.05 else rgb("202020")
    if along <= 0.12 and d < 0.05 and along > 0.0:
        return rgb("202020")
    del t
    return (0, 0, 0, 0)


def handle(color):
    def shader(x, y):
        if in_polygon(x, y, [(0.12, 0.12), (0.88, 0.12), (0.5, 0.9)]):
            return rgb(color)
        return (0, 0, 0, 0)
    return shader


def main():
    os.makedirs(os.path.join(OUT, "filter_icons"), exist_ok=True)
    for name, shader in ICONS.items():
        write_png(os.path.join(OUT, "filter_icons", name + ".png"), 50, 50, render(tile(shader), 50, 50))
    write_png(os.path.join(OUT, "color_picker_menu_16_normal.png"), 16, 16, render(menu_icon, 16, 16))
    write_png(os.path.join(OUT, "eyedropper_16_normal.png"), 16, 16, render(eyedropper, 16, 16))
    write_png(os.path.join(OUT, "DropDown-Handle-Passive.png"), 17, 9, render(handle("b4b4b4"), 17, 9))
    write_png(os.path.join(OUT, "DropDown-Handle-Hover.png"), 17, 9, render(handle("ffffff"), 17, 9))


if __name__ == "__main__":
    main()
