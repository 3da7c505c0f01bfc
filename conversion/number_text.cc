#include "conversion/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "conversion/small_copy.h"

namespace vantrel {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number's text without the blanks around it, and where it starts in the whole.
struct Trimmed {
  std::size_t start = 0;
  std::string_view number;
};

Trimmed Trim(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && IsBlank(text[start])) ++start;
  while (end > start && IsBlank(text[end - 1])) --end;
  return {start, text.substr(start, end - start)};
}

// A plain decimal: an optional sign, digits with at most one decimal point, at least one digit.
struct Decimal {
  bool negative = false;
  std::int64_t mantissa = 0;  // the digits as one integer
  int decimals = 0;           // digits after the point
  bool point = false;
};

// Adds the run of digits at |at| to |mantissa| and |digits|, and |zeros| for those of them that
// come before the first digit other than 0; returns where the run ends. Eight digits at a time
// where eight bytes are left.
[[gnu::always_inline]] inline const char* ReadDigits(const char* at, const char* end,
                                                     std::uint64_t& mantissa, int& digits,
                                                     int& zeros) {
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  while (end - at >= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, at, 8);
    const std::uint64_t values = chunk - 0x30 * kOnes;
    // A byte is no digit where it was below '0' (the subtraction borrowed: top bit set) or above
    // '9' (adding 0x76 carries into the top bit).
    const std::uint64_t not_digits = (values | (values + 0x76 * kOnes)) & (0x80 * kOnes);
    if (not_digits != 0) break;
    if (digits == zeros) {
      zeros += values == 0 ? 8 : __builtin_ctzll(values) / 8;
    }
    // Pairs of digits, then fours, then the eight as one number.
    std::uint64_t v = (values * 10 + (values >> 8)) & 0x00FF00FF00FF00FF;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFF;
    // Past 17 significant digits the sum may wrap; such a number is refused.
    mantissa = mantissa * 100000000 + v;
    digits += 8;
    at += 8;
  }
  for (; at < end; ++at) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*at)) - unsigned{'0'};
    if (digit >= 10) break;
    zeros += digit == 0 && digits == zeros;
    ++digits;
    mantissa = mantissa * 10 + digit;
  }
  return at;
}

std::optional<Decimal> ReadDecimal(std::string_view number) {
  Decimal decimal;
  const char* at = number.data();
  const char* const end = at + number.size();
  if (at < end && (*at == '+' || *at == '-')) {
    decimal.negative = *at == '-';
    ++at;
  }
  // The digits before the point, then those after it.
  int digits = 0;
  int leading_zeros = 0;
  std::uint64_t mantissa = 0;
  at = ReadDigits(at, end, mantissa, digits, leading_zeros);
  if (at < end && *at == '.') {
    decimal.point = true;
    const char* const decimals = ++at;
    at = ReadDigits(at, end, mantissa, digits, leading_zeros);
    decimal.decimals = static_cast<int>(at - decimals);
  }
  if (at != end) return std::nullopt;
  // Too long to compute in 64 bits.
  if (digits == 0 || digits - leading_zeros > 17) return std::nullopt;
  if (decimal.decimals > 16) return std::nullopt;
  decimal.mantissa = static_cast<std::int64_t>(mantissa);
  return decimal;
}

// Whether |number| is a plain decimal, which ReadNumber reads: an optional sign, and digits with
// at most one decimal point.
bool IsPlainDecimal(std::string_view number) {
  std::size_t i = !number.empty() && (number[0] == '+' || number[0] == '-') ? 1 : 0;
  bool digit = false;
  bool point = false;
  for (; i < number.size(); ++i) {
    if (IsDigit(number[i])) {
      digit = true;
    } else if (number[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) { return Trim(text).number; }

std::optional<double> ReadNumber(std::string_view text) {
  std::string_view number = Trim(text).number;
  if (!number.empty() && number.front() == '+') {
    number.remove_prefix(1);
    if (!number.empty() && number.front() == '-') return std::nullopt;
  }
  std::size_t digits = !number.empty() && number.front() == '-' ? 1 : 0;
  // from_chars also reads "inf" and "nan", which are no numbers in a drawing.
  if (digits >= number.size() || !(IsDigit(number[digits]) || number[digits] == '.')) {
    return std::nullopt;
  }
  // A short plain decimal is its digits divided by a power of ten: both are exact doubles, so
  // the one rounding of the division gives the nearest double, as from_chars would.
  if (std::optional<Decimal> decimal = ReadDecimal(number);
      decimal && decimal->mantissa < (std::int64_t{1} << 53) && decimal->decimals <= 16) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                                              1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
    double value = static_cast<double>(decimal->mantissa) / kPowersOfTen[decimal->decimals];
    return decimal->negative ? -value : value;
  }
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ReadInteger(std::string_view text) {
  std::string_view number = Trim(text).number;
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || error != std::errc() || end != number.data() + number.size()) {
    return std::nullopt;
  }
  return value;
}

bool ReadsAs(std::string_view text, double value) {
  // The usual texts ("0.0", "-0.0", "12.5", "1.0") are decided without converting them: a
  // decimal whose digits are all zeros is zero, one with another digit before any exponent is
  // not, and 1 is a single 1 followed by zero decimals.
  std::string_view number = Trim(text).number;
  std::size_t i = !number.empty() && (number[0] == '+' || number[0] == '-') ? 1 : 0;
  if (value == 0 && i < number.size() && number[i] >= '1' && number[i] <= '9') return false;
  if (value > 0 && !number.empty() && number[0] == '-') return false;
  if (value == 0) {
    bool digit = false;
    bool point = false;
    for (; i < number.size(); ++i) {
      char c = number[i];
      if (c == '0') {
        digit = true;
      } else if (c == '.' && !point) {
        point = true;
      } else if (c >= '1' && c <= '9') {
        return false;
      } else {
        break;
      }
    }
    if (i == number.size()) return digit;
  } else if (value == 1 && number.size() > i && number[i] == '1' && number[0] != '-') {
    std::size_t k = i + 1;
    if (k < number.size() && number[k] == '.') {
      ++k;
      while (k < number.size() && number[k] == '0') ++k;
    }
    if (k == number.size()) return true;
  }
  std::optional<double> read = ReadNumber(text);
  return read && *read == value;
}

std::optional<std::string> Negated(std::string_view text) {
  const Trimmed trimmed = Trim(text);
  if (!IsPlainDecimal(trimmed.number) && !ReadNumber(text)) return std::nullopt;
  // The blanks around the number stay; its sign goes, or a minus comes before it.
  const char first = trimmed.number.front();
  const std::size_t sign = first == '-' || first == '+' ? 1 : 0;
  const std::size_t after = trimmed.start + trimmed.number.size();
  std::string negated(text.size() - sign + (first == '-' ? 0 : 1), '-');
  char* to = negated.data();
  CopyBytes(to, text.data(), trimmed.start);
  to += trimmed.start + (first == '-' ? 0 : 1);
  CopyBytes(to, trimmed.number.data() + sign, trimmed.number.size() - sign);
  to += trimmed.number.size() - sign;
  CopyBytes(to, text.data() + after, text.size() - after);
  return negated;
}

std::optional<std::string> Shifted(std::string_view text, int base, int sign) {
  Trimmed trimmed = Trim(text);
  if (std::optional<Decimal> decimal = ReadDecimal(trimmed.number)) {
    std::int64_t scale = 1;
    for (int i = 0; i < decimal->decimals; ++i) scale *= 10;
    std::int64_t x = decimal->negative ? -decimal->mantissa : decimal->mantissa;
    // |x| < 10^17 and |base| * scale < 10^19 / 2: the sum fits 64 bits.
    std::int64_t result = base * scale + sign * x;
    std::uint64_t magnitude =
        result < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(result) : std::uint64_t(result);
    std::string digits = std::to_string(magnitude);
    if (digits.size() <= static_cast<std::size_t>(decimal->decimals)) {
      digits.insert(0, static_cast<std::size_t>(decimal->decimals) + 1 - digits.size(), '0');
    }
    std::string number = result < 0 ? "-" : "";
    number += digits.substr(0, digits.size() - static_cast<std::size_t>(decimal->decimals));
    if (decimal->point) {
      number += '.';
      number += digits.substr(digits.size() - static_cast<std::size_t>(decimal->decimals));
    }
    std::string shifted(text);
    shifted.replace(trimmed.start, trimmed.number.size(), number);
    return shifted;
  }
  std::optional<double> x = ReadNumber(text);
  if (!x) return std::nullopt;
  std::string shifted(text);
  shifted.replace(trimmed.start, trimmed.number.size(), FormatNumber(base + sign * *x));
  return shifted;
}

char* ShortestText(double value, char* text) {
  // A whole number of at most four digits (a spline's weight of 1, an extrusion's 0 or -1, say)
  // is its digits, shorter than any form with an exponent; -0 keeps its sign.
  if (value > -10000 && value < 10000 && value == static_cast<double>(static_cast<int>(value)) &&
      !(value == 0 && std::signbit(value))) {
    return std::to_chars(text, text + kNumberTextBytes, static_cast<int>(value)).ptr;
  }
  return std::to_chars(text, text + kNumberTextBytes, value).ptr;
}

std::size_t FormatNumber(double value, char* text) {
  char* end = ShortestText(value, text);
  // Written as a real number, as drawings write them.
  bool real = false;
  for (const char* c = text; c != end; ++c) {
    real = real || *c == '.' || *c == 'e' || *c == 'E' || *c == 'n';
  }
  if (!real) {
    *end++ = '.';
    *end++ = '0';
  }
  return static_cast<std::size_t>(end - text);
}

std::string FormatNumber(double value) {
  char text[kNumberTextBytes];
  return std::string(text, FormatNumber(value, text));
}

}  // namespace vantrel
