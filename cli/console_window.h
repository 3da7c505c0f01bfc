// The Collapse command's window, played by a terminal: the two names come from the command line,
// the status line goes to standard error, and a message box prints its text.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "conversion/window_operations.h"

namespace vantrel::cli {

enum class Verbosity {
  kQuiet,    // errors only
  kNormal,   // a self-rewriting status line on a terminal, nothing elsewhere
  kVerbose,  // one line per status text
};

class ConsoleWindow : public WindowOperations {
 public:
  /// |heading|, when not empty, is printed once before the first error text.
  ConsoleWindow(std::string input, std::string output, Verbosity verbosity, std::FILE* err,
                std::string heading = "");
  ~ConsoleWindow() override;

  std::string ReadName(NameBox box) override;
  void SetStatusText(const std::string& text) override;
  void RepaintStatusLine() override;
  void RepaintWindow() override;
  void SetControlEnabled(Control control, bool enabled) override;
  void ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

  /// Prints a line of error text, after ending the status line if one is showing.
  void PrintError(const std::string& text);

 private:
  void Draw(bool force);
  void EndStatusLine();

  std::string input_;
  std::string output_;
  Verbosity verbosity_;
  std::FILE* err_;
  bool live_line_;  // a terminal: the status line rewrites itself
  bool line_open_ = false;
  bool refused_ = false;
  std::string heading_;
  std::string status_;
  std::string drawn_;  // the status text the terminal line shows
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace vantrel::cli
