#include "conversion/text/text_lines.h"

#include <algorithm>
#include <iterator>

#include "conversion/errors.h"

namespace vantrel {

std::string TextLines::Line(InputFile& file, std::int64_t index) {
  // The last mark at or before |index|, if any.
  auto mark = std::upper_bound(shape_.marks.begin(), shape_.marks.end(), index,
                               [](std::int64_t line, const TextMark& m) { return line < m.line; });
  std::int64_t line = mark == shape_.marks.begin() ? 0 : std::prev(mark)->line;
  std::uint64_t offset = 0;  // where |line| starts
  if (cursor_line_ <= index && cursor_line_ >= line) {
    line = cursor_line_;
    offset = cursor_offset_;
  } else if (line > 0) {
    offset = AfterBreak(file, std::prev(mark)->offset);
  }
  std::string text;
  for (;; ++line) {
    if (line == index) {
      // The next call most likely wants this line (the pass reads a pair's group code after
      // its value line was asked for) or the one after it.
      cursor_line_ = index;
      cursor_offset_ = offset;
    }
    std::uint64_t end = offset;
    while (end < shape_.size) {
      std::string_view bytes = View(file, end);
      std::size_t stop = bytes.find_first_of("\r\n");
      std::size_t part = stop == std::string_view::npos ? bytes.size() : stop;
      if (line == index) text.append(bytes.data(), part);
      end += part;
      if (stop != std::string_view::npos) break;
    }
    if (line == index) return text;
    offset = end < shape_.size ? AfterBreak(file, end) : end;
  }
}

// The bytes from |offset| to the end of the block that holds it (or of the text).
std::string_view TextLines::View(InputFile& file, std::uint64_t offset) {
  std::uint64_t start = offset / kBlock * kBlock;
  if (!block_ || start != block_offset_) {
    file.CheckUnchanged();  // so that no line is read from a file that is no longer the same
    if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kBlock);
    auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, shape_.size - start));
    if (file.ReadAt(start, block_.get(), wanted) != wanted) throw EReadError::Changed(file.name());
    block_offset_ = start;
    block_size_ = wanted;
  }
  auto at = static_cast<std::size_t>(offset - start);
  return std::string_view(block_.get() + at, block_size_ - at);
}

// Where the line after the break at |end| starts: CR LF is one break.
std::uint64_t TextLines::AfterBreak(InputFile& file, std::uint64_t end) {
  bool cr = View(file, end).front() == '\r';
  return end + 1 + (cr && end + 1 < shape_.size && View(file, end + 1).front() == '\n');
}

}  // namespace vantrel
