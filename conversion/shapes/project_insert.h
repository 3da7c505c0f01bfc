// Block references drawn in a tilted plane, projected onto the plan: INSERT (and MINSERT, an
// INSERT with columns and rows).
//
// An insert places its block's point p at its insertion point plus R(rotation) * diag(sx, sy)
// * (p - base) in its own plane, and a MINSERT's copy in column i and row j a further
// R(rotation) * (i * column spacing, j * row spacing) away. For a block drawn in its own z = 0
// plane, seen from above, that is the plan map's linear part L times R(rotation) * diag(sx, sy):
// an upright insert holds it when its columns are perpendicular (a rotation and a scale along
// each axis, mirrored or not), which holds when the insert's axes run along the plane's
// steepest slope and its level line. Otherwise the block would be sheared, which no insert can
// hold: it is not kept. What the block holds off its z = 0 plane, seen from above, depends on its
// height too; the block is not read here, so its content is taken to lie in that plane.
#pragma once

#include <string_view>

#include "conversion/shapes/projection.h"

namespace vantrel {

/// Projects an INSERT (see ProjectFunction). Not kept: a shear, a plane standing on edge, a
/// value that is no number.
Projection ProjectInsert(std::string_view type, Record& record, const Ocs& ocs,
                         const DrawingForms& forms);

/// The projection of |type| among the block references', or nullptr.
ProjectFunction InsertProjectionFor(std::string_view type);

}  // namespace vantrel
