// What a save applies to the value lines of a drawing: the rule that rewrites them, and the
// observer that watches it do so.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

/// The new value line for a pair with a given group code, or nothing when the pair stays. The
/// texts returned must live as long as the program.
using ValueRule = std::optional<std::string_view> (*)(std::int32_t code);

/// Counts, for a report, what the plain save's rule rewrites, at little cost to the save: it is
/// asked once which group codes it counts, and told the counts at the end.
class PairObserver {
 public:
  virtual ~PairObserver() = default;

  enum class Interest {
    kNone,
    kCount,  // a value the rule rewrites: counted, by Counted at the end
  };
  /// Asked once per distinct group code line, so the answer may not change.
  virtual Interest InterestIn(std::int32_t code) const = 0;

  /// At the end, for each group code: how many values the rule rewrote, and how many of those
  /// did not already read as their new value. Pairs with a line given by Put are not counted.
  virtual void Counted(std::int32_t code, std::int64_t rewritten, std::int64_t changed) = 0;
};

}  // namespace vantrel
