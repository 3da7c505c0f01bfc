// Qt's widget code is built without exception support, so a failure must not unwind through it.
// A click handler therefore runs inside RunGuarded, which keeps a failure that escapes the
// handler; the application's guard around each dispatched event takes it once the event has
// been handled and shows it.
#pragma once

#include <exception>

namespace vantrel {

/// Keeps |failure| until TakeHandlerFailure is called. When a failure is kept already, the
/// first one stays.
void KeepHandlerFailure(std::exception_ptr failure) noexcept;

/// Returns the failure kept since the last call and forgets it; null when there is none.
std::exception_ptr TakeHandlerFailure() noexcept;

/// Runs |handler|, keeping any failure that escapes it for the application's event guard.
template <typename Handler>
void RunGuarded(Handler&& handler) noexcept {
  try {
    handler();
  } catch (...) {
    KeepHandlerFailure(std::current_exception());
  }
}

}  // namespace vantrel
