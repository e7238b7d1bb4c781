#!/usr/bin/env python3
"""Draws the window's images in 16 colours: PNG files for the Qt window into app/resources/, and
the same images as Windows resources (an icon file and two bitmaps) for the Win32 window into
win32/resources/.

ern-icon.png, ern.ico   64x64: a diamond of blue and yellow triangles on a transparent ground.
play.png, play.bmp      36x18: a green check mark, normal at the left, greyed at the right.
close.png, close.bmp    36x18: a red cross, normal at the left, greyed at the right.

The glyphs keep the classic convention: the colour of their bottom-left pixel (olive) stands for
the ground and is made transparent when the window loads them.

Only the Python standard library is used; run it again after changing a drawing and commit the
files it writes.
"""

import math
import os
import struct
import sys
import zlib

# The 16 colours of the classic palette.
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, pixels, transparent=None):
    """Writes rows of palette indices as a 4-bit paletted PNG; `transparent` is an index whose
    pixels get alpha 0."""
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for x in range(0, width, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < width else 0
            raw.append((hi << 4) | lo)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 4, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    if transparent is not None:
        png += chunk(b"tRNS", bytes(0 if i == transparent else 255 for i in range(16)))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def dib_rows(pixels, bits):
    """Rows of palette indices (or of 0/1 for a mask) as a bottom-up device-independent bitmap of
    the given bits per pixel, every row padded to 4 bytes."""
    out = bytearray()
    per_byte = 8 // bits
    for row in reversed(pixels):
        line = bytearray()
        for x in range(0, len(row), per_byte):
            value = 0
            for k in range(per_byte):
                index = row[x + k] if x + k < len(row) else 0
                value |= index << (8 - bits * (k + 1))
            line.append(value)
        while len(line) % 4:
            line.append(0)
        out += line
    return bytes(out)


def dib_header(width, height, bits):
    # BITMAPINFOHEADER and the 16-colour palette (blue, green, red, reserved).
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 0, 0, 16, 16)
    return header + b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)


def write_bmp(path, pixels):
    """A 4-bit Windows bitmap file."""
    height, width = len(pixels), len(pixels[0])
    info = dib_header(width, height, 4)
    data = dib_rows(pixels, 4)
    offset = 14 + len(info)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + data)


def write_ico(path, pixels, transparent):
    """A Windows icon file of one 4-bit image; `transparent` pixels are masked out (black in the
    image, 1 in the mask)."""
    height, width = len(pixels), len(pixels[0])
    image = [[0 if i == transparent else i for i in row] for row in pixels]
    mask = [[1 if i == transparent else 0 for i in row] for row in pixels]
    # The height of an icon's bitmap counts the image and its mask.
    body = dib_header(width, 2 * height, 4) + dib_rows(image, 4) + dib_rows(mask, 1)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(body), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + body)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def stroke_glyph(segments, edge, body):
    """An 18x18 image of thick strokes: `body` inside, `edge` around it, olive ground."""
    image = [[OLIVE] * 18 for _ in range(18)]
    for y in range(18):
        for x in range(18):
            d = min(segment_distance(x + 0.5, y + 0.5, *s) for s in segments)
            if d <= 1.1:
                image[y][x] = body
            elif d <= 2.1:
                image[y][x] = edge
    return image


def greyed(image):
    """The disabled look: the shape in grey over a white copy shifted one pixel down-right."""
    out = [[OLIVE] * 18 for _ in range(18)]
    for y in range(18):
        for x in range(18):
            if image[y][x] != OLIVE and x + 1 < 18 and y + 1 < 18:
                out[y + 1][x + 1] = WHITE
    for y in range(18):
        for x in range(18):
            if image[y][x] != OLIVE:
                out[y][x] = GREY
    return out


def glyph_pair(segments, edge, body):
    normal = stroke_glyph(segments, edge, body)
    pair = [normal[y] + greyed(normal)[y] for y in range(18)]
    # The bottom-left pixel names the transparent colour; the strokes keep clear of it.
    assert pair[17][0] == OLIVE
    return pair


def icon():
    """A diamond split along both of its diagonals into four triangles, blue and yellow in turn,
    outlined in navy."""
    size, c = 64, 31.5
    image = [[0] * size for _ in range(size)]  # index 0 (black) is the transparent ground
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - 32, y + 0.5 - 32
            r = abs(dx) + abs(dy)
            if r > c:
                continue
            if r > c - 1.5:
                image[y][x] = NAVY
            elif (dx < 0) == (dy < 0):
                image[y][x] = BLUE
            else:
                image[y][x] = YELLOW
    return image


def main():
    repo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if len(sys.argv) > 1:
        qt_out = win_out = sys.argv[1]
    else:
        qt_out = os.path.join(repo, "app", "resources")
        win_out = os.path.join(repo, "win32", "resources")
    os.makedirs(qt_out, exist_ok=True)
    os.makedirs(win_out, exist_ok=True)
    diamond = icon()
    write_png(os.path.join(qt_out, "ern-icon.png"), diamond, transparent=BLACK)
    write_ico(os.path.join(win_out, "ern.ico"), diamond, transparent=BLACK)
    check = glyph_pair([(3.5, 9.5, 7.5, 13.5), (7.5, 13.5, 14.5, 4.5)], GREEN, LIME)
    write_png(os.path.join(qt_out, "play.png"), check)
    write_bmp(os.path.join(win_out, "play.bmp"), check)
    cross = glyph_pair([(4.5, 4.5, 13.5, 13.5), (13.5, 4.5, 4.5, 13.5)], MAROON, RED)
    write_png(os.path.join(qt_out, "close.png"), cross)
    write_bmp(os.path.join(win_out, "close.bmp"), cross)


if __name__ == "__main__":
    main()
