// How far a reading of the drawing has come. Loading and saving each read the input from its
// start to its end in large blocks; after each block they tell the thread's listener, if one is
// set, how many bytes of the reading are behind them and how many it has in all, so that a front
// end can show the progress of a long load or save. The reports come once a block (512 KiB for a
// large drawing), never once a line, and a thread without a listener pays a test of one pointer.
#pragma once

#include <cstdint>
#include <functional>

namespace vantrel {

class ReadProgress {
 public:
  /// Called with the bytes read so far and the reading's total; |done| grows from one report of
  /// a reading to the next, and a new reading starts again from the start.
  using Listener = std::function<void(std::uint64_t done, std::uint64_t total)>;

  /// Calls |listener| at each Report on this thread until destroyed; the listener that was set
  /// before, if any, is set again then.
  explicit ReadProgress(Listener listener);
  ~ReadProgress();
  ReadProgress(const ReadProgress&) = delete;
  ReadProgress& operator=(const ReadProgress&) = delete;

  /// Tells the listener set on this thread, if any, that |done| bytes of |total| are read.
  static void Report(std::uint64_t done, std::uint64_t total) {
    if (current_) current_->listener_(done, total);
  }

 private:
  static thread_local ReadProgress* current_;
  Listener listener_;
  ReadProgress* previous_;
};

}  // namespace vantrel
