// Reading group codes: the integer on a group-code line, read leniently.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

/// Reads a group-code line the lenient way: bytes of value 32 and below are trimmed from both
/// ends, then the rest must be a decimal integer with an optional sign or a hexadecimal one
/// with a "$", "x", "X", "0x" or "0X" prefix, fitting 32 bits. Returns 0 for anything else.
std::int32_t ReadGroupCode(std::string_view line);

/// Reads a group-code line that arrives in pieces (a line longer than a read buffer), with the
/// result of ReadGroupCode on the whole line, in memory that does not grow with the line.
class GroupCodeReader {
 public:
  void Feed(std::string_view piece);
  std::int32_t Result() const;

 private:
  enum class State { kLeading, kToken, kTrailing, kInvalid };
  State state_ = State::kLeading;
  std::string head_;         // the token's first two bytes, which decide its form
  std::string significant_;  // digits after the head, without leading zeros
  bool zeros_dropped_ = false;
};

}  // namespace vantrel
