#include "conversion/line_list.h"

#include <algorithm>
#include <cstring>

#include "conversion/errors.h"

namespace vantrel {
namespace {

// The first 22 bytes of every binary DXF file.
constexpr std::string_view kBinaryDxfSentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

}  // namespace

void LineList::LoadFromFile(const std::string& file_name) {
  TranslateOutOfMemory([&] {
    FileText text = ReadWholeFile(file_name);
    if (std::string_view(text.bytes.data(), text.size).starts_with(kBinaryDxfSentinel)) {
      throw EReadError::BinaryDxf(file_name);
    }
    Index(std::move(text));
  });
}

void LineList::LoadFromText(std::string_view text) {
  TranslateOutOfMemory([&] {
    FileText copy;
    copy.bytes.resize(text.size() + kTextPadding);
    std::memcpy(copy.bytes.data(), text.data(), text.size());
    copy.size = text.size();
    std::memset(copy.bytes.data() + copy.size, 0, kTextPadding);
    Index(std::move(copy));
  });
}

// Cuts the text at its first zero byte, counts its lines and notes every 64th line's start.
void LineList::Index(FileText text) {
  if (const void* nul = std::memchr(text.bytes.data(), 0, text.size)) {
    text.size = static_cast<std::size_t>(static_cast<const char*>(nul) - text.bytes.data());
    std::memset(text.bytes.data() + text.size, 0, kTextPadding);
  }
  PodArray<std::uint64_t> checkpoints;
  std::int64_t count = 0;
  const char* data = text.bytes.data();
  LineEndScanner scanner(data, text.size, 0);
  for (std::size_t start = 0; start < text.size; ++count) {
    if ((count & ((1 << kCheckpointShift) - 1)) == 0) checkpoints.push_back(start);
    std::size_t end = scanner.NextEnd();
    start = end < text.size ? NextLineStart(data, end) : text.size;
  }

  text_ = std::move(text);
  count_ = count;
  checkpoints_ = std::move(checkpoints);
  replaced_bits_.clear();
  replacements_.clear();
  texts_.clear();
  text_ids_.clear();
  cursor_ = Cursor();
}

std::string_view LineList::View(std::int64_t index) const {
  if (index < 0 || index >= count_) throw EStringListError(index);
  if (IsReplaced(index)) return Replacement(index);
  return TextLine(index);
}

std::string_view LineList::TextLine(std::int64_t index) const {
  const char* data = text_.bytes.data();
  Cursor& c = cursor_;
  if (c.line < 0 || index < c.line || index - c.line > (1 << kCheckpointShift)) {
    std::int64_t checkpoint = index >> kCheckpointShift;
    c.line = checkpoint << kCheckpointShift;
    c.start = checkpoints_[static_cast<std::size_t>(checkpoint)];
    c.scanner = LineEndScanner(data, text_.size, c.start);
    c.end = c.scanner.NextEnd();
  }
  while (c.line < index) {
    c.start = NextLineStart(data, c.end);
    c.end = c.scanner.NextEnd();
    ++c.line;
  }
  return std::string_view(data + c.start, c.end - c.start);
}

std::string_view LineList::Replacement(std::int64_t index) const {
  const std::uint64_t* first = replacements_.data();
  const std::uint64_t* last = first + replacements_.size();
  auto key = static_cast<std::uint64_t>(index) << kIdBits;
  const std::uint64_t* at = std::lower_bound(first, last, key);
  return texts_[*at & ((std::uint64_t{1} << kIdBits) - 1)];
}

void LineList::Put(std::int64_t index, std::string_view text) {
  if (index < 0 || index >= count_) throw EStringListError(index);
  TranslateOutOfMemory([&] {
    auto found = text_ids_.find(text);
    if (found == text_ids_.end()) {
      // Millions of distinct texts would not fit in memory anyway.
      if (texts_.size() >= (std::size_t{1} << kIdBits)) throw std::bad_alloc();
      texts_.emplace_back(text);
      found = text_ids_.emplace(std::string(text), std::uint32_t(texts_.size() - 1)).first;
    }
    if (replaced_bits_.empty()) replaced_bits_.assign_zeros((count_ + 63) >> 6);
    std::uint64_t entry = (static_cast<std::uint64_t>(index) << kIdBits) | found->second;

    // The collapse pass puts in ascending order, so the common case is an append.
    if (replacements_.empty() || (replacements_.back() >> kIdBits) < std::uint64_t(index)) {
      replacements_.push_back(entry);
    } else {
      std::uint64_t* first = replacements_.data();
      std::uint64_t* at = std::lower_bound(first, first + replacements_.size(),
                                           static_cast<std::uint64_t>(index) << kIdBits);
      std::size_t pos = static_cast<std::size_t>(at - first);
      if (IsReplaced(index)) {
        replacements_[pos] = entry;
      } else {
        replacements_.insert(pos, entry);
      }
    }
    replaced_bits_[index >> 6] |= std::uint64_t{1} << (index & 63);
  });
}

void LineList::SaveToFile(const std::string& file_name) const {
  TranslateOutOfMemory([&] {
    NewFileWriter file(file_name);
    BlockWriter out(file);
    const char* data = text_.bytes.data();
    const std::size_t size = text_.size;
    LineEndScanner scanner(data, size, 0);
    const std::uint64_t* next_replacement = replacements_.data();

    // Lines that end with CR LF in the text and are not replaced go out as they stand, so runs
    // of them are copied as one span.
    std::size_t span = 0;
    std::size_t start = 0;
    for (std::int64_t line = 0; line < count_; ++line) {
      std::size_t end = scanner.NextEnd();
      bool replaced = IsReplaced(line);
      bool ends_crlf = end < size && data[end] == '\r' && data[end + 1] == '\n';
      if (replaced || !ends_crlf) {
        out.Append(data + span, start - span);
        if (replaced) {
          const std::string& text =
              texts_[*next_replacement++ & ((std::uint64_t{1} << kIdBits) - 1)];
          out.Append(text.data(), text.size());
        } else {
          out.Append(data + start, end - start);
        }
        out.Append("\r\n", 2);
        start = end < size ? NextLineStart(data, end) : size;
        span = start;
      } else {
        start = end + 2;
      }
    }
    out.Append(data + span, start - span);
    out.Flush();
    file.Commit();
  });
}

}  // namespace vantrel
