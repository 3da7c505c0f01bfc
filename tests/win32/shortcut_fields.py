#!/usr/bin/env python3
"""Prints what a Windows shortcut (.lnk) points at, one field a line:

    target=C:\\...\\vantrel.exe
    working_dir=C:\\...
    icon=C:\\...\\vantrel.ico,0

Reads the Shell Link format: the header, the item list (skipped), the link information (the
target's local path) and the string data (the working folder and the icon's location).
Usage: shortcut_fields.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")


def fields(data):
    if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C or data[4:20] != LINK_CLSID:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    icon_index = struct.unpack_from("<i", data, 0x38)[0]
    at = 0x4C
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    result = {}
    if flags & HAS_LINK_INFO:
        size, _, info_flags, _, base_path_at = struct.unpack_from("<5I", data, at)
        if info_flags & 1:  # a local volume: the target's path as a code-page string
            start = at + base_path_at
            result["target"] = data[start:data.index(b"\0", start)].decode("latin-1")
        at += size
    unicode = bool(flags & IS_UNICODE)
    strings = {}
    for bit, name in ((HAS_NAME, "description"), (HAS_RELATIVE_PATH, "relative_path"),
                      (HAS_WORKING_DIR, "working_dir"), (HAS_ARGUMENTS, "arguments"),
                      (HAS_ICON_LOCATION, "icon")):
        if not flags & bit:
            continue
        count = struct.unpack_from("<H", data, at)[0]
        at += 2
        width = 2 if unicode else 1
        raw = data[at:at + count * width]
        strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
        at += count * width
    result.update(strings)
    if "icon" in result:
        result["icon"] += f",{icon_index}"
    return result


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: shortcut_fields.py FILE.lnk")
    with open(sys.argv[1], "rb") as f:
        for name, value in fields(f.read()).items():
            print(f"{name}={value}")


if __name__ == "__main__":
    main()
