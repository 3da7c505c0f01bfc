#!/usr/bin/env python3
"""Writes the program's icon as a Windows .ico file: the XPM drawing of app/icon, 32 by 32
pixels, 16 colours (4 bits per pixel) with a transparency mask.
Usage: make_icon.py mainicon.xpm mainicon.ico"""
import re
import struct
import sys


def read_xpm(path):
    rows = re.findall(r'"([^"]*)"', open(path, encoding="ascii").read())
    width, height, ncolors, cpp = (int(v) for v in rows[0].split()[:4])
    colors = {}
    for line in rows[1:1 + ncolors]:
        key, rest = line[:cpp], line[cpp:].split()
        value = rest[rest.index("c") + 1]
        colors[key] = None if value.lower() == "none" else int(value.lstrip("#"), 16)
    pixels = [[colors[row[x * cpp:(x + 1) * cpp]] for x in range(width)]
              for row in rows[1 + ncolors:1 + ncolors + height]]
    return width, height, pixels


def ico(width, height, pixels):
    palette = sorted({p for row in pixels for p in row if p is not None})
    palette = ([0] + palette)[:16]  # index 0 under transparent pixels
    palette += [0] * (16 - len(palette))
    xor_stride = ((width * 4 + 31) // 32) * 4
    and_stride = ((width + 31) // 32) * 4
    xor_rows, and_rows = [], []
    for row in reversed(pixels):  # bottom-up
        nibbles = [0 if p is None else palette.index(p, 1) for p in row]
        data = bytes((nibbles[i] << 4) | (nibbles[i + 1] if i + 1 < width else 0)
                     for i in range(0, width, 2))
        xor_rows.append(data.ljust(xor_stride, b"\0"))
        bits = 0
        for p in row:
            bits = (bits << 1) | (p is None)
        mask = bits << (and_stride * 8 - width)
        and_rows.append(mask.to_bytes(and_stride, "big"))
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0,
                         (xor_stride + and_stride) * height, 0, 0, 16, 0)
    colors = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0)
                      for c in palette)
    image = header + colors + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + image


if __name__ == "__main__":
    with open(sys.argv[2], "wb") as out:
        out.write(ico(*read_xpm(sys.argv[1])))
