// Texts drawn in a tilted plane, projected onto the plan: TEXT, ATTRIB, ATTDEF and SHAPE.
//
// A text's glyphs are drawn in its frame: a glyph point (u, v), in units of the text's height h,
// lies at R(rotation) * D * [[w * h, h * tan(oblique)], [0, h]] * (u, v) from its anchor, where
// w is the width factor and D mirrors X for backward text and Y for text upside down (a SHAPE
// has no such flags: a negative width factor mirrors it). The oblique angle is the slant of the
// glyphs' vertical strokes from the vertical, whatever the width factor. Seen from above, the
// frame is the plan map's linear part times that matrix; every map of non-zero determinant is
// such a frame again, exactly one for the mirror flags chosen (backward kept as it was, upside
// down toggled when the plane is seen from below), and the anchors (10, 11) are projected.
// Aligned text, whose height follows from its length, becomes fitted text of the height the
// projection gives; a multi-line attribute, whose glyphs cannot slant, is not kept.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "conversion/shapes/projection.h"

namespace vantrel {

/// Projects a TEXT, ATTRIB, ATTDEF or SHAPE (see ProjectFunction). Not kept: an oblique angle
/// beyond 85°, a plane standing on edge, a multi-line attribute, a value that is no number.
Projection ProjectText(std::string_view type, Record& record, const Ocs& ocs,
                       const DrawingForms& forms);

/// The frame of a text seen from above, as a text's values hold it.
struct TextFrame {
  double rotation = 0;  // degrees
  double height = 1;
  double width = 1;    // > 0
  double oblique = 0;  // degrees, in (-90, 90)
  bool backward = false;
  bool upside_down = false;
};

/// The frame whose matrix (see above) is the 2x2 map |a| = {xx, xy, yx, yy}, with the backward
/// flag given; nothing when |a| is singular.
std::optional<TextFrame> FrameOf(const std::array<double, 4>& a, bool backward);

/// The matrix of |frame|: {xx, xy, yx, yy}.
std::array<double, 4> MatrixOf(const TextFrame& frame);

/// MTEXT, TOLERANCE and the dimensions, which no rewrite keeps: always not kept, with the reason
/// (an MTEXT's glyphs cannot slant or mirror; a dimension is drawn by its own block).
Projection ProjectAnnotation(std::string_view type, Record& record, const Ocs& ocs,
                             const DrawingForms& forms);

/// The projection of |type| among the texts' (the annotations' included), or nullptr.
ProjectFunction TextProjectionFor(std::string_view type);

}  // namespace vantrel
