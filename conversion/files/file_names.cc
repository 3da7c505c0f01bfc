/*
 * Splits file names purely as text, without asking the system, so either path style works on any
 * platform.
 */
#include "conversion/files/file_names.h"

namespace vantrel {
namespace {

std::string_view Separators(PathStyle style) {
  return style == PathStyle::kWindows ? std::string_view("\\:") : std::string_view("/");
}

}  // namespace

std::string ExtractFilePath(std::string_view file_name, PathStyle style) {
  std::size_t last = file_name.find_last_of(Separators(style));
  return last == std::string_view::npos ? std::string()
                                        : std::string(file_name.substr(0, last + 1));
}

std::string ChangeFileExt(std::string_view file_name, std::string_view extension, PathStyle style) {
  std::string stops(Separators(style));
  stops += '.';
  // Searching for separators and '.' together keeps a folder's dot from counting: in "a.b/plan"
  // the last stop is '/', so the extension is appended.
  std::size_t last = file_name.find_last_of(stops);
  std::string changed(file_name);
  if (last != std::string_view::npos && file_name[last] == '.') changed.resize(last);
  changed += extension;
  return changed;
}

}  // namespace vantrel
