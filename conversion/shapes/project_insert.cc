#include "conversion/shapes/project_insert.h"

#include <cmath>
#include <numbers>

#include "conversion/shapes/record_edit.h"

namespace vantrel {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
// How far from perpendicular the columns of the projected map may be (the cosine of their
// angle): a shear this small moves no point of the block by more than this share of its size.
constexpr double kMostShear = 1e-12;

Projection NotKept(std::string reason) {
  return {Projection::Result::kNotKept, {}, std::move(reason)};
}

}  // namespace

Projection ProjectInsert(std::string_view /*type*/, Record& record, const Ocs& ocs,
                         const DrawingForms& /*forms*/) {
  std::size_t end = DataEnd(record);
  const std::size_t at10 = FindCode(record, 10, 0, end);
  std::optional<RecordPoint> point = at10 == end ? std::nullopt : PointAt(record, at10);
  if (!point) return NotKept("no insertion point");
  const std::optional<double> sx = NumberOr(record, 41, 1, 0, end);
  const std::optional<double> sy = NumberOr(record, 42, 1, 0, end);
  const std::optional<double> rotation = NumberOr(record, 50, 0, 0, end);
  const std::optional<double> column_spacing = NumberOr(record, 44, 0, 0, end);
  const std::optional<double> row_spacing = NumberOr(record, 45, 0, 0, end);
  if (!sx || !sy || !rotation || !column_spacing || !row_spacing) {
    return NotKept("a value is no number");
  }
  if (*sx == 0 || *sy == 0) return NotKept("a scale of 0");
  const PlanMap linear = PlanLinear(ocs);
  if (linear.Determinant() == 0) return NotKept("drawn on edge: its plan view is a segment");
  // The columns of L * R(rotation) * diag(sx, sy).
  const double c = std::cos(*rotation * kDegree), s = std::sin(*rotation * kDegree);
  const std::array<double, 2> along = linear.ApplyLinear(c, s);
  const std::array<double, 2> across = linear.ApplyLinear(-s, c);
  const double along_length = std::hypot(along[0], along[1]);
  const double across_length = std::hypot(across[0], across[1]);
  const double cosine =
      (along[0] * across[0] + along[1] * across[1]) / (along_length * across_length);
  if (!(std::abs(cosine) <= kMostShear)) {
    return NotKept("the block would be sheared: its axes do not run along the plane's slope");
  }
  // The X axis keeps its direction and its scale's sign; the Y scale takes the mirror, if any.
  const double new_rotation = std::atan2(along[1], along[0]) / kDegree;
  const double new_sx = *sx * along_length;
  const double turn = (-along[1] * across[0] + along[0] * across[1]) / along_length;  // ±|across|
  const double new_sy = *sy * turn;

  Record out = record;
  MovePoint(out, *point, PlanMapOf(ocs, point->vz));
  const bool placed =
      SetOrAddNumber(out, 41, new_sx, 1, {30, 20}, 0, end) &&
      SetOrAddNumber(out, 42, new_sy, 1, {41, 30, 20}, 0, end) &&
      SetOrAddNumber(out, 50, NormalDegrees(new_rotation), 0, {43, 42, 41, 30, 20}, 0, end);
  if (!placed) return NotKept("no place for its values");
  // A MINSERT's spacings are along its rotated axes, unscaled: they stretch as the axes do.
  if (const std::size_t at = FindCode(out, 44, 0, end); at != end) {
    SetNumber(out[at], *column_spacing * along_length);
  }
  if (const std::size_t at = FindCode(out, 45, 0, end); at != end) {
    SetNumber(out[at], *row_spacing * turn);
  }
  record = std::move(out);
  return {Projection::Result::kProjected, {}, {}};
}

ProjectFunction InsertProjectionFor(std::string_view type) {
  return type == "INSERT" ? &ProjectInsert : nullptr;
}

}  // namespace vantrel
