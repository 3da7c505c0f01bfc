/*
 * Asks the curve, text, insert and hatch lookups in turn for a projection of the type; the first
 * non-null answer wins, and null from the last means none.
 */
#include "conversion/shapes/projection.h"

#include "conversion/shapes/project_curves.h"
#include "conversion/shapes/project_hatch.h"
#include "conversion/shapes/project_insert.h"
#include "conversion/shapes/project_text.h"

namespace vantrel {

ProjectFunction ProjectionFor(std::string_view type) {
  if (ProjectFunction f = CurveProjectionFor(type)) return f;
  if (ProjectFunction f = TextProjectionFor(type)) return f;
  if (ProjectFunction f = InsertProjectionFor(type)) return f;
  return HatchProjectionFor(type);
}

}  // namespace vantrel
