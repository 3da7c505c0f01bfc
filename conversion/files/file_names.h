// The file-name rules of the program: existence, the case-blind comparison of two names, and
// the folder and extension parts of a name.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

/// Returns true when an entry of that name exists and is not a folder. The name is used as given,
/// without trimming. On Linux symbolic links are followed and '*' and '?' are ordinary
/// characters. On Windows the name goes to the system's directory search: '*' and '?' act as
/// wildcards, and the name counts as existing when the first entry found is not a folder.
bool FileExists(const std::string& file_name);

/// Returns |text| with every character that has a lower-case form in the user's locale lowered,
/// accented capitals included. On Linux the locale is LC_CTYPE and bytes that do not form a
/// character of its encoding stay as they are. On Windows names are UTF-8 and the system's
/// locale-aware lower-casing of the user's locale applies; a text that is not valid UTF-8 has
/// only A to Z lowered.
std::string AnsiLowerCase(std::string_view text);

/// Which characters separate the parts of a file name.
enum class PathStyle {
  kPosix,    // '/'
  kWindows,  // '\' and ':'
#if defined(_WIN32)
  kNative = kWindows,
#else
  kNative = kPosix,
#endif
};

/// Returns the folder part of |file_name|: everything up to and including its last separator,
/// or an empty text when it has none.
std::string ExtractFilePath(std::string_view file_name, PathStyle style = PathStyle::kNative);

/// Returns |file_name| with its extension (from the last '.' of its last part on) replaced by
/// |extension|, or with |extension| appended when its last part has no '.'.
std::string ChangeFileExt(std::string_view file_name, std::string_view extension,
                          PathStyle style = PathStyle::kNative);

/// Returns the output name proposed for an input: "<input without extension> Collapsed.dxf".
inline std::string CollapsedFileName(std::string_view input, PathStyle style = PathStyle::kNative) {
  return ChangeFileExt(input, " Collapsed.dxf", style);
}

}  // namespace vantrel
