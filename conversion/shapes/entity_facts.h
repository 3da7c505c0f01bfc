// What the report says of one record: whether it is an entity off the drawing's plane, and if so
// its type, handle, layer, extrusion and how far the plain rule moves it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "conversion/shapes/collapse_report.h"
#include "conversion/shapes/held_record.h"
#include "conversion/shapes/record.h"

namespace vantrel {

/// What the report reads of a record, as views of its value lines: the first of each.
struct RecordHead {
  std::string_view type;
  std::optional<std::string_view> handle;  // 5
  std::optional<std::string_view> layer;   // 8
  std::optional<std::string_view> flags;   // 70
  std::optional<std::string_view> point;   // 10; a HATCH's first after its paths begin (92)
  std::array<std::optional<std::string_view>, 3> extrusion;  // 210, 220, 230
};

/// The head of |record|, whose first pair is its group code 0 and type.
RecordHead HeadOf(const Record& record);
RecordHead HeadOf(const HeldRecord& record);

/// The head of the record whose text from its type (the value line of its group code 0) on is
/// |bytes|, but for its extrusion: reading stops once it has the rest.
RecordHead ReadRecordHead(std::string_view bytes);

/// The report's entry for a record, or nothing when its extrusion is 0,0,1 (given, or left out
/// at that default). The entry is marked kept when its plan view does not depend on its
/// extrusion (coordinates in the world's system); shape keeping decides the rest.
std::optional<OffPlaneEntity> OffPlaneEntityOf(const RecordHead& head);

/// How far the plain rule moves a point with X |x| in a mirrored entity's own system (from world
/// X -x to x), when |x| reads as a number.
std::optional<double> PlainRuleMoves(std::string_view x);

/// Whether |entity| is a mirrored two-dimensional POLYLINE: its VERTEX records that follow are
/// in its own coordinate system.
bool IsMirroredPlanarPolyline(const OffPlaneEntity& entity);

/// Counts, in |report|, a pair whose value line |value| the rule replaced by a text that reads
/// as the number |ruled_value|.
void CountRewritten(CollapseReport& report, std::int32_t code, std::string_view value,
                    double ruled_value);

}  // namespace vantrel
