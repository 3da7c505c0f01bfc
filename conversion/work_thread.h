// A thread that works through the items handed to it, in order, while the thread that hands them
// goes on: at most a few items wait, so that memory stays small however far the work falls
// behind, and the items done are kept to be filled again. What the work throws ends the thread
// and is rethrown to the hander at its next hand-over or at the end.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace vantrel {

template <typename Item>
class WorkThread {
 public:
  /// Starts the thread, which calls |work| with each item handed over, in order; |work| leaves
  /// an item as it should be to be filled again. At most |waiting| items wait. Throws
  /// std::system_error when the system gives no thread.
  WorkThread(std::function<void(Item&)> work, std::size_t waiting)
      : work_(std::move(work)), waiting_(waiting), thread_([this] { Run(); }) {}
  /// Stops the thread, dropping what it has not done (after Finish: nothing).
  ~WorkThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  WorkThread(const WorkThread&) = delete;
  WorkThread& operator=(const WorkThread&) = delete;

  /// Hands |item| over, the last one when |last|, waiting while |waiting| items wait; returns an
  /// item done for which |fits| holds, to be filled again, if there is one. Rethrows what the
  /// work threw.
  template <typename Fits>
  std::optional<Item> HandOver(Item item, bool last, Fits fits) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return error_ || done_ || waiting_items_.size() < waiting_; });
    if (error_) std::rethrow_exception(error_);
    if (done_) throw std::logic_error("WorkThread: an item after the last");
    waiting_items_.push_back(std::move(item));
    last_handed_ = last;
    std::optional<Item> free;
    auto found = std::find_if(done_items_.begin(), done_items_.end(), fits);
    if (found != done_items_.end()) {
      free = std::move(*found);
      done_items_.erase(found);
    }
    lock.unlock();
    changed_.notify_all();
    return free;
  }
  std::optional<Item> HandOver(Item item, bool last) {
    return HandOver(std::move(item), last, [](const Item&) { return true; });
  }

  /// Waits until the last item is done; rethrows what the work threw.
  void Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Run() {
    try {
      for (;;) {
        Item item;
        bool last = false;
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [this] { return stop_ || !waiting_items_.empty(); });
          if (stop_) break;
          item = std::move(waiting_items_.front());
          waiting_items_.pop_front();
          last = waiting_items_.empty() && last_handed_;
        }
        changed_.notify_all();
        work_(item);
        if (last) break;
        std::lock_guard lock(mutex_);
        done_items_.push_back(std::move(item));
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      error_ = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
  }

  std::function<void(Item&)> work_;
  const std::size_t waiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> waiting_items_;  // handed over, in order
  std::vector<Item> done_items_;    // done, to be filled again
  bool last_handed_ = false;        // no item follows those waiting
  bool stop_ = false;               // the thread drops what it has not done
  bool done_ = false;               // the thread has ended
  std::exception_ptr error_;        // what the work threw
  std::thread thread_;              // last: it starts once the rest is ready
};

}  // namespace vantrel
