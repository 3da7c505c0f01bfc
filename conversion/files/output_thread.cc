#include "conversion/files/output_thread.h"

#include <algorithm>
#include <cstring>
#include <optional>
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
      thread_(
          [this](Block& block) {
            if (block.size > 0) out_.Write(block.data.get(), block.size);
            block.size = 0;
          },
          kWaitingBlocks) {}

void OutputThread::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t part = std::min(size, block_.capacity - block_.size);
    std::memcpy(block_.data.get() + block_.size, data, part);
    block_.size += part;
    data += part;
    size -= part;
    if (block_.size == block_.capacity) block_ = HandOver(std::move(block_), kBlockBytes);
  }
}

void OutputThread::WriteBlock(std::unique_ptr<char[]>& block, std::size_t size,
                              std::size_t capacity) {
  if (size == 0) return;
  // What Write gathered comes first.
  if (block_.size > 0) block_ = HandOver(std::move(block_), kBlockBytes);
  block = HandOver({std::move(block), size, capacity}, capacity).data;
}

void OutputThread::Finish() {
  thread_.HandOver(std::move(block_), true);
  thread_.Finish();
}

OutputThread::Block OutputThread::HandOver(Block block, std::size_t capacity) {
  std::optional<Block> written = thread_.HandOver(
      std::move(block), false, [capacity](const Block& free) { return free.capacity >= capacity; });
  if (written) return std::move(*written);
  return {std::make_unique_for_overwrite<char[]>(capacity), 0, capacity};
}

}  // namespace vantrel
