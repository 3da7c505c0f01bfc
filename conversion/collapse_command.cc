#include "conversion/collapse_command.h"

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
  if (AnsiLowerCase(output) == AnsiLowerCase(input)) {
    return "Both file names the same\n\nConversion Aborted.";
  }
  if (FileExists(input) && !FileExists(output)) return std::nullopt;
  if (!FileExists(input)) return "The input file does not exist.\n\nPlease check";
  return "An existing converted file will get overwritten.\n\n"
         "Please delete file or change converted file name";
}

void SetStatus(WindowOperations& window, const std::string& text) {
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
  CollapseLines(*lines, [&window](std::int64_t index, std::int64_t count) {
    window.SetStatusText(FormatProgress(index, count));
    if (index % 10000 == 0) {
      window.RepaintWindow();
    } else {
      window.RepaintStatusLine();
    }
  });
  SetStatus(window, "Saving File");
  lines->SaveToFile(output, options);
  SetStatus(window, "Clearing Memory");
  lines.reset();
  SetStatus(window, "Finished");
}

}  // namespace

CommandOutcome RunCollapseCommand(WindowOperations& window) {
  // The boxes are disabled for the run, so the names read now are the names of the whole run.
  const std::string input = window.ReadName(NameBox::kInput);
  const std::string output = window.ReadName(NameBox::kOutput);
  if (std::optional<std::string> refusal = CheckNames(input, output)) {
    window.ShowMessageBox(*refusal, kWarning, kMbIconStop);
    window.SetStatusText("Conversion Aborted");
    return CommandOutcome::kRefused;
  }
  RunCollapseStages(window, input, output);
  return CommandOutcome::kFinished;
}

void RunCollapseStages(WindowOperations& window, const std::string& input,
                       const std::string& output, const ShapeOptions& options) {
  SetControlsEnabled(window, false);
  try {
    TranslateOutOfMemory([&] { Convert(window, input, output, options); });
  } catch (...) {
    SetControlsEnabled(window, true);
    throw;
  }
  SetControlsEnabled(window, true);
}

}  // namespace vantrel
