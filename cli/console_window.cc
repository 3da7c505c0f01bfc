#include "cli/console_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vantrel::cli {
namespace {

// A progress report gains a percentage on a terminal.
std::string WithPercentage(const std::string& status, const std::optional<Progress>& progress) {
  if (!progress || progress->count <= 0) return status;
  return status + " (" + std::to_string(progress->index * 100 / progress->count) + "%)";
}

// How long the rest of a reading should take, at the pace it has kept since its stage began.
std::string TimeLeft(double seconds) {
  const auto s = static_cast<std::int64_t>(std::ceil(seconds));
  if (s < 60) return std::to_string(s) + " s left";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s left";
  return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min left";
}

// Progress comes every thousand lines; a terminal is redrawn at most ten times a second for it.
constexpr auto kLineProgressPause = std::chrono::milliseconds(100);
// The bytes read come every block, hundreds of times a second: four drawings a second.
constexpr auto kBytesPause = std::chrono::milliseconds(250);
// Before this much of a stage has passed its pace says too little to tell the time left.
constexpr auto kPaceKnownAfter = std::chrono::milliseconds(500);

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
    : drawing_(std::move(drawing)), err_(err), live_line_(live_line) {
  if (live_line_) {
    listening_.emplace([this](std::uint64_t done, std::uint64_t total) { BytesRead(done, total); });
  }
}

ConsoleWindow::~ConsoleWindow() { EndStatusLine(); }

std::string ConsoleWindow::ReadName(NameBox) { return {}; }

void ConsoleWindow::SetStatusText(const std::string& text) {
  status_ = text;
  progress_ = ParseProgress(text);
  if (!progress_) {
    // A new stage: a reading it makes is its own.
    bytes_done_ = bytes_total_ = 0;
    if (live_line_) stage_start_ = Clock::now();
  }
}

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
  if (!live_line_ || status_.empty()) return;
  const Clock::time_point now = Clock::now();
  std::string shown = Shown(now);
  if (shown == drawn_) return;
  if (!force && now - last_draw_ < kLineProgressPause) return;
  last_draw_ = now;
  DrawLine(shown);
}

void ConsoleWindow::BytesRead(std::uint64_t done, std::uint64_t total) {
  // Only a stage's reading is shown, not the few bytes that the pass may read for its last line.
  if (progress_ || status_.empty() || total == 0) return;
  bytes_done_ = std::min(done, total);
  bytes_total_ = total;
  const Clock::time_point now = Clock::now();
  if (now - last_draw_ < kBytesPause) return;
  last_draw_ = now;
  DrawLine(Shown(now));
}

std::string ConsoleWindow::Shown(Clock::time_point now) const {
  if (progress_ || bytes_total_ == 0) return WithPercentage(status_, progress_);
  std::string shown = status_ + " (" + std::to_string(bytes_done_ * 100 / bytes_total_) + "%";
  const auto elapsed = now - stage_start_;
  if (elapsed >= kPaceKnownAfter && bytes_done_ > 0 && bytes_done_ < bytes_total_) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    shown += ", " + TimeLeft(seconds * static_cast<double>(bytes_total_ - bytes_done_) /
                             static_cast<double>(bytes_done_));
  }
  return shown + ")";
}

void ConsoleWindow::DrawLine(const std::string& text) {
  std::fprintf(err_, "\rdxfcollapse: %s: %s\033[K", drawing_.c_str(), text.c_str());
  std::fflush(err_);
  drawn_ = text;
  line_open_ = true;
}

void ConsoleWindow::EndStatusLine() {
  if (!line_open_) return;
  // The bytes read and the time left say nothing once the line stays: the stage's text does.
  if (!progress_ && drawn_ != status_) DrawLine(status_);
  std::fprintf(err_, "\n");
  line_open_ = false;
}

}  // namespace vantrel::cli
