#!/usr/bin/env python3
"""Writes the bundled sample scene: sample.obj, sample.mtl and its textures.

Run from anywhere; the files land beside this script. The scene is small on
purpose and every texture shows a letter F, so a mirrored or upside-down
texture is plain to see.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# A 5 x 7 letter F, top row first.
LETTER_F = ["#####", "#....", "#....", "####.", "#....", "#....", "#...."]


def has_f(x, y, width, height, scale):
    """True where the letter F covers pixel (x, y), y counted from the top."""
    left, top = width // 8, height // 8
    cx, cy = (x - left) // scale, (y - top) // scale
    return 0 <= cx < 5 and 0 <= cy < 7 and LETTER_F[cy][cx] == "#"


def bmp_bytes(width, height, bits, palette, index_of, rgb_of=None, top_down=False):
    """A BMP file; index_of(x, y) gives palette indices, rgb_of(x, y) colours (y from the top)."""
    stride = (bits * width + 31) // 32 * 4
    rows = []
    order = range(height) if top_down else range(height - 1, -1, -1)
    for y in order:
        row = bytearray(stride)
        for x in range(width):
            if bits == 24:
                r, g, b = rgb_of(x, y)
                row[3 * x:3 * x + 3] = bytes((b, g, r))
            elif bits == 8:
                row[x] = index_of(x, y)
            elif bits == 4:
                row[x // 2] |= index_of(x, y) << (4 if x % 2 == 0 else 0)
            else:
                if index_of(x, y):
                    row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    palette = palette or []
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(pal)
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0, len(pixels),
                       2835, 2835, len(palette), 0)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + pal + pixels


def png_bytes(width, height, rgb_of):
    raw = b"".join(b"\0" + b"".join(bytes(rgb_of(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


def make_textures():
    # 1 bit: a checkerboard, white on dark blue, with the F in the other colour.
    def checker(x, y):
        bit = ((x // 4) + (y // 4)) % 2
        return 1 - bit if has_f(x, y, 40, 40, 4) else bit
    write("checker_1bit.bmp", bmp_bytes(40, 40, 1, [(20, 30, 120), (240, 240, 230)], checker))

    # 4 bits: sixteen coloured stripes, top-down rows, with the F in colour 0.
    stripes = [(int(127 + 120 * math.sin(i / 16 * 6.283)), int(127 + 120 * math.sin(i / 16 * 6.283 + 2.1)),
                int(127 + 120 * math.sin(i / 16 * 6.283 + 4.2))) for i in range(16)]
    stripes[0] = (0, 0, 0)
    write("stripes_4bit.bmp",
          bmp_bytes(48, 36, 4, stripes, lambda x, y: 0 if has_f(x, y, 48, 36, 3) else 1 + (x // 4) % 15,
                    top_down=True))

    # 8 bits: a warm gradient from top to bottom, the F in white.
    ramp = [(min(255, 60 + i), int(i * 0.6), int(40 + i * 0.2)) for i in range(255)] + [(255, 255, 255)]
    write("gradient_8bit.bmp",
          bmp_bytes(64, 64, 8, ramp, lambda x, y: 255 if has_f(x, y, 64, 64, 5) else min(254, 4 * y)))

    # 24 bits: red bricks on grey mortar, the F in blue.
    def bricks(x, y):
        if has_f(x, y, 64, 48, 4):
            return (30, 60, 220)
        row = y // 8
        mortar = y % 8 == 0 or (x + (8 if row % 2 else 0)) % 16 == 0
        return (170, 170, 160) if mortar else (180 + (x * 7 + y * 3) % 40, 60, 40)
    write("bricks_24bit.bmp", bmp_bytes(64, 48, 24, None, None, bricks))

    # PNG: a green and yellow swirl, the F in red.
    def swirl(x, y):
        if has_f(x, y, 64, 64, 5):
            return (220, 20, 20)
        a = math.atan2(y - 32, x - 32) + math.hypot(x - 32, y - 32) / 8
        return (int(200 + 50 * math.sin(a)), int(180 + 60 * math.cos(a)), 40)
    write("swirl.png", png_bytes(64, 64, swirl))
    # marble.bmp is left out on purpose: the summary reports it as not found.


class Obj:
    def __init__(self):
        self.lines = []
        self.vertices = 0
        self.uvs = 0

    def vertex(self, x, y, z):
        self.lines.append("v %.6f %.6f %.6f" % (x, y, z))
        self.vertices += 1
        return self.vertices

    def uv(self, u, v):
        self.lines.append("vt %.6f %.6f" % (u, v))
        self.uvs += 1
        return self.uvs

    def face(self, corners):
        self.lines.append("f " + " ".join("%d/%d" % c for c in corners))


def box(obj, cx, cy, cz, sx, sy, sz):
    """Six quads, counter-clockwise seen from outside."""
    corners = {}
    for ix in (0, 1):
        for iy in (0, 1):
            for iz in (0, 1):
                corners[ix, iy, iz] = obj.vertex(cx + (ix - 0.5) * sx, cy + (iy - 0.5) * sy, cz + (iz - 0.5) * sz)
    t = [obj.uv(0, 0), obj.uv(1, 0), obj.uv(1, 1), obj.uv(0, 1)]
    sides = [
        [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)],  # front (+z)
        [(1, 0, 0), (0, 0, 0), (0, 1, 0), (1, 1, 0)],  # back
        [(1, 0, 1), (1, 0, 0), (1, 1, 0), (1, 1, 1)],  # right
        [(0, 0, 0), (0, 0, 1), (0, 1, 1), (0, 1, 0)],  # left
        [(0, 1, 1), (1, 1, 1), (1, 1, 0), (0, 1, 0)],  # top
        [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)],  # bottom
    ]
    for side in sides:
        obj.face([(corners[c], t[i]) for i, c in enumerate(side)])


def make_scene():
    obj = Obj()
    obj.lines += ["# Sample scene for ovx-export: six objects, flat and smooth, triangles and quads,",
                  "# five textures (1-, 4-, 8- and 24-bit BMP, PNG) and one missing on purpose.",
                  "mtllib sample.mtl"]

    obj.lines += ["o Floor", "usemtl Bricks", "s off"]
    a = [obj.vertex(x, 0, z) for x, z in ((-3, 3), (3, 3), (3, -3), (-3, -3))]
    t = [obj.uv(0, 0), obj.uv(3, 0), obj.uv(3, 3), obj.uv(0, 3)]
    obj.face(list(zip(a, t)))

    obj.lines += ["o Crate", "usemtl Gradient", "s off"]
    box(obj, -1.5, 0.5, 0, 1, 1, 1)

    obj.lines += ["o Ball", "usemtl Swirl", "s 1"]
    rings, segments, radius, centre = 8, 12, 0.8, (1.5, 0.8, 0)
    top = obj.vertex(centre[0], centre[1] + radius, centre[2])
    ring_ids = []
    for r in range(1, rings):
        phi = math.pi * r / rings
        ring_ids.append([obj.vertex(centre[0] + radius * math.sin(phi) * math.cos(2 * math.pi * s / segments),
                                    centre[1] + radius * math.cos(phi),
                                    centre[2] - radius * math.sin(phi) * math.sin(2 * math.pi * s / segments))
                         for s in range(segments)])
    bottom = obj.vertex(centre[0], centre[1] - radius, centre[2])
    uv = {}
    for r in range(rings + 1):
        for s in range(segments + 1):
            uv[r, s] = obj.uv(s / segments, 1 - r / rings)
    for s in range(segments):
        n = (s + 1) % segments
        obj.face([(top, uv[0, s]), (ring_ids[0][s], uv[1, s]), (ring_ids[0][n], uv[1, s + 1])])
        for r in range(rings - 2):
            obj.face([(ring_ids[r][s], uv[r + 1, s]), (ring_ids[r + 1][s], uv[r + 2, s]),
                      (ring_ids[r + 1][n], uv[r + 2, s + 1]), (ring_ids[r][n], uv[r + 1, s + 1])])
        obj.face([(ring_ids[-1][s], uv[rings - 1, s]), (bottom, uv[rings, s]), (ring_ids[-1][n], uv[rings - 1, s + 1])])

    obj.lines += ["o Pyramid", "usemtl Stripes", "s off"]
    apex = obj.vertex(0, 1.6, -1.8)
    base = [obj.vertex(x, 0, z) for x, z in ((-0.7, -1.1), (0.7, -1.1), (0.7, -2.5), (-0.7, -2.5))]
    tb = [obj.uv(0, 0), obj.uv(1, 0), obj.uv(0.5, 1)]
    for i in range(4):
        obj.face([(base[i], tb[0]), (base[(i + 1) % 4], tb[1]), (apex, tb[2])])
    # The base as two triangles, facing down.
    obj.face([(base[0], tb[0]), (base[3], tb[1]), (base[2], tb[2])])
    obj.face([(base[0], tb[0]), (base[2], tb[1]), (base[1], tb[2])])

    obj.lines += ["o Ring", "usemtl Checker", "s 1"]
    major, minor, around, across = 0.7, 0.2, 16, 8
    ids = [[obj.vertex(0.0 + (major + minor * math.cos(2 * math.pi * j / across)) * math.cos(2 * math.pi * i / around),
                       0.2 + minor * math.sin(2 * math.pi * j / across),
                       1.8 + (major + minor * math.cos(2 * math.pi * j / across)) * math.sin(2 * math.pi * i / around))
            for j in range(across)] for i in range(around)]
    tuv = [[obj.uv(i / around * 4, j / across) for j in range(across + 1)] for i in range(around + 1)]
    for i in range(around):
        for j in range(across):
            i2, j2 = (i + 1) % around, (j + 1) % across
            obj.face([(ids[i][j], tuv[i][j]), (ids[i][j2], tuv[i][j + 1]), (ids[i2][j2], tuv[i + 1][j + 1]),
                      (ids[i2][j], tuv[i + 1][j])])

    obj.lines += ["o Plinth", "usemtl Marble", "s off"]
    box(obj, 2.2, 0.15, 2.0, 0.8, 0.3, 0.8)

    with open(os.path.join(HERE, "sample.obj"), "w", newline="\n") as out:
        out.write("\n".join(obj.lines) + "\n")

    with open(os.path.join(HERE, "sample.mtl"), "w", newline="\n") as out:
        out.write("""# Materials of the sample scene.
newmtl Bricks
Kd 0.9 0.8 0.8
Ks 0.1 0.1 0.1
Ns 10
map_Kd bricks_24bit.bmp

newmtl Gradient
Kd 1 1 1
Ks 0.3 0.3 0.3
Ns 30
map_Kd gradient_8bit.bmp

newmtl Swirl
Kd 1 1 1
Ks 0.8 0.8 0.8
Ns 80
map_Kd swirl.png

newmtl Stripes
Kd 0.8 0.9 1
Ks 0.2 0.2 0.2
Ns 20
map_Kd stripes_4bit.bmp

newmtl Checker
Kd 1 1 1
Ks 0.5 0.5 0.5
Ns 50
map_Kd checker_1bit.bmp

newmtl Marble
Kd 0.9 0.9 0.85
Ks 0.6 0.6 0.6
Ns 60
map_Kd marble.bmp
""")


if __name__ == "__main__":
    make_textures()
    make_scene()
