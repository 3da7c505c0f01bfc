/*
 * Weighs a flag that forces a drawing against the age of the last one; Drawn restarts that age and
 * clears both flags, so it must follow each actual drawing.
 */
#include "conversion/status_pacer.h"

#include <cmath>

#include "conversion/progress_text.h"

namespace vantrel {

bool IsProgressText(std::string_view text) { return ParseProgress(text).has_value(); }

std::chrono::nanoseconds RefreshInterval(double hertz) {
  // A NaN would slip through both comparisons, hence the finiteness test; 10 and 1000 themselves
  // are accepted.
  if (!std::isfinite(hertz) || hertz < 10.0 || hertz > 1000.0) hertz = 60.0;
  // Rounded to the nearest: 60 gives 16,666,667 ns.
  return std::chrono::nanoseconds(std::llround(1e9 / hertz));
}

StatusPacer::StatusPacer()
    : clock_([] { return std::chrono::steady_clock::now(); }), interval_(RefreshInterval(60.0)) {}

void StatusPacer::TextChanged(bool progress) {
  if (progress) {
    progress_undrawn_ = true;
  } else {
    must_draw_ = true;
    // The new text has replaced any waiting progress text, which can no longer be drawn.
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
