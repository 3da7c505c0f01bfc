// The plane an entity is drawn in, and how that plane is seen from above.
//
// An entity of its own coordinate system gives its points in the plane whose normal is its
// extrusion, with axes chosen by the arbitrary axis algorithm: X is world Y or world Z crossed
// with the normal (Y when the normal is within 1/64 of world Z), and Y is the normal crossed with
// X. Seen from above, that plane at elevation e maps a point (x, y) onto the world's XY plane by
// an affine map: the plan map. It keeps everything exact a flattened drawing needs: a circle
// maps to an ellipse, a line to a line, a glyph's frame to a parallelogram.
#pragma once

#include <array>
#include <optional>

namespace vantrel {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

Vec3 Cross(const Vec3& a, const Vec3& b);
double Dot(const Vec3& a, const Vec3& b);
/// |v| scaled to length 1, or nothing when it has no direction (zero, or not finite).
std::optional<Vec3> Normalized(const Vec3& v);

/// The axes of an entity's own coordinate system, in world coordinates.
struct Ocs {
  Vec3 x, y, z;  // z: the normalised extrusion
};

/// The axes for |extrusion|, or nothing when it has no direction.
std::optional<Ocs> OcsOf(const Vec3& extrusion);

/// An affine map of the plane: (x, y) -> (xx * x + xy * y + dx, yx * x + yy * y + dy).
struct PlanMap {
  double xx = 1, xy = 0, yx = 0, yy = 1, dx = 0, dy = 0;

  std::array<double, 2> Apply(double x, double y) const {
    return {xx * x + xy * y + dx, yx * x + yy * y + dy};
  }
  /// The map's linear part applied to a direction (no translation).
  std::array<double, 2> ApplyLinear(double x, double y) const {
    return {xx * x + xy * y, yx * x + yy * y};
  }
  double Determinant() const { return xx * yy - xy * yx; }
};

/// Where a point (x, y) of |ocs|'s plane at |elevation| lands seen from above. A plane standing
/// on edge (extrusion with Z = 0) gives a map of determinant 0: its plan view is a segment.
PlanMap PlanMapOf(const Ocs& ocs, double elevation);

/// Where a point (x, y, z) of |ocs| lies in the world.
Vec3 ToWorld(const Ocs& ocs, const Vec3& point);

/// How an extrusion stands, once normalised: 0,0,1 (flat), 0,0,-1 (mirrored: its plan map is
/// the mirror across the Y axis), or any other direction (tilted, standing on edge included).
/// Nothing when it has no direction.
enum class Lie { kFlat, kMirrored, kTilted };
std::optional<Lie> LieOf(const Vec3& extrusion);

}  // namespace vantrel
