#include "conversion/shapes/collapse_report.h"

#include <algorithm>

namespace vantrel {

std::optional<ValueGroup> ValueGroupOf(std::int32_t code) {
  if (code >= 30 && code <= 37) return ValueGroup::kZ;
  if (code == 38) return ValueGroup::kElevation;
  if (code == 39) return ValueGroup::kThickness;
  if (code == 210 || code == 220 || code == 230) return ValueGroup::kExtrusion;
  return std::nullopt;
}

std::int64_t CollapseReport::Count(OffPlaneEntity::Kind kind) const {
  return std::count_if(entities.begin(), entities.end(),
                       [kind](const OffPlaneEntity& entity) { return entity.kind == kind; });
}

std::int64_t CollapseReport::NotKept() const {
  return std::count_if(entities.begin(), entities.end(),
                       [](const OffPlaneEntity& entity) { return !entity.kept; });
}

}  // namespace vantrel
