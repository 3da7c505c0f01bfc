#include "conversion/files/output_thread.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vantrel {
namespace {

// A few blocks of this size wait at most: the writer keeps little memory however far the
// system's copying falls behind the scan.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kWaitingBlocks = 4;

}  // namespace

OutputThread::OutputThread(Output& out)
    : out_(out), block_(std::make_unique<std::string>()), thread_([this] { Run(); }) {
  block_->reserve(kBlockBytes);
}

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
    const std::size_t part = std::min(size, kBlockBytes - block_->size());
    block_->append(data, part);
    data += part;
    size -= part;
    if (block_->size() == kBlockBytes) HandOver(false);
  }
}

void OutputThread::Finish() {
  HandOver(true);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  if (error_) std::rethrow_exception(error_);
}

void OutputThread::HandOver(bool last) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return error_ || done_ || full_.size() < kWaitingBlocks; });
  if (error_) std::rethrow_exception(error_);
  if (done_) throw std::logic_error("OutputThread: a write after the last");
  full_.push_back(std::move(block_));
  last_handed_ = last;
  if (!free_.empty()) {
    block_ = std::move(free_.back());
    free_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
  if (!block_) {
    block_ = std::make_unique<std::string>();
    block_->reserve(kBlockBytes);
  }
}

void OutputThread::Run() {
  try {
    for (;;) {
      std::unique_ptr<std::string> block;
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
      if (!block->empty()) out_.Write(block->data(), block->size());
      if (last) break;
      block->clear();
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
