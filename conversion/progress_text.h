// The status text of the collapse pass's progress reports, "Line <index> of <count>": written by
// the Collapse command and read back by the windows that show it, which draw it differently from
// a stage's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

/// Where the collapse pass is: the line it examines next and the drawing's line count.
struct Progress {
  std::int64_t index = 0;
  std::int64_t count = 0;

  bool operator==(const Progress&) const = default;
};

/// "Line <index> of <count>", both in plain decimal. |index| and |count| are not negative.
std::string FormatProgress(std::int64_t index, std::int64_t count);

/// The numbers of a text that FormatProgress writes, or nothing for any other text: the numbers
/// must be plain decimal without sign, blank or leading zero, and nothing may follow them.
std::optional<Progress> ParseProgress(std::string_view text);

}  // namespace vantrel
