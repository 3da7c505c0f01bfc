// Numbers as a drawing's value lines hold them: read, and rewritten with as little change to the
// text as the new value allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

/// |text| without the blanks and control bytes (32 and below) at either end, as a name or type
/// is read from a value line.
std::string_view TrimBlanks(std::string_view text);

/// Reads a value line as a number: blanks and control bytes around it are ignored, a leading "+"
/// is allowed. Returns nothing when the line holds anything else.
std::optional<double> ReadNumber(std::string_view text);

/// Reads a value line as a whole number, blanks around it ignored and a leading "+" allowed.
/// Returns nothing when the line holds anything else.
std::optional<std::int64_t> ReadInteger(std::string_view text);

/// Whether |text| reads as a number equal to |value| (0 or 1, say); a text that is no number is
/// not equal to anything.
bool ReadsAs(std::string_view text, double value);

/// The negated number, made by changing only the sign character: "1.5" gives "-1.5", "-1.5"
/// gives "1.5", "+1.5" gives "-1.5", " 2" gives " -2". Nothing when |text| is no number.
std::optional<std::string> Negated(std::string_view text);

/// |base| + |sign| * x for the number x in |text| (sign is 1 or -1), for angles such as
/// 180 - x. A plain decimal text is computed exactly and keeps its count of decimals ("59.5"
/// gives "120.5" for 180 - x); a text with an exponent goes through a double. Nothing when |text|
/// is no number.
std::optional<std::string> Shifted(std::string_view text, int base, int sign);

/// The shortest text that reads back as |value|.
std::string FormatNumber(double value);

/// Room for any text FormatNumber or ShortestText gives.
inline constexpr std::size_t kNumberTextBytes = 64;

/// Writes std::to_chars's shortest text of |value| to |text| (kNumberTextBytes long); returns
/// its end. A whole number of at most four digits is written from its digits, without the
/// search for the shortest form.
char* ShortestText(double value, char* text);

/// The same text, written to |text| (kNumberTextBytes long); returns its size.
std::size_t FormatNumber(double value, char* text);

}  // namespace vantrel
