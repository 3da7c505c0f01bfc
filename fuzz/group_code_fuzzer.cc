// Reads arbitrary bytes as a group-code line and holds the result against the plain reader; the
// same line with blanks and control bytes around it must read the same. Also checks the
// replacement table for the code read and for a 32-bit value taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/collapse_pass.h"
#include "conversion/group_code.h"
#include "fuzz/plain.h"

namespace vantrel::fuzz {
namespace {

void CheckReplacement(std::int32_t code) {
  std::optional<std::string_view> got = ReplacementFor(code);
  std::optional<std::string> want = PlainReplacement(code);
  VANTREL_FUZZ_CHECK(got.has_value() == want.has_value() && (!got || *got == *want),
                     "replacement for " + std::to_string(code) + " is " +
                         (got ? Escaped(*got) : std::string("none")) + ", expected " +
                         (want ? Escaped(*want) : std::string("none")));
}

}  // namespace
}  // namespace vantrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel;
  using namespace vantrel::fuzz;
  std::string_view line(reinterpret_cast<const char*>(data), size);

  std::int32_t got = ReadGroupCode(line);
  std::int32_t want = PlainGroupCode(line);
  VANTREL_FUZZ_CHECK(got == want, Escaped(line) + " reads as " + std::to_string(got) +
                                      ", expected " + std::to_string(want));

  std::string padded = std::string(" \t\x01", 3) + std::string(line) + std::string("\x1f \0", 3);
  VANTREL_FUZZ_CHECK(ReadGroupCode(padded) == got,
                     Escaped(padded) + " reads unlike " + Escaped(line));

  CheckReplacement(got);
  if (size >= 4) {
    std::int32_t any;
    std::memcpy(&any, data, sizeof any);
    CheckReplacement(any);
  }
  return 0;
}
