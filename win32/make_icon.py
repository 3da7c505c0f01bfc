#!/usr/bin/env python3
"""Writes the program's icon as a Windows .ico file from the PNG renderings of
packaging/icons/vantrel.svg: every size up to 48 pixels as a 32-bit image with its alpha channel
(and the mask that older systems draw with), larger ones as the PNG itself, which Windows takes
inside an icon from Vista on and which keeps the 256-pixel image small.
Usage: make_icon.py mainicon.ico vantrel-16.png vantrel-24.png ... vantrel-256.png"""
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_png(data):
    """The width, height and rows of RGBA bytes of an 8-bit RGBA, non-interlaced PNG."""
    if data[:8] != PNG_SIGNATURE:
        raise ValueError("not a PNG file")
    at, compressed, header = 8, b"", None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, chunk = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            compressed += chunk
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise ValueError("only 8-bit RGBA PNGs without interlacing are read")
    raw = zlib.decompress(compressed)
    stride, rows, previous, at = width * 4, [], bytearray(width * 4), 0
    for _ in range(height):
        kind, row = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            left = row[x - 4] if x >= 4 else 0
            up = previous[x]
            up_left = previous[x - 4] if x >= 4 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - up_left
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - up_left), 2, up_left))[2]
                row[x] = (row[x] + near) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, rows


def bitmap_image(width, height, rows):
    """A 32-bit DIB as an icon holds it: BGRA rows bottom-up, then the AND mask (1 where the
    pixel is wholly transparent), and a header of twice the height."""
    and_stride = ((width + 31) // 32) * 4
    colour, mask = [], []
    for row in reversed(rows):
        pixels = [row[i:i + 4] for i in range(0, len(row), 4)]
        colour.append(b"".join(bytes((p[2], p[1], p[0], p[3])) for p in pixels))
        bits = 0
        for p in pixels:
            bits = (bits << 1) | (p[3] == 0)
        mask.append((bits << (and_stride * 8 - width)).to_bytes(and_stride, "big"))
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         (width * 4 + and_stride) * height, 0, 0, 0, 0)
    return header + b"".join(colour) + b"".join(mask)


def ico(pngs):
    """The .ico file holding |pngs| (the bytes of each PNG), smallest first."""
    images = []
    for data in pngs:
        width, height, rows = read_png(data)
        image = data if width > 48 else bitmap_image(width, height, rows)
        images.append((width, height, image))
    images.sort(key=lambda image: image[0])
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for width, height, image in images:
        # 0 stands for 256 in the one-byte sizes.
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                                 len(image), offset)
        offset += len(image)
    return directory + b"".join(image for _, _, image in images)


if __name__ == "__main__":
    pngs = [open(path, "rb").read() for path in sys.argv[2:]]
    with open(sys.argv[1], "wb") as out:
        out.write(ico(pngs))
