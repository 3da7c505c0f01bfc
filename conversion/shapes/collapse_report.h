// What a collapse changed, gathered as the drawing is written: how many values of each group the
// rule rewrote, and the entities that did not lie flat in the drawing's plane.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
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
  /// (its first point; a HATCH's first boundary point; a POLYLINE's first vertex, its own
  /// point being a placeholder) moves under the plain rule.
  std::optional<double> moves;
  /// Whether its plan view is the same after the collapse: with shape keeping, for a mirrored
  /// entity of a type the shapes table knows and for a tilted one projected onto the plan;
  /// without it, only for an entity whose coordinates are the world's and that has no sweep (a
  /// LINE, say).
  bool kept = false;
  /// For a kept entity: whether it was projected, and its curves approximated by arcs.
  bool projected = false;
  bool approximated = false;
  /// Texts of the report (CollapseReport::TextOf; 0 for none): for a projected entity the type
  /// it became when that is not its own ("ELLIPSE" for a CIRCLE); for one not kept, when shape
  /// keeping tried, why ("oblique angle beyond 85°"). A drawing may have hundreds of thousands
  /// of entities off its plane, and a few texts serve them all.
  std::uint16_t became = 0;
  std::uint16_t reason = 0;
};

class CollapseReport {
 public:
  std::array<ValueCounts, kValueGroups> groups{};
  bool keep_shapes = false;  // the collapse rewrote mirrored entities to keep them
  /// How many entities to keep in |entities|; the rest are only counted. A drawing may have
  /// hundreds of thousands off its plane, and a report that shows a few need not hold them all.
  std::size_t list_at_most = std::numeric_limits<std::size_t>::max();
  /// Whether |entities| lists only the entities that could not keep their shapes.
  bool list_not_kept_only = false;
  /// The entities off the plane, in drawing order: all of them, or the first list_at_most,
  /// once the report is settled.
  std::deque<OffPlaneEntity> entities;

  ValueCounts& operator[](ValueGroup group) { return groups[static_cast<std::size_t>(group)]; }
  const ValueCounts& operator[](ValueGroup group) const {
    return groups[static_cast<std::size_t>(group)];
  }

  /// Adds the counts of |other|'s groups to these.
  void AddCounts(const CollapseReport& other);

  /// Adds the next entity off the plane, which stays open to changes (through Last) until the
  /// next one is added or the report is settled.
  OffPlaneEntity& Add(OffPlaneEntity entity);
  OffPlaneEntity& Last() { return last_; }
  /// Counts and lists the last entity added.
  void Settle();

  /// Of all the entities off the plane, settled ones: how many, how many of a kind, and how
  /// many whose plan view the collapse changed.
  std::int64_t OffPlane() const { return off_plane_; }
  std::int64_t Count(OffPlaneEntity::Kind kind) const {
    return kind == OffPlaneEntity::Kind::kMirrored ? mirrored_ : off_plane_ - mirrored_;
  }
  std::int64_t NotKept() const { return not_kept_; }

  /// The number of |text| among the report's texts, added if it is new; 0 for an empty text, and
  /// for any text beyond the first 65,535.
  std::uint16_t Text(std::string_view text);
  std::string_view TextOf(std::uint16_t number) const { return texts_[number]; }

 private:
  std::vector<std::string> texts_{std::string()};
  OffPlaneEntity last_;
  bool open_ = false;  // last_ was added and is not settled yet
  std::int64_t off_plane_ = 0;
  std::int64_t mirrored_ = 0;
  std::int64_t not_kept_ = 0;
};

}  // namespace vantrel
