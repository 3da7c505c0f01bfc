/*
 * Turns the text of a group-code line into a 32-bit integer, with 0 for whatever does not parse,
 * so a caller cannot tell a bad line from a real 0. ReadGroupCode trims the line, tries a short
 * loop for plain digits and otherwise picks the hexadecimal or decimal reader by prefix.
 * GroupCodeReader takes the line in pieces through Feed, keeps its state between them, and has
 * Result pass the collected token to ReadGroupCode.
 */
#include "conversion/group_code.h"

namespace vantrel {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes the digits after the prefix. Leading zeros do not count towards the limit of eight, so
// 000000001F is 31. All 32 bits are used, so FFFFFFFF comes back as -1.
std::int32_t ReadHex(std::string_view digits) {
  if (digits.empty()) return 0;
  std::uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    int d = HexDigit(c);
    if (d < 0) return 0;
    if (value != 0 || d != 0) ++significant;
    if (significant > 8) return 0;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t ReadDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Checked after each digit, so the next multiplication cannot overflow 64 bits. 2^31 itself
    // passes, since -2147483648 fits; without the minus sign it is turned down below.
    if (value > std::int64_t{1} << 31) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t ReadGroupCode(std::string_view line) {
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end && static_cast<unsigned char>(*p) <= ' ') ++p;
  while (end > p && static_cast<unsigned char>(end[-1]) <= ' ') --end;
  // Nearly every group code is a few plain digits; nine of them always fit.
  if (end - p > 0 && end - p <= 9) {
    std::uint32_t value = 0;
    const char* digit = p;
    for (; digit < end; ++digit) {
      // A byte below '0', such as a sign, wraps to a huge unsigned value, so one comparison
      // rejects both sides of the digit range.
      auto d = static_cast<unsigned>(static_cast<unsigned char>(*digit) - '0');
      if (d > 9) break;
      value = value * 10 + d;
    }
    if (digit == end) return static_cast<std::int32_t>(value);
  }
  // Signs and prefixes arrive here, as do tokens longer than nine bytes.
  std::string_view text(p, static_cast<std::size_t>(end - p));
  if (text.empty()) return 0;
  if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') return ReadHex(text.substr(1));
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ReadHex(text.substr(2));
  }
  return ReadDecimal(text);
}

void GroupCodeReader::Feed(std::string_view piece) {
  for (char c : piece) {
    bool blank = static_cast<unsigned char>(c) <= ' ';
    switch (state_) {
      case State::kLeading:
        if (blank) break;
        // The first byte that is not blank also belongs to the token, so it falls through to be
        // stored.
        state_ = State::kToken;
        [[fallthrough]];
      case State::kToken:
        if (blank) {
          state_ = State::kTrailing;
        } else if (head_.size() < 2) {
          head_ += c;
        } else if (c == '0' && significant_.empty()) {
          zeros_dropped_ = true;  // a leading zero of the digits changes nothing
        } else if (significant_.size() < 16) {
          significant_ += c;
        } else {
          state_ = State::kInvalid;  // far too many digits for 32 bits
        }
        break;
      case State::kTrailing:
        // A second token spoils the line: "1 2" gives 0, however the pieces were cut.
        if (!blank) state_ = State::kInvalid;
        break;
      case State::kInvalid:
        return;
    }
  }
}

std::int32_t GroupCodeReader::Result() const {
  if (state_ == State::kInvalid) return 0;
  // The head with the significant digits reads as the whole token did; a run of dropped zeros
  // stands as one zero where no digit follows it.
  std::string token = head_ + significant_;
  if (zeros_dropped_ && significant_.empty()) token += '0';
  return ReadGroupCode(token);
}

}  // namespace vantrel
