#include "cli/console_window.h"

#include <cstdlib>
#include <cstring>

namespace vantrel::cli {
namespace {

// A progress report gains a percentage on a terminal.
std::string WithPercentage(const std::string& status, const std::optional<Progress>& progress) {
  if (!progress || progress->count <= 0) return status;
  return status + " (" + std::to_string(progress->index * 100 / progress->count) + "%)";
}

// A message box's text on one line: its paragraphs joined by spaces.
std::string OneLine(std::string text) {
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace

ConsoleWindow::ConsoleWindow(std::string drawing, bool live_line, std::FILE* err)
    : drawing_(std::move(drawing)), err_(err), live_line_(live_line) {}

ConsoleWindow::~ConsoleWindow() { EndStatusLine(); }

std::string ConsoleWindow::ReadName(NameBox) { return {}; }

void ConsoleWindow::SetStatusText(const std::string& text) {
  status_ = text;
  progress_ = ParseProgress(text);
}

// Progress comes every thousand lines; a terminal is redrawn at most ten times a second for it.
void ConsoleWindow::RepaintStatusLine() { Draw(false); }

void ConsoleWindow::RepaintWindow() { Draw(!progress_); }

void ConsoleWindow::SetControlEnabled(Control, bool) {}

void ConsoleWindow::ShowMessageBox(const std::string& text, const std::string&, unsigned) {
  Say(drawing_ + ": " + OneLine(text));
}

void ConsoleWindow::Say(const std::string& text) {
  EndStatusLine();
  std::fprintf(err_, "dxfcollapse: %s\n", text.c_str());
}

void ConsoleWindow::Draw(bool force) {
  if (!live_line_ || status_.empty() || status_ == drawn_) return;
  auto now = std::chrono::steady_clock::now();
  if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  drawn_ = status_;
  std::fprintf(err_, "\rdxfcollapse: %s: %s\033[K", drawing_.c_str(),
               WithPercentage(status_, progress_).c_str());
  std::fflush(err_);
  line_open_ = true;
}

void ConsoleWindow::EndStatusLine() {
  if (!line_open_) return;
  std::fprintf(err_, "\n");
  line_open_ = false;
}

}  // namespace vantrel::cli
