#include "conversion/files/output_thread.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vantrel {
namespace {

// Write gathers into blocks of this size; a few blocks wait at most, so that the writer keeps
// little memory however far the system's copying falls behind the save.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kWaitingBlocks = 2;

}  // namespace

OutputThread::OutputThread(Output& out)
    : out_(out),
      block_{std::make_unique_for_overwrite<char[]>(kBlockBytes), 0, kBlockBytes},
      thread_([this] { Run(); }) {}

OutputThread::~OutputThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void OutputThread::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t part = std::min(size, block_.capacity - block_.size);
    std::memcpy(block_.data.get() + block_.size, data, part);
    block_.size += part;
    data += part;
    size -= part;
    if (block_.size == block_.capacity) block_ = HandOver(std::move(block_), kBlockBytes, false);
  }
}

void OutputThread::WriteBlock(std::unique_ptr<char[]>& block, std::size_t size,
                              std::size_t capacity) {
  if (size == 0) return;
  // What Write gathered comes first.
  if (block_.size > 0) block_ = HandOver(std::move(block_), kBlockBytes, false);
  Block given = HandOver({std::move(block), size, capacity}, capacity, false);
  block = std::move(given.data);
}

void OutputThread::Finish() {
  HandOver(std::move(block_), 0, true);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  if (error_) std::rethrow_exception(error_);
}

OutputThread::Block OutputThread::HandOver(Block block, std::size_t capacity, bool last) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return error_ || done_ || full_.size() < kWaitingBlocks; });
  if (error_) std::rethrow_exception(error_);
  if (done_) throw std::logic_error("OutputThread: a write after the last");
  full_.push_back(std::move(block));
  last_handed_ = last;
  Block free;
  auto fits = std::find_if(free_.begin(), free_.end(),
                           [capacity](const Block& b) { return b.capacity >= capacity; });
  if (fits != free_.end()) {
    free = std::move(*fits);
    free_.erase(fits);
  }
  lock.unlock();
  changed_.notify_all();
  if (last) return {};
  if (!free.data) free = {std::make_unique_for_overwrite<char[]>(capacity), 0, capacity};
  free.size = 0;
  return free;
}

void OutputThread::Run() {
  try {
    for (;;) {
      Block block;
      bool last = false;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || !full_.empty(); });
        if (stop_) break;
        block = std::move(full_.front());
        full_.pop_front();
        last = full_.empty() && last_handed_;
      }
      changed_.notify_all();
      if (block.size > 0) out_.Write(block.data.get(), block.size);
      if (last) break;
      std::lock_guard lock(mutex_);
      free_.push_back(std::move(block));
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

}  // namespace vantrel
