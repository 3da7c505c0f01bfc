// A conversion holds the thread that runs it from the first block of the drawing read to the
// last one written. A window whose thread that is lends the run a beat: a function called
// between the blocks, on that thread only, with which the window keeps answering the system
// (painting itself, replying to messages sent to it) while the run lasts.
#pragma once

#include <functional>

namespace vantrel {

class WorkBeat {
 public:
  /// Calls |beat| at each Beat on this thread until destroyed; the beat that was set before, if
  /// any, is set again then.
  explicit WorkBeat(std::function<void()> beat);
  ~WorkBeat();
  WorkBeat(const WorkBeat&) = delete;
  WorkBeat& operator=(const WorkBeat&) = delete;

  /// Calls the beat set on this thread; does nothing where none is set (on a helper thread, in
  /// the command-line tool).
  static void Beat();
  /// True when a beat is set on this thread.
  static bool Active();

 private:
  std::function<void()> beat_;
  WorkBeat* previous_;
};

}  // namespace vantrel
