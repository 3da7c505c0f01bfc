#!/usr/bin/python3
"""Writes the tilted drawings in tests/data/shapes/tilted/: entities drawn in user coordinate
systems whose Z axis is tilted, so that each is stored in an object coordinate system with a
tilted extrusion, one drawing per group of kinds and version:

  tilted_circle      a CIRCLE and a LINE across it (R2000 only: the README's picture)
  tilted_curves      CIRCLE, ARC, ELLIPSE (full and arcs)
  tilted_solids      SOLID (four corners and three), TRACE
  tilted_polylines   LWPOLYLINE with and without bulges and widths, 2D POLYLINE
  tilted_texts       TEXT with rotation, width factor, oblique angle, mirror flags, alignments;
                     ATTDEF, and ATTRIBs of a block reference
  tilted_inserts     INSERTs of a flat block, tilted (scaled evenly and not), a MINSERT, the
                     same block upright, and an upright INSERT of a block holding tilted content
  tilted_hatches     HATCHes with line, arc, ellipse and spline edges, a polyline path with
                     bulges, a pattern and seed points, and a solid one

each as R12 (AC1009; only the kinds R12 has, no hatches), R2000 and R2018: tilted_curves_r12.dxf
and so on. Every group draws its entities in four planes: a general tilt, a plane just off
the ground (its normal within 1/64 of Z, where the arbitrary axis algorithm turns), a vertical
plane (normal with Z = 0) and a plane tilted face down (normal with Z < 0, which turns
sweeps). Entities carry layers, colours, linetypes and extended data, which must come through.

It also writes checker/, which proves the sampled plan-view checker (plan_view.py sampled):
tilted_checker.dxf (a tilted CIRCLE, ARC, ELLIPSE arc, TEXT, LWPOLYLINEs with and without bulges
and a HATCH with a pattern), its projection
worked out here (tilted_checker_right.dxf, which the checker must accept) and projections
made wrong on purpose (tilted_checker_wrong_*.dxf, each of which it must reject).

With --binary TOOL (bench/dxf_to_binary) it writes the binary form of each R2000 and R2018
drawing to binary/; make_r12_binary.py writes that of each R12 drawing, with R12's one-byte
group codes. Handles are fixed, so running this again writes the same bytes.

Usage: make_tilted_fixtures.py [--binary DXF_TO_BINARY] [FOLDER]
       (default FOLDER: tests/data/shapes/tilted beside this script)
"""

import argparse
import math
import os
import subprocess
import sys

import ezdxf
from ezdxf.math import UCS, Vec3

# The planes: a point of origin and the normal of the plane (the extrusion), and how far the
# user's X axis is turned in it.
PLANES = {
    "general": ((2, -1, 3), Vec3(0.3, -0.5, 0.8).normalize(), 20),
    "near": ((-12, 4, 1.5), Vec3(1 / 100, -1 / 80, 1).normalize(), -35),
    "vertical": ((10, 12, -2), Vec3(0.6, 0.8, 0), 10),
    "face down": ((-8, -10, 4), Vec3(-0.4, 0.2, -0.9).normalize(), 70),
}
VERSIONS = {"r12": "R12", "r2000": "R2000", "r2018": "R2018"}
APP = "VANTREL_TEST"


def ucs_of(name):
    origin, normal, turn = PLANES[name]
    # any X axis in the plane, turned by the plane's own angle
    seed = Vec3(0, 0, 1) if abs(normal.z) < 0.9 else Vec3(1, 0, 0)
    ux = seed.cross(normal).normalize()
    uy = normal.cross(ux)
    a = math.radians(turn)
    ux, uy = ux * math.cos(a) + uy * math.sin(a), uy * math.cos(a) - ux * math.sin(a)
    return UCS(origin=origin, ux=ux, uy=uy)


class Handles:
    """Gives the entities of a drawing fixed handles, in the order they are made."""

    def __init__(self, doc, first):
        self.doc = doc
        self.next = first

    def __call__(self, entity):
        db = self.doc.entitydb
        value = f"{self.next:X}"
        self.next += 1
        del db[entity.dxf.handle]
        entity.dxf.handle = value
        db[value] = entity
        for owned in getattr(entity, "attribs", []):
            owned.dxf.owner = value
            self(owned)
        if entity.dxftype() == "POLYLINE":
            for vertex in entity.vertices:
                vertex.dxf.owner = value
                self(vertex)
            entity.seqend.dxf.owner = value
            self(entity.seqend)
        return entity


def new_drawing(version):
    ezdxf.options.write_fixed_meta_data_for_testing = True  # no dates or GUIDs of the moment
    doc = ezdxf.new(version, setup=["linetypes"])
    doc.layers.add("TILTED", color=3)
    if APP not in doc.appids:
        doc.appids.new(APP)
    return doc


def exact_extrusion(entity, plane):
    """Gives the entity (and its attributes) the plane's normal as written above, where the
    transform left it off by a rounding (a vertical plane's Z of 1e-17)."""
    normal = PLANES[plane][1]
    for part in [entity] + list(getattr(entity, "attribs", [])):
        if part.dxf.is_supported("extrusion") and \
                (Vec3(part.dxf.get("extrusion", (0, 0, 1))) - normal).magnitude < 1e-9:
            part.dxf.extrusion = normal


def place(entity, plane, fix, number):
    """Puts an entity drawn in plane coordinates into the plane, with a layer, a colour, a
    linetype and extended data of its own, and a fixed handle."""
    entity.transform(ucs_of(plane).matrix)
    exact_extrusion(entity, plane)
    entity.dxf.layer = "TILTED"
    entity.dxf.color = 1 + number % 6
    entity.dxf.linetype = "DASHED" if number % 2 else "CONTINUOUS"
    entity.set_xdata(APP, [(1000, f"{plane} {number}"), (1040, 1.5 * number)])
    return fix(entity)


def curves(doc, fix, r12):
    msp = doc.modelspace()
    n = 0
    for plane in PLANES:
        n += 1
        place(msp.add_circle((1, 2), 1.75), plane, fix, n)
        n += 1
        place(msp.add_arc((-2, 1), 2.5, 300, 75), plane, fix, n)  # across 0 degrees
        n += 1
        place(msp.add_arc((3, -2), 1.2, 100, 250), plane, fix, n)
        if not r12:
            n += 1
            place(msp.add_ellipse((0, 4), major_axis=(2.5, 1), ratio=0.45), plane, fix, n)
            n += 1
            place(msp.add_ellipse((-3, -3), major_axis=(0, 1.5), ratio=0.7, start_param=5.2,
                                  end_param=1.3), plane, fix, n)


def solids(doc, fix, r12):
    msp = doc.modelspace()
    n = 0
    for plane in PLANES:
        n += 1
        place(msp.add_solid([(0, 0), (3, 0), (0, 2), (3.5, 2.5)]), plane, fix, n)
        n += 1
        place(msp.add_solid([(-1, -1), (-4, -1), (-2, -3)]), plane, fix, n)  # three corners
        n += 1
        place(msp.add_trace([(1, -2), (5, -2), (1, -1.5), (5, -1.2)]), plane, fix, n)


def polylines(doc, fix, r12):
    msp = doc.modelspace()
    n = 0
    for plane in PLANES:
        if not r12:
            n += 1
            place(msp.add_lwpolyline([(0, 0), (3, 1), (4, 4), (1, 5)],
                                     dxfattribs={"elevation": 0.75}), plane, fix, n)
            n += 1
            place(msp.add_lwpolyline([(0, 0, 0.4), (4, 0, 0), (4, 3, -1), (0, 3, 0.25)],
                                     format="xyb", close=True), plane, fix, n)
            n += 1
            place(msp.add_lwpolyline([(-1, -1, 0.2, 0.6, 0), (-5, -1, 0.6, 0.1, 0.5),
                                      (-5, -4, 0, 0, 0)], format="xyseb"), plane, fix, n)
            n += 1
            place(msp.add_lwpolyline([(2, -2), (6, -2), (6, -5)],
                                     dxfattribs={"const_width": 0.3}), plane, fix, n)
        n += 1
        poly = msp.add_polyline2d([(0, 6, 0, 0, 0.5), (3, 6, 0.2, 0.2, 0), (3, 9, 0, 0, -0.6),
                                   (0, 8, 0, 0, 0)], format="xyseb", close=True)
        place(poly, plane, fix, n)
        n += 1
        place(msp.add_polyline2d([(-2, 6), (-6, 7), (-5, 10)]), plane, fix, n)


def add_text(msp, text, **attribs):
    return msp.add_text(text, dxfattribs=attribs)


def texts(doc, fix, r12):
    msp = doc.modelspace()
    block = doc.blocks.new("TAG")
    block.add_circle((0, 0), 0.5)
    block.add_attdef("NUMBER", (0.6, 0), dxfattribs={"height": 0.4, "rotation": 10})
    n = 0
    for plane in PLANES:
        n += 1
        place(add_text(msp, "plain", insert=(0, 0), height=0.5), plane, fix, n)
        n += 1
        place(add_text(msp, "turned", insert=(2, 1), height=0.6, rotation=30), plane, fix, n)
        n += 1
        place(add_text(msp, "narrow", insert=(-3, 2), height=0.5, width=0.7, rotation=-20),
              plane, fix, n)
        n += 1
        place(add_text(msp, "slanted", insert=(1, -2), height=0.5, oblique=15, width=1.3),
              plane, fix, n)
        n += 1
        place(add_text(msp, "backwards", insert=(-2, -3), height=0.4, text_generation_flag=2,
                       rotation=45), plane, fix, n)
        n += 1
        place(add_text(msp, "upside down", insert=(4, 3), height=0.4, text_generation_flag=4,
                       oblique=-10), plane, fix, n)
        n += 1
        place(add_text(msp, "centred", insert=(0, 4), align_point=(0, 4), halign=1, valign=2,
                       height=0.5, rotation=15), plane, fix, n)
        n += 1
        place(add_text(msp, "right", insert=(5, -1), align_point=(5, -1), halign=2, valign=3,
                       height=0.3, width=0.8), plane, fix, n)
        n += 1
        place(add_text(msp, "fitted", insert=(-5, 5), align_point=(-1, 6), halign=5,
                       height=0.5), plane, fix, n)
        n += 1
        place(msp.add_attdef("LOOSE", (3, 5), dxfattribs={"height": 0.35, "rotation": 5,
                                                          "oblique": 12}), plane, fix, n)
        n += 1
        ref = msp.add_blockref("TAG", (-4, -5), dxfattribs={"rotation": 25})
        ref.add_auto_attribs({"NUMBER": str(n)})
        place(ref, plane, fix, n)


def inserts(doc, fix, r12):
    msp = doc.modelspace()
    flat = doc.blocks.new("FLAT", base_point=(0.5, 0.25))
    flat.add_line((0, 0), (2, 0))
    flat.add_circle((1, 1), 0.75)
    flat.add_arc((0, 2), 1, 0, 120)
    flat.add_text("in a block", dxfattribs={"insert": (0, -0.5), "height": 0.25})
    if r12:
        flat.add_polyline2d([(0, 0, 0, 0, 0.3), (2, 1, 0, 0, 0), (1, 3, 0, 0, 0)], format="xyseb")
    else:
        flat.add_lwpolyline([(0, 0, 0.3), (2, 1, 0), (1, 3, 0)], format="xyb")
    inside = doc.blocks.new("TILTED_INSIDE")
    circle = inside.add_circle((1, 1), 1.25)
    circle.transform(ucs_of("general").matrix)
    exact_extrusion(circle, "general")
    n = 0
    for plane in PLANES:
        n += 1
        place(msp.add_blockref("FLAT", (0, 0), dxfattribs={"rotation": 30, "xscale": 1.5,
                                                           "yscale": 1.5, "zscale": 1.5}),
              plane, fix, n)
        n += 1
        place(msp.add_blockref("FLAT", (5, 1), dxfattribs={"xscale": 2, "yscale": 0.5,
                                                           "rotation": -15}), plane, fix, n)
        n += 1
        ref = msp.add_blockref("FLAT", (-6, -2), dxfattribs={"rotation": 10})
        ref.dxf.column_count, ref.dxf.row_count = 2, 3
        ref.dxf.column_spacing, ref.dxf.row_spacing = 3.5, 4
        place(ref, plane, fix, n)
    fix(msp.add_blockref("FLAT", (20, 20), dxfattribs={"rotation": 45}))  # upright
    fix(msp.add_blockref("TILTED_INSIDE", (-20, 15)))  # upright, tilted content


def hatches(doc, fix, r12):
    msp = doc.modelspace()
    n = 0
    for plane in PLANES:
        n += 1
        hatch = msp.add_hatch()
        path = hatch.paths.add_edge_path()
        path.add_line((0, 0), (6, 0))
        path.add_arc((6, 1.5), 1.5, -90, 90)
        path.add_ellipse((3, 3), major_axis=(3, 0), ratio=0.4, start_angle=0, end_angle=180)
        path.add_spline(control_points=[(0, 3), (-1, 2), (-1, 1), (0, 0)],
                        knot_values=[0, 0, 0, 0, 1, 1, 1, 1], degree=3)
        hatch.set_pattern_fill("ANSI31", scale=0.5, angle=10)
        hatch.set_seed_points([(2, 1)])
        place(hatch, plane, fix, n)
        n += 1
        hatch = msp.add_hatch()
        hatch.paths.add_polyline_path([(0, -2, 0), (4, -2, 0.5), (4, -5, 0), (0, -5, -0.3)],
                                      is_closed=True)
        hatch.set_pattern_fill("ANSI37", scale=0.8, angle=-25)
        place(hatch, plane, fix, n)
        n += 1
        hatch = msp.add_hatch()
        hatch.paths.add_polyline_path([(-2, 0), (-5, 0), (-3, 3)])
        hatch.set_seed_points([(-3, 1)])
        place(hatch, plane, fix, n)


def circle(doc, fix, r12):
    """The README's picture: a circle in the general plane and a diameter of it (a LINE, whose
    coordinates are the world's, so that every collapse leaves it where it was)."""
    msp = doc.modelspace()
    place(msp.add_circle((0, 0), 4), "general", fix, 0)  # red, continuous
    m = ucs_of("general").matrix
    fix(msp.add_line(m.transform(Vec3(-4, 0, 0)), m.transform(Vec3(4, 0, 0))))


GROUPS = {
    "tilted_circle": circle,
    "tilted_curves": curves,
    "tilted_solids": solids,
    "tilted_polylines": polylines,
    "tilted_texts": texts,
    "tilted_inserts": inserts,
    "tilted_hatches": hatches,
}
NOT_IN_R12 = {"tilted_hatches"}


# --- The checker's proof: a projection worked out here, and wrong ones -----------------------

def plan_linear(ocs):
    """The plan map of an object coordinate system: its origin and the images of its X and Y
    unit vectors, seen from above."""
    ex, ey = ocs.to_wcs(Vec3(1, 0, 0)), ocs.to_wcs(Vec3(0, 1, 0))
    return Vec3(ex.x, ex.y, 0), Vec3(ey.x, ey.y, 0)


def plan_point(ocs, x, y, elevation):
    p = ocs.to_wcs(Vec3(x, y, elevation))
    return Vec3(p.x, p.y, 0)


def ellipse_of(centre, a, b):
    """The ELLIPSE (centre, major axis, ratio) through centre + a cos t + b sin t, and the
    parameter of a plan point on it."""
    # the longest half diameter lies where |a cos t + b sin t| is largest
    top = 0.5 * math.atan2(2 * a.dot(b), a.magnitude_square - b.magnitude_square)
    major = a * math.cos(top) + b * math.sin(top)
    ratio = (a * -math.sin(top) + b * math.cos(top)).magnitude / major.magnitude
    minor = Vec3(-major.y, major.x, 0) * ratio  # the minor axis of a flat ELLIPSE

    def parameter(p):
        d = p - centre
        return math.atan2(d.dot(minor) / minor.magnitude_square,
                          d.dot(major) / major.magnitude_square) % math.tau

    return major, ratio, parameter


def checker_input(doc):
    fix = Handles(doc, 0xA01)
    msp = doc.modelspace()
    place(msp.add_circle((1, 2), 1.75), "general", fix, 1)
    place(msp.add_arc((-2, 1), 2.5, 300, 75), "face down", fix, 2)
    place(msp.add_ellipse((0, 4), major_axis=(2.5, 1), ratio=0.45, start_param=0.4,
                          end_param=2.9), "general", fix, 3)
    place(add_text(msp, "slanted", insert=(1, -2), height=0.5, oblique=15, width=0.6,
                   rotation=20), "general", fix, 4)
    place(msp.add_lwpolyline([(0, 0), (3, 1), (4, 4), (1, 5)], dxfattribs={"elevation": 0.75}),
          "general", fix, 5)
    place(msp.add_lwpolyline([(-1, -4, 0.4), (2, -5, 0), (3, -2, -0.6), (0, -1, 0)],
                             format="xyb", close=True, dxfattribs={"elevation": -0.5}),
          "face down", fix, 6)
    hatch = msp.add_hatch()
    hatch.paths.add_polyline_path([(-6, -2), (-2, -2), (-2, 1), (-5, 2)])
    hatch.set_pattern_fill("ANSI33", scale=0.5, angle=10)
    hatch.set_seed_points([(-4, 0)])
    place(hatch, "general", fix, 7)


def bulge_spline(vertices, closed):
    """A polyline given as (x, y, bulge), every bulge below 1, as the control points, weights
    and knots of a rational quadratic B-spline that is exactly the same curve: each segment one
    rational Bezier piece, an arc's middle control point where the tangents at its ends meet and
    weighted by the cosine of half its sweep."""
    n = len(vertices)
    points, weights = [Vec3(vertices[0][0], vertices[0][1], 0)], [1.0]
    for i in range(n if closed else n - 1):
        p1 = Vec3(vertices[i][0], vertices[i][1], 0)
        p2 = Vec3(vertices[(i + 1) % n][0], vertices[(i + 1) % n][1], 0)
        half = 2.0 * math.atan(vertices[i][2])  # half the sweep, with its sign
        chord = p2 - p1
        side = Vec3(chord.y, -chord.x, 0) / chord.magnitude
        points += [(p1 + p2) * 0.5 + side * (chord.magnitude / 2.0 * math.tan(half)), p2]
        weights += [math.cos(half), 1.0]
    pieces = (len(points) - 1) // 2
    knots = [0.0] * 3 + [float(k) for k in range(1, pieces) for _ in (0, 1)] + [float(pieces)] * 3
    return points, weights, knots


def projected(source, wrong=None):
    """The projection of the checker's input, worked out with ezdxf, with one thing made wrong
    when asked: "ratio" (an ellipse's ratio off by 1e-6), "axis" (an axis turned by 0.001
    degree), "sweep" (an arc over the other side), "oblique" (a text's oblique angle read as
    slanting before the width factor stretches), "mirror" (a text upside down), "vertex" (a
    polyline vertex off by 1e-6), "weight" (a weight of the SPLINE a polyline with bulges became
    off by 1e-6), "pattern" (a hatch's pattern lines turned by 0.001 degree) or "flat" (a centre
    left above the ground)."""
    doc = new_drawing("R2000")
    msp = doc.modelspace()
    for entity in source.modelspace():
        t = entity.dxftype()
        dxf = entity.dxf
        ocs = entity.ocs()
        common = {"layer": dxf.layer, "color": dxf.color, "linetype": dxf.linetype}
        if t in ("CIRCLE", "ARC", "ELLIPSE"):
            if t == "ELLIPSE":
                e = entity.construction_tool()
                centre = Vec3(e.center.x, e.center.y, 0)
                a = Vec3(e.major_axis.x, e.major_axis.y, 0)
                b = Vec3(e.minor_axis.x, e.minor_axis.y, 0)
                ends = [centre + a * math.cos(s) + b * math.sin(s)
                        for s in (e.start_param, e.end_param)]
                turns = 1.0
            else:
                ex, ey = plan_linear(ocs)
                centre = plan_point(ocs, dxf.center.x, dxf.center.y, dxf.center.z)
                a, b = ex * dxf.radius, ey * dxf.radius
                angles = [0.0, 0.0] if t == "CIRCLE" else [math.radians(dxf.start_angle),
                                                           math.radians(dxf.end_angle)]
                ends = [centre + a * math.cos(s) + b * math.sin(s) for s in angles]
                turns = ex.x * ey.y - ex.y * ey.x  # negative when the plan map mirrors
            major, ratio, parameter = ellipse_of(centre, a, b)
            start, end = (0.0, math.tau) if t == "CIRCLE" else [parameter(p) for p in ends]
            if turns < 0:
                start, end = end, start
            if wrong == "ratio":
                ratio += 1e-6
            if wrong == "axis":
                r = math.radians(0.001)
                major = Vec3(major.x * math.cos(r) - major.y * math.sin(r),
                             major.x * math.sin(r) + major.y * math.cos(r), 0)
            if wrong == "sweep" and t == "ARC":
                start, end = end, start
            new = msp.add_ellipse(centre + Vec3(0, 0, 1 if wrong == "flat" else 0),
                                  major_axis=major, ratio=ratio, start_param=start,
                                  end_param=end, dxfattribs=common)
        elif t == "TEXT":
            ex, ey = plan_linear(ocs)
            h, wf = dxf.height, dxf.width
            ob = math.tan(math.radians(dxf.oblique))
            r = math.radians(dxf.rotation)
            # the glyph map's columns in the text's plane, then in the plan
            gx = Vec3(math.cos(r), math.sin(r), 0) * (h * wf)
            gy = Vec3(math.cos(r), math.sin(r), 0) * (h * ob) + \
                Vec3(-math.sin(r), math.cos(r), 0) * h
            px = ex * gx.x + ey * gx.y
            py = ex * gy.x + ey * gy.y
            rotation = math.atan2(px.y, px.x)
            c, s = math.cos(rotation), math.sin(rotation)
            along, up = py.x * c + py.y * s, -py.x * s + py.y * c
            upside_down = up < 0
            height = abs(up)
            slant = along / height if not upside_down else along / height
            width = px.magnitude / height
            oblique = math.degrees(math.atan(slant))
            if wrong == "oblique":
                oblique = math.degrees(math.atan(slant / width))
            if wrong == "mirror":
                upside_down = not upside_down
            insert = plan_point(ocs, dxf.insert.x, dxf.insert.y, dxf.insert.z)
            new = msp.add_text(dxf.text, dxfattribs=dict(
                common, insert=insert, height=height, width=width, oblique=oblique,
                rotation=math.degrees(rotation), text_generation_flag=4 if upside_down else 0))
        elif t == "LWPOLYLINE" and not any(b for _, _, b in entity.get_points("xyb")):
            points = [plan_point(ocs, x, y, dxf.elevation) for x, y in entity.get_points("xy")]
            if wrong == "vertex":
                points[2] += Vec3(1e-6, 0, 0)
            new = msp.add_lwpolyline([(p.x, p.y) for p in points], dxfattribs=common)
        elif t == "LWPOLYLINE":  # with bulges: a rational SPLINE
            points, weights, knots = bulge_spline(list(entity.get_points("xyb")), entity.closed)
            points = [plan_point(ocs, p.x, p.y, dxf.elevation) for p in points]
            if wrong == "weight":
                weights[1] += 1e-6  # the first arc's
            new = msp.add_rational_spline(points, weights, degree=2, knots=knots,
                                          dxfattribs=common)
        elif t == "HATCH":
            ex, ey = plan_linear(ocs)
            elevation = dxf.elevation.z
            new = msp.add_hatch(dxfattribs=common)
            new.paths.add_polyline_path([plan_point(ocs, v[0], v[1], elevation).vec2
                                         for v in entity.paths[0].vertices], is_closed=True)
            lines = []
            for line in entity.pattern.lines:
                a = math.radians(line.angle)
                along = ex * math.cos(a) + ey * math.sin(a)
                angle = math.degrees(math.atan2(along.y, along.x))
                if wrong == "pattern":
                    angle += 0.001
                base = plan_point(ocs, line.base_point.x, line.base_point.y, elevation)
                offset = ex * line.offset.x + ey * line.offset.y
                lines.append((angle, base.vec2, offset.vec2,
                              [d * along.magnitude for d in line.dash_length_items]))
            new.set_pattern_fill(dxf.pattern_name, color=dxf.color, definition=lines)
            new.set_seed_points([tuple(plan_point(ocs, s[0], s[1], elevation).vec2)
                                 for s in entity.seeds])
        else:
            raise ValueError(t)
        del doc.entitydb[new.dxf.handle]
        new.dxf.handle = dxf.handle
        doc.entitydb[dxf.handle] = new
    return doc


WRONG = ["ratio", "axis", "sweep", "oblique", "mirror", "vertex", "weight", "pattern", "flat"]


def save(doc, path):
    doc.entitydb.handles.reset("2000")  # beyond the fixed handles
    doc.saveas(path)
    ezdxf.readfile(path)  # must read back
    print(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", metavar="DXF_TO_BINARY")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("folder", nargs="?",
                        default=os.path.join(here, "..", "data", "shapes", "tilted"))
    args = parser.parse_args()
    os.makedirs(os.path.join(args.folder, "checker"), exist_ok=True)
    if args.binary:
        os.makedirs(os.path.join(args.folder, "binary"), exist_ok=True)
    for name, make in GROUPS.items():
        for suffix, version in VERSIONS.items():
            if name == "tilted_circle" and suffix != "r2000":
                continue
            if suffix == "r12" and name in NOT_IN_R12:
                continue
            doc = new_drawing(version)
            make(doc, Handles(doc, 0xA01), suffix == "r12")
            path = os.path.join(args.folder, f"{name}_{suffix}.dxf")
            save(doc, path)
            if args.binary and suffix != "r12":
                binary = os.path.join(args.folder, "binary", f"{name}_{suffix}.dxf")
                subprocess.run([args.binary, path, binary], check=True,
                               stdout=subprocess.DEVNULL)
                ezdxf.readfile(binary)
                print(binary)
    source = new_drawing("R2000")
    checker_input(source)
    save(source, os.path.join(args.folder, "checker", "tilted_checker.dxf"))
    save(projected(source), os.path.join(args.folder, "checker", "tilted_checker_right.dxf"))
    for wrong in WRONG:
        save(projected(source, wrong),
             os.path.join(args.folder, "checker", f"tilted_checker_wrong_{wrong}.dxf"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
