// Single lines of an ASCII drawing, read from the file on demand: the line list's Get.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/files/input_file.h"
#include "conversion/text/line_reader.h"

namespace vantrel {

/// The lines of a text measured by MeasureText, read one at a time from the nearest known line
/// start: that of the line read last, or the mark before it. Holds one 64 KiB block of the file.
class TextLines {
 public:
  explicit TextLines(TextShape shape) : shape_(std::move(shape)) {}

  std::uint64_t size() const { return shape_.size; }
  std::int64_t count() const { return shape_.count; }
  const std::vector<NotedRecord>& noted() const { return shape_.noted; }
  bool noted_kept() const { return shape_.noted_kept; }

  /// Reads line |index| (0 <= index < count()) of |file|, which must still hold the measured
  /// text. Throws EReadError when it cannot be read or no longer does.
  std::string Line(InputFile& file, std::int64_t index);

 private:
  static constexpr std::size_t kBlock = std::size_t{64} << 10;

  std::string_view View(InputFile& file, std::uint64_t offset);
  std::uint64_t AfterBreak(InputFile& file, std::uint64_t end);

  TextShape shape_;
  std::int64_t cursor_line_ = -1;  // the line read last, which starts at cursor_offset_
  std::uint64_t cursor_offset_ = 0;
  std::unique_ptr<char[]> block_;  // the block of the text read last
  std::uint64_t block_offset_ = 0;
  std::size_t block_size_ = 0;
};

}  // namespace vantrel
