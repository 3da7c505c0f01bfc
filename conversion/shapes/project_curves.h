// Projecting the curves, corner shapes and polylines of a tilted plane onto the plan.
//
// A circle seen from above is an ellipse: CIRCLE becomes ELLIPSE, ARC an elliptic arc, and a
// tilted ELLIPSE another ELLIPSE, whose axes and ratio are those of the flattened one. SOLID and
// TRACE keep their type with their corners projected. A polyline of straight segments keeps its
// type with its vertices projected and its widths scaled to the band's width across each
// projected segment. An arc of a polyline becomes an elliptic arc, which no polyline holds: such
// a polyline becomes one rational SPLINE of degree 2, which holds its lines and elliptic arcs
// exactly (closed when the polyline was). A plane standing on edge is seen as a segment: the
// entity becomes the LINE that covers it.
//
// Where the drawing is R12 (no ELLIPSE, SPLINE or LWPOLYLINE), or lines, arcs and polylines are
// asked for, an elliptic curve becomes a polyline of arcs within 1e-6 of the entity's size: a
// two-dimensional POLYLINE in R12, an LWPOLYLINE otherwise.
#pragma once

#include <string_view>

#include "conversion/shapes/projection.h"

namespace vantrel {

/// The projection for entities of |type| (CIRCLE, ARC, ELLIPSE, SOLID, TRACE, LWPOLYLINE and
/// two-dimensional POLYLINE), or nullptr for any other type.
ProjectFunction CurveProjectionFor(std::string_view type);

/// The largest distance, relative to the entity's size, by which the arcs that stand for an
/// elliptic curve may leave it.
inline constexpr double kArcTolerance = 1e-6;

}  // namespace vantrel
