// What a save applies to the value lines of a drawing: the rule that rewrites them, and the
// observer that watches it do so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

/// The new value line for a pair with a given group code, or nothing when the pair stays. The
/// texts returned must live as long as the program.
using ValueRule = std::optional<std::string_view> (*)(std::int32_t code);

/// Watches a save, for a report on what it did, at little cost to it: the save counts the
/// values the rule rewrites, notes where records start, and shows the watch only the pairs it
/// asks to see, and of those only the ones whose value the rule really changes.
class PairObserver {
 public:
  virtual ~PairObserver() = default;

  enum class Interest {
    kNone,
    kCount,         // a value the rule rewrites: counted, by Counted at the end
    kShow,          // counted if the rule rewrites it, and shown to Pair if the rule changes it
                    // (a value the rule keeps is always shown)
    kRecordStarts,  // group code 0: the save notes where each record starts
  };
  /// Asked once per distinct group code line, so the answer may not change.
  virtual Interest InterestIn(std::int32_t code) const = 0;

  /// Where a record (from one group code 0 to the next) stands: its number, from 1 at the first
  /// group code 0 (0 before it), and the start of its type (the value line of its group code 0)
  /// in the bytes given to BeginRun, or nullptr when it is not among them.
  struct Record {
    std::int64_t number = 0;
    const char* start = nullptr;
  };

  /// A pair shown (kShow), in file order: its value line as read (its start only, when it is
  /// longer than a read), and the rule's new value line if the rule rewrites it. Pairs with a
  /// line given by Put are not shown or counted.
  virtual void Pair(std::int32_t code, std::string_view value,
                    std::optional<std::string_view> ruled, const Record& record) = 0;
  /// At the end, for each group code: how many values the rule rewrote, and how many of those
  /// did not already read as their new value.
  virtual void Counted(std::int32_t code, std::int64_t rewritten, std::int64_t changed) = 0;
  /// The bytes of the file that the save works through next, from the start of a line; they
  /// stay valid until EndRun, which says in which record they end.
  virtual void BeginRun(const char* run, std::size_t size) = 0;
  virtual void EndRun(const Record& record) = 0;
};

}  // namespace vantrel
