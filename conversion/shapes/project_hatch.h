// Hatches drawn in a tilted plane, projected onto the plan.
//
// A HATCH's boundary is given in its own plane at its elevation: seen from above, every point
// moves by the plan map and every direction by its linear part. Line edges stay lines and spline
// edges stay splines (control and fit points moved, tangents turned, weights kept: an affine map
// of the control points is exactly the map of the curve). Circular arcs become elliptic edges:
// the plan map takes a circle to an ellipse, whose axes are the map's singular directions, and
// a plane seen from below reverses the sweep. A polyline path with bulges becomes a path of
// edges, since a bulge cannot describe an elliptic arc. The pattern's lines move as the plane
// does (their base points, offsets and directions mapped, dashes stretched along them) and the
// pattern's angle turns with its first line; seed points are projected. A gradient's direction
// turns as the plan map turns it. Asked for lines and arcs only, an elliptic edge becomes arcs,
// each through the ends and middle of an equal piece of its parameter range.
#pragma once

#include <string_view>

#include "conversion/shapes/projection.h"

namespace vantrel {

/// Projects a HATCH (see ProjectFunction). When only lines and arcs are asked for
/// (DrawingForms::arcs_only), each elliptic edge becomes circular arc edges within 1e-6 of its
/// size (approximated). Not kept: a plane standing on edge, a boundary that cannot be read, a
/// value that is no number, and, asked for arcs only, a boundary with spline edges.
Projection ProjectHatch(std::string_view type, Record& record, const Ocs& ocs,
                        const DrawingForms& forms);

/// The projection of |type| among the hatches', or nullptr.
ProjectFunction HatchProjectionFor(std::string_view type);

}  // namespace vantrel
