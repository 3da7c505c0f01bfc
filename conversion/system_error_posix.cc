#include <cstring>
#include <string>

#include "conversion/errors.h"

namespace vantrel {
namespace {

// strerror_r comes in two kinds: GNU's returns the text, which need not be in the buffer; the
// POSIX one returns 0 after filling the buffer.
[[maybe_unused]] std::string ErrorText(const char* text, const char*, int) { return text; }
[[maybe_unused]] std::string ErrorText(int result, const char* buffer, int system_error) {
  if (result != 0) return "Unknown error " + std::to_string(system_error);
  return buffer;
}

}  // namespace

std::string SystemErrorText(int system_error) {
  char buffer[256] = "";
  return ErrorText(::strerror_r(system_error, buffer, sizeof buffer), buffer, system_error);
}

}  // namespace vantrel
