#!/usr/bin/python3
"""Compares the plan views of two DXF drawings, entity by entity.

The plan view of an entity is where it lies when the drawing is seen from above: its world
coordinates projected to Z = 0. It is worked out from geometry alone (ezdxf reads the files and
converts object coordinates to world coordinates), so it says nothing about how a drawing was
rewritten, only whether its entities still lie where they lay.

Each entity becomes a handful of features: points, vectors and lengths in the XY plane, sets of
points whose order does not matter (the two ends of an arc), point sequences that may run
either way (a polyline), and discrete values that must be equal (a text's alignment). Two
entities have the same plan view when every feature agrees within the tolerance, which is
1e-9 times the input drawing's size (the diagonal of the box around its points).

Entities are matched between the files by handle (ezdxf gives entities without one a handle in
file order, so that is matching by order). Entities seen through an INSERT (nested blocks too,
MINSERT cells, DIMENSION blocks) are matched by the INSERT's key and their place in the block;
block definitions are also compared in their own coordinates.

Usage:
  plan_view.py same INPUT OUTPUT    every entity's plan view must match (those that cannot be kept are left
                                    out); prints each mismatch; status 1 if there is any
  plan_view.py moved INPUT OUTPUT [--strict]
                                    lists every entity with how far it moved; with --strict,
                                    status 1 unless exactly the mirrored entities moved
  plan_view.py unkept INPUT         prints the entities whose shape no rewriting of values can
                                    keep: a tilted extrusion (neither (0,0,1) nor (0,0,-1)) on an
                                    entity drawn in its own coordinate system, or (0,0,-1) on one
                                    whose mirror image no value can describe (MTEXT's glyphs, a
                                    dimension's block); status 0 if there are any, 3 if none

"mirrored" means an entity whose shape is drawn in an object coordinate system with
extrusion (0,0,-1), or one seen through such an INSERT or holding such an entity; "tilted" means
one with any other extrusion than (0,0,1) and (0,0,-1), or seen through a tilted INSERT.
Status 2 means the files could not be read.
"""

import argparse
import itertools
import math
import sys

import ezdxf
from ezdxf.entities.boundary_paths import (ArcEdge, EllipseEdge, LineEdge, PolylinePath,
                                          SplineEdge)
from ezdxf.entities.text import text_transformation_matrix
from ezdxf.math import OCS, Vec2, Vec3

RELATIVE_TOLERANCE = 1e-9

# Entity types whose shape depends on the extrusion: their coordinates or their orientation are
# given in the object coordinate system. The others hold world coordinates; for them the
# extrusion only gives the direction of the thickness.
OCS_TYPES = {
    "CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "TEXT", "ATTRIB", "ATTDEF", "MTEXT",
    "INSERT", "SOLID", "TRACE", "HATCH", "MPOLYGON", "SHAPE", "DIMENSION", "ARC_DIMENSION",
}

# Types that have no plan view here; they are listed with a note.
NO_PLAN_VIEW = {
    "3DSOLID": "ACIS body", "REGION": "ACIS body", "BODY": "ACIS body", "SURFACE": "ACIS body",
    "VIEWPORT": "a viewport, not drawing content", "OLE2FRAME": "embedded object",
    "ACAD_PROXY_ENTITY": "proxy", "SEQEND": None, "VERTEX": None,
}


class View:
    """The plan view of one entity: named features and what kind of entity it is."""

    def __init__(self, key, dxftype, kind):
        self.key = key
        self.dxftype = dxftype
        self.kind = kind  # "flat", "mirrored" or "tilted"
        self.features = {}
        self.note = None
        self.embeds_mtext = False  # a multi-line attribute, drawn by the MTEXT it embeds

    def label(self):
        return f"{self.dxftype} {self.key}"

    def point(self, name, p):
        self.features[name] = ("point", Vec2(p))

    def vector(self, name, v):
        self.features[name] = ("vector", Vec2(v))

    def length(self, name, value):
        self.features[name] = ("length", float(value))

    def same(self, name, value):
        self.features[name] = ("same", value)

    def point_set(self, name, points):
        self.features[name] = ("set", [Vec2(p) for p in points])

    def sequence(self, name, points, closed):
        self.features[name] = ("sequence", [Vec2(p) for p in points], bool(closed))

    def points(self):
        """The points of this view, for the drawing's size."""
        for feature in self.features.values():
            if feature[0] == "point":
                yield feature[1]
            elif feature[0] in ("set", "sequence"):
                yield from feature[1]


# Entities whose points are world coordinates: a tilted extrusion does not change their plan
# view (it only sets the direction of their thickness, which the collapse sets to 0).
WORLD_TYPES = {"LINE", "POINT", "3DFACE", "SPLINE", "XLINE", "RAY", "LEADER", "MLINE", "IMAGE",
               "WIPEOUT", "HELIX", "3DSOLID", "BODY", "REGION"}
# Entities that cannot be mirrored by rewriting values: MTEXT and TOLERANCE would have to read
# backwards, a dimension is drawn by a block of its own.
UNKEEPABLE_MIRRORED = {"MTEXT", "TOLERANCE", "DIMENSION", "ARC_DIMENSION",
                       "LARGE_RADIAL_DIMENSION", "MPOLYGON", "MULTILEADER", "MLEADER"}


def left_out(view):
    """Why the collapse cannot keep this view's shape, or None when it must."""
    if view.kind == "tilted" and view.dxftype not in WORLD_TYPES:
        return "tilted"
    if view.kind == "mirrored" and (view.dxftype in UNKEEPABLE_MIRRORED or view.embeds_mtext):
        return "mirrored, and no value can mirror it"
    return None


def extrusion_kind(extrusion):
    # The plane is the direction's, whatever its length, as the object coordinate system is
    # built from the direction made a unit vector.
    if Vec3(extrusion).magnitude == 0:
        return "tilted"
    x, y, z = Vec3(extrusion).normalize()
    if x == 0 and y == 0 and z == 1:
        return "flat"
    if x == 0 and y == 0 and z == -1:
        return "mirrored"
    return "tilted"


def combine(kind, other):
    """The kind of an entity seen through something of another kind."""
    if "tilted" in (kind, other):
        return "tilted"
    if "mirrored" in (kind, other):
        return "mirrored"
    return "flat"


def own_kind(entity):
    if entity.dxftype() not in OCS_TYPES or not entity.dxf.is_supported("extrusion"):
        return "flat"
    kind = extrusion_kind(Vec3(entity.dxf.get("extrusion", (0, 0, 1))))
    if kind == "mirrored" and entity.dxftype() == "ELLIPSE":
        # An ELLIPSE holds world coordinates; its extrusion only turns the minor axis, which
        # a full ellipse does not show.
        dxf = entity.dxf
        if sweep(dxf.start_param, dxf.end_param, math.tau) > math.tau - 1e-12:
            return "flat"
    return kind


def sweep(start, end, full):
    """The counter-clockwise span from start to end, in the same unit as full."""
    span = (end - start) % full
    return full if span == 0 else span


def ocs_of(entity):
    return OCS(entity.dxf.get("extrusion", (0, 0, 1)))


def bulge_midpoint(p1, p2, bulge):
    """The middle of the arc from p1 to p2 with the given bulge (a straight segment's middle)."""
    mid = (p1 + p2) * 0.5
    d = p2 - p1
    return mid + Vec2(d.y, -d.x) * (bulge / 2.0)


def vertex_path(ocs, elevation, vertices, closed):
    """Vertices (x, y, bulge) in object coordinates as a sequence: each vertex followed by the
    middle of the segment that starts there."""
    points = []
    n = len(vertices)
    for i, (x, y, bulge) in enumerate(vertices):
        p = Vec2(x, y)
        points.append(ocs.to_wcs(Vec3(p.x, p.y, elevation)))
        if i + 1 < n or (closed and n > 1):
            nx, ny, _ = vertices[(i + 1) % n]
            m = bulge_midpoint(p, Vec2(nx, ny), bulge)
            points.append(ocs.to_wcs(Vec3(m.x, m.y, elevation)))
    return points


def ocs_arc_features(view, prefix, ocs, elevation, center, radius, start_deg, end_deg):
    """Centre, radius, the two ends as a pair and the middle of the sweep of an arc given in
    object coordinates, counter-clockwise from start to end."""
    cx, cy = center[0], center[1]

    def at(deg):
        a = math.radians(deg)
        return ocs.to_wcs(Vec3(cx + radius * math.cos(a), cy + radius * math.sin(a), elevation))

    view.point(prefix + "centre", ocs.to_wcs(Vec3(cx, cy, elevation)))
    view.length(prefix + "radius", radius)
    span = sweep(start_deg, end_deg, 360.0)
    if span < 360.0:
        view.point_set(prefix + "ends", [at(start_deg), at(end_deg)])
        view.point(prefix + "middle", at(start_deg + span / 2.0))


def ellipse_features(view, prefix, center, major, minor, start, end):
    """An ellipse in world coordinates, P(t) = centre + major cos t + minor sin t, counter-
    clockwise from start to end."""

    def at(t):
        return center + major * math.cos(t) + minor * math.sin(t)

    view.point(prefix + "centre", center)
    view.point_set(prefix + "major axis", [center + major, center - major])
    view.point_set(prefix + "minor axis", [center + minor, center - minor])
    span = sweep(start, end, math.tau)
    if abs(span - math.tau) > 1e-12:
        view.point_set(prefix + "ends", [at(start), at(end)])
        view.point(prefix + "middle", at(start + span / 2.0))


def text_features(view, entity):
    """The frame the glyphs are drawn in: where it stands, its baseline and up directions
    (scaled by the height, mirror flags and width factor included) and the alignment."""
    dxf = entity.dxf
    m = text_transformation_matrix(entity)
    height = dxf.get("height", 1.0)
    view.point("anchor", m.transform(Vec3(0, 0, 0)))
    view.vector("baseline", m.transform_direction(Vec3(height, 0, 0)))
    view.vector("up", m.transform_direction(Vec3(0, height, 0)))
    align, p1, p2 = entity.get_placement()
    view.same("alignment", align.name)
    ocs = entity.ocs()
    view.point("insert", ocs.to_wcs(Vec3(dxf.insert)))
    if dxf.hasattr("align_point") and align.name != "LEFT":
        view.point("alignment point", ocs.to_wcs(Vec3(dxf.align_point)))
    view.same("text", entity.dxf.get("text", ""))


def hatch_features(view, entity):
    ocs = entity.ocs()
    elevation = Vec3(entity.dxf.get("elevation", (0, 0, 0))).z
    view.same("paths", len(entity.paths))
    for i, path in enumerate(entity.paths):
        prefix = f"path {i} "
        if isinstance(path, PolylinePath):
            vertices = [(v[0], v[1], v[2]) for v in path.vertices]
            view.sequence(prefix + "polyline", vertex_path(ocs, elevation, vertices,
                                                           path.is_closed), path.is_closed)
            continue
        view.same(prefix + "edges", len(path.edges))
        for j, edge in enumerate(path.edges):
            eprefix = f"{prefix}edge {j} "
            if isinstance(edge, LineEdge):
                view.point_set(eprefix + "line", [
                    ocs.to_wcs(Vec3(edge.start[0], edge.start[1], elevation)),
                    ocs.to_wcs(Vec3(edge.end[0], edge.end[1], elevation))])
            elif isinstance(edge, ArcEdge):
                # ezdxf turns clockwise edges into counter-clockwise ones when it reads them
                ocs_arc_features(view, eprefix, ocs, elevation, edge.center, edge.radius,
                                 edge.start_angle, edge.end_angle)
            elif isinstance(edge, EllipseEdge):
                e = edge.construction_tool()  # object coordinates, counter-clockwise
                center = ocs.to_wcs(Vec3(e.center.x, e.center.y, elevation))
                major = ocs.to_wcs(Vec3(e.major_axis.x, e.major_axis.y, 0))
                minor = ocs.to_wcs(Vec3(e.minor_axis.x, e.minor_axis.y, 0))
                ellipse_features(view, eprefix, center, major, minor, e.start_param,
                                 e.end_param)
            elif isinstance(edge, SplineEdge):
                points = [ocs.to_wcs(Vec3(p[0], p[1], elevation))
                          for p in (edge.control_points or edge.fit_points)]
                view.sequence(eprefix + "spline", points, False)
    view.same("seeds", len(entity.seeds))
    for i, seed in enumerate(entity.seeds):
        view.point(f"seed {i}", ocs.to_wcs(Vec3(seed[0], seed[1], elevation)))


def insert_features(view, entity):
    """The block's placement: where its origin and its X and Y axes land."""
    m = entity.matrix44()
    view.point("origin", m.transform(Vec3(0, 0, 0)))
    view.vector("block x", m.transform_direction(Vec3(1, 0, 0)))
    view.vector("block y", m.transform_direction(Vec3(0, 1, 0)))
    view.same("block", entity.dxf.name)


def entity_features(view, entity):
    t = entity.dxftype()
    dxf = entity.dxf
    if t == "LINE":
        view.point("start", dxf.start)
        view.point("end", dxf.end)
    elif t == "POINT":
        view.point("location", dxf.location)
    elif t == "CIRCLE":
        ocs_arc_features(view, "", entity.ocs(), Vec3(dxf.center).z, dxf.center, dxf.radius,
                         0.0, 360.0)
    elif t == "ARC":
        ocs_arc_features(view, "", entity.ocs(), Vec3(dxf.center).z, dxf.center, dxf.radius,
                         dxf.start_angle, dxf.end_angle)
    elif t == "ELLIPSE":
        e = entity.construction_tool()  # world coordinates
        ellipse_features(view, "", e.center, e.major_axis, e.minor_axis, e.start_param,
                         e.end_param)
    elif t == "LWPOLYLINE":
        vertices = [(x, y, b) for x, y, b in entity.get_points("xyb")]
        view.sequence("vertices", vertex_path(entity.ocs(), dxf.get("elevation", 0.0),
                                              vertices, entity.closed), entity.closed)
        view.length("width", dxf.get("const_width", 0.0))
    elif t == "POLYLINE":
        closed = entity.is_closed
        if entity.is_2d_polyline:
            vertices = [(v.dxf.location[0], v.dxf.location[1], v.dxf.get("bulge", 0.0))
                        for v in entity.vertices]
            elevation = Vec3(dxf.get("elevation", (0, 0, 0))).z
            view.sequence("vertices", vertex_path(entity.ocs(), elevation, vertices, closed),
                          closed)
        else:  # 3D polyline, polygon mesh, polyface mesh: world coordinates
            view.sequence("vertices", [v.dxf.location for v in entity.vertices], False)
    elif t in ("TEXT", "ATTRIB", "ATTDEF"):
        text_features(view, entity)
    elif t == "MTEXT":
        ucs = entity.ucs()
        height = dxf.get("char_height", 1.0)
        view.point("anchor", dxf.insert)
        view.vector("baseline", ucs.ux * height)
        view.vector("up", ucs.uy * height)
        view.length("width", dxf.get("width", 0.0))
        view.same("attachment", dxf.get("attachment_point", 1))
    elif t in ("SOLID", "TRACE"):
        ocs = entity.ocs()
        corners = [Vec3(dxf.get(f"vtx{i}", dxf.vtx2)) for i in range(4)]
        for i, c in enumerate(corners):
            view.point(f"corner {i}", ocs.to_wcs(c))
    elif t == "3DFACE":
        for i in range(4):
            view.point(f"corner {i}", dxf.get(f"vtx{i}", dxf.vtx2))
    elif t == "HATCH":
        hatch_features(view, entity)
    elif t == "INSERT":
        insert_features(view, entity)
    elif t == "SPLINE":
        view.sequence("control points", entity.control_points, False)
        view.sequence("fit points", entity.fit_points, False)
    elif t in ("RAY", "XLINE"):
        view.point("start", dxf.start)
        view.vector("direction", dxf.unit_vector)
    elif t in ("LEADER",):
        view.sequence("vertices", entity.vertices, False)
    elif t == "DIMENSION":
        view.same("block", dxf.get("geometry", ""))
    else:
        reason = NO_PLAN_VIEW.get(t, "no plan view worked out for this type")
        view.note = reason


def views_of(entity, key, kind, out, depth=0):
    """Appends the plan views of an entity, and of everything seen through it, to out."""
    t = entity.dxftype()
    if t in ("SEQEND", "VERTEX"):
        return
    kind = combine(kind, own_kind(entity))
    view = View(key, t, kind)
    try:
        if t in ("ATTRIB", "ATTDEF"):
            view.embeds_mtext = entity.has_embedded_mtext_entity
        entity_features(view, entity)
    except Exception as error:  # a broken entity: listed, never silently left out
        view.note = f"could not be read by ezdxf: {error}"
    out.append(view)
    if depth > 16:
        view.note = "blocks nested deeper than 16 levels"
        return
    if t == "INSERT":
        cells = list(entity.multi_insert()) if entity.mcount > 1 else [entity]
        for c, cell in enumerate(cells):
            cell_key = key if len(cells) == 1 else f"{key}[{c}]"
            for i, attrib in enumerate(entity.attribs if cell is entity else cell.attribs):
                akey = attrib.dxf.handle if attrib.dxf.handle else f"{cell_key}/attrib {i}"
                views_of(attrib, akey, kind, out, depth + 1)
            for i, sub in enumerate(cell.virtual_entities()):
                views_of(sub, f"{cell_key}>{i}", kind, out, depth + 1)
    elif t == "DIMENSION":
        try:
            subs = list(entity.virtual_entities())
        except Exception as error:
            view.note = f"its block could not be rendered by ezdxf: {error}"
            subs = []
        for i, sub in enumerate(subs):
            views_of(sub, f"{key}>{i}", kind, out, depth + 1)


def drawing_views(doc):
    """The plan views of every layout's entities and of every block definition's entities."""
    views = []
    for layout in doc.layouts:
        for i, entity in enumerate(layout):
            key = entity.dxf.handle or f"{layout.name}#{i}"
            views_of(entity, key, "flat", views)
    for block in doc.blocks:
        if block.is_any_layout:
            continue
        for i, entity in enumerate(block):
            key = entity.dxf.handle or f"block {block.name}#{i}"
            own = View(key, entity.dxftype(), combine("flat", own_kind(entity)))
            if entity.dxftype() in ("SEQEND", "VERTEX"):
                continue
            try:
                entity_features(own, entity)
            except Exception as error:
                own.note = f"could not be read by ezdxf: {error}"
            own.key = f"{key} (in block {block.name})"
            views.append(own)
    return views


def drawing_size(views):
    lo = hi = None
    for view in views:
        for p in view.points():
            if lo is None:
                lo = hi = p
            lo = Vec2(min(lo.x, p.x), min(lo.y, p.y))
            hi = Vec2(max(hi.x, p.x), max(hi.y, p.y))
    size = 0.0 if lo is None else (hi - lo).magnitude
    return size if size > 0 else 1.0


def distance(a, b):
    """How far apart two features are; infinity when they are not comparable."""
    if a[0] != b[0]:
        return math.inf
    kind = a[0]
    if kind in ("point", "vector"):
        return (a[1] - b[1]).magnitude
    if kind == "length":
        return abs(a[1] - b[1])
    if kind == "same":
        return 0.0 if a[1] == b[1] else math.inf
    if kind == "set":
        if len(a[1]) != len(b[1]):
            return math.inf
        if not a[1]:
            return 0.0
        return min(max((p - q).magnitude for p, q in zip(a[1], order))
                   for order in itertools.permutations(b[1]))
    if kind == "sequence":
        pa, pb, closed = a[1], b[1], a[2]
        if len(pa) != len(pb) or closed != b[2]:
            return math.inf
        if not pa:
            return 0.0
        candidates = [pb, pb[::-1]]
        if closed:
            # a closed sequence may start at any vertex (vertex and middle alternate)
            candidates = [c[s:] + c[:s] for c in (pb, pb[-2::-1] + pb[-1:]) for s in
                          range(0, len(pb), 2)]
        return min(max((p - q).magnitude for p, q in zip(pa, c)) for c in candidates)
    raise ValueError(kind)


def compare(a, b):
    """The largest distance between two views' features, and the feature where it is."""
    if a.dxftype != b.dxftype:
        return math.inf, "entity type"
    if set(a.features) != set(b.features):
        return math.inf, "the features: " + ", ".join(sorted(set(a.features) ^ set(b.features)))
    worst, where = 0.0, ""
    for name in a.features:
        d = distance(a.features[name], b.features[name])
        if d > worst:
            worst, where = d, name
    return worst, where


def read(path):
    try:
        return ezdxf.readfile(path)
    except (IOError, ezdxf.DXFError) as error:
        print(f"{path}: cannot be read: {error}", file=sys.stderr)
        sys.exit(2)


def pairs(input_path, output_path):
    """The views of both drawings, paired by key, and the tolerance."""
    before = drawing_views(read(input_path))
    after = {v.key: v for v in drawing_views(read(output_path))}
    tolerance = RELATIVE_TOLERANCE * drawing_size(before)
    result = []
    for view in before:
        result.append((view, after.pop(view.key, None)))
    for view in after.values():
        result.append((None, view))
    return result, tolerance


def run_same(args):
    result, tolerance = pairs(args.input, args.output)
    failures = compared = skipped = 0
    for a, b in result:
        if a is None or b is None:
            print(f"MISMATCH {(a or b).label()}: only in the {'output' if a is None else 'input'}")
            failures += 1
            continue
        if left_out(a):
            skipped += 1
            continue
        if a.note:
            print(f"note: {a.label()} not compared: {a.note}")
            skipped += 1
            continue
        compared += 1
        d, where = compare(a, b)
        if d > tolerance:
            print(f"MISMATCH {a.label()} ({a.kind}): {where} differs by {d:.6g}"
                  f" (tolerance {tolerance:.3g})")
            failures += 1
    print(f"{compared} plan views compared, {failures} differ, {skipped} left out"
          f" (shapes that cannot be kept, or without a plan view), tolerance {tolerance:.3g}")
    return 1 if failures else 0


def run_moved(args):
    result, tolerance = pairs(args.input, args.output)
    wrong = 0
    for a, b in result:
        if a is None or b is None:
            print(f"{(a or b).label()}: only in the {'output' if a is None else 'input'}")
            wrong += 1
            continue
        if a.note:
            print(f"{a.label()} ({a.kind}): no plan view: {a.note}")
            continue
        d, where = compare(a, b)
        moved = d > tolerance
        text = f"moved by {d:.6g} ({where})" if moved else "stays"
        expected = a.kind == "mirrored"
        mark = ""
        if args.strict and a.kind != "tilted" and moved != expected:
            mark = "  <-- UNEXPECTED"
            wrong += 1
        print(f"{a.label()} ({a.kind}): {text}{mark}")
    if args.strict:
        print(f"{wrong} entities where only the mirrored ones should have moved")
    return 1 if wrong else 0


def run_unkept(args):
    doc = read(args.input)
    found = 0
    for entity in doc.entitydb.values():
        if entity.is_alive and entity.dxf.is_supported("extrusion") and \
                entity.dxf.hasattr("extrusion"):
            view = View(entity.dxf.handle, entity.dxftype(),
                        extrusion_kind(Vec3(entity.dxf.extrusion)))
            if entity.dxftype() in ("ATTRIB", "ATTDEF"):
                view.embeds_mtext = entity.has_embedded_mtext_entity
            why = left_out(view)
            if why:
                print(f"{entity.dxftype()} {entity.dxf.handle}: extrusion"
                      f" {tuple(entity.dxf.extrusion)}: {why}")
                found += 1
    return 0 if found else 3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="mode", required=True)
    same = sub.add_parser("same")
    same.add_argument("input")
    same.add_argument("output")
    moved = sub.add_parser("moved")
    moved.add_argument("input")
    moved.add_argument("output")
    moved.add_argument("--strict", action="store_true")
    unkept = sub.add_parser("unkept")
    unkept.add_argument("input")
    args = parser.parse_args()
    return {"same": run_same, "moved": run_moved, "unkept": run_unkept}[args.mode](args)


if __name__ == "__main__":
    sys.exit(main())
