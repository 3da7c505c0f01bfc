#!/usr/bin/env python3
"""A deliberately plain second implementation of the collapse, to check dxfcollapse against.

Usage: reference_collapse.py INPUT OUTPUT
Exit status 3 (and no output) when the drawing ends with a group code to replace and no value.
"""
import re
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


def main():
    with open(sys.argv[1], "rb") as f:
        lines = split_lines(f.read())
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
