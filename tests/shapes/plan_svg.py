#!/usr/bin/python3
"""Draws the plan view of DXF drawings as an SVG picture, one panel per drawing side by side.

Every panel shows the drawing seen from above (world X to the right, world Y up) at the same
scale and over the same area, so that an entity that moved between two drawings is seen to
move. Curves are drawn from ezdxf's geometry (arcs, circles, ellipses, polylines with bulges,
splines, hatch boundaries, block references resolved), texts as their baseline with a tick at
the start pointing up; the world axes are drawn thin and grey.

Usage: plan_svg.py OUTPUT.svg DRAWING[=TITLE]...
"""

import html
import sys

import ezdxf
from ezdxf import path as ezpath
from ezdxf.entities.text import text_transformation_matrix
from ezdxf.math import Vec3

PANEL = 320  # pixels, the side of a panel's square drawing area
MARGIN = 24
TITLE = 28
FLATNESS = 0.002  # of the drawing's size: the largest gap between a curve and its polyline
COLOURS = {1: "#d62728", 2: "#bcbd22", 3: "#2ca02c", 4: "#17becf", 5: "#1f77b4", 6: "#9467bd"}


def polylines(entity, flatness):
    """The entity's plan view as lists of (x, y) points."""
    t = entity.dxftype()
    if t == "INSERT":
        for sub in entity.virtual_entities():
            yield from polylines(sub, flatness)
        return
    if t in ("TEXT", "ATTRIB"):
        m = text_transformation_matrix(entity)
        height = entity.dxf.get("height", 1.0)
        length = 0.6 * height * max(len(entity.dxf.get("text", "")), 1)
        start = m.transform(Vec3(0, 0, 0))
        yield [(start.x, start.y), tuple(m.transform(Vec3(length, 0, 0)))[:2]]
        yield [(start.x, start.y), tuple(m.transform(Vec3(0, 0.5 * height, 0)))[:2]]
        return
    if t == "POINT":
        p = Vec3(entity.dxf.location)
        yield [(p.x - flatness * 5, p.y), (p.x + flatness * 5, p.y)]
        yield [(p.x, p.y - flatness * 5), (p.x, p.y + flatness * 5)]
        return
    try:
        paths = list(ezpath.from_hatch(entity)) if t == "HATCH" else [ezpath.make_path(entity)]
    except TypeError:  # a type ezdxf has no path for
        return
    for p in paths:
        for sub in p.sub_paths():
            points = [(v.x, v.y) for v in sub.flattening(flatness)]
            if len(points) > 1:
                yield points


def colour(entity):
    return COLOURS.get(entity.dxf.get("color", 256), "#222222")


def drawing_lines(filename):
    doc = ezdxf.readfile(filename)
    entities = list(doc.modelspace())
    # the size first, from a coarse pass, to choose how finely curves are drawn
    coarse = [pts for e in entities for pts in polylines(e, 1e-2)]
    xs = [x for pts in coarse for x, _ in pts] or [0.0]
    ys = [y for pts in coarse for _, y in pts] or [0.0]
    size = max(max(xs) - min(xs), max(ys) - min(ys), 1e-9)
    return [(colour(e), pts) for e in entities for pts in polylines(e, FLATNESS * size)]


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    output = sys.argv[1]
    panels = []
    for argument in sys.argv[2:]:
        filename, _, title = argument.partition("=")
        panels.append((title or filename, drawing_lines(filename)))

    # one area for every panel, square, with the origin always inside
    xs = [0.0] + [x for _, lines in panels for _, pts in lines for x, _ in pts]
    ys = [0.0] + [y for _, lines in panels for _, pts in lines for _, y in pts]
    span = max(max(xs) - min(xs), max(ys) - min(ys), 1e-9) * 1.1
    cx, cy = (max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2
    scale = PANEL / span

    def at(x, y, left):
        return (f"{left + MARGIN + (x - cx) * scale + PANEL / 2:.2f},"
                f"{TITLE + MARGIN + PANEL / 2 - (y - cy) * scale:.2f}")

    width = len(panels) * (PANEL + 2 * MARGIN)
    height = TITLE + PANEL + 2 * MARGIN
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="14">',
           f'<rect width="{width}" height="{height}" fill="white"/>']
    for i, (title, lines) in enumerate(panels):
        left = i * (PANEL + 2 * MARGIN)
        out.append(f'<rect x="{left + 4}" y="4" width="{PANEL + 2 * MARGIN - 8}" '
                   f'height="{height - 8}" fill="none" stroke="#cccccc"/>')
        out.append(f'<text x="{left + (PANEL + 2 * MARGIN) / 2}" y="22" '
                   f'text-anchor="middle">{html.escape(title)}</text>')
        lo_x, hi_x = cx - span / 2, cx + span / 2
        lo_y, hi_y = cy - span / 2, cy + span / 2
        for pts in (((lo_x, 0), (hi_x, 0)), ((0, lo_y), (0, hi_y))):
            out.append(f'<polyline points="{" ".join(at(x, y, left) for x, y in pts)}" '
                       f'fill="none" stroke="#bbbbbb" stroke-width="0.75"/>')
        for stroke, pts in lines:
            out.append(f'<polyline points="{" ".join(at(x, y, left) for x, y in pts)}" '
                       f'fill="none" stroke="{stroke}" stroke-width="2" '
                       f'stroke-linejoin="round" stroke-linecap="round"/>')
    out.append("</svg>")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
