// When the window draws its status line during a run. A run reports its progress every thousand
// lines, tens of thousands of times a second, while a screen shows one picture per refresh: a
// progress text replaced by the next within the same refresh never reaches the eye, and drawing
// each one would make the window several times slower than the conversion itself. So a progress
// text is drawn only when the last drawing is at least one refresh old; everything else (the
// stage texts, the controls being disabled or enabled) is drawn at once, and the last progress
// text of a stage is drawn before the next stage's text replaces it.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>
#include <utility>

namespace vantrel {

/// True for the texts of the collapse pass's progress reports, as FormatProgress writes them.
bool IsProgressText(std::string_view text);

/// The time between two pictures of a screen that shows |hertz| pictures a second; 60 a second
/// where the rate is unknown or implausible.
std::chrono::nanoseconds RefreshInterval(double hertz);

class StatusPacer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  StatusPacer();

  /// Replaces the clock (std::chrono::steady_clock by default).
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  void SetRefreshInterval(std::chrono::nanoseconds interval) { interval_ = interval; }

  /// Notes a new status text; |progress| tells a progress report from a stage text.
  void TextChanged(bool progress);
  /// Notes a change of the window other than its status text.
  void WindowChanged() { must_draw_ = true; }

  /// True when a repaint asked for now must draw: something other than a progress text has
  /// changed since the last drawing, or that drawing is at least one refresh old.
  bool DrawDue() const;
  /// True when the status line holds a progress text that has not been drawn.
  bool ProgressUndrawn() const { return progress_undrawn_; }
  /// Notes that the window has just drawn its current state.
  void Drawn();

 private:
  Clock clock_;
  std::chrono::nanoseconds interval_;
  std::chrono::steady_clock::time_point last_drawn_;
  bool must_draw_ = true;
  bool progress_undrawn_ = false;
};

}  // namespace vantrel
