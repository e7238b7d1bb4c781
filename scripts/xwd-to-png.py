#!/usr/bin/env python3
"""XWD screen grabs (ZPixmap, 24 or 32 bits per pixel) to PNG, with the Python standard library.

    scripts/xwd-to-png.py IN_FOLDER OUT_FOLDER

Every IN_FOLDER/NAME.xwd becomes OUT_FOLDER/NAME.png; NAME.over.xwd, where there is one, is laid
over NAME.xwd at its place on the screen (a window grabbed on its own shows what a grab of the
whole screen may miss). Prints the name of every PNG written.
"""

import glob
import os
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpp, bpl, ncolors = h[7], h[11], h[12], h[19]
    masks, x0, y0 = h[14:17], h[22], h[23]
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    start, step = header_size + 12 * ncolors, bpp // 8
    endian = "little" if byte_order == 0 else "big"
    rows = []
    for y in range(height):
        line = data[start + y * bpl:start + (y + 1) * bpl]
        row = bytearray()
        for x in range(width):
            v = int.from_bytes(line[x * step:(x + 1) * step], endian)
            row += bytes((v & m) >> s for m, s in zip(masks, shifts))
        rows.append(row)
    return rows, width, x0, y0


def write_png(path, rows, width):
    def chunk(kind, body):
        c = kind + body
        return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9))
    open(path, "wb").write(png + chunk(b"IEND", b""))


def main():
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for src in sorted(glob.glob(os.path.join(source, "*.xwd"))):
        if src.endswith(".over.xwd"):
            continue
        rows, width, _, _ = read_xwd(src)
        over = src[:-4] + ".over.xwd"
        if os.path.exists(over):
            top, top_width, x0, y0 = read_xwd(over)
            for dy, line in enumerate(top):
                if 0 <= y0 + dy < len(rows):
                    rows[y0 + dy][3 * x0:3 * (x0 + top_width)] = line
        dst = os.path.join(out, os.path.basename(src)[:-4] + ".png")
        write_png(dst, rows, width)
        print(dst)


if __name__ == "__main__":
    main()
