/*
 * Turns an extrusion into an entity's axes, and those axes into maps to the world. OcsOf and LieOf
 * normalise first and pass on its refusal; PlanMapOf is ToWorld at a fixed z with the world Z row
 * dropped.
 */
#include "conversion/shapes/plane.h"

#include <cmath>

namespace vantrel {

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

std::optional<Vec3> Normalized(const Vec3& v) {
  const double length = std::sqrt(Dot(v, v));
  // Negated so that a NaN length is refused too; components near 1e200 overflow when squared and
  // also give nothing.
  if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
  return Vec3{v.x / length, v.y / length, v.z / length};
}

std::optional<Ocs> OcsOf(const Vec3& extrusion) {
  std::optional<Vec3> z = Normalized(extrusion);
  if (!z) return std::nullopt;
  constexpr double kNearZ = 1.0 / 64;
  // World Z crossed with a normal close to it would nearly vanish. For 0,0,-1 the helper is Y,
  // giving X = -1,0,0 and Y = 0,1,0.
  const Vec3 helper =
      std::abs(z->x) < kNearZ && std::abs(z->y) < kNearZ ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
  std::optional<Vec3> x = Normalized(Cross(helper, *z));
  if (!x) return std::nullopt;
  std::optional<Vec3> y = Normalized(Cross(*z, *x));
  if (!y) return std::nullopt;
  return Ocs{*x, *y, *z};
}

PlanMap PlanMapOf(const Ocs& ocs, double elevation) {
  return {ocs.x.x, ocs.y.x, ocs.x.y, ocs.y.y, elevation * ocs.z.x, elevation * ocs.z.y};
}

Vec3 ToWorld(const Ocs& ocs, const Vec3& point) {
  return {point.x * ocs.x.x + point.y * ocs.y.x + point.z * ocs.z.x,
          point.x * ocs.x.y + point.y * ocs.y.y + point.z * ocs.z.y,
          point.x * ocs.x.z + point.y * ocs.y.z + point.z * ocs.z.z};
}

std::optional<Lie> LieOf(const Vec3& extrusion) {
  std::optional<Vec3> unit = Normalized(extrusion);
  if (!unit) return std::nullopt;
  // Compared exactly, without tolerance: the slightest remaining X or Y counts as tilted.
  if (unit->x == 0 && unit->y == 0) return unit->z > 0 ? Lie::kFlat : Lie::kMirrored;
  return Lie::kTilted;
}

}  // namespace vantrel
