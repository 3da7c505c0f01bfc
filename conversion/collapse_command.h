// The Collapse command: checks the two file names, then reads, collapses and writes the drawing
// while the window's controls are disabled and its status line names each stage.
#pragma once

#include <string>

#include "conversion/shapes/shape_options.h"
#include "conversion/window_operations.h"

namespace vantrel {

enum class CommandOutcome { kRefused, kFinished };

/// Runs one conversion on |window|. Returns kRefused after a refusal's message box (and the
/// status "Conversion Aborted"), kFinished after a complete run. A failure during the run
/// (Exception and its kinds; running out of memory arrives as EOutOfMemory) passes out after
/// the controls have been enabled again.
CommandOutcome RunCollapseCommand(WindowOperations& window);

/// Runs the conversion of RunCollapseCommand from the file |input| into the new file |output|,
/// without its checks of the names, for a caller that makes its own: the stages, the status texts
/// and the control locking are the same, and so are the failures that pass out. The window's
/// name boxes are not read. |options| add the report and the shape keeping to the save.
void RunCollapseStages(WindowOperations& window, const std::string& input,
                       const std::string& output, const ShapeOptions& options = {});

}  // namespace vantrel
