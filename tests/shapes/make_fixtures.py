#!/usr/bin/python3
"""Writes the drawings in tests/data/shapes/: small R2000 drawings whose planar entities mostly
have the extrusion (0,0,-1), so that their object coordinate system's X axis runs along world -X.

Each drawing is made with ezdxf, and some value lines are then edited by hand so that the files
also hold number texts that ezdxf itself never writes ("+1.5", " 2", "-0.0", "1e3") and a TEXT
with an explicit 71 of 0. ezdxf reads every file back before it is kept, and the handles are
fixed, so running this again writes the same bytes.

Usage: make_fixtures.py [FOLDER]   (default: tests/data/shapes beside this script)
"""

import os
import sys

import ezdxf

DOWN = (0, 0, -1)  # the extrusion that mirrors
TILTED = (0.6, 0, 0.8)


def new_drawing(version="R2000"):
    ezdxf.options.write_fixed_meta_data_for_testing = True  # no dates or GUIDs of the moment
    return ezdxf.new(version)


class Edits:
    """Hand edits of a written drawing's text: value lines of chosen entities."""

    def __init__(self):
        self.replacements = []  # (handle, group code, occurrence, new text)
        self.insertions = []  # (handle, after group code, code line, value line)

    def value(self, handle, code, text, occurrence=0):
        self.replacements.append((handle, code, occurrence, text))

    def insert_after(self, handle, after_code, code_line, value_line):
        self.insertions.append((handle, after_code, code_line, value_line))

    def apply(self, lines):
        for handle, code, occurrence, text in self.replacements:
            index = self.find(lines, handle, code, occurrence)
            lines[index + 1] = text
        for handle, after_code, code_line, value_line in self.insertions:
            index = self.find(lines, handle, after_code, 0)
            lines[index + 2:index + 2] = [code_line, value_line]
        return lines

    @staticmethod
    def find(lines, handle, code, occurrence):
        """The index of a group-code line of the entity with the given handle."""
        start = None
        for i in range(0, len(lines) - 1, 2):
            if lines[i].strip() == "5" and lines[i + 1].strip() == handle:
                start = i
                break
        if start is None:
            raise LookupError(f"no entity with handle {handle}")
        seen = 0
        for i in range(start, len(lines) - 1, 2):
            if lines[i].strip() == "0":
                break
            if lines[i].strip() == str(code):
                if seen == occurrence:
                    return i
                seen += 1
        raise LookupError(f"entity {handle} has no group {code} #{occurrence}")


def handle(entity, value):
    """Gives an entity a fixed handle, so that the edits and the checker can name it."""
    db = entity.doc.entitydb
    del db[entity.dxf.handle]
    entity.dxf.handle = value
    db[value] = entity
    for owned in getattr(entity, "attribs", []):
        owned.dxf.owner = value
    return entity


def circles_and_arcs(doc, edits):
    """A mirrored CIRCLE and an ARC crossing 0 degrees, a flat CIRCLE above the ground, and a
    LINE and a POINT with extrusion (0,0,-1), which hold world coordinates."""
    msp = doc.modelspace()
    handle(msp.add_circle((1.5, 2, 4), 1.25, dxfattribs={"extrusion": DOWN}), "A1")
    handle(msp.add_arc((-3, 1, 2), 2, 300, 60, dxfattribs={"extrusion": DOWN}), "A2")
    handle(msp.add_arc((4, -2, 0), 1, 90, 200, dxfattribs={"extrusion": DOWN,
                                                           "thickness": 2}), "A3")
    handle(msp.add_circle((5, 5, 7.5), 0.5), "A4")
    handle(msp.add_line((1, 1, 3), (4, 2, -1), dxfattribs={"extrusion": DOWN,
                                                           "thickness": 1}), "A5")
    handle(msp.add_point((2, -3, 1), dxfattribs={"extrusion": DOWN}), "A6")
    edits.value("A1", 10, "+1.5")
    edits.value("A2", 10, "-3")


def ellipses(doc, edits):
    """Mirrored ELLIPSE arcs (parameters other than 0 and 2 pi, one crossing 0) and a full
    mirrored ELLIPSE, beside a flat one."""
    msp = doc.modelspace()
    handle(msp.add_ellipse((2, 1, 0), major_axis=(3, 1, 0), ratio=0.5, start_param=0.3,
                           end_param=2.0, dxfattribs={"extrusion": DOWN}), "B1")
    handle(msp.add_ellipse((-4, 3, 1), major_axis=(0, 2, 0), ratio=0.25, start_param=5.5,
                           end_param=1.0, dxfattribs={"extrusion": DOWN}), "B2")
    handle(msp.add_ellipse((3, -3, 0), major_axis=(1, 1, 0), ratio=0.6,
                           dxfattribs={"extrusion": DOWN}), "B3")
    handle(msp.add_ellipse((6, 6, 2), major_axis=(2, 0, 0), ratio=0.5, start_param=1,
                           end_param=3), "B4")


def polylines(doc, edits):
    """A mirrored LWPOLYLINE with bulges and an elevation, a closed one, a mirrored 2D POLYLINE
    (POLYLINE, VERTEX, SEQEND) with bulges, and a flat LWPOLYLINE above the ground. The OCS X
    values are written in several ways."""
    msp = doc.modelspace()
    handle(msp.add_lwpolyline([(1.5, 0, 0, 0, 0.5), (2, 3, 0, 0, -1), (0, 4, 0, 0, 0),
                               (1000, 5, 0, 0, 0)], format="xyseb",
                              dxfattribs={"extrusion": DOWN, "elevation": 2.5}), "C1")
    handle(msp.add_lwpolyline([(3, 0, 0.3), (6, 0, 0), (6, 2, 1), (3, 2, 0)], format="xyb",
                              close=True, dxfattribs={"extrusion": DOWN}), "C2")
    poly = msp.add_polyline2d([(1, 1), (4, 1), (4, 3), (-2, 3)],
                              dxfattribs={"extrusion": DOWN, "elevation": (0, 0, 1.5)})
    handle(poly, "C3")
    for vertex, (h, bulge) in zip(poly.vertices, [("C4", 0.4), ("C5", 0), ("C6", -0.7),
                                                 ("C7", 0)]):
        handle(vertex, h)
        vertex.dxf.bulge = bulge
    handle(poly.seqend, "C8")
    handle(msp.add_lwpolyline([(0, 0, 1), (2, 1, 0), (3, 3, 0)], format="xyb",
                              dxfattribs={"elevation": 4}), "C9")
    edits.value("C1", 10, "-1.5", 0)
    edits.value("C1", 10, " 2", 1)
    edits.value("C1", 10, "-0.0", 2)
    edits.value("C1", 10, "1e3", 3)
    edits.value("C4", 10, "1.5")
    edits.value("C5", 10, "+4")
    edits.value("C2", 10, "0", 0)


def texts(doc, edits):
    """Mirrored TEXTs: one without group 71, one with 71 set to 0, one written backwards
    (71 = 2) and rotated, one right-aligned at an alignment point (72/11/21/31), one aligned
    between two points; and a flat TEXT above the ground."""
    msp = doc.modelspace()
    handle(msp.add_text("no 71", dxfattribs={"insert": (2, 1, 0), "height": 0.5,
                                             "extrusion": DOWN}), "D1")
    handle(msp.add_text("71 is 0", dxfattribs={"insert": (3, 2, 1), "height": 0.5,
                                               "rotation": 30, "extrusion": DOWN}), "D2")
    handle(msp.add_text("backwards", dxfattribs={"insert": (4, -1, 0), "height": 0.4,
                                                 "rotation": 200, "text_generation_flag": 2,
                                                 "width": 0.8, "extrusion": DOWN}), "D3")
    right = msp.add_text("right", dxfattribs={"height": 0.3, "rotation": 15,
                                              "extrusion": DOWN})
    right.set_placement((1, 1, 0.5), align=ezdxf.enums.TextEntityAlignment.BOTTOM_RIGHT)
    right.dxf.insert = (0.2, 0.6, 0.5)
    handle(right, "D4")
    aligned = msp.add_text("aligned", dxfattribs={"height": 0.3, "extrusion": DOWN})
    aligned.set_placement((1, 4, 0), (6, 5, 0), align=ezdxf.enums.TextEntityAlignment.ALIGNED)
    handle(aligned, "D5")
    handle(msp.add_text("flat", dxfattribs={"insert": (2, 6, 3), "height": 0.5,
                                            "rotation": 10}), "D6")
    edits.insert_after("D2", 50, " 71", "0")
    edits.value("D3", 10, " 4")


def blocks(doc, edits):
    """Block references: mirrored INSERTs with and without a scale (41), a mirrored INSERT of a
    block that inserts another block, a flat INSERT of a block that holds a mirrored ARC, and an
    ATTRIB under a mirrored INSERT."""
    part = doc.blocks.new("PART")
    handle(part.add_circle((1, 0.5), 0.5), "E1")
    handle(part.add_arc((2, 1), 1, 30, 120, dxfattribs={"extrusion": DOWN}), "E2")
    handle(part.add_line((0, 0), (3, 1)), "E3")
    nest = doc.blocks.new("NEST")
    handle(nest.add_blockref("PART", (2, 2), dxfattribs={"rotation": 45}), "E4")
    handle(nest.add_lwpolyline([(0, 0, 0.5), (2, -1, 0)], format="xyb",
                               dxfattribs={"extrusion": DOWN}), "E5")
    tagged = doc.blocks.new("TAGGED")
    handle(tagged.add_circle((0.5, 0.5), 0.25), "E6")
    handle(tagged.add_attdef("NAME", (1, 0), dxfattribs={"height": 0.25}), "E7")

    msp = doc.modelspace()
    handle(msp.add_blockref("PART", (3, 1, 2), dxfattribs={"extrusion": DOWN,
                                                           "rotation": 20}), "E8")
    handle(msp.add_blockref("PART", (-3, 4, 0), dxfattribs={"extrusion": DOWN, "xscale": 2,
                                                            "yscale": 0.5}), "E9")
    handle(msp.add_blockref("NEST", (5, -3, 0), dxfattribs={"extrusion": DOWN}), "EA")
    handle(msp.add_blockref("PART", (7, 7, 1)), "EB")
    tag = msp.add_blockref("TAGGED", (4, 2, 0), dxfattribs={"extrusion": DOWN,
                                                            "rotation": 60})
    handle(tag, "EC")
    attrib = tag.add_attrib("NAME", "pump", (3, 2, 0), dxfattribs={"height": 0.25,
                                                                    "rotation": 60,
                                                                    "extrusion": DOWN})
    handle(attrib, "ED")
    handle(tag.seqend, "EE")
    edits.value("E9", 10, "-3")


def solids(doc, edits):
    """A mirrored SOLID (four corners), a mirrored TRACE, and a flat SOLID of three corners."""
    msp = doc.modelspace()
    handle(msp.add_solid([(1, 1, 2), (4, 1, 2), (1, 3, 2), (5, 4, 2)],
                         dxfattribs={"extrusion": DOWN}), "F1")
    handle(msp.add_trace([(-1, 0), (2, 0), (-1, 1), (2, 1.5)],
                         dxfattribs={"extrusion": DOWN}), "F2")
    handle(msp.add_solid([(6, 6), (8, 6), (7, 8)]), "F3")
    edits.value("F1", 10, "+1")


def hatches(doc, edits):
    """Mirrored solid HATCHes: a boundary of lines and a counter-clockwise arc, one with a
    clockwise arc, one closed by an ellipse edge, and a polyline boundary with a bulge."""
    msp = doc.modelspace()
    h1 = msp.add_hatch(color=1, dxfattribs={"extrusion": DOWN, "elevation": (0, 0, 1)})
    path = h1.paths.add_edge_path()
    path.add_line((2, 1), (6, 1))
    path.add_arc((6, 3), 2, -90, 90)
    path.add_line((6, 5), (2, 5))
    path.add_line((2, 5), (2, 1))
    handle(h1, "CA1")
    h2 = msp.add_hatch(color=2, dxfattribs={"extrusion": DOWN})
    path = h2.paths.add_edge_path()
    path.add_line((-1, -1), (-1, -4))
    # clockwise from (-1,-4) (0 degrees) round to (-3,-2) (90 degrees); ezdxf takes the
    # counter-clockwise angles
    path.add_arc((-3, -4), 2, 90, 360, ccw=False)
    path.add_line((-3, -2), (-1, -1))
    handle(h2, "CA2")
    h3 = msp.add_hatch(color=3, dxfattribs={"extrusion": DOWN})
    path = h3.paths.add_edge_path()
    path.add_line((8, 1), (12, 1))
    path.add_ellipse((10, 1), (2, 0), ratio=0.5, start_angle=0, end_angle=180)
    handle(h3, "CA3")
    h4 = msp.add_hatch(color=4, dxfattribs={"extrusion": DOWN})
    h4.paths.add_polyline_path([(3, -3, 0), (7, -3, 0.5), (7, -1, 0), (3, -1, 0)],
                               is_closed=True)
    handle(h4, "CA4")


def tilted(doc, edits):
    """A tilted CIRCLE beside a mirrored one: the tilted one is left to the plain rule."""
    msp = doc.modelspace()
    handle(msp.add_circle((2, 1, 3), 1, dxfattribs={"extrusion": TILTED}), "CB1")
    handle(msp.add_circle((4, 2, 0), 0.5, dxfattribs={"extrusion": DOWN}), "CB2")


def corrected_circles_and_arcs(edits):
    """circles_arcs.dxf corrected by hand: OCS X negated, arc angles 180-end and 180-start."""
    edits.value("A1", 10, "-1.5")
    edits.value("A2", 10, "3")
    edits.value("A2", 50, "120.0")
    edits.value("A2", 51, "240.0")
    edits.value("A3", 10, "-4.0")
    edits.value("A3", 50, "340.0")
    edits.value("A3", 51, "90.0")
    for h in ("A1", "A2", "A3", "A5", "A6"):
        edits.value(h, 230, "1.0")


def corrected_texts(edits):
    """texts.dxf corrected by hand: OCS X negated, rotation 180-r, the upside-down flag (4)
    toggled, added where group 71 was missing."""
    edits.value("D1", 10, "-2.0")
    edits.insert_after("D1", 1, " 71", "4")
    edits.insert_after("D1", 1, " 50", "180.0")
    edits.value("D2", 10, "-3.0")
    edits.value("D2", 50, "150.0")
    edits.value("D2", 71, "4")
    edits.value("D3", 10, "-4")
    edits.value("D3", 50, "340.0")
    edits.value("D3", 71, "6")
    edits.value("D4", 10, "-0.2")
    edits.value("D4", 11, "-1.0")
    edits.value("D4", 50, "165.0")
    edits.insert_after("D4", 50, " 71", "4")
    edits.value("D5", 10, "-1.0")
    edits.value("D5", 11, "-6.0")
    edits.insert_after("D5", 1, " 71", "4")
    for h in ("D1", "D2", "D3", "D4", "D5"):
        edits.value(h, 230, "1.0")


def mirrored_arc(doc, edits):
    """One mirrored ARC, and a flat LINE that stays where it is: the README's picture."""
    msp = doc.modelspace()
    handle(msp.add_arc((3, 2, 1), 1.5, 10, 130, dxfattribs={"extrusion": DOWN, "color": 1}),
           "B01")
    handle(msp.add_line((0, 0), (5, 0.5), dxfattribs={"color": 5}), "B02")


def unit_lengths(doc, edits):
    """Extrusions of other lengths than 1: (0,0,-2) and a hair short of (0,0,-1) mirror as
    (0,0,-1) does, and (0,0,3) is upright."""
    msp = doc.modelspace()
    handle(msp.add_arc((3, 2, 1), 1.5, 10, 130, dxfattribs={"extrusion": DOWN}), "E01")
    handle(msp.add_circle((-4, 1, 0), 0.75, dxfattribs={"extrusion": DOWN}), "E02")
    handle(msp.add_text("N", dxfattribs={"insert": (1, -2), "rotation": 30, "height": 0.5,
                                         "extrusion": DOWN}), "E03")
    handle(msp.add_circle((2, 5, 0), 1, dxfattribs={"extrusion": (0, 0, 3)}), "E04")
    edits.value("E01", 230, "-2.0")
    edits.value("E02", 230, "-0.99999999999")
    edits.value("E03", 230, "-3")


def hatch_spline_edges(doc, edits):
    """Mirrored HATCH edge paths with spline edges, written as R2010 and later write them: the
    spline edge holds its count of fit points (97) too, and the edges after it must be mirrored
    as well. In the second the spline is the last edge, before the path's own 97."""
    msp = doc.modelspace()
    first = handle(msp.add_hatch(color=1, dxfattribs={"extrusion": DOWN}), "F01")
    path = first.paths.add_edge_path()
    path.add_line((0, 0), (4, 0))
    path.add_spline(control_points=[(4, 0), (5, 1), (4, 2)], knot_values=[0, 0, 0, 1, 1, 1],
                    degree=2)
    path.add_line((4, 2), (0, 2))
    path.add_line((0, 2), (0, 0))
    second = handle(msp.add_hatch(color=3, dxfattribs={"extrusion": DOWN}), "F02")
    path = second.paths.add_edge_path()
    path.add_line((6, 0), (6, 2))
    path.add_line((6, 2), (8, 2))
    path.add_spline(fit_points=[(8, 2), (9, 1), (6, 0)], degree=3)


def attributes_r2018(doc, edits):
    """Mirrored attributes as R2018 writes them: the text's generation flags (71) in AcDbText,
    left out here at 0, and the attribute's type, also 71, in AcDbAttribute. The last one is a
    multi-line attribute, whose embedded MTEXT cannot be kept."""
    block = doc.blocks.new("TAGGED")
    block.add_line((0, 0), (1, 0))
    handle(block.add_attdef("NAME", (1, 2), dxfattribs={"height": 0.5, "rotation": 20,
                                                         "extrusion": DOWN}), "A21")
    msp = doc.modelspace()
    insert = handle(msp.add_blockref("TAGGED", (5, 5)), "A22")
    handle(insert.add_attrib("NAME", "first", (2, 3), dxfattribs={"height": 0.5, "rotation": 20,
                                                                    "extrusion": DOWN}), "A23")
    handle(insert.add_attrib("PART", "second", (4, 1), dxfattribs={"height": 0.25,
                                                                     "extrusion": DOWN}), "A24")
    lines = msp.add_blockref("TAGGED", (-5, 5))
    handle(lines, "A25")
    multi = handle(lines.add_attrib("NOTE", "x", (-3, 4), dxfattribs={"height": 0.5,
                                                                      "extrusion": DOWN}), "A26")
    multi.set_mtext(msp.add_mtext("two\\Plines", dxfattribs={"char_height": 0.5}),
                    graphic_properties=False)


# Drawings corrected by hand, as the extrusion (0,0,1) must show them: the checker has to
# accept them (the Z values are left as they were; the plan view does not see them).
CORRECTED = {
    "circles_arcs.dxf": corrected_circles_and_arcs,
    "texts.dxf": corrected_texts,
}

FIXTURES = {
    "circles_arcs.dxf": circles_and_arcs,
    "ellipses.dxf": ellipses,
    "polylines.dxf": polylines,
    "texts.dxf": texts,
    "blocks.dxf": blocks,
    "solids.dxf": solids,
    "hatches.dxf": hatches,
    "tilted.dxf": tilted,
    "mirrored_arc.dxf": mirrored_arc,
    "unit_lengths.dxf": unit_lengths,
    "hatch_spline_edges.dxf": hatch_spline_edges,
    "attributes_r2018.dxf": attributes_r2018,
}

# Drawings written in a later version than R2000.
VERSIONS = {"hatch_spline_edges.dxf": "R2010", "attributes_r2018.dxf": "R2018"}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "shapes")
    os.makedirs(folder, exist_ok=True)
    for name, make in FIXTURES.items():
        doc = new_drawing(VERSIONS.get(name, "R2000"))
        edits = Edits()
        make(doc, edits)
        doc.entitydb.handles.reset("1000")  # beyond the fixed handles given above
        path = os.path.join(folder, name)
        doc.saveas(path)
        with open(path, encoding="utf-8", newline="") as f:
            lines = edits.apply(f.read().split("\n"))
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write("\n".join(lines))
        ezdxf.readfile(path)  # the edited text must still be a drawing ezdxf reads
        print(path)
        if name in CORRECTED:
            corrections = Edits()
            CORRECTED[name](corrections)
            os.makedirs(os.path.join(folder, "corrected"), exist_ok=True)
            corrected = os.path.join(folder, "corrected", name)
            with open(corrected, "w", encoding="utf-8", newline="") as f:
                f.write("\n".join(corrections.apply(list(lines))))
            ezdxf.readfile(corrected)
            print(corrected)
    return 0


if __name__ == "__main__":
    sys.exit(main())
