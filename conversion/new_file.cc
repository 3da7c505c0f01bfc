/*
 * Collects small pieces in one block and hands them to the file in fewer, larger writes.
 */
#include "conversion/new_file.h"

namespace vantrel {

BlockWriter::BlockWriter(NewFileWriter& file)
    : file_(file), block_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {}

void BlockWriter::AppendSlow(const char* data, std::size_t size) {
  // Bytes already in the block must reach the file before these.
  Flush();
  if (size >= kBlockSize / 2) {
    file_.Write(data, size);
  } else {
    std::memcpy(block_.get(), data, size);
    used_ = size;
  }
}

void BlockWriter::Flush() {
  if (used_ == 0) return;
  file_.Write(block_.get(), used_);
  used_ = 0;
}

}  // namespace vantrel
