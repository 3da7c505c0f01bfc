#include "conversion/shapes/project_text.h"

#include <cmath>
#include <numbers>

#include "conversion/number_text.h"
#include "conversion/shapes/record_edit.h"

namespace vantrel {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kMostOblique = 85;  // degrees: CAD programs accept no more

Projection NotKept(std::string reason) {
  return {Projection::Result::kNotKept, {}, std::move(reason)};
}

// Where the codes of a text stop meaning the text's: at an attribute's own subclass (where
// R2018 and later write the attribute's type as 71), or at its extended data.
std::size_t TextPartEnd(const Record& record) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (record[i].code == 1001) return i;
    if (record[i].code != 100) continue;
    const std::string_view subclass = TrimBlanks(record[i].value);
    if (subclass == "AcDbAttribute" || subclass == "AcDbAttributeDefinition") return i;
  }
  return record.size();
}

std::array<double, 4> Times(const PlanMap& map, const std::array<double, 4>& a) {
  return {map.xx * a[0] + map.xy * a[2], map.xx * a[1] + map.xy * a[3],
          map.yx * a[0] + map.yy * a[2], map.yx * a[1] + map.yy * a[3]};
}

}  // namespace

std::array<double, 4> MatrixOf(const TextFrame& frame) {
  const double c = std::cos(frame.rotation * kDegree), s = std::sin(frame.rotation * kDegree);
  const double mx = frame.backward ? -1 : 1, my = frame.upside_down ? -1 : 1;
  const double h = frame.height, w = frame.width, t = std::tan(frame.oblique * kDegree);
  return {c * mx * w * h, c * mx * h * t - s * my * h, s * mx * w * h, s * mx * h * t + c * my * h};
}

std::optional<TextFrame> FrameOf(const std::array<double, 4>& a, bool backward) {
  const double det = a[0] * a[3] - a[1] * a[2];
  if (!(det != 0) || !std::isfinite(det)) return std::nullopt;
  // a = R(r) D U with U upper triangular of positive diagonal: its first column gives R(r)'s
  // direction (times D's first sign), and the rest follows from D R(-r) a = U.
  const double mx = backward ? -1 : 1;
  const double my = det > 0 ? mx : -mx;
  const double u11 = std::hypot(a[0], a[2]);
  const double c = mx * a[0] / u11, s = mx * a[2] / u11;
  const double u12 = mx * (c * a[1] + s * a[3]);
  const double u22 = my * (-s * a[1] + c * a[3]);
  TextFrame frame;
  frame.rotation = std::atan2(s, c) / kDegree;
  frame.height = u22;
  frame.width = u11 / u22;
  frame.oblique = std::atan(u12 / u22) / kDegree;
  frame.backward = backward;
  frame.upside_down = my < 0;
  return frame;
}

Projection ProjectText(std::string_view type, Record& record, const Ocs& ocs,
                       const DrawingForms& /*forms*/) {
  const bool shape = type == "SHAPE";
  if ((type == "ATTRIB" || type == "ATTDEF") &&
      FindCode(record, 101, 0, record.size()) != record.size()) {
    return NotKept("multi-line attribute text cannot be slanted");
  }
  std::size_t end = TextPartEnd(record);
  const std::size_t at10 = FindCode(record, 10, 0, end);
  std::optional<RecordPoint> first = at10 == end ? std::nullopt : PointAt(record, at10);
  if (!first) return NotKept("no insertion point");
  const std::size_t at11 = FindCode(record, 11, 0, end);
  std::optional<RecordPoint> second;
  if (at11 != end) {
    second = PointAt(record, at11);
    if (!second) return NotKept("alignment point is no number");
  }
  const std::optional<double> height = NumberOr(record, 40, 0, 0, end);
  const std::optional<double> width = NumberOr(record, 41, 1, 0, end);
  std::optional<double> rotation = NumberOr(record, 50, 0, 0, end);
  const std::optional<double> oblique = NumberOr(record, 51, 0, 0, end);
  const std::optional<double> flags = shape ? 0.0 : NumberOr(record, 71, 0, 0, end);
  const std::optional<double> alignment = shape ? 0.0 : NumberOr(record, 72, 0, 0, end);
  if (!height || !width || !rotation || !oblique || !flags || !alignment) {
    return NotKept("a value is no number");
  }
  if (!(*height > 0) || *width == 0) return NotKept("no size");
  // Aligned and fitted text run from the first point to the second, whatever the rotation.
  const bool fitted = *alignment == 3 || *alignment == 5;
  if (fitted && second && (second->vx != first->vx || second->vy != first->vy)) {
    rotation = std::atan2(second->vy - first->vy, second->vx - first->vx) / kDegree;
  }
  const auto flag_bits = static_cast<std::int64_t>(*flags);
  TextFrame frame;
  frame.rotation = *rotation;
  frame.height = *height;
  frame.width = std::abs(*width);
  frame.oblique = *oblique;
  frame.backward = shape ? *width < 0 : (flag_bits & 2) != 0;
  frame.upside_down = !shape && (flag_bits & 4) != 0;
  const PlanMap linear = PlanLinear(ocs);
  if (linear.Determinant() == 0) return NotKept("drawn on edge: its plan view is a segment");
  const std::array<double, 4> seen = Times(linear, MatrixOf(frame));
  // A shape has no mirror flags: its width factor turns negative instead.
  const bool backward = shape ? (seen[0] * seen[3] - seen[1] * seen[2]) < 0 : frame.backward;
  std::optional<TextFrame> projected = FrameOf(seen, backward);
  if (!projected || !std::isfinite(projected->oblique)) {
    return NotKept("drawn on edge: its plan view is a segment");
  }
  if (std::abs(projected->oblique) > kMostOblique) return NotKept("oblique angle beyond 85°");

  Record out = record;
  MovePoint(out, *first, PlanMapOf(ocs, first->vz));
  if (second) MovePoint(out, *second, PlanMapOf(ocs, second->vz));
  const double new_width = shape && projected->backward ? -projected->width : projected->width;
  const auto name_code = shape ? 2 : 1;
  const bool placed =
      SetOrAddNumber(out, 40, projected->height, -1, {10}, 0, end) &&
      SetOrAddNumber(out, 50, NormalDegrees(projected->rotation), 0, {name_code, 40}, 0, end) &&
      SetOrAddNumber(out, 41, new_width, 1, {50, 40}, 0, end) &&
      SetOrAddNumber(out, 51, NormalDegrees(projected->oblique), 0, {41, 50}, 0, end);
  if (!placed) return NotKept("no place for its values");
  if (!shape) {
    const std::int64_t new_flags = (flag_bits & ~std::int64_t{6}) | (projected->backward ? 2 : 0) |
                                   (projected->upside_down ? 4 : 0);
    const std::size_t at71 = FindCode(out, 71, 0, end);
    if (at71 != end) {
      SetInteger(out[at71], new_flags);
    } else if (!SetOrAdd(out, 71, std::to_string(new_flags), new_flags == 0, {7, 51, 41}, 0, end)) {
      return NotKept("no place for its values");
    }
    // Aligned text takes its height from its length, which the projection changes apart from
    // its height: fitted text keeps the height given.
    if (*alignment == 3) SetInteger(out[FindCode(out, 72, 0, end)], 5);
  }
  record = std::move(out);
  return {Projection::Result::kProjected, {}, {}};
}

Projection ProjectAnnotation(std::string_view type, Record& /*record*/, const Ocs& ocs,
                             const DrawingForms& /*forms*/) {
  if (type == "MTEXT" || type == "TOLERANCE") {
    // Their glyphs keep their proportions and read forwards: a slant or a mirror, which any
    // plane but the plan's own gives them seen from above, is beyond them.
    const PlanMap linear = PlanLinear(ocs);
    if (linear.Determinant() == 0) return NotKept("drawn on edge: its plan view is a segment");
    const bool mirrored = linear.Determinant() < 0;
    const bool similar = std::abs(linear.xx - (mirrored ? -linear.yy : linear.yy)) <= 1e-15 &&
                         std::abs(linear.xy + (mirrored ? -linear.yx : linear.yx)) <= 1e-15;
    return NotKept(std::string(type) + (mirrored && similar ? " glyphs cannot be mirrored"
                                                            : " glyphs cannot be slanted"));
  }
  return NotKept("a dimension is drawn by a block of its own");
}

ProjectFunction TextProjectionFor(std::string_view type) {
  if (type == "TEXT" || type == "ATTRIB" || type == "ATTDEF" || type == "SHAPE") {
    return &ProjectText;
  }
  if (type == "MTEXT" || type == "TOLERANCE" || type == "DIMENSION" || type == "ARC_DIMENSION" ||
      type == "LARGE_RADIAL_DIMENSION") {
    return &ProjectAnnotation;
  }
  return nullptr;
}

}  // namespace vantrel
