/*
 * Links each thread's live beats through previous_, newest at the head, so beats must be destroyed
 * on their own thread, in reverse order of creation.
 */
#include "conversion/work_beat.h"

#include <utility>

namespace vantrel {
namespace {

thread_local WorkBeat* current_beat = nullptr;

}  // namespace

WorkBeat::WorkBeat(std::function<void()> beat) : beat_(std::move(beat)), previous_(current_beat) {
  current_beat = this;
}

WorkBeat::~WorkBeat() { current_beat = previous_; }

void WorkBeat::Beat() {
  for (WorkBeat* beat = current_beat; beat; beat = beat->previous_) beat->beat_();
}

bool WorkBeat::Active() { return current_beat != nullptr; }

}  // namespace vantrel
