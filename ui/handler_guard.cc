#include "ui/handler_guard.h"

#include <utility>

namespace vantrel {
namespace {

// Handlers run on the user-interface thread only, so one slot with no lock is enough.
std::exception_ptr kept_failure;

}  // namespace

void KeepHandlerFailure(std::exception_ptr failure) noexcept {
  if (!kept_failure) kept_failure = std::move(failure);
}

std::exception_ptr TakeHandlerFailure() noexcept { return std::exchange(kept_failure, nullptr); }

}  // namespace vantrel
