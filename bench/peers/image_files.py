"""Texture files for the comparison scenes: 24-bit BMP, PNG, TGA and JPEG.

Every writer takes rows of packed red, green, blue bytes, top row first. JPEG
goes through Debian's cjpeg (libjpeg-turbo-progs), since the standard library
has no JPEG encoder.
"""
import os
import struct
import subprocess
import zlib


def pattern_rows(width, height, seed):
    """Rows of a picture with no symmetry: red rises to the right, green
    downwards, blue in a checker whose cell size depends on seed."""
    cell = 16 << (seed % 4)
    red = bytes((x * 255 // max(width - 1, 1) + seed * 37) & 0xFF for x in range(width))
    blue_even = bytes(0xE0 if (x // cell) % 2 else 0x20 for x in range(width))
    blue_odd = bytes(0x20 if (x // cell) % 2 else 0xE0 for x in range(width))
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        row[0::3] = red
        row[1::3] = bytes([(y * 255 // max(height - 1, 1) + seed * 11) & 0xFF]) * width
        row[2::3] = blue_odd if (y // cell) % 2 else blue_even
        rows.append(bytes(row))
    return rows


def _swapped(row):
    """Blue, green, red order, as BMP and TGA store pixels."""
    swapped = bytearray(row)
    swapped[0::3] = row[2::3]
    swapped[2::3] = row[0::3]
    return bytes(swapped)


def write_bmp(path, width, height, rows):
    stride = (width * 3 + 3) // 4 * 4
    padding = bytes(stride - width * 3)
    pixels = b"".join(_swapped(row) + padding for row in reversed(rows))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def write_tga(path, width, height, rows):
    # Uncompressed true colour, top row first (descriptor bit 5).
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0x20)
    with open(path, "wb") as out:
        out.write(header + b"".join(_swapped(row) for row in rows))


def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(_png_chunk(b"IHDR", header))
        out.write(_png_chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(_png_chunk(b"IEND", b""))


def write_jpeg(path, width, height, rows):
    ppm = path + ".ppm"
    with open(ppm, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width, height) + b"".join(rows))
    try:
        subprocess.run(["cjpeg", "-quality", "90", "-outfile", path, ppm], check=True)
    finally:
        os.remove(ppm)


WRITERS = {"bmp": write_bmp, "png": write_png, "jpg": write_jpeg, "tga": write_tga}


def write_texture(path, size, seed):
    """A size x size texture in the format its extension names."""
    WRITERS[path.rsplit(".", 1)[1]](path, size, size, pattern_rows(size, size, seed))
