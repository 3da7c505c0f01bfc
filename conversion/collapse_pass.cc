#include "conversion/collapse_pass.h"

#include "conversion/group_code.h"

namespace vantrel {

void CollapseLines(LineList& lines, const ProgressCallback& progress) {
  const std::int64_t count = lines.Count();
  for (std::int64_t i = 0; i < count; i += 1000) progress(i, count);
  lines.ReplaceValues(&ReplacementFor);
  // A last line at an even position is a group code without its value line.
  if (count % 2 == 1) {
    if (auto replacement = ReplacementFor(ReadGroupCode(lines.Get(count - 1)))) {
      lines.Put(count, *replacement);
    }
  }
}

}  // namespace vantrel
