/*
 * Each thread's listeners form a stack linked through previous_, so they must be destroyed in
 * reverse order of construction.
 */
#include "conversion/read_progress.h"

#include <utility>

namespace vantrel {

thread_local ReadProgress* ReadProgress::current_ = nullptr;

ReadProgress::ReadProgress(Listener listener)
    : listener_(std::move(listener)), previous_(current_) {
  current_ = this;
}

ReadProgress::~ReadProgress() { current_ = previous_; }

}  // namespace vantrel
