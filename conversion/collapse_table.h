// The collapse's table: the group codes whose value lines it rewrites, and their new texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

/// Returns the new value line for a pair with group code |code|, or nothing when the pair stays:
/// "0.0" for the Z coordinates (30 to 37), the elevation (38), the thickness (39) and the
/// extrusion direction's X and Y (210, 220); "1.0" for its Z (230).
constexpr std::optional<std::string_view> ReplacementFor(std::int32_t code) {
  if ((code >= 30 && code <= 39) || code == 210 || code == 220) return "0.0";
  if (code == 230) return "1.0";
  return std::nullopt;
}

}  // namespace vantrel
