// The Collapse command's window, played by a terminal: the status line goes to standard error,
// rewriting itself on a terminal that can, and names the drawing it is about. While a stage reads
// the drawing (the load, the save) that line also shows how much of it is read and how long the
// rest should take.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "conversion/progress_text.h"
#include "conversion/read_progress.h"
#include "conversion/window_operations.h"

namespace vantrel::cli {

enum class Verbosity {
  kQuiet,    // errors only
  kNormal,   // a self-rewriting status line on a capable terminal, nothing elsewhere
  kVerbose,  // a line for each file as it starts and for what it wrote
};

class ConsoleWindow : public WindowOperations {
 public:
  /// |drawing|: the input file that the status line and the message boxes name.
  /// |live_line|: the status line is drawn and rewritten in place on |err|, and listens to the
  /// reading's progress on this thread while the window lasts.
  ConsoleWindow(std::string drawing, bool live_line, std::FILE* err);
  ~ConsoleWindow() override;
  ConsoleWindow(const ConsoleWindow&) = delete;
  ConsoleWindow& operator=(const ConsoleWindow&) = delete;

  /// The tool has no name boxes: the stages are given the command line's names (see
  /// RunCollapseStages). Both boxes read as empty.
  std::string ReadName(NameBox box) override;
  void SetStatusText(const std::string& text) override;
  void RepaintStatusLine() override;
  void RepaintWindow() override;
  void SetControlEnabled(Control control, bool enabled) override;
  void ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

  /// Prints |text| as a line of its own after "dxfcollapse: ", ending the status line first if
  /// one is showing.
  void Say(const std::string& text);

 private:
  using Clock = std::chrono::steady_clock;

  void Draw(bool force);
  void DrawLine(const std::string& text);
  void EndStatusLine();
  void BytesRead(std::uint64_t done, std::uint64_t total);
  std::string Shown(Clock::time_point now) const;

  std::string drawing_;
  std::FILE* err_;
  bool live_line_;
  bool line_open_ = false;
  std::string status_;
  std::optional<Progress> progress_;  // the numbers of |status_| when it is a progress report
  std::string drawn_;                 // the text the terminal line shows after the drawing's name
  Clock::time_point last_draw_{};
  // The reading of the current stage: the bytes read of the total, reported since the stage's
  // text was set at |stage_start_|.
  std::uint64_t bytes_done_ = 0;
  std::uint64_t bytes_total_ = 0;
  Clock::time_point stage_start_{};
  std::optional<ReadProgress> listening_;  // last: it calls BytesRead
};

}  // namespace vantrel::cli
