#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Seeds are small on purpose: each covers one variant of its format (a depth, a
compression, a row order), so that the fuzzer starts from every branch of the
readers instead of finding the headers by chance. The SDF seeds are the
converter's test files; JPEG seeds need cjpeg (libjpeg-turbo-progs).
Run from anywhere; existing seeds of the same name are replaced, others kept.
"""
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

FUZZ = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(FUZZ)
W, H = 6, 5  # odd, asymmetric, not square


def write(target, name, data):
    folder = os.path.join(FUZZ, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def colour(x, y):
    """Red differs from blue everywhere, so a swap shows."""
    return (40 * x + 10, 50 * y, 255 - 30 * x)  # r, g, b


# --- BMP ---------------------------------------------------------------------

def bmp(bits, rows, palette=b"", compression=0, masks=b"", height=H, width=W):
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(rows), 0, 0,
                       len(palette) // 4, 0)
    offset = 14 + len(info) + len(masks) + len(palette)
    head = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return head + info + masks + palette + rows


def pad(row):
    return row + b"\0" * (-len(row) % 4)


def bmp_rows(pixel, bits, top_down=False):
    order = range(H) if top_down else range(H - 1, -1, -1)
    out = b""
    for y in order:
        if bits == 4:
            row = bytes((pixel(x, y) << 4) | pixel(x + 1, y) for x in range(0, W, 2))
        else:
            row = b"".join(pixel(x, y) for x in range(W))
        out += pad(row)
    return out


def make_bmp():
    grey16 = b"".join(bytes((17 * i, 17 * i, 17 * i, 0)) for i in range(16))
    grey256 = b"".join(bytes((i, 255 - i, i // 2, 0)) for i in range(256))
    write("image_texture", "rgb24.bmp", bmp(24, bmp_rows(lambda x, y: bytes(colour(x, y)[::-1]), 24)))
    write("image_texture", "rgb24_top_down.bmp",
          bmp(24, bmp_rows(lambda x, y: bytes(colour(x, y)[::-1]), 24, True), height=-H))
    write("image_texture", "bgra32.bmp", bmp(32, bmp_rows(lambda x, y: bytes(colour(x, y)[::-1]) + b"\x80", 32)))
    write("image_texture", "rgb555.bmp",
          bmp(16, bmp_rows(lambda x, y: struct.pack("<H", (x << 10) | (y << 5) | (31 - x)), 16)))
    write("image_texture", "rgb565_bitfields.bmp",
          bmp(16, bmp_rows(lambda x, y: struct.pack("<H", (x << 11) | (y << 5) | (31 - x)), 16), compression=3,
              masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)))
    write("image_texture", "bgra32_bitfields.bmp",
          bmp(32, bmp_rows(lambda x, y: bytes(colour(x, y)[::-1]) + b"\xff", 32), compression=3,
              masks=struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)))
    write("image_texture", "index4.bmp", bmp(4, bmp_rows(lambda x, y: (x + 3 * y) % 16, 4), grey16))
    write("image_texture", "index8.bmp",
          bmp(8, bmp_rows(lambda x, y: bytes(((40 * x + y) % 256,)), 8), grey256))
    # Run-length 8: a run, an absolute run, a delta, end of line, end of bitmap.
    rle8 = bytes((3, 7, 0, 3, 1, 2, 3, 0, 0, 0)) + bytes((0, 2, 1, 1)) + bytes((2, 9, 0, 0)) + bytes((6, 4, 0, 1))
    write("image_texture", "rle8.bmp", bmp(8, rle8, grey256, compression=1))
    rle4 = bytes((4, 0x12, 0, 3, 0x34, 0x50, 0, 0)) + bytes((6, 0xAB, 0, 0)) + bytes((0, 2, 2, 1)) + bytes((2, 0x11, 0, 1))
    write("image_texture", "rle4.bmp", bmp(4, rle4, grey16, compression=2))
    for name in ("checker_1bit.bmp", "stripes_4bit.bmp"):
        shutil.copy(os.path.join(ROOT, "samples", name), os.path.join(FUZZ, "corpus", "image_texture", name))


# --- TGA ---------------------------------------------------------------------

def tga(kind, bits, pixels, cmap=b"", cmap_bits=0, descriptor=0):
    entries = len(cmap) // max(cmap_bits // 8, 1) if cmap else 0
    head = struct.pack("<BBBHHBHHHHBB", 0, 1 if cmap else 0, kind, 0, entries, cmap_bits, 0, 0, W, H, bits,
                       descriptor)
    return head + cmap + pixels


def make_tga():
    rgb = b"".join(bytes(colour(x, y)[::-1]) for y in range(H) for x in range(W))
    write("image_texture", "rgb24.tga", tga(2, 24, rgb))
    write("image_texture", "rgba32_top_right.tga",
          tga(2, 32, b"".join(bytes(colour(x, y)[::-1]) + b"\x40" for y in range(H) for x in range(W)),
              descriptor=0x38))
    write("image_texture", "rgb16.tga",
          tga(2, 16, b"".join(struct.pack("<H", (x << 10) | (y << 5) | 7) for y in range(H) for x in range(W))))
    write("image_texture", "grey8.tga", tga(3, 8, bytes((40 * x + y) % 256 for y in range(H) for x in range(W))))
    cmap = b"".join(bytes((i * 9, 255 - i * 9, i * 3)) for i in range(20))
    write("image_texture", "mapped8.tga", tga(1, 8, bytes((x + y) % 20 for y in range(H) for x in range(W)), cmap, 24))
    # Run-length packets: a repeated pixel (high bit set) and a raw stretch, per row.
    rle = b""
    for y in range(H):
        rle += bytes((0x80 | 2,)) + bytes(colour(0, y)[::-1]) + bytes((2,)) + rgb[(y * W + 3) * 3:(y * W + 6) * 3]
    write("image_texture", "rgb24_rle.tga", tga(10, 24, rle))
    write("image_texture", "grey8_rle.tga", tga(11, 8, b"".join(bytes((0x80 | (W - 1), 16 * y)) for y in range(H))))
    write("image_texture", "mapped8_rle.tga", tga(9, 8, bytes((0x80 | 29, 3)), cmap, 24))


# --- PNG ---------------------------------------------------------------------

def png(colour_type, depth, rows, extra=b""):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", W, H, depth, colour_type, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def make_png():
    write("image_texture", "rgb8.png", png(2, 8, [b"".join(bytes(colour(x, y)) for x in range(W)) for y in range(H)]))
    write("image_texture", "rgba8.png",
          png(6, 8, [b"".join(bytes(colour(x, y)) + bytes((30 * x,)) for x in range(W)) for y in range(H)]))
    write("image_texture", "rgb16.png",
          png(2, 16, [b"".join(struct.pack(">HHH", *(257 * c for c in colour(x, y))) for x in range(W))
                      for y in range(H)]))
    write("image_texture", "grey8.png", png(0, 8, [bytes(40 * x + y for x in range(W)) for y in range(H)]))
    write("image_texture", "grey_alpha8.png",
          png(4, 8, [b"".join(bytes((40 * x, 25 * y)) for x in range(W)) for y in range(H)]))
    palette = png_chunk(b"PLTE", b"".join(bytes(colour(i % W, i // W)) for i in range(7)))
    trns = png_chunk(b"tRNS", bytes((255, 0, 128)))
    write("image_texture", "palette4_trns.png",
          png(3, 4, [bytes(((x % 7) << 4 | ((x + 1) % 7)) for x in range(0, W, 2)) for _ in range(H)], palette + trns))
    write("image_texture", "grey1.png", png(0, 1, [bytes((0b10110000 ^ (y << 4),)) for y in range(H)]))


# --- JPEG --------------------------------------------------------------------

def make_jpeg():
    if shutil.which("cjpeg") is None:
        print("cjpeg not found: no JPEG seeds")
        return
    with tempfile.TemporaryDirectory() as scratch:
        ppm = os.path.join(scratch, "in.ppm")
        pgm = os.path.join(scratch, "in.pgm")
        with open(ppm, "wb") as f:
            f.write(b"P6 %d %d 255\n" % (W, H) + b"".join(bytes(colour(x, y)) for y in range(H) for x in range(W)))
        with open(pgm, "wb") as f:
            f.write(b"P5 %d %d 255\n" % (W, H) + bytes(40 * x + y for y in range(H) for x in range(W)))
        for name, source, options in (("colour.jpg", ppm, []), ("grey.jpg", pgm, []),
                                      ("progressive.jpg", ppm, ["-progressive"]),
                                      ("restart.jpg", ppm, ["-restart", "1", "-sample", "1x1"])):
            data = subprocess.run(["cjpeg", "-quality", "50", *options, source], check=True,
                                  capture_output=True).stdout
            write("image_texture", name, data)


# --- DibImage blocks -----------------------------------------------------------

def make_dib():
    seed = 0
    for bits in (1, 4, 8, 16, 24, 32):
        for top_down in (False, True):
            # Each seed converts to another depth with another method.
            selector = seed % 6 + 8 * (seed % 4)
            seed += 1
            entries = 1 << bits if bits <= 8 else 0
            stride = (bits * W + 31) // 32 * 4
            header = struct.pack("<IiiHHIIiiII", 40, W, -H if top_down else H, 1, bits, 0, 0, 0, 0, 0, 0)
            header += b"".join(bytes((i * 37 % 256, i * 91 % 256, i * 13 % 256, 0)) for i in range(entries))
            if len(header) > 255:  # the length byte caps the given header; the rest is zero-padded
                header = header[:255]
            pixels = bytes((7 * i + 3) % 256 for i in range(stride * H))
            kinds = 5 * (bits % 5) + (bits // 4) % 5
            name = "dib%d%s" % (bits, "_top_down" if top_down else "")
            write("dib_image", name, bytes((kinds, 63, 3, selector, len(header))) + header + pixels)
    # Bit-field and over-long headers, and a palette shorter than the depth's.
    header = struct.pack("<IiiHHIIiiII", 52, W, H, 1, 16, 3, 0, 0, 0, 0, 0) + struct.pack("<III", 0xF800, 0x7E0, 0x1F)
    write("dib_image", "dib16_bitfields", bytes((0, 9, 1, 4, len(header))) + header + bytes(range(64)))
    header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, 0, 0, 0, 3, 0) + b"\x10\x20\x30\0\x40\x50\x60\0\xff\0\x80\0"
    write("dib_image", "dib8_short_palette", bytes((4, 200, 100, 18, len(header))) + header + bytes(range(1, 33)))


# --- OBJ with MTL --------------------------------------------------------------

def make_obj():
    with open(os.path.join(ROOT, "samples", "sample.obj"), "rb") as f:
        obj = f.read().replace(b"mtllib sample.mtl", b"mtllib m.mtl")
    with open(os.path.join(ROOT, "samples", "sample.mtl"), "rb") as f:
        mtl = f.read()
    write("obj_mtl", "sample", obj + b"\n#mtl\n" + mtl)
    write("obj_mtl", "corner_forms",
          b"mtllib m.mtl\no a\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\n"
          b"usemtl late\nf 1/1/1 2/2/1 3/1/1\nf -1//1 -2//1 -3//1\nf 1/1 2/2 3/2 4/1\ns 1\ng b\nf 4 3 2 1\n"
          b"\n#mtl\nnewmtl late\nKd 0.1 0.2 0.3\nKs 1 0 0\nNs 4\nd 0.5\nmap_Kd -s 2 2 1 sub/t x.bmp\n")
    write("obj_mtl", "large_face",
          b"v 0 0 0\nv 2 0 0\nv 3 1 0\nv 2 2 0\nv 0 2 0\nv -1 1 0\nf 1 2 3 4 5 6\nl 1 2\np 3\ns off\n"
          b"\n#mtl\nnewmtl unused\nTr 0.25\nillum 2\n")
    write("obj_mtl", "crlf_and_continuation",
          b"mtllib m.mtl\r\nv 0 0 0\r\nv 1 0 \\\r\n 0\r\nv 0 1 0\r\nusemtl m\r\nf 1 2 3\r\n"
          b"\n#mtl\nnewmtl m\r\nKd 1 0 0\r\n")


# --- SDF and numbers -------------------------------------------------------------

def make_sdf():
    data = os.path.join(ROOT, "tests", "converter", "data")
    for name in sorted(os.listdir(data)):
        if name.endswith(".sdf"):
            shutil.copy(os.path.join(data, name), os.path.join(FUZZ, "corpus", "sdf_convert", name))


def make_numbers():
    values = {
        "rounding_edges": [0.0078125, 0.0000005, 0.0000015, 0.49999999999999994, 999999.9999995, 1.0 / 3],
        "extremes": [0.0, -0.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, float("inf"),
                     float("-inf"), float("nan")],
        "powers_of_two": [2.0 ** 53, 2.0 ** 64, -2.0 ** 63, 2.0 ** 64 - 2048, 1e17, 123456789.123456789],
    }
    for name, numbers in values.items():
        write("number_format", name, b"".join(struct.pack("<d", v) for v in numbers))
    write("number_format", "integers", b"".join(struct.pack("<q", v) for v in (0, -1, 2 ** 63 - 1, -2 ** 63, 10 ** 18)))


if __name__ == "__main__":
    os.makedirs(os.path.join(FUZZ, "corpus", "sdf_convert"), exist_ok=True)
    make_sdf()
    make_obj()
    make_bmp()
    make_tga()
    make_png()
    make_jpeg()
    make_dib()
    make_numbers()
