/*
 * Tallies rewritten values and off-plane entities. The newest entity waits in last_, so its kind
 * and kept flag are counted as they stand when Settle runs, and the totals lack it until then.
 */
#include "conversion/shapes/collapse_report.h"

namespace vantrel {

std::optional<ValueGroup> ValueGroupOf(std::int32_t code) {
  if (code >= 30 && code <= 37) return ValueGroup::kZ;
  if (code == 38) return ValueGroup::kElevation;
  if (code == 39) return ValueGroup::kThickness;
  if (code == 210 || code == 220 || code == 230) return ValueGroup::kExtrusion;
  return std::nullopt;
}

// Merges the value groups only; entity totals, lists and texts stay as they are.
void CollapseReport::AddCounts(const CollapseReport& other) {
  for (std::size_t group = 0; group < kValueGroups; ++group) {
    groups[group].rewritten += other.groups[group].rewritten;
    groups[group].changed += other.groups[group].changed;
  }
}

OffPlaneEntity& CollapseReport::Add(OffPlaneEntity entity) {
  Settle();
  last_ = std::move(entity);
  open_ = true;
  return last_;
}

std::uint16_t CollapseReport::Text(std::string_view text) {
  if (text.empty()) return 0;
  for (std::size_t i = 1; i < texts_.size(); ++i) {
    if (texts_[i] == text) return static_cast<std::uint16_t>(i);
  }
  // Indexes must fit 16 bits: at 65,536 entries, the empty one included, a new text gets 0, while
  // known ones are still found above.
  if (texts_.size() > 0xffff) return 0;
  texts_.emplace_back(text);
  return static_cast<std::uint16_t>(texts_.size() - 1);
}

void CollapseReport::Settle() {
  if (!open_) return;
  open_ = false;
  ++off_plane_;
  mirrored_ += last_.kind == OffPlaneEntity::Kind::kMirrored;
  not_kept_ += !last_.kept;
  if (entities.size() < list_at_most && !(list_not_kept_only && last_.kept)) {
    // Moving empties last_ of its content, so read it through Last before settling.
    entities.push_back(std::move(last_));
  }
}

}  // namespace vantrel
