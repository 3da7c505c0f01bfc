#!/usr/bin/env python3
"""A deliberately plain second implementation of the collapse, to check dxfcollapse against.

Usage: reference_collapse.py INPUT OUTPUT
       reference_collapse.py --binary-summary INPUT
Exit status 3 (and no output) when the drawing ends with a group code to replace and no value.

A binary DXF file (one that starts with the binary sentinel) is collapsed in place instead: the
output is the input with the eight bytes of each replaced double overwritten, and nothing else
changed. A damaged one gives exit status 4 and no output. --binary-summary prints, for a binary
file, its number of pairs (the EOF pair included), the offset just past the EOF pair and the width
of its group codes in bytes, separated by tabs.
"""
import re
import struct
import sys

DECIMAL = re.compile(rb"[+-]?[0-9]+")
HEX = re.compile(rb"(\$|x|X|0x|0X)([0-9a-fA-F]+)")
REPLACEMENTS = {**{code: b"0.0" for code in range(30, 40)}, 210: b"0.0", 220: b"0.0", 230: b"1.0"}


def split_lines(data):
    data = data.split(b"\0", 1)[0]
    lines, i = [], 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] not in b"\r\n":
            j += 1
        lines.append(data[i:j])
        i = j
        if i < len(data) and data[i] == 13:
            i += 1
        if i < len(data) and data[i] == 10:
            i += 1
    return lines


def group_code(line):
    text = line.strip(bytes(range(33)))
    if DECIMAL.fullmatch(text):
        value = int(text)
        return value if -2**31 <= value < 2**31 else 0
    match = HEX.fullmatch(text)
    if match and len(match.group(2).lstrip(b"0")) <= 8:
        value = int(match.group(2), 16)
        return value - 2**32 if value >= 2**31 else value
    return 0


def collapse(lines):
    for i in range(0, len(lines), 2):
        new = REPLACEMENTS.get(group_code(lines[i]))
        if new is not None:
            if i + 1 >= len(lines):
                raise IndexError(len(lines))
            lines[i + 1] = new
    return lines


SENTINEL = b"AutoCAD Binary DXF\r\n\x1a\x00"
DOUBLE_CODES = [(10, 59), (110, 149), (210, 239), (460, 469), (1010, 1059)]
FIXED_SIZES = [
    (2, [(60, 79), (170, 179), (270, 289), (370, 389), (400, 409), (1060, 1070)]),
    (4, [(90, 99), (420, 429), (440, 459), (1071, 1071)]),
    (8, [(160, 169)] + DOUBLE_CODES),
    (1, [(290, 299)]),
]
CHUNK_CODES = [(310, 319), (1004, 1004)]
BINARY_REPLACEMENTS = {**{code: 0.0 for code in range(30, 40)}, 210: 0.0, 220: 0.0, 230: 1.0}


class Damaged(Exception):
    pass


def in_ranges(code, ranges):
    return any(first <= code <= last for first, last in ranges)


def binary_pairs(data):
    """Yields (code, value offset, value end) for each pair of a binary file, up to EOF."""
    if data[22:24] == b"\0\0":
        width = 2
    elif data[22:23] == b"\0" and len(data) > 23:
        width = 1
    else:
        raise Damaged(22)
    i = 22
    while True:
        start = i
        if i >= len(data):
            raise Damaged(i)
        if width == 1 and data[i] != 255:
            code, i = data[i], i + 1
        else:
            i += 1 if width == 1 else 0
            if i + 2 > len(data):
                raise Damaged(start)
            code, i = struct.unpack_from("<h", data, i)[0], i + 2
        value = i
        size = None
        for fixed, ranges in FIXED_SIZES:
            if in_ranges(code, ranges):
                size = fixed
        if size is not None:
            i += size
        elif in_ranges(code, CHUNK_CODES):
            if i >= len(data):
                raise Damaged(value)
            i += 1 + data[i]
        else:
            zero = data.find(b"\0", i)
            if zero < 0:
                raise Damaged(value)
            i = zero + 1
        if i > len(data):
            raise Damaged(value)
        yield code, value, i, width
        if code == 0 and data[value:i] == b"EOF\0":
            return


def binary_collapse(data):
    out = bytearray(data)
    for code, value, end, width in binary_pairs(data):
        if code in BINARY_REPLACEMENTS:
            out[value:end] = struct.pack("<d", BINARY_REPLACEMENTS[code])
    return bytes(out)


def main():
    if sys.argv[1] == "--binary-summary":
        with open(sys.argv[2], "rb") as f:
            pairs = list(binary_pairs(f.read()))
        print(f"{len(pairs)}\t{pairs[-1][2]}\t{pairs[-1][3]}")
        return 0
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    if data.startswith(SENTINEL):
        try:
            out = binary_collapse(data)
        except Damaged as error:
            print(f"Damaged binary DXF file {sys.argv[1]} at byte {error.args[0]}", file=sys.stderr)
            return 4
        with open(sys.argv[2], "xb") as f:
            f.write(out)
        return 0
    lines = split_lines(data)
    try:
        collapse(lines)
    except IndexError as error:
        print(f"List index out of bounds ({error.args[0]})", file=sys.stderr)
        return 3
    with open(sys.argv[2], "xb") as f:
        f.write(b"".join(line + b"\r\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
