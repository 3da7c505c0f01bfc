/*
 * Takes over when a piece does not fit the block: what is held goes out first, so the bytes keep
 * their order.
 */
#include "conversion/files/output.h"

#include <algorithm>

namespace vantrel {

BlockWriter::BlockWriter(Output& out, std::size_t expected_size)
    : out_(out),
      capacity_(std::clamp<std::size_t>(expected_size, 64, kBlockSize)),
      block_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

void BlockWriter::AppendSlow(const char* data, std::size_t size) {
  Flush();
  // With 512 KiB blocks, a 300 KiB piece goes straight out, while a 100 KiB one is held.
  if (size >= capacity_ / 2) {
    out_.Write(data, size);
  } else {
    std::memcpy(block_.get(), data, size);
    used_ = size;
  }
}

void BlockWriter::WriteHeld() {
  out_.WriteBlock(block_, used_, capacity_);
  used_ = 0;
}

}  // namespace vantrel
