// What a collapse changed, gathered as the drawing is written: how many values of each group the
// rule rewrote, and the entities that did not lie flat in the drawing's plane.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

/// The value groups that the collapse rewrites.
enum class ValueGroup { kZ, kElevation, kThickness, kExtrusion };
inline constexpr std::size_t kValueGroups = 4;

/// Returns the group of a group code that the collapse rewrites (30 to 39, 210, 220, 230).
std::optional<ValueGroup> ValueGroupOf(std::int32_t code);

struct ValueCounts {
  std::int64_t rewritten = 0;  // values replaced
  std::int64_t changed = 0;    // of those, values that did not already read as their new value
  bool operator==(const ValueCounts&) const = default;
};

/// An entity whose extrusion direction was not 0,0,1.
struct OffPlaneEntity {
  enum class Kind {
    kMirrored,  // exactly 0,0,-1: the plain rule mirrors it across the Y axis
    kTilted,    // anything else: its plan view cannot be kept by rewriting values
  };
  std::string type;    // "CIRCLE"
  std::string handle;  // code 5; empty when the entity has none
  std::string layer;   // code 8
  std::array<double, 3> extrusion{};
  Kind kind = Kind::kTilted;
  /// For a mirrored entity placed in its own coordinate system: how far its reference point
  /// (its first point; a HATCH's first boundary point) moves under the plain rule. A POLYLINE's
  /// own point is a placeholder at the origin: no distance is given for it.
  std::optional<double> moves;
  /// Whether its plan view is the same after the collapse: with shape keeping, for a mirrored
  /// entity of a type the shapes table knows; without it, only for an entity whose coordinates
  /// are the world's and that has no sweep (a LINE, say); never for a tilted one.
  bool kept = false;
};

struct CollapseReport {
  std::array<ValueCounts, kValueGroups> groups{};
  std::vector<OffPlaneEntity> entities;  // in drawing order
  bool keep_shapes = false;              // the collapse rewrote mirrored entities to keep them

  ValueCounts& operator[](ValueGroup group) { return groups[static_cast<std::size_t>(group)]; }
  const ValueCounts& operator[](ValueGroup group) const {
    return groups[static_cast<std::size_t>(group)];
  }
  std::int64_t Count(OffPlaneEntity::Kind kind) const;
  /// Entities whose plan view the collapse changed.
  std::int64_t NotKept() const;
};

}  // namespace vantrel
