/*
 * Tells status texts that count progress from others and paces their drawing. A non-progress text
 * makes DrawDue true until the caller reports Drawn; progress alone waits until a refresh interval
 * has passed since the last drawing.
 */
#include "ui/status_pacer.h"

#include <cmath>

namespace vantrel {
namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool IsProgressText(std::string_view text) {
  constexpr std::string_view kLine = "Line ";
  constexpr std::string_view kOf = " of ";
  if (text.substr(0, kLine.size()) != kLine) return false;
  text.remove_prefix(kLine.size());
  const std::size_t of = text.find(kOf);
  return of != std::string_view::npos && AllDigits(text.substr(0, of)) &&
         AllDigits(text.substr(of + kOf.size()));
}

std::chrono::nanoseconds RefreshInterval(double hertz) {
  // Zero, NaN and out-of-range rates become 60, giving 16666667 ns and never a division by zero.
  if (!std::isfinite(hertz) || hertz < 10.0 || hertz > 1000.0) hertz = 60.0;
  return std::chrono::nanoseconds(std::llround(1e9 / hertz));
}

StatusPacer::StatusPacer()
    : clock_([] { return std::chrono::steady_clock::now(); }), interval_(RefreshInterval(60.0)) {}

void StatusPacer::TextChanged(bool progress) {
  if (progress) {
    progress_undrawn_ = true;
  } else {
    must_draw_ = true;
    // The new text replaces any progress still waiting.
    progress_undrawn_ = false;
  }
}

bool StatusPacer::DrawDue() const { return must_draw_ || clock_() - last_drawn_ >= interval_; }

void StatusPacer::Drawn() {
  last_drawn_ = clock_();
  must_draw_ = false;
  progress_undrawn_ = false;
}

}  // namespace vantrel
