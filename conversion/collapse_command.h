// The Collapse command: checks the two file names, then reads, collapses and writes the drawing
// while the window's controls are disabled and its status line names each stage. Mirrored
// entities keep their shapes; a run after which some entities could not keep theirs ends with a
// warning that names them.
#pragma once

#include <cstddef>
#include <string>

#include "conversion/shapes/collapse_report.h"
#include "conversion/shapes/shape_options.h"
#include "conversion/window_operations.h"

namespace vantrel {

enum class CommandOutcome { kRefused, kFinished };

/// How many of the entities that could not keep their shapes the warning names.
inline constexpr std::size_t kNamedChangedEntities = 5;

/// Runs one conversion on |window|, keeping the shapes of mirrored entities. Returns kRefused
/// after a refusal's message box (and the status "Conversion Aborted"), kFinished after a
/// complete run: after "Finished", when some entities could not keep their shapes, the controls
/// come back and then a warning box (caption "Warning", kMbIconWarning) with the text of
/// ShapesChangedText. A failure during the run (Exception and its kinds; running out of memory
/// arrives as EOutOfMemory) passes out after the controls have been enabled again.
CommandOutcome RunCollapseCommand(WindowOperations& window);

/// The warning after a run whose |report| counts entities that could not keep their shapes: how
/// many changed, then the first of them in |report|'s list (at most kNamedChangedEntities) by
/// type, handle and layer, and how many more there are. Empty when every entity kept its shape.
std::string ShapesChangedText(const CollapseReport& report);

/// Runs the conversion of RunCollapseCommand from the file |input| into the new file |output|,
/// without its checks of the names, for a caller that makes its own: the stages, the status texts
/// and the control locking are the same, and so are the failures that pass out. The window's
/// name boxes are not read. |options| add the report and the shape keeping to the save.
void RunCollapseStages(WindowOperations& window, const std::string& input,
                       const std::string& output, const ShapeOptions& options = {});

}  // namespace vantrel
