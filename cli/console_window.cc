#include "cli/console_window.h"

#include <cinttypes>

#include "cli/console.h"

namespace vantrel::cli {
namespace {

// "Line i of n" gains a percentage on a terminal.
std::string WithPercentage(const std::string& status) {
  std::int64_t index = 0;
  std::int64_t count = 0;
  if (std::sscanf(status.c_str(), "Line %" SCNd64 " of %" SCNd64, &index, &count) != 2 ||
      count <= 0) {
    return status;
  }
  return status + " (" + std::to_string(index * 100 / count) + "%)";
}

}  // namespace

ConsoleWindow::ConsoleWindow(std::string input, std::string output, Verbosity verbosity,
                             std::FILE* err, std::string heading)
    : input_(std::move(input)),
      output_(std::move(output)),
      verbosity_(verbosity),
      err_(err),
      live_line_(verbosity == Verbosity::kNormal && IsTerminal(err)),
      heading_(std::move(heading)) {}

ConsoleWindow::~ConsoleWindow() { EndStatusLine(); }

std::string ConsoleWindow::ReadName(NameBox box) {
  return box == NameBox::kInput ? input_ : output_;
}

void ConsoleWindow::SetStatusText(const std::string& text) {
  status_ = text;
  // After a refusal its status belongs to the error report, whatever the verbosity.
  if (verbosity_ == Verbosity::kVerbose || refused_) std::fprintf(err_, "%s\n", text.c_str());
}

// Progress comes every thousand lines; a terminal is redrawn at most ten times a second for it.
void ConsoleWindow::RepaintStatusLine() { Draw(false); }

void ConsoleWindow::RepaintWindow() { Draw(status_.starts_with("Line ") ? false : true); }

void ConsoleWindow::SetControlEnabled(Control, bool) {}

void ConsoleWindow::ShowMessageBox(const std::string& text, const std::string&, unsigned) {
  PrintError(text);
  refused_ = true;
}

void ConsoleWindow::PrintError(const std::string& text) {
  EndStatusLine();
  if (!heading_.empty()) std::fprintf(err_, "%s\n", heading_.c_str());
  heading_.clear();
  std::fprintf(err_, "%s\n", text.c_str());
}

void ConsoleWindow::Draw(bool force) {
  if (!live_line_ || status_.empty() || status_ == drawn_) return;
  auto now = std::chrono::steady_clock::now();
  if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  drawn_ = status_;
  std::fprintf(err_, "\r%s\033[K", WithPercentage(status_).c_str());
  std::fflush(err_);
  line_open_ = true;
}

void ConsoleWindow::EndStatusLine() {
  if (!line_open_) return;
  std::fprintf(err_, "\n");
  line_open_ = false;
}

}  // namespace vantrel::cli
