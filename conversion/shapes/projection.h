// Keeping the plan view of an entity drawn in a tilted plane: its record rewritten into one that
// lies flat (extrusion 0,0,1, every Z, elevation and thickness 0) and that, seen from above, lies
// exactly where the tilted one lay. The plan map of its plane (plane.h) says where each of its
// points lands; an entity whose plan view its own type cannot hold becomes another type (a
// CIRCLE an ELLIPSE) and keeps its handle, layer, colour, linetype and extended data.
#pragma once

#include <string>
#include <string_view>

#include "conversion/shapes/plane.h"
#include "conversion/shapes/record.h"

namespace vantrel {

/// What the drawing allows a projected entity to become.
struct DrawingForms {
  /// The drawing is R12 or older (AC1009): it has no ELLIPSE, SPLINE or LWPOLYLINE, so curves
  /// become two-dimensional POLYLINEs of arcs, within 1e-6 of the entity's size.
  bool r12 = false;
  /// The caller asks for lines, arcs and polylines of arcs only, whatever the version.
  bool arcs_only = false;
  /// A new number may be given as a number (RecordPair::number), without its text: the save's
  /// writers write it in the drawing's own form.
  bool numbers = false;
};

/// What became of an entity.
struct Projection {
  enum class Result {
    kProjected,     // its plan view is kept exactly
    kApproximated,  // kept within 1e-6 of its size, by arcs
    kNotKept,       // left to the plain rule; |reason| says why
  };
  Result result = Result::kNotKept;
  std::string to_type;  // the type it became, when that is not its own
  std::string reason;   // for kNotKept: "oblique angle beyond 85°"
};

/// A projection of one kind of entity. |record| holds the entity's pairs from its group code 0
/// on (a POLYLINE's through its SEQEND); |ocs| is its plane's, from its extrusion. On success the
/// function rewrites |record| in place: it sets RecordPair::kept on the values it changes, and
/// may remove pairs or add new ones (with code, code_line padded like its neighbours' and value;
/// a record may become several, each starting with its group code 0). The values the collapse
/// rule replaces (Z, elevation, thickness, extrusion) may be left to it. When it returns
/// kNotKept, |record| must be as it was.
using ProjectFunction = Projection (*)(std::string_view type, Record& record, const Ocs& ocs,
                                       const DrawingForms& forms);

/// The projection of entities of |type|, or nullptr when there is none. A POLYLINE's is given
/// its VERTEXes and SEQEND with it; it applies to two-dimensional ones only.
ProjectFunction ProjectionFor(std::string_view type);

}  // namespace vantrel
