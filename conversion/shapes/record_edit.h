// Reading and rewriting the values of one held record, for the projections of entities drawn in
// a tilted plane: points read from their coordinate pairs, numbers written back with the
// shortest text that reads as them, and groups a writer left out at their default added where
// the type's own order puts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "conversion/shapes/plane.h"
#include "conversion/shapes/record.h"

namespace vantrel {

/// The index of the first pair of |record| with |code| in [begin, end), or |end|.
std::size_t FindCode(const Record& record, std::int32_t code, std::size_t begin, std::size_t end);

/// The number of the first pair with |code| in [begin, end): |fallback| when there is none,
/// nothing when its value is no number.
std::optional<double> NumberOr(const Record& record, std::int32_t code, double fallback,
                               std::size_t begin, std::size_t end);

/// A point of a record: its X pair (code 10 to 18) at |x|, its Y pair (code + 10) right after
/// it, and its Z (code + 20) after that when the record has one (0 otherwise).
struct RecordPoint {
  std::size_t x = 0, y = 0;
  double vx = 0, vy = 0, vz = 0;
};

/// The point whose X pair is at |x|, or nothing when its Y pair does not follow or a coordinate
/// is no number.
std::optional<RecordPoint> PointAt(const Record& record, std::size_t x);

/// |point| moved to where |map| takes it (its Z is left to the collapse rule).
void MovePoint(Record& record, const RecordPoint& point, const PlanMap& map);

/// Gives |pair| the value |value|, unless its text already reads as that number.
void SetNumber(RecordPair& pair, double value);
void SetInteger(RecordPair& pair, std::int64_t value);

/// Sets the first pair with |code| in [begin, end) to |value|; when there is none and |value|
/// differs from the group's |fallback|, adds one after the first of |anchors| found in
/// [begin, end) and moves |end| on by one. Returns false when it has nowhere to go.
bool SetOrAdd(Record& record, std::int32_t code, const std::string& value, bool is_fallback,
              std::initializer_list<std::int32_t> anchors, std::size_t begin, std::size_t& end);
bool SetOrAddNumber(Record& record, std::int32_t code, double value, double fallback,
                    std::initializer_list<std::int32_t> anchors, std::size_t begin,
                    std::size_t& end);

/// A group code line for |code| in the style of |like|: right-aligned to its width when it is
/// padded with blanks (" 10"), as AutoCAD writes them.
std::string CodeLineLike(const std::string& like, std::int32_t code);

/// Where the pairs of the entity's own data end: at its extended data (1001), or the record's
/// end.
std::size_t DataEnd(const Record& record);

/// The linear part of |ocs|'s plan map: how directions of its plane are seen from above.
PlanMap PlanLinear(const Ocs& ocs);

/// An angle in degrees, from 0 up to 360.
double NormalDegrees(double degrees);

}  // namespace vantrel
