// A conversion holds the thread that runs it from the first block of the drawing read to the
// last one written. A window whose thread that is lends the run a beat: a function called
// between the blocks, on that thread only, with which the window keeps answering the system
// (painting itself, replying to messages sent to it) while the run lasts. The Collapse command
// sets one of its own inside it, which trims the run's report.
#pragma once

#include <functional>

namespace vantrel {

class WorkBeat {
 public:
  /// Calls |beat| at each Beat on this thread until destroyed, before the beats that were set
  /// earlier and are still alive (a run's own work between blocks, inside a window's beat).
  explicit WorkBeat(std::function<void()> beat);
  ~WorkBeat();
  WorkBeat(const WorkBeat&) = delete;
  WorkBeat& operator=(const WorkBeat&) = delete;

  /// Calls the beats set on this thread, the latest first; does nothing where none is set (on a
  /// helper thread, in the command-line tool).
  static void Beat();
  /// True when a beat is set on this thread.
  static bool Active();

 private:
  std::function<void()> beat_;
  WorkBeat* previous_;
};

}  // namespace vantrel
