// Keeping an entity's shape through the collapse: the rewrites that make an entity drawn with
// extrusion 0,0,-1 lie, once its extrusion reads 0,0,1, exactly where its plan view lay.
//
// An entity with extrusion 0,0,-1 keeps its coordinates in a system whose X axis runs along the
// world's -X (its Y axis is the world's Y): setting the extrusion to 0,0,1 alone mirrors it across
// the Y axis. So its X coordinates change sign, its directions a become 180 - a, and what turns
// (arcs, text, block references) turns the other way. Entities whose coordinates are the world's
// (LINE, SPLINE, ...) have nothing to rewrite; an ELLIPSE only its sweep. What cannot be kept by
// rewriting values (a mirrored MTEXT's glyphs, a dimension's block) is left to the plain rule.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/shapes/held_record.h"
#include "conversion/shapes/record.h"
#include "conversion/shapes/spilled_record.h"

namespace vantrel {

enum class Keeping {
  kWorld,    // coordinates in the world's system: the plan view stays as it is
  kRewrite,  // coordinates in the entity's own system: the table rewrites them
  kCannot,   // no rewriting of values keeps it
};

/// What keeping an entity of |type| with extrusion 0,0,-1 takes. An unknown type cannot be kept.
Keeping KeepingFor(std::string_view type);

/// Whether an entity of |type| has its first point (group code 10) in its own coordinate
/// system, so that the plain rule moves that point from (-x, y) to (x, y).
bool HasOwnCoordinates(std::string_view type);

/// Rewrites |record|, an entity of |type| (for which KeepingFor gives kRewrite) with extrusion
/// 0,0,-1, so that it keeps its plan view. The values the collapse rule replaces are left to it;
/// a group that a mirror needs and that was left out at its default (a TEXT without 71) is added.
/// Returns false, leaving the record as it was, when a value to rewrite is no number or a group
/// it needs is missing.
bool KeepMirrored(std::string_view type, Record& record);

/// Whether keeping a mirrored entity of |type| may add pairs to its record (a TEXT without 71):
/// for all other types KeepMirroredValues does what KeepMirrored does.
bool MirrorMayAddPairs(std::string_view type);

/// As KeepMirrored, for a type whose rewrites add no pairs, |record| a Record or a HeldRecord:
/// gives the new values in |kept| instead, in the order of the pairs.
template <typename Pairs>
bool KeepMirroredValues(std::string_view type, const Pairs& record, std::vector<KeptValue>& kept);

/// As KeepMirroredValues, for a record spilled to a file: hands each new value to |keep| with the
/// position of its pair, in the order of the pairs, as it is made; a failure may come after some
/// were handed.
bool KeepMirroredValues(std::string_view type, const SpilledRecord& record,
                        const std::function<void(std::size_t, std::string)>& keep);

/// The same for a VERTEX of a two-dimensional POLYLINE with extrusion 0,0,-1.
bool KeepMirroredVertex(Record& record);
bool KeepMirroredVertex(const HeldRecord& record, std::vector<KeptValue>& kept);

/// Whether a POLYLINE with these flags (group 70) is two-dimensional: its vertices are in its
/// own coordinate system, where those of 3D polylines and meshes are the world's.
bool IsPlanarPolyline(int flags);

}  // namespace vantrel
