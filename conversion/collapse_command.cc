/*
 * A run goes from the names in the window's boxes through their check to the stages of loading,
 * collapsing and saving, each announced on the status line. The stages share one LineList, and the
 * save fills the caller's CollapseReport through the pointer in ShapeOptions. That report must
 * therefore outlive the stages, and it is read for the closing warning once they have returned.
 * Failures pass out as exceptions after the controls are enabled again, and then no warning is
 * shown.
 */
#include "conversion/collapse_command.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "conversion/collapse_pass.h"
#include "conversion/errors.h"
#include "conversion/files/file_names.h"
#include "conversion/line_list.h"
#include "conversion/progress_text.h"

namespace vantrel {
namespace {

constexpr char kWarning[] = "Warning";

// Returns the refusal message for the names in the two boxes, or nothing when the run may start.
std::optional<std::string> CheckNames(const std::string& input, const std::string& output) {
  if (input.empty() || output.empty()) return "Need two file names\n\nConversion Aborted.";
  // Compared without regard to case, so "Plan.dxf" and "PLAN.DXF" count as one file. This comes
  // before the checks on disk, or an existing file named twice would be refused as an overwrite
  // instead.
  if (AnsiLowerCase(output) == AnsiLowerCase(input)) {
    return "Both file names the same\n\nConversion Aborted.";
  }
  if (FileExists(input) && !FileExists(output)) return std::nullopt;
  // A missing input is reported ahead of an existing output when both apply.
  if (!FileExists(input)) return "The input file does not exist.\n\nPlease check";
  return "An existing converted file will get overwritten.\n\n"
         "Please delete file or change converted file name";
}

void SetStatus(WindowOperations& window, const std::string& text) {
  // The stages run straight through without returning to the caller, so each text is repainted at
  // once.
  window.SetStatusText(text);
  window.RepaintWindow();
}

void SetControlsEnabled(WindowOperations& window, bool enabled) {
  for (Control control : kRunControls) window.SetControlEnabled(control, enabled);
  window.RepaintWindow();
}

void Convert(WindowOperations& window, const std::string& input, const std::string& output,
             const ShapeOptions& options) {
  auto lines = std::make_unique<LineList>();
  SetStatus(window, "Opening File");
  lines->LoadFromFile(input);
  SetStatus(window, "Sorting File");
  // The pass sets up the replacements, which the list applies as lines are read or saved; the new
  // values reach the disk in the saving stage.
  CollapseLines(*lines, [&window](std::int64_t index, std::int64_t count) {
    window.SetStatusText(FormatProgress(index, count));
    // Calls come at every 1000th line, so one in ten repaints the whole window: for 25000 lines
    // that is at 0, 10000 and 20000, and the other 22 calls repaint just the status line.
    if (index % 10000 == 0) {
      window.RepaintWindow();
    } else {
      window.RepaintStatusLine();
    }
  });
  SetStatus(window, "Saving File");
  lines->SaveToFile(output, options);
  SetStatus(window, "Clearing Memory");
  // Freed here rather than at the end of the scope, so that the work happens while the status
  // names it.
  lines.reset();
  SetStatus(window, "Finished");
}

}  // namespace

std::string ShapesChangedText(const CollapseReport& report) {
  const std::int64_t changed = report.NotKept();
  if (changed == 0) return {};
  std::string text = std::to_string(changed) +
                     (changed == 1 ? " entity could not keep its shape"
                                   : " entities could not keep their shapes") +
                     " and changed in the plan view";
  std::string names;
  std::int64_t named = 0;
  for (const OffPlaneEntity& entity : report.entities) {
    // A report may list kept entities as well; they use up none of the places in the warning.
    if (entity.kept) continue;
    if (named == static_cast<std::int64_t>(kNamedChangedEntities)) break;
    ++named;
    names += '\n';
    // Gives "INSERT, handle 2F, on layer WALLS", or "INSERT on layer WALLS" when there is no
    // handle.
    names += entity.type.empty() ? "Entity" : entity.type;
    if (!entity.handle.empty()) {
      names += ", handle ";
      names += entity.handle;
      if (!entity.layer.empty()) names += ',';
    }
    if (!entity.layer.empty()) {
      names += " on layer ";
      names += entity.layer;
    }
  }
  // The count can be above zero with no entity listed; the sentence then ends without a list.
  if (named == 0) return text + ".";
  text += ":\n" + names;
  // Counted from the report's total, not from its list: 7 changed and 5 named give "and 2 more."
  if (changed > named) text += "\nand " + std::to_string(changed - named) + " more.";
  return text;
}

CommandOutcome RunCollapseCommand(WindowOperations& window) {
  // The boxes are disabled for the run, so the names read now are the names of the whole run.
  const std::string input = window.ReadName(NameBox::kInput);
  const std::string output = window.ReadName(NameBox::kOutput);
  if (std::optional<std::string> refusal = CheckNames(input, output)) {
    window.ShowMessageBox(*refusal, kWarning, kMbIconStop);
    window.SetStatusText("Conversion Aborted");
    return CommandOutcome::kRefused;
  }
  // The report lists only what the warning names: its list stays small however many entities
  // the drawing has off its plane.
  CollapseReport report;
  report.list_at_most = kNamedChangedEntities;
  report.list_not_kept_only = true;
  ShapeOptions options;
  options.keep_shapes = true;
  options.report = &report;
  RunCollapseStages(window, input, output, options);
  if (report.NotKept() > 0)
    window.ShowMessageBox(ShapesChangedText(report), kWarning, kMbIconWarning);
  return CommandOutcome::kFinished;
}

void RunCollapseStages(WindowOperations& window, const std::string& input,
                       const std::string& output, const ShapeOptions& options) {
  SetControlsEnabled(window, false);
  try {
    TranslateOutOfMemory([&] { Convert(window, input, output, options); });
  } catch (...) {
    // Catches everything, since a window left with disabled controls could not start another run.
    // The status line keeps the text of the stage that failed.
    SetControlsEnabled(window, true);
    throw;
  }
  SetControlsEnabled(window, true);
}

}  // namespace vantrel
