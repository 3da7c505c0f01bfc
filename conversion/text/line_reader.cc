#include "conversion/text/line_reader.h"

#include "conversion/number_text.h"
#include "conversion/read_progress.h"

namespace vantrel {

namespace {

// Notes the records that a save may need to see whole, from the group-code lines that the
// measuring loop picks out: "0" (a record starts) and "210", "220", "230" (an extrusion value
// follows), each perhaps after blanks. It reads only those lines, and the value lines after
// them, from the buffer the loop measures.
class RecordNoter {
 public:
  RecordNoter(std::vector<NotedRecord>& noted, bool& kept, std::size_t budget)
      : noted_(noted), kept_(kept), budget_(budget) {}

  // A new buffer of |size| bytes at |data|; |at_end| when the text ends with it.
  void Buffer(const char* data, std::size_t size, bool at_end) {
    data_ = data;
    size_ = size;
    at_end_ = at_end;
  }

  // Whether the line that holds the byte before |at| has nothing but blanks before it.
  bool BlankBefore(std::ptrdiff_t at) const {
    while (at >= 0 && data_[at] == ' ') --at;
    return at < 0 ? blank_tail_ : data_[at] == '\r' || data_[at] == '\n';
  }

  // The line |line| ends at |end| with "0" (|extrusion| false) or "2?0".
  void Hit(std::int64_t line, std::size_t end, bool extrusion) {
    if (line & 1) return;  // a value line
    const auto end_at = static_cast<std::ptrdiff_t>(end);
    if (!extrusion) {
      if (!BlankBefore(end_at - 2)) return;
      record_ = line;
      // A section's start or end: the stage follows which section it is in.
      if (MayStartSection(end)) Note(line);
      return;
    }
    if (end < 4) {
      Note(line);  // its code began in the buffer before: it may be one
      return;
    }
    const char middle = data_[end - 2];
    if (middle < '1' || middle > '3' || !BlankBefore(end_at - 4)) return;
    const bool z = middle == '3';
    std::string_view value;
    if (!ValueAfter(end, value) || !ReadsAs(value, z ? 1.0 : 0.0)) Note(line);
  }

  // Remembers, at the end of a buffer, whether its last line so far is blanks only.
  void EndBuffer() { blank_tail_ = BlankBefore(static_cast<std::ptrdiff_t>(size_) - 1); }

 private:
  // Whether the value line after the line that ends at |end| may be "SECTION" or "ENDSEC".
  bool MayStartSection(std::size_t end) const {
    std::size_t start = end + 1 + (data_[end] == '\r' && data_[end + 1] == '\n');
    while (start < size_ && data_[start] == ' ') ++start;
    if (start + 7 > size_) return !at_end_ || start + 6 <= size_;  // it may go on beyond
    const char* value = data_ + start;
    return (value[0] == 'S' && std::memcmp(value, "SECTION", 7) == 0) ||
           (value[0] == 'E' && std::memcmp(value, "ENDSEC", 6) == 0);
  }

  // The value line after the line that ends at |end|, trimmed of blanks before it; false when it
  // does not end in this buffer.
  bool ValueAfter(std::size_t end, std::string_view& value) const {
    std::size_t start = end + 1;
    if (data_[end] == '\r') {
      if (start == size_ && !at_end_) return false;  // its LF may come in the next buffer
      start += start < size_ && data_[start] == '\n';
    }
    while (start < size_ && data_[start] == ' ') ++start;
    std::size_t stop = start;
    while (stop < size_ && data_[stop] != '\r' && data_[stop] != '\n') ++stop;
    if (stop == size_ && !at_end_) return false;
    value = std::string_view(data_ + start, stop - start);
    return true;
  }

  void Note(std::int64_t through) {
    if (!kept_) return;
    if (!noted_.empty() && noted_.back().start == record_) {
      noted_.back().through = through;
    } else if ((noted_.size() + 1) * sizeof(NotedRecord) > budget_) {
      kept_ = false;
      noted_ = {};
    } else {
      noted_.push_back(NotedRecord{record_, through});
    }
  }

  std::vector<NotedRecord>& noted_;
  bool& kept_;
  std::size_t budget_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool at_end_ = false;
  bool blank_tail_ = true;   // the file starts at a line start
  std::int64_t record_ = 0;  // the last record start seen
};

// Counts the line ends a 64-byte block at a time, and picks out one end bit by bit only in the
// blocks that hold the break before a marked line or a group-code line that a save may need to
// know of. |Isa| gives the instructions to do it with.
template <typename Isa>
[[gnu::always_inline]] inline TextShape Measure(InputFile& file, std::size_t notes_budget) {
  TextShape shape;
  RecordNoter noter(shape.noted, shape.noted_kept, notes_budget);
  const std::size_t block_size = ReadBlockSizeFor(file.size());
  auto buffer = std::make_unique_for_overwrite<char[]>(block_size + kBufferPadding);
  char* const data = buffer.get();
  std::uint64_t ends = 0;  // line ends before the current block
  bool prev_cr = false;
  char last = '\n';
  // The previous block's code bytes, and where a group code could start after them; before the
  // file, as if a line break stood there.
  CodeMasks prev{0, 0, 0};
  std::uint64_t prev_before = ~std::uint64_t{0};
  for (;;) {
    std::size_t got = file.ReadAt(shape.size, data, block_size);
    bool zero_byte = false;
    if (const void* nul = std::memchr(data, 0, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
      zero_byte = true;
    }
    std::memset(data + got, 0, kBufferPadding);
    noter.Buffer(data, got, zero_byte || got < block_size);
    for (std::size_t block = 0; block < got; block += 64) {
      const BlockMasks masks = Isa::Scan(data + block, prev_cr);
      const std::uint64_t block_ends = masks.ends;
      const CodeMasks codes = Isa::ScanCodes(data + block);
      const std::uint64_t before_code = codes.blank | masks.cr | masks.lf;
      auto here = static_cast<std::uint64_t>(Isa::PopCount(block_ends));
      // Line k * kLinesPerMark follows end number k * kLinesPerMark - 1, counting from 0.
      for (std::uint64_t wanted = (shape.marks.size() + 1) * TextShape::kLinesPerMark - 1;
           wanted < ends + here; wanted += TextShape::kLinesPerMark) {
        int bit = SelectBit(block_ends, static_cast<int>(wanted - ends));
        shape.marks.push_back(shape.size + block + static_cast<std::size_t>(bit));
      }
      // Lines that end "0", or "2", a byte and "0", after a blank or a line break.
      const std::uint64_t zero_end = block_ends & (codes.zero << 1 | prev.zero >> 63);
      if (zero_end != 0) {
        const std::uint64_t code_zero = zero_end & (before_code << 2 | prev_before >> 62);
        const std::uint64_t extrusion =
            zero_end & (codes.two << 3 | prev.two >> 61) & (before_code << 4 | prev_before >> 60);
        for (std::uint64_t hits = code_zero | extrusion; hits; hits &= hits - 1) {
          const std::uint64_t bit = hits & (~hits + 1);
          const auto line = static_cast<std::int64_t>(ends) + Isa::PopCount(block_ends & (bit - 1));
          noter.Hit(line, block + static_cast<std::size_t>(__builtin_ctzll(bit)),
                    (extrusion & bit) != 0);
        }
      }
      prev = codes;
      prev_before = before_code;
      ends += here;
    }
    noter.EndBuffer();
    if (got > 0) last = data[got - 1];
    shape.size += got;
    ReadProgress::Report(shape.size, file.size());
    if (zero_byte || got < block_size) break;
  }
  bool unterminated = last != '\r' && last != '\n';
  shape.count = static_cast<std::int64_t>(ends + unterminated);
  return shape;
}

}  // namespace

TextShape MeasureText(InputFile& file, std::size_t notes_budget) {
  if (notes_budget == 0) notes_budget = NotesBudgetFor(file.size());
  return WithBestScan([&](auto isa) { return Measure<decltype(isa)>(file, notes_budget); });
}

}  // namespace vantrel
