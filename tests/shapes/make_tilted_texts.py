#!/usr/bin/python3
"""Writes the drawings of texts, block references and hatches drawn in tilted planes, in
tests/data/shapes/tilted/: text_<version>.dxf and insert_<version>.dxf for R12, R2000 and
R2018, hatch_<version>.dxf for R2000 and R2018 (R12 has no HATCH), and what each entity looks
like seen from above, computed here with ezdxf's own object coordinate systems, in
text_plan.tsv, insert_plan.tsv and hatch_plan.tsv.

A text's plan view is its glyph frame seen from above: where its anchor lands and where the
frame's two axes (the baseline and the upright of a glyph one height tall) point, the oblique
angle read as the slant of the vertical strokes whatever the width factor (ezdxf's own text
matrix slants by the width factor too, so the frame is built here). Fitted and aligned texts run
from their first point to their second, so for them the second point stands for the baseline.
The second point is given for every text that is not left-aligned. A block reference's plan view is where its block's origin and X and Y axes land (ezdxf's
matrix), and for a MINSERT where its last copy's origin lands.

Each row: file, handle, what the projection must give ("projected" or "not kept: <reason>"),
then the plan-view numbers: texts: first point x y, baseline x y, up x y, second point x y (or -);
inserts: origin x y, block x x y, block y x y, last copy's origin x y (or -).

A hatch has several rows, in the order of its record: for each edge of its paths, in place of
the outcome "edge" and the plan of its start, end and middle x y (a polyline path's segments
count as edges); for a spline edge "spline" and its control points x y; "pattern angle" and the
pattern's angle; for each pattern line "line", its angle, base point x y, offset x y and
dashes; for each seed point "seed" and its x y. A hatch that is not kept has one row, its
outcome.

Usage: make_tilted_texts.py [FOLDER]   (default: tests/data/shapes/tilted beside this script)
"""

import math
import os
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment
from ezdxf.entities.boundary_paths import (ArcEdge, EllipseEdge, LineEdge, PolylinePath,
                                           SplineEdge)
from ezdxf.math import OCS, Vec2, Vec3, bulge_to_arc

from make_fixtures import handle

UP = (0.3, -0.5, 0.8)  # tilted, seen from above
DOWN = (-0.6, 0.2, -0.7)  # tilted, seen from below: its plan map mirrors
STEEP = (1, 0, 0.02)  # nearly on edge: rotated glyphs slant beyond what CAD accepts
EDGE = (0, 1, 0)  # standing on edge: its plan view is a segment
NEAR_Z = (0.01, 0.005, 1)  # within 1/64 of Z: its X axis is not level


def plan(v):
    return [v.x, v.y]


def text_frame(dxf, is_shape):
    """The glyph frame's axes in the text's own plane: baseline and upright, as vectors."""
    h = dxf.get("height" if not is_shape else "size", 1.0)
    w = dxf.get("width", 1.0) if not is_shape else dxf.get("xscale", 1.0)
    r = math.radians(dxf.get("rotation", 0.0))
    t = math.tan(math.radians(dxf.get("oblique", 0.0)))
    flags = 0 if is_shape else dxf.get("text_generation_flag", 0)
    mx = -1 if (flags & 2 or w < 0) else 1
    my = -1 if flags & 4 else 1
    w = abs(w)
    align = 0 if is_shape else dxf.get("halign", 0)
    if align in (3, 5):
        d = Vec3(dxf.align_point) - Vec3(dxf.insert)
        r = math.atan2(d.y, d.x)
    c, s = math.cos(r), math.sin(r)
    baseline = Vec3(c * mx * w * h, s * mx * w * h, 0)
    up = Vec3(c * mx * h * t - s * my * h, s * mx * h * t + c * my * h, 0)
    return baseline, up, align in (3, 5)


def plan_slant(baseline, up):
    """The slant seen from above, in degrees: how far the upright leans from the baseline's
    perpendicular (90 for a frame seen on edge)."""
    cross = baseline.x * up.y - baseline.y * up.x
    dot = baseline.x * up.x + baseline.y * up.y
    return 90 - math.degrees(math.atan2(abs(cross), abs(dot))) if cross or dot else 90


def text_row(name, entity, outcome):
    dxf = entity.dxf
    ocs = OCS(dxf.extrusion)
    baseline, up, _ = text_frame(dxf, entity.dxftype() == "SHAPE")
    row = [name, dxf.handle, outcome] + plan(ocs.to_wcs(Vec3(dxf.insert)))
    row += plan(ocs.to_wcs(baseline)) + plan(ocs.to_wcs(up))
    slant = plan_slant(ocs.to_wcs(baseline), ocs.to_wcs(up))
    if "on edge" not in outcome and ("oblique" in outcome) != (slant > 85):
        raise ValueError(f"{dxf.handle}: a slant of {slant:.3f}° seen from above, not {outcome}")
    aligned = not entity.dxftype() == "SHAPE" and (dxf.get("halign", 0) or dxf.get("valign", 0))
    row += plan(ocs.to_wcs(Vec3(dxf.align_point))) if aligned else ["-", "-"]
    return row


def insert_row(name, entity, outcome):
    m = entity.matrix44()
    row = [name, entity.dxf.handle, outcome] + plan(m.transform(Vec3(0, 0, 0)))
    row += plan(m.transform_direction(Vec3(1, 0, 0))) + plan(m.transform_direction(Vec3(0, 1, 0)))
    if entity.mcount > 1:
        last = list(entity.multi_insert())[-1]
        row += plan(last.matrix44().transform(Vec3(0, 0, 0)))
    else:
        row += ["-", "-"]
    return row


def texts(doc, version, rows, name):
    msp = doc.modelspace()
    modern = version != "R12"

    def text(h, content, outcome, **attribs):
        entity = handle(msp.add_text(content, dxfattribs=attribs), h)
        rows.append(text_row(name, entity, outcome))
        return entity

    text("E01", "slanted", "projected", insert=(2, 1, 3), height=2.5, rotation=30, width=0.8,
         oblique=15, extrusion=UP)
    text("E02", "plain", "projected", insert=(-1, 4, -2), height=1, extrusion=UP)
    text("E03", "from below", "projected", insert=(3, -2, 1.5), height=0.7, rotation=100,
         width=1.3, oblique=350, text_generation_flag=2, extrusion=DOWN)
    text("E04", "upside down", "projected", insert=(0, 0, 0), height=1.2, rotation=200,
         text_generation_flag=6, extrusion=UP)
    aligned = text("E05", "aligned", "projected", height=0.9, extrusion=DOWN)
    aligned.set_placement((1, 1, 2), (6, 3, 2), align=TextEntityAlignment.ALIGNED)
    rows[-1] = text_row(name, aligned, "projected")
    fitted = text("E06", "fitted", "projected", height=0.6, oblique=20, extrusion=UP)
    fitted.set_placement((-2, 5, 1), (3, 4, 1), align=TextEntityAlignment.FIT)
    rows[-1] = text_row(name, fitted, "projected")
    centred = text("E07", "centred", "projected", height=0.5, rotation=45, extrusion=DOWN)
    centred.set_placement((4, 4, -1), align=TextEntityAlignment.MIDDLE_CENTER)
    rows[-1] = text_row(name, centred, "projected")
    text("E08", "too steep", "not kept: oblique angle beyond 85°", insert=(1, 2, 0), height=1,
         rotation=45, extrusion=STEEP)
    text("E09", "on edge", "not kept: drawn on edge: its plan view is a segment", insert=(1, 2, 0),
         height=1, extrusion=EDGE)
    shape = handle(msp.add_shape("BOX", insert=(2, 2, 1), size=1.5,
                                 dxfattribs={"extrusion": DOWN, "xscale": 0.7,
                                             "rotation": 20}), "E0A")
    rows.append(text_row(name, shape, "projected"))

    block = doc.blocks.new("TAGGED")
    block.add_line((0, 0), (2, 0))
    attdef = handle(block.add_attdef("TAG", (0.5, 0.5, 1), "default",
                                     dxfattribs={"height": 0.4, "rotation": 10, "width": 0.9,
                                                 "extrusion": UP}), "E0B")
    rows.append(text_row(name, attdef, "projected"))
    ref = handle(msp.add_blockref("TAGGED", (0, 0, 0)), "E0C")
    attrib = ref.add_attrib("TAG", "value", (3, 1, 2),
                            dxfattribs={"height": 0.8, "rotation": 60, "oblique": 10,
                                        "text_generation_flag": 2, "extrusion": DOWN})
    handle(attrib, "E0D")
    rows.append(text_row(name, attrib, "projected"))
    if modern:
        mtext = handle(msp.add_mtext("paragraph", dxfattribs={"insert": (1, 1, 1),
                                                             "char_height": 0.5,
                                                             "extrusion": UP}), "E0E")
        rows.append([name, mtext.dxf.handle, "not kept: MTEXT glyphs cannot be slanted"]
                    + ["-"] * 8)
    if version == "R2018":
        multi = ref.add_attrib("NOTE", "two\\Plines", (1, 3, 0),
                               dxfattribs={"height": 0.5, "extrusion": UP})
        handle(multi, "E0F")
        embedded = msp.add_mtext("two\\Plines", dxfattribs={"insert": (1, 3, 0),
                                                             "char_height": 0.5,
                                                             "extrusion": UP})
        multi.embed_mtext(embedded)
        msp.delete_entity(embedded)
        rows.append([name, "E0F", "not kept: multi-line attribute text cannot be slanted"]
                    + ["-"] * 8)


def inserts(doc, version, rows, name):
    msp = doc.modelspace()
    block = doc.blocks.new("PART")
    block.add_line((0, 0), (3, 0))
    block.add_line((3, 0), (3, 1))
    block.add_circle((1, 0.5), 0.25)

    def insert(h, outcome, point, **attribs):
        entity = handle(msp.add_blockref("PART", point, dxfattribs=attribs), h)
        rows.append(insert_row(name, entity, outcome))
        return entity

    insert("F01", "projected", (2, 1, 3), xscale=2, yscale=3, extrusion=UP)
    insert("F02", "projected", (-1, 2, 0.5), rotation=90, xscale=-1, yscale=0.5, extrusion=DOWN)
    insert("F03", "projected", (0, 0, 2), rotation=180, extrusion=UP)
    insert("F04", "not kept: the block would be sheared: its axes do not run along the plane's "
           "slope", (1, 1, 1), rotation=30, extrusion=UP)
    insert("F05", "projected", (3, -1, 2), rotation=270, xscale=1.5, yscale=1.5, extrusion=DOWN,
           column_count=3, row_count=2, column_spacing=4, row_spacing=2.5)
    insert("F06", "not kept: drawn on edge: its plan view is a segment", (1, 1, 1), extrusion=EDGE)


def hatch_rows(name, hatch):
    ocs = OCS(hatch.dxf.extrusion)
    elevation = Vec3(hatch.dxf.elevation).z

    def at(x, y):
        return plan(ocs.to_wcs(Vec3(x, y, elevation)))

    def direction(x, y):
        return ocs.to_wcs(Vec3(x, y, 0))

    rows = []

    def add(kind, *numbers):
        rows.append([name, hatch.dxf.handle, kind] + [float(n) for n in numbers])

    for path in hatch.paths:
        if isinstance(path, PolylinePath):
            vertices = list(path.vertices)
            count = len(vertices) if path.is_closed else len(vertices) - 1
            for i in range(count):
                a, b = vertices[i], vertices[(i + 1) % len(vertices)]
                if a[2]:
                    center, start, end, radius = bulge_to_arc(a[:2], b[:2], a[2])
                    if end <= start:
                        end += 2 * math.pi
                    middle = Vec2(center) + Vec2.from_angle((start + end) / 2, radius)
                else:
                    middle = (Vec2(a[:2]) + Vec2(b[:2])) / 2
                add("edge", *at(a[0], a[1]), *at(b[0], b[1]), *at(middle.x, middle.y))
            continue
        for edge in path.edges:
            if isinstance(edge, LineEdge):
                s, e = edge.start, edge.end
                add("edge", *at(s.x, s.y), *at(e.x, e.y), *at((s.x + e.x) / 2, (s.y + e.y) / 2))
            elif isinstance(edge, ArcEdge):
                start, end = edge.start_angle, edge.end_angle
                if end <= start:
                    end += 360
                points = [Vec2(edge.center) + Vec2.from_deg_angle(a, edge.radius)
                          for a in (start, end, (start + end) / 2)]
                add("edge", *[c for p in points for c in at(p.x, p.y)])
            elif isinstance(edge, EllipseEdge):
                e = edge.construction_tool()
                start, end = e.start_param, e.end_param
                if end <= start:
                    end += 2 * math.pi
                points = list(e.vertices([start, end, (start + end) / 2]))
                add("edge", *[c for p in points for c in at(p.x, p.y)])
            elif isinstance(edge, SplineEdge):
                add("spline", *[c for p in edge.control_points for c in at(p[0], p[1])])
    if hatch.pattern:
        lines = hatch.pattern.lines
        first = direction(math.cos(math.radians(lines[0].angle)),
                          math.sin(math.radians(lines[0].angle)))
        turn = math.degrees(math.atan2(first.y, first.x)) - lines[0].angle
        add("pattern angle", (hatch.dxf.pattern_angle + turn) % 360)
        for line in lines:
            along = direction(math.cos(math.radians(line.angle)),
                              math.sin(math.radians(line.angle)))
            stretch = math.hypot(along.x, along.y)
            offset = direction(line.offset[0], line.offset[1])
            add("line", math.degrees(math.atan2(along.y, along.x)) % 360,
                *at(line.base_point[0], line.base_point[1]), offset.x, offset.y,
                *[d * stretch for d in line.dash_length_items])
    for seed in hatch.seeds:
        add("seed", *at(seed[0], seed[1]))
    return rows


def hatches(doc, version, rows, name):
    msp = doc.modelspace()
    if version == "R12":
        return
    patterned = handle(msp.add_hatch(dxfattribs={"extrusion": UP, "elevation": (0, 0, 2)}),
                       "D01")
    path = patterned.paths.add_edge_path()
    path.add_line((0, 0), (4, 0))
    path.add_arc((4, 2), 2, -90, 90)
    path.add_line((4, 4), (0, 4))
    path.add_ellipse((0, 2), major_axis=(0, 2), ratio=0.5, start_angle=0, end_angle=180)
    patterned.set_pattern_fill("ANSI33", angle=15, scale=0.5)
    patterned.set_seed_points([(1, 1)])
    rows.extend(hatch_rows(name, patterned))

    solid = handle(msp.add_hatch(dxfattribs={"extrusion": DOWN, "elevation": (0, 0, -1.5)}),
                   "D02")
    solid.paths.add_polyline_path([(0, 0, 0), (3, 0, 0.5), (3, 2, 0), (1, 3, -0.3)],
                                  is_closed=True)
    arcs = solid.paths.add_edge_path()
    arcs.add_arc((6, 1), 1, 0, 180, ccw=False)
    arcs.add_line((5, 1), (7, 1))
    curved = solid.paths.add_edge_path()
    curved.add_spline(control_points=[(8, 0), (9, 2), (11, 2), (12, 0)],
                      knot_values=[0, 0, 0, 0, 1, 1, 1, 1], weights=[1, 0.5, 0.5, 1], degree=3)
    curved.add_ellipse((10, 0), major_axis=(2, 0.5), ratio=0.3, start_angle=200,
                       end_angle=30, ccw=False)
    solid.set_seed_points([(1, 1), (6, 1.5)])
    rows.extend(hatch_rows(name, solid))

    square = handle(msp.add_hatch(dxfattribs={"extrusion": EDGE}), "D03")
    square.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)], is_closed=True)
    rows.append([name, "D03", "not kept: drawn on edge: its plan view is a segment"])


def main():
    if os.environ.get("PYTHONHASHSEED") != "0":
        # ezdxf writes the classes of a set: the same order each run takes the same hash seed
        os.execve(sys.executable, [sys.executable] + sys.argv,
                  dict(os.environ, PYTHONHASHSEED="0"))
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "shapes",
                                                                "tilted")
    os.makedirs(folder, exist_ok=True)
    ezdxf.options.write_fixed_meta_data_for_testing = True
    for kind, build in (("text", texts), ("insert", inserts), ("hatch", hatches)):
        rows = []
        for version in ("R12", "R2000", "R2018"):
            name = f"{kind}_{version.lower()}.dxf"
            if kind == "hatch" and version == "R12":
                continue
            doc = ezdxf.new(version)
            build(doc, version, rows, name)
            path = os.path.join(folder, name)
            doc.saveas(path)
            ezdxf.readfile(path)  # it must read back
        with open(os.path.join(folder, f"{kind}_plan.tsv"), "w", encoding="utf-8") as f:
            for row in rows:
                f.write("\t".join(x if isinstance(x, str) else repr(float(x)) for x in row))
                f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
