// On Windows the program holds every text, file names included, as UTF-8 and talks to the
// system through its wide-character (UTF-16) calls, so that any name works, not only those of
// the user's 8-bit code page.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

/// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

/// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

/// True when |text| is valid UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace vantrel
