// The collapse pass: sets every Z coordinate, elevation and thickness of a drawing to 0.0 and
// every extrusion direction to 0,0,1, working on the lines as group-code/value pairs by position.
#pragma once

#include <cstdint>
#include <functional>

#include "conversion/collapse_table.h"
#include "conversion/line_list.h"

namespace vantrel {

/// Called with (index, count) before the pair at |index| is examined, for every multiple of
/// 1000 below the line count.
using ProgressCallback = std::function<void(std::int64_t index, std::int64_t count)>;

/// Rewrites the value line of every pair whose group code is a Z coordinate (30 to 37),
/// elevation (38), thickness (39) or extrusion direction (210, 220, 230). Pairs are taken by
/// position from line 0. Throws EStringListError when the last line is a group code to replace
/// with no value line after it; the other pairs are rewritten all the same.
///
/// The list applies the rule as its lines are read or saved (LineList::ReplaceValues), so the
/// pass itself reads only the last line; it reports progress by line index as it goes.
void CollapseLines(LineList& lines, const ProgressCallback& progress);

}  // namespace vantrel
