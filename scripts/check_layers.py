#!/usr/bin/env python3
"""Fails when a file of the programs includes a header of a layer above its own.

The layers, from the bottom up (a file may include headers of its own room and of lower layers):

  0  conversion/ leaves: failures, group codes, numbers, the collapse table, the value rule ...;
     layout/
  1  conversion/files/   the input, the new output, file names
  2  conversion/text/    ASCII drawings
  3  conversion/shapes/  the report and shape keeping
  4  conversion/binary/  binary drawings
  5  conversion/line_list   the line list
  6  conversion/collapse_pass
  7  conversion/collapse_command
  8  cli/, ui/, win32/   the front ends, none of which includes another
  9  app/                the desktop program around ui/

Rooms on one layer may not include each other. Tests, fuzz targets and benchmarks may include
anything and are not checked.

Usage: check_layers.py [ROOT]      check the tree at ROOT (the project's folder by default)
       check_layers.py --self-test check that an upward include in a copy of the tree is caught
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

CHECKED = ("conversion", "layout", "cli", "ui", "win32", "app")
SOURCE_ENDINGS = (".h", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# The conversion's top floors, each a room of its own, in order.
TOP = ("line_list", "collapse_pass", "collapse_command")
ROOMS = {"files": 1, "text": 2, "shapes": 3, "binary": 4}
FRONT_ENDS = {"cli": 8, "ui": 8, "win32": 8, "app": 9, "layout": 0}


def room_of(path):
    """The room and layer of a file given by its path from the project's folder."""
    parts = path.split("/")
    if parts[0] == "conversion":
        if len(parts) > 2:
            return "conversion/" + parts[1], ROOMS.get(parts[1], 0)
        stem = os.path.splitext(parts[1])[0]
        if stem in TOP:
            return "conversion/" + stem, 5 + TOP.index(stem)
        return "conversion", 0
    return parts[0], FRONT_ENDS[parts[0]]


def resolve(root, including, name):
    """The included file's path from the project's folder, or None for a header from outside."""
    for candidate in (name, os.path.join(os.path.dirname(including), name)):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    return None


def check(root):
    """Prints every include that points up or across; returns how many there were."""
    faults = 0
    for top in CHECKED:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                room, layer = room_of(path)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    target = resolve(root, path, match.group(1))
                    if target is None or target.split("/")[0] not in CHECKED:
                        continue
                    target_room, target_layer = room_of(target)
                    if target_room == room or target_layer < layer:
                        continue
                    line = text.count("\n", 0, match.start()) + 1
                    where = "above" if target_layer > layer else "beside"
                    print(f"{path}:{line}: includes {target}, in {target_room}, a room {where} "
                          f"{room}")
                    faults += 1
    return faults


def self_test():
    """An upward and a sideways include in a copy of the tree must both be reported."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with tempfile.TemporaryDirectory() as scratch:
        for top in CHECKED:
            shutil.copytree(os.path.join(root, top), os.path.join(scratch, top))
        if check(scratch) != 0:
            print("self-test: the tree itself has faults; fix those first")
            return 1
        planted = {
            "conversion/files/new_file.h": '#include "conversion/binary/binary_dxf.h"\n',
            "conversion/text/line_reader.h": '#include "conversion/line_list.h"\n',
            "cli/console.h": '#include "ui/collapse_form.h"\n',
        }
        for path, line in planted.items():
            with open(os.path.join(scratch, path), "a", encoding="utf-8") as f:
                f.write(line)
        result = subprocess.run([sys.executable, __file__, scratch], capture_output=True,
                                text=True, check=False)
        caught = [p for p in planted if p + ":" in result.stdout]
        if result.returncode == 0 or len(caught) != len(planted):
            print("self-test: planted includes not all reported:\n" + result.stdout)
            return 1
    print(f"self-test: all {len(planted)} planted includes reported")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    faults = check(root)
    if faults:
        print(f"{faults} include(s) point up or across the layers")
        return 1
    print("layers: no include points up")
    return 0


if __name__ == "__main__":
    sys.exit(main())
