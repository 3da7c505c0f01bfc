// What the report says of one record: whether it is an entity off the drawing's plane, and if so
// its type, handle, layer, extrusion and how far the plain rule moves it.
#pragma once

#include <optional>
#include <string_view>

#include "conversion/shapes/collapse_report.h"
#include "conversion/shapes/record.h"

namespace vantrel {

/// The report's entry for |record| (its first pair is its group code 0 and type), or nothing
/// when its extrusion is 0,0,1 (given, or left out at that default). The entry is marked kept
/// when its plan view does not depend on its extrusion (coordinates in the world's system);
/// shape keeping decides the rest.
std::optional<OffPlaneEntity> OffPlaneEntityOf(const Record& record);

/// Whether the entity of |record|, mirrored (extrusion 0,0,-1), is a POLYLINE whose VERTEX
/// records that follow are in its own coordinate system.
bool IsMirroredPlanarPolyline(const Record& record, const OffPlaneEntity& entity);

/// How far the first point (10) of |record|, a VERTEX of a mirrored polyline, moves under the
/// plain rule.
std::optional<double> VertexMoves(const Record& record);

/// Counts, in |report|, a pair whose value line |value| the rule replaced by |ruled|, which
/// reads as the number |ruled_value|.
void CountRewritten(CollapseReport& report, std::int32_t code, std::string_view value,
                    double ruled_value);

/// Reads, of |bytes|, a record's text from its type (the value line of its group code 0) on,
/// the pairs that OffPlaneEntityOf reads before the extrusion: the group code 0 and type first,
/// then the first handle (5), layer (8), flags (70) and point (10; a HATCH's first after its
/// paths begin, 92). Stops reading once it has them.
Record ReadRecordHead(std::string_view bytes);

}  // namespace vantrel
