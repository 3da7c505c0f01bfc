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
  plan_view.py sampled INPUT OUTPUT [--report JSON] [--skip HANDLE]... [--loose HANDLE]...
                    [--any-z] [-v]
                                    compares every entity's sampled plan view with that of the
                                    output's entity of the same handle, whatever its type (a
                                    CIRCLE may become an ELLIPSE), by Hausdorff distance, and
                                    requires the output's entity to lie flat (see "The sampled
                                    plan view" below); --skip leaves an entity out, --loose
                                    compares it within 1e-6 of the drawing's size, --report
                                    does so by dxfcollapse's JSON report (those not kept left
                                    out, those approximated loose, with the references to
                                    blocks holding them), --any-z leaves flatness unchecked;
                                    status 1 if any differs

"mirrored" means an entity whose shape is drawn in an object coordinate system with
extrusion (0,0,-1), or one seen through such an INSERT or holding such an entity; "tilted" means
one with any other extrusion than (0,0,1) and (0,0,-1), or seen through a tilted INSERT.
Status 2 means the files could not be read.
"""

import argparse
import itertools
import json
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

# ---------------------------------------------------------------------------------------------
# The sampled plan view: the entity seen from above as a set of points, whatever its type.
#
# Each entity becomes pieces of plan geometry: segments, conic arcs (centre + a cos t + b sin t,
# the image of any circle, arc or ellipse under the affine map from its plane to the plan, a
# segment when the plane stands on edge), B-splines (rational ones too, mapped by their control
# points, which an affine map allows exactly) and single points. Two entities have the same plan
# view when the Hausdorff distance between their pieces is within the tolerance: every sample of
# one lies that close to the other's exact geometry (not to its samples), both ways. A sample's
# distance to a curve is found from the nearest samples and then refined on the curve's
# parameter, so that the distance is exact to rounding and a ratio off by 1e-6 shows.
#
# A text's plan view is its glyph frame: the box of its characters (one em square each) with a
# diagonal from its lower left corner that tells its mirror images apart, mapped by the glyph
# map (width factor, then the oblique angle as the slant of vertical strokes from the vertical,
# mirror flags, height, rotation, alignment point, plane). A block reference is the plan view of
# its block's content through its transform (each MINSERT cell, nested blocks too); its
# attributes are entities of their own. A hatch is its boundary edges, its seed points and its
# pattern lines cut to the box around its boundary's plan view.
#
# Not compared (listed as such): MTEXT, dimensions, leaders, meshes, multi-line attributes and
# splines given by fit points only (their curve is the reading program's choice). A polyline's
# widths are not compared, only its centre line. The box of a text aligned other than at its
# start (centred, right, middle, top, bottom) stands where one em a character puts it, which
# compares texts of the same alignment exactly but is not where a font would put the glyphs.

SEGMENT_SAMPLES = 8  # intervals along a segment
CONIC_SAMPLES = 96  # intervals along a whole turn of a conic
SPLINE_SAMPLES = 24  # intervals in each knot span of a spline
GOLDEN = (math.sqrt(5.0) - 1.0) / 2.0
PATTERN_PIECES = 20000  # the most pattern dashes one hatch may show in its box


class Place:
    """Where coordinates of an entity's own world (a block's, or the drawing's) land in the
    plan: through the block references it is seen through, then from above."""

    def __init__(self, matrix=None):
        self.matrix = matrix

    def point(self, p):
        p = Vec3(p)
        if self.matrix is not None:
            p = self.matrix.transform(p)
        return Vec2(p.x, p.y)

    def vector(self, v):
        v = Vec3(v)
        if self.matrix is not None:
            v = self.matrix.transform_direction(v)
        return Vec2(v.x, v.y)

    def then(self, matrix):
        """The place of something drawn in a block that this matrix puts in this world."""
        return Place(matrix if self.matrix is None else matrix * self.matrix)


class Piece:
    """A parametric piece of plan geometry with samples (t, point) along it."""

    exact = False  # True when distance() needs no refining

    def __init__(self, samples):
        self.samples = samples
        gaps = [(q - p).magnitude for (_, p), (_, q) in zip(samples, samples[1:])]
        self.gap = max(gaps) if gaps else 0.0
        xs = [p.x for _, p in samples]
        ys = [p.y for _, p in samples]
        # the box around the samples, widened by the gap: the curve between them lies inside
        self.box = (min(xs) - self.gap, min(ys) - self.gap, max(xs) + self.gap,
                    max(ys) + self.gap)

    def box_distance(self, p):
        """How far p lies at least from the piece."""
        x0, y0, x1, y1 = self.box
        dx = max(x0 - p.x, 0.0, p.x - x1)
        dy = max(y0 - p.y, 0.0, p.y - y1)
        return math.hypot(dx, dy)

    def at(self, t):
        raise NotImplementedError

    def distance(self, p, best=math.inf):
        """The distance from p to the piece, or something at least best when it is farther."""
        near = [(p - q).magnitude for _, q in self.samples]
        lowest = min(near)
        if lowest - 1.5 * self.gap >= best:
            return lowest
        result = lowest
        n = len(near)
        for i in range(n):
            if near[i] - 1.5 * self.gap > min(result, best):
                continue
            if (i > 0 and near[i - 1] < near[i]) or (i + 1 < n and near[i + 1] < near[i]):
                continue  # not a local minimum
            lo = self.samples[max(i - 1, 0)][0]
            hi = self.samples[min(i + 1, n - 1)][0]
            result = min(result, self.refine(p, lo, hi))
        return result

    def refine(self, p, lo, hi):
        """The least distance from p to the piece between parameters lo and hi (golden section
        search, to the rounding of the parameter)."""

        def d(t):
            return (self.at(t) - p).magnitude

        a, b = lo, hi
        c, e = b - GOLDEN * (b - a), a + GOLDEN * (b - a)
        dc, de = d(c), d(e)
        for _ in range(80):
            if b - a <= 1e-15 * max(1.0, abs(a), abs(b)):
                break
            if dc < de:
                b, e, de = e, c, dc
                c = b - GOLDEN * (b - a)
                dc = d(c)
            else:
                a, c, dc = c, e, de
                e = a + GOLDEN * (b - a)
                de = d(e)
        return min(dc, de, d(lo), d(hi))


class Segment(Piece):
    exact = True

    def __init__(self, p, q):
        self.p, self.q = Vec2(p), Vec2(q)
        super().__init__([(i / SEGMENT_SAMPLES, self.at(i / SEGMENT_SAMPLES))
                          for i in range(SEGMENT_SAMPLES + 1)])

    def at(self, t):
        return self.p + (self.q - self.p) * t

    def distance(self, p, best=math.inf):
        d = self.q - self.p
        length2 = d.dot(d)
        t = 0.0 if length2 == 0 else min(1.0, max(0.0, (p - self.p).dot(d) / length2))
        return (self.at(t) - p).magnitude


class Dot(Piece):
    exact = True

    def __init__(self, p):
        self.p = Vec2(p)
        super().__init__([(0.0, self.p)])

    def at(self, t):
        return self.p

    def distance(self, p, best=math.inf):
        return (p - self.p).magnitude


class Conic(Piece):
    """centre + a cos t + b sin t for t from t0 to t1 (t1 > t0)."""

    def __init__(self, centre, a, b, t0, t1):
        self.c, self.a, self.b = Vec2(centre), Vec2(a), Vec2(b)
        n = max(8, math.ceil(CONIC_SAMPLES * (t1 - t0) / math.tau))
        super().__init__([(t0 + (t1 - t0) * i / n, self.at(t0 + (t1 - t0) * i / n))
                          for i in range(n + 1)])

    def at(self, t):
        return self.c + self.a * math.cos(t) + self.b * math.sin(t)


class Spline(Piece):
    """A B-spline (rational with weights) in the plan."""

    def __init__(self, control_points, order, knots, weights):
        from ezdxf.math import BSpline
        self.spline = BSpline([Vec3(p.x, p.y, 0) for p in control_points], order,
                              knots or None, weights or None)
        knots = list(self.spline.knots())
        lo, hi = knots[order - 1], knots[len(control_points)]
        spans = sorted(set(k for k in knots if lo <= k <= hi))
        params = []
        for s0, s1 in zip(spans, spans[1:]):
            params.extend(s0 + (s1 - s0) * i / SPLINE_SAMPLES for i in range(SPLINE_SAMPLES))
        params.append(hi)
        super().__init__([(t, self.at(t)) for t in params])

    def at(self, t):
        p = self.spline.point(t)
        return Vec2(p.x, p.y)


def conic_arc(place, ocs, centre, radius, start_deg, end_deg, elevation):
    """The plan view of an arc (a circle when the angles span 360) in an object coordinate
    system: counter-clockwise from start to end."""
    c = place.point(ocs.to_wcs(Vec3(centre[0], centre[1], elevation)))
    a = place.vector(ocs.to_wcs(Vec3(radius, 0, 0)))
    b = place.vector(ocs.to_wcs(Vec3(0, radius, 0)))
    t0 = math.radians(start_deg)
    return Conic(c, a, b, t0, t0 + math.radians(sweep(start_deg, end_deg, 360.0)))


def bulge_pieces(place, ocs, elevation, vertices, closed):
    """Pieces of a polyline given as (x, y, bulge) in object coordinates."""
    pieces = []
    n = len(vertices)
    if n == 1:
        x, y, _ = vertices[0]
        return [Dot(place.point(ocs.to_wcs(Vec3(x, y, elevation))))]
    for i in range(n if closed else n - 1):
        x1, y1, bulge = vertices[i]
        x2, y2, _ = vertices[(i + 1) % n]
        p1, p2 = Vec2(x1, y1), Vec2(x2, y2)
        if bulge == 0 or p1 == p2:
            pieces.append(Segment(place.point(ocs.to_wcs(Vec3(p1.x, p1.y, elevation))),
                                  place.point(ocs.to_wcs(Vec3(p2.x, p2.y, elevation)))))
            continue
        # the arc's centre and radius from the chord and the bulge (tan of a quarter sweep)
        angle = 4.0 * math.atan(bulge)
        chord = p2 - p1
        radius = chord.magnitude / (2.0 * math.sin(abs(angle) / 2.0))
        mid = (p1 + p2) * 0.5
        normal = Vec2(-chord.y, chord.x).normalize()
        h = radius * math.cos(angle / 2.0)
        centre = mid + normal * (h if bulge > 0 else -h)
        start = math.degrees(math.atan2(p1.y - centre.y, p1.x - centre.x))
        end = math.degrees(math.atan2(p2.y - centre.y, p2.x - centre.x))
        if bulge < 0:
            start, end = end, start
        pieces.append(conic_arc(place, ocs, centre, radius, start, end, elevation))
    return pieces


def glyph_frame(entity):
    """The glyph map of a TEXT, ATTRIB or ATTDEF: glyph coordinates (one em square a
    character, the baseline at y = 0) to the entity's world, and the frame's width in ems.
    The oblique angle is the slant of vertical strokes from the vertical whatever the width
    factor, so it shears after the width factor stretches."""
    dxf = entity.dxf
    align, p1, p2 = entity.get_placement()
    n = max(len(entity.plain_text()), 1)
    height = dxf.get("height", 1.0)
    width = dxf.get("width", 1.0)
    oblique = math.tan(math.radians(dxf.get("oblique", 0.0)))
    rotation = math.radians(dxf.get("rotation", 0.0))
    halign, valign = dxf.get("halign", 0), dxf.get("valign", 0)
    if halign in (3, 5) and p2 is not None and (p2 - p1).magnitude > 0:
        # aligned or fitted between two points: the glyphs fill the line between them, as high
        # as the height says (for an aligned text, the height its font gave it, which CAD
        # programs store)
        chord = Vec3(p2) - Vec3(p1)
        rotation = math.atan2(chord.y, chord.x)
        width = chord.magnitude / (n * height)
        dx, dy = 0.0, 0.0
    else:
        dx = {0: 0.0, 1: -n / 2.0, 2: -float(n), 4: -n / 2.0}.get(halign, 0.0)
        dy = -0.5 if halign == 4 else {0: 0.0, 1: -0.2, 2: -0.5, 3: -1.0}.get(valign, 0.0)
    sx = -1.0 if entity.is_backward else 1.0
    sy = -1.0 if entity.is_upside_down else 1.0
    cos, sin = math.cos(rotation), math.sin(rotation)
    ocs = entity.ocs()

    def glyph_to_world(x, y):
        gx, gy = x + dx, y + dy
        lx = sx * height * (width * gx + oblique * gy)
        ly = sy * height * gy
        local = Vec3(p1.x + cos * lx - sin * ly, p1.y + sin * lx + cos * ly, Vec3(p1).z)
        return ocs.to_wcs(local)

    return glyph_to_world, n


def text_pieces(place, entity):
    to_world, n = glyph_frame(entity)
    box = [(0, 0), (n, 0), (n, 1), (0, 1)]
    points = [place.point(to_world(x, y)) for x, y in box]
    pieces = [Segment(points[i], points[(i + 1) % 4]) for i in range(4)]
    pieces.append(Segment(points[0], place.point(to_world(0.5, 1))))
    return pieces


def hatch_pattern_pieces(place, entity, window):
    """The hatch's pattern lines cut to the plan box |window| ((x0, y0), (x1, y1)): a line
    family goes through base + k offset in direction angle, its dashes repeating from there."""
    if entity.dxf.get("solid_fill", 0) or entity.pattern is None or window is None:
        return [], None
    ocs = entity.ocs()
    elevation = Vec3(entity.dxf.get("elevation", (0, 0, 0))).z
    (x0, y0), (x1, y1) = window
    corners = [Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)]
    pieces = []
    for line in entity.pattern.lines:
        a = math.radians(line.angle)
        base = place.point(ocs.to_wcs(Vec3(line.base_point.x, line.base_point.y, elevation)))
        u = place.vector(ocs.to_wcs(Vec3(math.cos(a), math.sin(a), 0)))
        offset = place.vector(ocs.to_wcs(Vec3(line.offset.x, line.offset.y, 0)))
        scale = u.magnitude  # plan length of one unit along the line
        if scale == 0:
            continue
        unit = u / scale
        normal = Vec2(-unit.y, unit.x)
        step = offset.dot(normal)
        if abs(step) <= 1e-12 * max(x1 - x0, y1 - y0, 1e-300):
            return [], "a pattern line family whose lines lie on each other in the plan"
        across = [(c - base).dot(normal) / step for c in corners]
        dashes = [d * scale for d in line.dash_length_items]
        period = sum(abs(d) for d in dashes)
        for k in range(math.floor(min(across)), math.ceil(max(across)) + 1):
            origin = base + offset * k
            lo, hi = clip_line(origin, unit, corners)
            if lo is None:
                continue
            if not dashes or period == 0:
                pieces.append(Segment(origin + unit * lo, origin + unit * hi))
                continue
            m = math.floor(lo / period)
            while m * period <= hi:
                s = m * period
                for d in dashes:
                    if d >= 0:
                        a0, a1 = max(s, lo), min(s + d, hi)
                        if a0 <= a1:
                            p0, p1 = origin + unit * a0, origin + unit * a1
                            pieces.append(Dot(p0) if d == 0 else Segment(p0, p1))
                    s += abs(d)
                m += 1
                if len(pieces) > PATTERN_PIECES:
                    return [], f"more than {PATTERN_PIECES} pattern dashes in its box"
    return pieces, None


def clip_line(origin, unit, corners):
    """The parameters where the line origin + s unit is inside the box of the corners."""
    lo, hi = -math.inf, math.inf
    xs = [c.x for c in corners]
    ys = [c.y for c in corners]
    for o, d, a, b in ((origin.x, unit.x, min(xs), max(xs)), (origin.y, unit.y, min(ys), max(ys))):
        if d == 0:
            if o < a or o > b:
                return None, None
            continue
        s0, s1 = (a - o) / d, (b - o) / d
        lo, hi = max(lo, min(s0, s1)), min(hi, max(s0, s1))
    if lo > hi:
        return None, None
    return lo, hi


def hatch_pieces(place, entity):
    ocs = entity.ocs()
    elevation = Vec3(entity.dxf.get("elevation", (0, 0, 0))).z
    pieces = []
    for path in entity.paths:
        if isinstance(path, PolylinePath):
            pieces += bulge_pieces(place, ocs, elevation, [(v[0], v[1], v[2]) for v in
                                                             path.vertices], path.is_closed)
            continue
        for edge in path.edges:
            if isinstance(edge, LineEdge):
                pieces.append(Segment(place.point(ocs.to_wcs(Vec3(edge.start[0], edge.start[1],
                                                                  elevation))),
                                      place.point(ocs.to_wcs(Vec3(edge.end[0], edge.end[1],
                                                                  elevation)))))
            elif isinstance(edge, ArcEdge):  # ezdxf reads every arc edge counter-clockwise
                pieces.append(conic_arc(place, ocs, edge.center, edge.radius, edge.start_angle,
                                        edge.end_angle, elevation))
            elif isinstance(edge, EllipseEdge):
                e = edge.construction_tool()  # object coordinates, counter-clockwise
                t0 = e.start_param
                t1 = t0 + sweep(e.start_param, e.end_param, math.tau)
                pieces.append(Conic(place.point(ocs.to_wcs(Vec3(e.center.x, e.center.y,
                                                                elevation))),
                                    place.vector(ocs.to_wcs(Vec3(e.major_axis.x, e.major_axis.y,
                                                                 0))),
                                    place.vector(ocs.to_wcs(Vec3(e.minor_axis.x, e.minor_axis.y,
                                                                 0))), t0, t1))
            elif isinstance(edge, SplineEdge):
                if not edge.control_points:
                    raise ValueError("a spline edge given by fit points only")
                points = [place.point(ocs.to_wcs(Vec3(p[0], p[1], elevation)))
                          for p in edge.control_points]
                pieces.append(Spline(points, edge.degree + 1, list(edge.knot_values),
                                     list(edge.weights)))
    for seed in entity.seeds:
        pieces.append(Dot(place.point(ocs.to_wcs(Vec3(seed[0], seed[1], elevation)))))
    return pieces


def plan_pieces(entity, place, depth=0):
    """The pieces of an entity's plan view, seen through |place|; raises ValueError for what
    has no sampled plan view here."""
    t = entity.dxftype()
    dxf = entity.dxf
    if t == "LINE":
        return [Segment(place.point(dxf.start), place.point(dxf.end))]
    if t == "POINT":
        return [Dot(place.point(dxf.location))]
    if t in ("CIRCLE", "ARC"):
        start, end = (0.0, 360.0) if t == "CIRCLE" else (dxf.start_angle, dxf.end_angle)
        return [conic_arc(place, entity.ocs(), dxf.center, dxf.radius, start, end,
                          Vec3(dxf.center).z)]
    if t == "ELLIPSE":
        e = entity.construction_tool()  # world coordinates
        t0 = e.start_param
        t1 = t0 + sweep(e.start_param, e.end_param, math.tau)
        return [Conic(place.point(e.center), place.vector(e.major_axis),
                      place.vector(e.minor_axis), t0, t1)]
    if t == "LWPOLYLINE":
        vertices = [(x, y, b) for x, y, b in entity.get_points("xyb")]
        return bulge_pieces(place, entity.ocs(), dxf.get("elevation", 0.0), vertices,
                            entity.closed)
    if t == "POLYLINE":
        vertices = [v for v in entity.vertices if not v.dxf.get("flags", 0) & 16]
        if entity.is_2d_polyline:
            return bulge_pieces(place, entity.ocs(), Vec3(dxf.get("elevation", (0, 0, 0))).z,
                                [(v.dxf.location[0], v.dxf.location[1], v.dxf.get("bulge", 0.0))
                                 for v in vertices], entity.is_closed)
        if entity.is_3d_polyline:
            points = [place.point(v.dxf.location) for v in vertices]
            if entity.is_closed and len(points) > 1:
                points.append(points[0])
            return [Segment(p, q) for p, q in zip(points, points[1:])] or \
                [Dot(p) for p in points]
        raise ValueError("a polygon or polyface mesh")
    if t in ("TEXT", "ATTRIB", "ATTDEF"):
        if t != "TEXT" and entity.has_embedded_mtext_entity:
            raise ValueError("a multi-line attribute")
        return text_pieces(place, entity)
    if t in ("SOLID", "TRACE", "3DFACE"):
        ocs = entity.ocs() if t != "3DFACE" else OCS()
        corners = [place.point(ocs.to_wcs(Vec3(dxf.get(f"vtx{i}", dxf.vtx2))))
                   for i in range(4)]
        if t != "3DFACE":  # a solid's outline runs 0, 1, 3, 2
            corners = [corners[0], corners[1], corners[3], corners[2]]
        return [Segment(corners[i], corners[(i + 1) % 4]) for i in range(4)]
    if t == "SPLINE":
        points = entity.control_points or entity.fit_points
        if not entity.control_points:
            raise ValueError("a spline given by fit points only")
        return [Spline([place.point(p) for p in points], dxf.degree + 1, list(entity.knots),
                       list(entity.weights))]
    if t == "HATCH":
        return hatch_pieces(place, entity)
    if t == "INSERT":
        if depth > 16:
            raise ValueError("blocks nested deeper than 16 levels")
        block = entity.block()
        if block is None:
            raise ValueError(f"its block {dxf.name} is missing")
        pieces = []
        cells = list(entity.multi_insert()) if entity.mcount > 1 else [entity]
        for cell in cells:
            inner = place.then(cell.matrix44())
            for sub in block:
                if sub.dxftype() in ("ATTDEF", "SEQEND", "VERTEX"):
                    continue  # definitions of attributes are not drawn in a reference
                pieces += plan_pieces(sub, inner, depth + 1)
                if sub.dxftype() == "INSERT":
                    for attrib in sub.attribs:
                        pieces += plan_pieces(attrib, inner, depth + 1)
        return pieces
    raise ValueError(NO_PLAN_VIEW.get(t) or f"no sampled plan view worked out for {t}")


def one_way(a_pieces, b_pieces, enough=math.inf):
    """The farthest a sample of a_pieces lies from the exact geometry of b_pieces, and where;
    or the first distance beyond enough."""
    worst, where = 0.0, None
    for piece in a_pieces:
        if worst > enough:
            break
        for _, p in piece.samples:
            best = math.inf
            for bound, other in sorted(((o.box_distance(p), o) for o in b_pieces),
                                       key=lambda pair: pair[0]):
                if bound >= best:
                    break
                best = min(best, other.distance(p, best))
                if best == 0.0:
                    break
            if best > worst:
                worst, where = best, p
                if worst > enough:
                    break
    return worst, where


def hausdorff(a_pieces, b_pieces, enough=math.inf):
    """The Hausdorff distance of two sets of pieces and where it is; with enough, a distance
    beyond it as soon as one is found."""
    if not a_pieces or not b_pieces:
        return (0.0, None) if not a_pieces and not b_pieces else (math.inf, None)
    d1, w1 = one_way(a_pieces, b_pieces, enough)
    if d1 > enough:
        return d1, w1
    d2, w2 = one_way(b_pieces, a_pieces, enough)
    return (d1, w1) if d1 >= d2 else (d2, w2)


def pattern_distance(a_pieces, b_pieces, tolerance):
    """The Hausdorff distance of two sets of pattern dashes, found through a grid of cells so
    that thousands of dashes compare in linear time (the ends of each dash lie within the
    tolerance of the ends of one of the other set's, or the sets differ)."""
    if not a_pieces and not b_pieces:
        return 0.0, None
    if not a_pieces or not b_pieces:
        return math.inf, None
    cell = max(tolerance * 1e3, 1e-300)

    def ends(piece):
        return (piece.p, piece.q) if isinstance(piece, Segment) else (piece.p, piece.p)

    def grid(pieces):
        table = {}
        for piece in pieces:
            p, _ = ends(piece)
            table.setdefault((math.floor(p.x / cell), math.floor(p.y / cell)), []).append(piece)
        return table

    def farthest(pieces, table, others):
        worst, where = 0.0, None
        for piece in pieces:
            p, q = ends(piece)
            best = math.inf
            for key in ((math.floor(p.x / cell) + i, math.floor(p.y / cell) + j)
                        for i in (-1, 0, 1) for j in (-1, 0, 1)):
                for other in table.get(key, ()):
                    op, oq = ends(other)
                    best = min(best, max((p - op).magnitude, (q - oq).magnitude),
                               max((p - oq).magnitude, (q - op).magnitude))
            for key in ((math.floor(q.x / cell) + i, math.floor(q.y / cell) + j)
                        for i in (-1, 0, 1) for j in (-1, 0, 1)):
                for other in table.get(key, ()):
                    op, oq = ends(other)
                    best = min(best, max((p - oq).magnitude, (q - op).magnitude))
            if best == math.inf:  # nothing near: how far, from every dash of the other set
                for other in others:
                    op, oq = ends(other)
                    best = min(best, max((p - op).magnitude, (q - oq).magnitude),
                               max((p - oq).magnitude, (q - op).magnitude))
            if best > tolerance and (q - p).magnitude <= tolerance:
                # a sliver cut at the box's edge may be on one side only
                best = 0.0
            if best > worst:
                worst, where = best, p
        return worst, where

    d1, w1 = farthest(a_pieces, grid(b_pieces), b_pieces)
    d2, w2 = farthest(b_pieces, grid(a_pieces), a_pieces)
    return (d1, w1) if d1 >= d2 else (d2, w2)


def box_of(pieces):
    xs = [p.x for piece in pieces for _, p in piece.samples]
    ys = [p.y for piece in pieces for _, p in piece.samples]
    return ((min(xs), min(ys)), (max(xs), max(ys))) if xs else None


def not_flat(entity):
    """What keeps an entity from lying flat: a Z, an elevation, a thickness or an extrusion
    other than 0,0,1, on it or on its vertices."""
    problems = []
    for part in [entity] + list(getattr(entity, "vertices", []) if entity.dxftype() ==
                                 "POLYLINE" else []):
        for name, value in part.dxf.all_existing_dxf_attribs().items():
            if name == "extrusion":
                if Vec3(value) != Vec3(0, 0, 1):
                    problems.append(f"extrusion {tuple(Vec3(value))}")
            elif name in ("thickness", "elevation") and not isinstance(value, Vec3):
                if value != 0:
                    problems.append(f"{name} {value}")
            elif isinstance(value, Vec3) and value.z != 0:
                problems.append(f"{name} has Z {value.z}")
    return problems


class Sampled:
    """The sampled comparison of one entity: its type before and after, how far apart the two
    plan views lie, and what is wrong or left out."""

    def __init__(self, handle, before, after):
        self.handle, self.before, self.after = handle, before, after
        self.distance = 0.0
        self.where = None
        self.tolerance = 0.0
        self.problems = []  # what makes it fail
        self.note = None  # why it was not compared
        self.remark = None  # what of it was not compared

    @property
    def ok(self):
        return not self.problems

    def label(self):
        types = self.before if self.after in (None, self.before) else \
            f"{self.before} -> {self.after}"
        return f"{types} {self.handle}"


def top_entities(doc):
    """(container, entity) for the entities of every layout and block definition, and the
    attributes of block references, in file order; container names the layout or block."""
    result = []
    for layout in doc.layouts:
        for entity in layout:
            result.append((layout.name, entity))
            if entity.dxftype() == "INSERT":
                result.extend((layout.name, a) for a in entity.attribs)
    for block in doc.blocks:
        if block.is_any_layout:
            continue
        for entity in block:
            if entity.dxftype() not in ("SEQEND", "VERTEX"):
                result.append(("block " + block.name, entity))
                if entity.dxftype() == "INSERT":
                    result.extend(("block " + block.name, a) for a in entity.attribs)
    return result


def sampled_comparison(input_path, output_path, skip=(), loose=(), relative=RELATIVE_TOLERANCE,
                       loose_relative=1e-6, flat=True, whether_only=False):
    """Compares every entity of the input (in layouts, and in blocks in the block's own
    coordinates) with the entity of the same handle in the output, by their sampled plan views;
    the output's must also lie flat. Entities the output has and the input has not are taken
    as written for the entity of the input before them in the same layout or block (a record
    the collapse turned into several); the entities of blocks only the output has are seen
    through the references to them. Handles in skip are not compared (their
    flatness neither); those in loose are compared within loose_relative of the drawing's
    size instead (curves approximated by arcs); flat=False leaves flatness unchecked;
    whether_only stops measuring an entity at its first difference beyond the tolerance."""
    skip, loose = {h.upper() for h in skip}, {h.upper() for h in loose}
    before_doc, after_doc = read(input_path), read(output_path)
    size = drawing_size(drawing_views(before_doc))
    before = top_entities(before_doc)
    known = {e.dxf.handle for _, e in before}
    containers = {c for c, _ in before}
    after = {}
    last, where = None, None
    for container, entity in top_entities(after_doc):
        if container not in containers:
            continue  # a block of the output's own: seen through the references to it
        if container != where:
            last, where = None, container
        handle = entity.dxf.handle
        if handle in known:
            after[handle] = [entity]
            last = handle
        elif last is not None:
            after[last].append(entity)
        else:
            after.setdefault(None, []).append(entity)
    results = []
    for _, entity in before:
        handle = entity.dxf.handle
        outs = after.pop(handle, None)
        result = Sampled(handle, entity.dxftype(), outs[0].dxftype() if outs else None)
        if len(outs or []) > 1:
            result.after += f" (+{len(outs) - 1} added)"
        result.tolerance = (loose_relative if handle.upper() in loose else relative) * size
        results.append(result)
        if outs is None:
            result.problems.append("not in the output")
            continue
        if handle.upper() in skip:
            result.note = "left out"
            continue
        for out in outs if flat else ():
            result.problems += [f"not flat: {p}" for p in not_flat(out)]
        try:
            a = plan_pieces(entity, Place())
        except Exception as error:  # no sampled plan view: listed, never silently passed
            result.note = str(error)
            continue
        try:
            b = [piece for out in outs for piece in plan_pieces(out, Place())]
        except Exception as error:
            result.problems.append(f"the output's plan view cannot be sampled: {error}")
            continue
        result.distance, result.where = hausdorff(a, b, result.tolerance if whether_only
                                                  else math.inf)
        if result.distance > result.tolerance:
            result.problems.append(f"plan view differs by {result.distance:.6g}")
        else:
            result.where = None
        if entity.dxftype() == "HATCH":
            window = box_of([p for p in a if not isinstance(p, Dot)])
            pa, why_a = hatch_pattern_pieces(Place(), entity, window)
            pb, why_b = [], None
            for out in outs:
                if out.dxftype() == "HATCH":
                    pieces, why_b = hatch_pattern_pieces(Place(), out, window)
                    pb += pieces
            if why_a or why_b:
                result.remark = f"pattern lines not compared: {why_a or why_b}"
            else:
                d, where = pattern_distance(pa, pb, result.tolerance)
                if d > result.tolerance:
                    result.problems.append(f"pattern lines differ by {d:.6g}")
                    result.where = where
                result.distance = max(result.distance, d)
    for handle, outs in after.items():
        for out in outs:
            result = Sampled(out.dxf.handle, None, out.dxftype())
            result.problems.append("only in the output")
            results.append(result)
    return results


OUTCOMES = ("projected", "approximated", "not kept", "kept")


def outcome_of(entity):
    """The outcome dxfcollapse's JSON report gives an entity: its "outcome"; without one, the
    first of its strings that starts with an outcome; without that, its "kept" flag."""
    if entity.get("outcome") in OUTCOMES:
        return entity["outcome"]
    for value in entity.values():
        if isinstance(value, str):
            for outcome in OUTCOMES:
                if value.startswith(outcome):
                    return outcome
    return "kept" if entity.get("kept", True) else "not kept"


def report_outcomes(path):
    """{handle: outcome} of the entities listed in the JSON report of one drawing
    (dxfcollapse --report=FILE); entities not listed were kept as they were."""
    with open(path, encoding="utf-8") as f:
        drawings = json.load(f)["drawings"]
    entities = drawings[0].get("entities", []) if drawings else []
    return {e.get("handle", "").upper(): outcome_of(e) for e in entities}


def blocks_holding(doc, handles):
    """The names of the blocks that hold one of the handles, directly or through a nested
    block reference."""
    direct = {}
    for block in doc.blocks:
        direct[block.name] = ({e.dxf.handle for e in block},
                              {e.dxf.name for e in block if e.dxftype() == "INSERT"})
    holding = {name for name, (owned, _) in direct.items() if owned & handles}
    changed = True
    while changed:
        changed = False
        for name, (_, nested) in direct.items():
            if name not in holding and nested & holding:
                holding.add(name)
                changed = True
    return holding


def left_to_report(doc, outcomes):
    """The handles to leave out (not kept) and to compare loosely (approximated) by the
    report's outcomes: a reference to a block holding an entity not kept cannot keep its plan
    view either, and one to a block holding an approximated entity is approximated with it."""
    not_kept = {h for h, o in outcomes.items() if o == "not kept"}
    approximated = {h for h, o in outcomes.items() if o == "approximated"}
    holding = blocks_holding(doc, not_kept)
    approximating = blocks_holding(doc, approximated)
    skip, loose = set(not_kept), set(approximated)
    for container in list(doc.layouts) + [b for b in doc.blocks if not b.is_any_layout]:
        for entity in container.query("INSERT"):
            if entity.dxf.name in holding:
                skip.add(entity.dxf.handle.upper())
            elif entity.dxf.name in approximating:
                loose.add(entity.dxf.handle.upper())
    return skip, loose


def run_sampled(args):
    skip, loose = set(args.skip), set(args.loose)
    if args.report:
        more_skip, more_loose = left_to_report(read(args.input), report_outcomes(args.report))
        skip |= more_skip
        loose |= more_loose
    results = sampled_comparison(args.input, args.output, skip, loose, flat=not args.any_z)
    failures = left = 0
    for r in results:
        if r.note and r.ok:
            print(f"note: {r.label()} not compared: {r.note}")
            left += 1
            continue
        if not r.ok:
            failures += 1
            where = f" at ({r.where.x:.6g}, {r.where.y:.6g})" if r.where is not None else ""
            print(f"MISMATCH {r.label()}: {'; '.join(r.problems)}{where}"
                  f" (tolerance {r.tolerance:.3g})")
        elif args.verbose:
            print(f"ok   {r.label()}: {r.distance:.3g} (tolerance {r.tolerance:.3g})")
        if r.remark:
            print(f"note: {r.label()}: {r.remark}")
    print(f"{len(results) - left} sampled plan views compared, {failures} wrong, {left} left"
          f" out (no sampled plan view)")
    return 1 if failures else 0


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
    sampled = sub.add_parser("sampled")
    sampled.add_argument("input")
    sampled.add_argument("output")
    sampled.add_argument("--skip", action="append", default=[], metavar="HANDLE")
    sampled.add_argument("--loose", action="append", default=[], metavar="HANDLE")
    sampled.add_argument("--report", metavar="JSON")
    sampled.add_argument("--any-z", action="store_true")
    sampled.add_argument("-v", "--verbose", action="store_true")
    args = parser.parse_args()
    return {"same": run_same, "moved": run_moved, "unkept": run_unkept,
            "sampled": run_sampled}[args.mode](args)


if __name__ == "__main__":
    sys.exit(main())
