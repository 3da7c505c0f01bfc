#!/usr/bin/python3
"""Writes the binary form of each R12 drawing in tests/data/shapes/tilted/ (NAME_r12.dxf) to
binary/NAME_r12.dxf, as R12 writes binary DXF: one-byte group codes, extended data's codes
(1000 and up) after the escape byte 255 in two bytes. Pair by pair, each value stored as its
group code says (ezdxf's binary tag writer): the same drawing as the text, so that the tilted
checks hold the binary save to what the text save does. Running it again writes the same bytes.

Usage: make_r12_binary.py [FOLDER]   (default: tests/data/shapes/tilted beside this script)
Needs python3-ezdxf (/usr/bin/python3).
"""

import glob
import os
import sys

from ezdxf.lldxf.tagger import ascii_tags_loader
from ezdxf.lldxf.tagwriter import BinaryTagWriter


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "shapes",
                                                                   "tilted")
    os.makedirs(os.path.join(folder, "binary"), exist_ok=True)
    for path in sorted(glob.glob(os.path.join(folder, "*_r12.dxf"))):
        with open(path, encoding="cp1252") as f:
            tags = list(ascii_tags_loader(f))
        binary = os.path.join(folder, "binary", os.path.basename(path))
        with open(binary, "wb") as f:
            writer = BinaryTagWriter(f, dxfversion="AC1009", encoding="cp1252")
            writer.write_signature()
            for tag in tags:
                writer.write_tag2(tag.code, tag.value)
        print(binary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
