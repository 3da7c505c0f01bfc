#!/usr/bin/python3
"""Writes the drawings in tests/data/shapes/tilted/: circles, arcs, ellipses, solids, traces and
two-dimensional polylines drawn in tilted user coordinate systems (and some in planes standing
on edge), as R12, R2000 and R2018 drawings.

Beside each drawing NAME.dxf goes NAME.plan: for each entity, its handle and points of its plan
view (the entity seen from above, its world X and Y), worked out by ezdxf from the entity as
written: "HANDLE x y x y ...". The first and last points are the curve's ends; for SOLID and
TRACE the points are the four corners.

Usage: make_tilted_curves.py [FOLDER]   (default: tests/data/shapes/tilted beside this script)
"""

import math
import os
import sys

import ezdxf
from ezdxf.math import OCS, UCS, Vec3, bulge_to_arc

SAMPLES = 96


def ucs_tilted(origin, ux, uz):
    return UCS(origin=origin, ux=Vec3(ux).normalize(), uz=Vec3(uz).normalize())


# The planes: (name, UCS). Their Z axes lean 37, 62 and 80 degrees from world Z, one looks down,
# and one stands on edge (Z axis horizontal).
UCSS = [
    ("lean37", ucs_tilted((3, -2, 5), (1, 0.2, 0), (0.2, -0.6, 1.2))),
    ("lean62", ucs_tilted((-10, 4, 1), (0, 1, 0.3), (-1.7, 0.4, 1))),
    ("down80", ucs_tilted((2, 7, -3), (0.2, 1, 0), (1, -0.2, -0.18))),
    ("on_edge", ucs_tilted((1, 1, 0), (0, 0, 1), (0.6, 0.8, 0))),
]


def attributes(doc):
    if "DASHED" not in doc.linetypes:
        doc.linetypes.add("DASHED", pattern=[0.6, 0.5, -0.1])
    if "Tilted" not in doc.layers:
        doc.layers.add("Tilted", color=5)
    doc.appids.new("ACME_CAM")
    return {"layer": "Tilted", "color": 3, "linetype": "DASHED"}


def samples_ocs(ocs, elevation, points):
    return [ocs.to_wcs(Vec3(x, y, elevation)) for x, y in points]


def arc_points(center, radius, start, end, count):
    sweep = (end - start) % (2 * math.pi) or 2 * math.pi
    return [(center[0] + radius * math.cos(start + sweep * i / count),
             center[1] + radius * math.sin(start + sweep * i / count)) for i in range(count + 1)]


def polyline_points(points, closed):
    """Points along a polyline of (x, y, bulge), in its plane."""
    out = []
    count = len(points) if closed else len(points) - 1
    for i in range(count):
        x0, y0, bulge = points[i]
        x1, y1, _ = points[(i + 1) % len(points)]
        if bulge == 0:
            out += [(x0 + (x1 - x0) * k / 8, y0 + (y1 - y0) * k / 8) for k in range(8)]
        else:
            center, start, end, radius = bulge_to_arc((x0, y0), (x1, y1), bulge)
            arc = arc_points(center, radius, start, end, 24)
            if bulge < 0:
                arc.reverse()
            out += arc[:-1]
    last = points[0] if closed else points[-1]
    out.append((last[0], last[1]))
    return out


def plan_of(entity):
    """Points of the plan view of |entity| as ezdxf reads it."""
    kind = entity.dxftype()
    ocs = OCS(entity.dxf.extrusion)
    if kind in ("CIRCLE", "ARC"):
        if kind == "CIRCLE":
            start, end = 0, 2 * math.pi
        else:
            start, end = math.radians(entity.dxf.start_angle), math.radians(entity.dxf.end_angle)
        center = entity.dxf.center
        points = arc_points((center.x, center.y), entity.dxf.radius, start, end, SAMPLES)
        return samples_ocs(ocs, center.z, points)
    if kind == "ELLIPSE":
        e = entity.construction_tool()
        sweep = (e.end_param - e.start_param) % (2 * math.pi) or 2 * math.pi
        return list(e.vertices([e.start_param + sweep * i / SAMPLES for i in range(SAMPLES + 1)]))
    if kind in ("SOLID", "TRACE"):
        corners = [entity.dxf.get(name) for name in ("vtx0", "vtx1", "vtx2", "vtx3")]
        elevation = corners[0].z
        return samples_ocs(ocs, elevation, [(c.x, c.y) for c in corners])
    if kind == "LWPOLYLINE":
        points = [(x, y, b) for x, y, _, _, b in entity.get_points("xyseb")]
        return samples_ocs(ocs, entity.dxf.elevation, polyline_points(points, entity.closed))
    if kind == "POLYLINE":
        points = [(v.dxf.location.x, v.dxf.location.y, v.dxf.bulge) for v in entity.vertices]
        return samples_ocs(ocs, entity.dxf.elevation.z,
                           polyline_points(points, entity.is_closed))
    raise ValueError(kind)


def add_entities(doc, msp, version):
    extra = attributes(doc)
    for name, ucs in UCSS:
        m = ucs.matrix
        msp.add_circle((1.5, -0.5), 2.5, dxfattribs=extra).transform(m)
        msp.add_arc((0.5, 1), 3, 20, 250, dxfattribs=extra).transform(m)
        msp.add_arc((-2, 0), 1.25, 300, 45, dxfattribs=extra).transform(m)  # through 0 degrees
        msp.add_solid([(0, 0), (4, 0.5), (0.5, 3), (3.5, 2.5)], dxfattribs=extra).transform(m)
        msp.add_trace([(1, 1), (5, 1), (1, 1.5), (5, 1.5)], dxfattribs=extra).transform(m)
        bulged = [(0, 0, 0), (4, 0, 0.4), (4, 3, -1), (1, 3, 0), (0, 2, 0.25)]
        straight = [(0, 0, 0), (3, -1, 0), (5, 2, 0), (1, 4, 0)]
        if version != "R12":
            e = msp.add_ellipse((1, 2), (3, 1), 0.4, 0.3, 4.1, dxfattribs=extra)
            e.transform(m)
            msp.add_ellipse((0, 0), (0, 2), 0.7, dxfattribs=extra).transform(m)
            msp.add_lwpolyline(bulged, format="xyb", close=True, dxfattribs=extra).transform(m)
            msp.add_lwpolyline(bulged, format="xyb", dxfattribs=extra).transform(m)
            p = msp.add_lwpolyline(straight, format="xyb", dxfattribs=extra)
            p.dxf.const_width = 0.2
            p.transform(m)
        p = msp.add_polyline2d([(x, y) for x, y, _ in bulged], close=True, dxfattribs=extra)
        for vertex, (_, _, bulge) in zip(p.vertices, bulged):
            vertex.dxf.bulge = bulge
        p.transform(m)
        msp.add_polyline2d([(x, y) for x, y, _ in straight], dxfattribs=extra).transform(m)
    for entity in msp:
        entity.set_xdata("ACME_CAM", [(1000, "tool 3"), (1040, 0.25)])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "shapes", "tilted")
    ezdxf.options.write_fixed_meta_data_for_testing = True
    for version, name in (("R12", "tilted_r12"), ("R2000", "tilted_r2000"),
                          ("R2018", "tilted_r2018")):
        doc = ezdxf.new(version)
        add_entities(doc, doc.modelspace(), version)
        path = os.path.join(folder, name + ".dxf")
        doc.saveas(path)
        doc = ezdxf.readfile(path)  # the plan as the written file says
        with open(os.path.join(folder, name + ".plan"), "w", encoding="ascii") as plan:
            for entity in doc.modelspace():
                points = plan_of(entity)
                plan.write(entity.dxf.handle + " " + " ".join(
                    f"{p.x!r} {p.y!r}" for p in points) + "\n")


if __name__ == "__main__":
    main()
