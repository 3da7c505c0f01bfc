#include "conversion/collapse_pass.h"

namespace vantrel {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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
    if (value > std::int64_t{1} << 31) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t ReadGroupCode(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
  if (line.empty()) return 0;
  if (line[0] == '$' || line[0] == 'x' || line[0] == 'X') return ReadHex(line.substr(1));
  if (line.size() >= 2 && line[0] == '0' && (line[1] == 'x' || line[1] == 'X')) {
    return ReadHex(line.substr(2));
  }
  return ReadDecimal(line);
}

std::optional<std::string_view> ReplacementFor(std::int32_t code) {
  if ((code >= 30 && code <= 39) || code == 210 || code == 220) return "0.0";
  if (code == 230) return "1.0";
  return std::nullopt;
}

void CollapseLines(LineList& lines, const ProgressCallback& progress) {
  const std::int64_t count = lines.Count();
  for (std::int64_t i = 0; i < count; i += 2) {
    if (i % 1000 == 0) progress(i, count);
    if (auto replacement = ReplacementFor(ReadGroupCode(lines.View(i)))) {
      lines.Put(i + 1, *replacement);
    }
  }
}

}  // namespace vantrel
