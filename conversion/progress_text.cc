#include "conversion/progress_text.h"

#include <charconv>

namespace vantrel {
namespace {

constexpr std::string_view kLine = "Line ";
constexpr std::string_view kOf = " of ";

// A number as std::to_string writes a non-negative one: "0", or digits that do not start with 0,
// within the range of the type.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  if (text.front() == '0' && text.size() > 1) return std::nullopt;
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::string FormatProgress(std::int64_t index, std::int64_t count) {
  std::string text(kLine);
  text += std::to_string(index);
  text += kOf;
  text += std::to_string(count);
  return text;
}

std::optional<Progress> ParseProgress(std::string_view text) {
  if (!text.starts_with(kLine)) return std::nullopt;
  text.remove_prefix(kLine.size());
  // The first number has no blank in it, so the first " of " ends it.
  const std::size_t of = text.find(kOf);
  if (of == std::string_view::npos) return std::nullopt;
  std::optional<std::int64_t> index = ParseNumber(text.substr(0, of));
  std::optional<std::int64_t> count = ParseNumber(text.substr(of + kOf.size()));
  if (!index || !count) return std::nullopt;
  return Progress{*index, *count};
}

}  // namespace vantrel
