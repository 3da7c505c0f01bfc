// One record of a drawing (an entity, a table entry, a section's start...): the pairs from one
// group code 0 up to the next, as the shape keeping sees and rewrites them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

/// A pair as it is written: views of its texts, which live elsewhere.
struct PairView {
  std::int32_t code = 0;
  std::string_view code_line;
  std::string_view value;
  std::optional<std::string_view> ruled;
  std::optional<std::string_view> kept;
  std::string_view raw;
  // A new pair's value as a number, for a binary drawing, which writes it so; its |value| is
  // then empty.
  std::optional<double> number;

  std::string_view Output() const { return kept ? *kept : ruled ? *ruled : value; }
};

struct RecordPair {
  std::int32_t code = 0;
  std::string code_line;                  // as read
  std::string value;                      // as read
  std::optional<std::string_view> ruled;  // what the collapse rule writes instead
  std::optional<std::string> kept;        // what the shape keeping writes instead
  std::string raw;                        // a binary drawing's pair as read; empty in a text
  std::optional<double> number;           // a new pair's value as a number (PairView)

  /// The value line that goes out.
  std::string_view Output() const { return kept ? *kept : ruled ? *ruled : value; }

  PairView View() const {
    return {
        code, code_line, value, ruled, kept ? std::optional<std::string_view>(*kept) : std::nullopt,
        raw,  number};
  }
};

using Record = std::vector<RecordPair>;

}  // namespace vantrel
