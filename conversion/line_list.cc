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

// Cuts the text at its first zero byte, counts its lines, notes every 64th line's start and
// whether every line ends with CR LF. Works a 64-byte block at a time: the line ends of a block
// are counted with one popcount, and only a block that holds a noted line's start is looked at
// bit by bit.
void LineList::Index(FileText text) {
  if (const void* nul = std::memchr(text.bytes.data(), 0, text.size)) {
    text.size = static_cast<std::size_t>(static_cast<const char*>(nul) - text.bytes.data());
    std::memset(text.bytes.data() + text.size, 0, kTextPadding);
  }
  const char* data = text.bytes.data();
  const std::size_t size = text.size;
  constexpr std::uint64_t kEvery = std::uint64_t{1} << kCheckpointShift;

  PodArray<std::uint64_t> checkpoints;
  if (size > 0) checkpoints.push_back(0);
  std::uint64_t ends = 0;  // line ends before the current block
  std::uint64_t crs = 0;
  std::uint64_t lfs = 0;
  std::uint64_t lone_lfs = 0;
  bool prev_cr = false;
  for (std::size_t block = 0; block < size; block += 64) {
    BlockMasks masks = ScanBlock(data + block, prev_cr);
    auto here = static_cast<std::uint64_t>(PopCount(masks.ends));
    // The line after end number k (from 0) is line k + 1; note it when it is a 64th line.
    std::uint64_t next_noted = (ends / kEvery + 1) * kEvery - 1;
    while (next_noted < ends + here) {
      int bit = SelectBit(masks.ends, static_cast<int>(next_noted - ends));
      std::size_t start = NextLineStart(data, block + static_cast<std::size_t>(bit));
      if (start < size) checkpoints.push_back(start);
      next_noted += kEvery;
    }
    ends += here;
    crs += static_cast<std::uint64_t>(PopCount(masks.cr));
    lfs += static_cast<std::uint64_t>(PopCount(masks.lf));
    lone_lfs |= masks.lf & masks.ends;  // an LF that ends a line has no CR before it
  }
  bool unterminated = size > 0 && data[size - 1] != '\r' && data[size - 1] != '\n';

  text_ = std::move(text);
  count_ = static_cast<std::int64_t>(ends + unterminated);
  // Every LF follows a CR and every CR has its LF: each line ends with CR LF.
  all_crlf_ = lone_lfs == 0 && crs == lfs && !unterminated;
  checkpoints_ = std::move(checkpoints);
  replaced_bits_.clear();
  replacements_.clear();
  texts_.clear();
  text_ids_.clear();
  cursor_ = Cursor();
}

void LineList::ThrowIndexError(std::int64_t index) { throw EStringListError(index); }

void LineList::MoveCursor(std::int64_t index) const {
  Cursor& c = cursor_;
  if (c.line < 0 || index < c.line || index - c.line > (1 << kCheckpointShift)) {
    std::int64_t checkpoint = index >> kCheckpointShift;
    c.line = checkpoint << kCheckpointShift;
    c.start = checkpoints_[static_cast<std::size_t>(checkpoint)];
    c.scanner = LineEndScanner(text_.bytes.data(), text_.size, c.start);
    c.end = c.scanner.NextEnd();
  }
  while (c.line < index) Step();
}

std::string_view LineList::Replacement(std::int64_t index) const {
  const std::uint64_t* first = replacements_.data();
  const std::uint64_t* last = first + replacements_.size();
  auto key = static_cast<std::uint64_t>(index) << kIdBits;
  const std::uint64_t* at = std::lower_bound(first, last, key);
  return texts_[*at & kIdMask];
}

void LineList::Put(std::int64_t index, std::string_view text) {
  if (index < 0 || index >= count_) ThrowIndexError(index);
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
    // Replacements are short: the output is about as long as the text with its line ends.
    BlockWriter out(file, text_.size + 2 * static_cast<std::size_t>(count_));
    if (all_crlf_) {
      WriteSpansAndReplacements(out);
    } else {
      WriteLineByLine(out);
    }
    out.Flush();
    file.Commit();
  });
}

// Every line of the text ends with CR LF, so the output is the text itself with the replaced
// lines swapped in: copy the runs between them whole, and find each replaced line by counting
// line ends a block at a time.
void LineList::WriteSpansAndReplacements(BlockWriter& out) const {
  const char* data = text_.bytes.data();
  LineEndScanner scanner(data, text_.size, 0);
  std::size_t span = 0;       // start of the text not yet written
  std::int64_t scanned = -1;  // the scanner has passed the end of this line
  for (std::size_t i = 0; i < replacements_.size(); ++i) {
    auto line = static_cast<std::int64_t>(replacements_[i] >> kIdBits);
    std::size_t end = scanner.SkipEnds(static_cast<std::uint64_t>(line - scanned));
    scanned = line;
    // The line starts after the last LF before its end, or at the span's start.
    const void* lf = memrchr(data + span, '\n', end - span);
    std::size_t start =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1 : span;
    out.Append(data + span, start - span);
    const std::string& text = texts_[replacements_[i] & kIdMask];
    out.Append(text.data(), text.size());
    out.Append("\r\n", 2);
    span = end + 2;
  }
  out.Append(data + span, text_.size - span);
}

// Lines may end with a lone CR or LF or not at all: each is written with CR LF after it. Runs of
// lines that do end with CR LF and are not replaced still go out as one span.
void LineList::WriteLineByLine(BlockWriter& out) const {
  const char* data = text_.bytes.data();
  const std::size_t size = text_.size;
  LineEndScanner scanner(data, size, 0);
  const std::uint64_t* next_replacement = replacements_.data();
  std::size_t span = 0;
  std::size_t start = 0;
  for (std::int64_t line = 0; line < count_; ++line) {
    std::size_t end = scanner.NextEnd();
    bool replaced = IsReplaced(line);
    bool ends_crlf = end < size && data[end] == '\r' && data[end + 1] == '\n';
    if (replaced || !ends_crlf) {
      out.Append(data + span, start - span);
      if (replaced) {
        const std::string& text = texts_[*next_replacement++ & kIdMask];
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
}

}  // namespace vantrel
