/*
 * Holds the parts of an input that are the same on each platform: it serves drawings kept in
 * memory itself and passes those opened as files to the handle functions.
 */
#include "conversion/files/input_file.h"

#include <algorithm>
#include <cstring>

#include "conversion/work_beat.h"

namespace vantrel {

std::unique_ptr<InputFile> InputFile::WithContents(std::string name, std::string_view contents) {
  auto input = std::make_unique<InputFile>(Unopened{});
  input->name_ = std::move(name);
  input->contents_.assign(contents);
  input->in_memory_ = true;
  input->opened_.size = contents.size();
  return input;
}

std::size_t InputFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) {
  // Both readings of a drawing come here block by block: the thread's beat runs between them.
  WorkBeat::Beat();
  if (!in_memory_) return ReadFromHandle(offset, data, size);
  // This must precede the subtraction below, which would wrap for an offset past the end. With 10
  // bytes held, asking for 4 at offset 8 gives 2.
  if (offset >= contents_.size()) return 0;
  size = std::min<std::size_t>(size, contents_.size() - static_cast<std::size_t>(offset));
  if (size > 0) std::memcpy(data, contents_.data() + offset, size);
  return size;
}

void InputFile::CheckUnchanged() const {
  if (!in_memory_) CheckHandleUnchanged();
}

}  // namespace vantrel
