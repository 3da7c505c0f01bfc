#include "conversion/text/line_reader.h"

#include <atomic>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

#include "conversion/errors.h"
#include "conversion/number_text.h"
#include "conversion/read_progress.h"

namespace vantrel {

namespace {

// Notes the records that a save may need to see whole, from the group-code lines that the
// measuring loop picks out: "0" (a record starts) and "210", "220", "230" (an extrusion value
// follows), each perhaps after blanks. It reads only those lines, and the value lines after
// them, from the buffer the loop measures.
//
// The second half of a text is walked before the number of lines in the first is known: there a
// noter is told the lines counted from the half's start, and takes the group codes to stand on
// the lines of one |parity| (0: even lines, as from the text's start); its records begun in the
// first half start at kFirstHalfRecord.
class RecordNoter {
 public:
  static constexpr std::int64_t kFirstHalfRecord = -1;

  /// A noter for the whole text, or its first half.
  RecordNoter(std::vector<NotedRecord>& noted, bool& kept, std::size_t budget)
      : RecordNoter(noted, kept, budget, 0, true, 0) {}
  /// A noter for the second half, whose line before it is blanks only so far when |blank_tail|.
  RecordNoter(std::vector<NotedRecord>& noted, bool& kept, std::size_t budget, int parity,
              bool blank_tail)
      : RecordNoter(noted, kept, budget, parity, blank_tail, kFirstHalfRecord) {}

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
    if ((line + parity_) & 1) return;  // a value line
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

  // The last record start seen.
  std::int64_t record() const { return record_; }

 private:
  RecordNoter(std::vector<NotedRecord>& noted, bool& kept, std::size_t budget, int parity,
              bool blank_tail, std::int64_t record)
      : noted_(noted),
        kept_(kept),
        budget_(budget),
        parity_(parity),
        blank_tail_(blank_tail),
        record_(record) {}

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
  int parity_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool at_end_ = false;
  bool blank_tail_;      // the last line of the buffers before is blanks only so far
  std::int64_t record_;  // the last record start seen
};

// Where a measuring walk is between its reads, and what it has found: its lines and marks are
// counted from where it started.
struct TextWalk {
  std::uint64_t offset = 0;  // of the next byte to read
  std::uint64_t ends = 0;    // line ends walked
  bool ended = false;        // at a zero byte or the file's end: the text ends
  char last = '\n';          // the last byte walked
  // The bytes before the next: whether the last is a CR, and the group-code bytes of their last
  // 64-byte block and where a group code could start after them; before the file, as if a line
  // break stood there.
  bool prev_cr = false;
  CodeMasks prev{0, 0, 0};
  std::uint64_t prev_before = ~std::uint64_t{0};
  std::vector<std::uint64_t> marks;  // before line (k + 1) * kLinesPerMark, for each k
};

// Walks the text from |walk| on, up to |to| (a multiple of |block_size| from the walk's start)
// or its end, counting the line ends a 64-byte block at a time, and picking out one end bit by
// bit only in the blocks that hold the break before a marked line or a group-code line that
// |noter| may need to know of. |data| holds |block_size| bytes and kBufferPadding more.
// |walked| is told the offset after each read; the walk stops early when |stop| says so. |Isa|
// gives the instructions to do it with.
template <typename Isa, typename Noter, typename Walked, typename Stop>
[[gnu::always_inline]] inline void Walk(InputFile& file, std::uint64_t to, std::size_t block_size,
                                        char* data, TextWalk& walk, Noter& noter, Walked&& walked,
                                        Stop&& stop) {
  while (!walk.ended && walk.offset < to && !stop()) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(block_size, to - walk.offset));
    std::size_t got = file.ReadAt(walk.offset, data, wanted);
    bool zero_byte = false;
    if (const void* nul = std::memchr(data, 0, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
      zero_byte = true;
    }
    walk.ended = zero_byte || got < wanted;
    std::memset(data + got, 0, kBufferPadding);
    noter.Buffer(data, got, walk.ended);
    std::uint64_t ends = walk.ends;  // line ends before the current block
    CodeMasks prev = walk.prev;
    std::uint64_t prev_before = walk.prev_before;
    for (std::size_t block = 0; block < got; block += 64) {
      const BlockMasks masks = Isa::Scan(data + block, walk.prev_cr);
      const std::uint64_t block_ends = masks.ends;
      const CodeMasks codes = Isa::ScanCodes(data + block);
      const std::uint64_t before_code = codes.blank | masks.cr | masks.lf;
      auto here = static_cast<std::uint64_t>(Isa::PopCount(block_ends));
      // Line k * kLinesPerMark follows end number k * kLinesPerMark - 1, counting from 0.
      for (std::uint64_t wanted_end = (walk.marks.size() + 1) * TextShape::kLinesPerMark - 1;
           wanted_end < ends + here; wanted_end += TextShape::kLinesPerMark) {
        int bit = SelectBit(block_ends, static_cast<int>(wanted_end - ends));
        walk.marks.push_back(walk.offset + block + static_cast<std::size_t>(bit));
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
    walk.ends = ends;
    walk.prev = prev;
    walk.prev_before = prev_before;
    noter.EndBuffer();
    if (got > 0) walk.last = data[got - 1];
    walk.offset += got;
    walked(walk.offset);
  }
}

// Notes for the second half of a text for both parities its first line may have; they are told
// the same hits, and each heeds only its own group-code lines.
class BothParities {
 public:
  BothParities(std::size_t budget, bool blank_tail)
      : even_(noted_[0], kept_[0], budget, 0, blank_tail),
        odd_(noted_[1], kept_[1], budget, 1, blank_tail) {}

  void Buffer(const char* data, std::size_t size, bool at_end) {
    even_.Buffer(data, size, at_end);
    odd_.Buffer(data, size, at_end);
  }
  void Hit(std::int64_t line, std::size_t end, bool extrusion) {
    even_.Hit(line, end, extrusion);
    odd_.Hit(line, end, extrusion);
  }
  void EndBuffer() {
    even_.EndBuffer();
    odd_.EndBuffer();
  }

  // The notes taken for lines counted from an odd line (|parity| 1) or an even one, and whether
  // they stayed within their budget.
  std::vector<NotedRecord>& noted(int parity) { return noted_[parity]; }
  bool kept(int parity) const { return kept_[parity]; }

 private:
  std::vector<NotedRecord> noted_[2];
  bool kept_[2] = {true, true};
  RecordNoter even_;
  RecordNoter odd_;
};

// The walk of a text's second half, from |from| (a multiple of |block_size|) to its end, on a
// thread of its own.
class SecondHalf {
 public:
  SecondHalf(InputFile& file, std::uint64_t from, std::size_t block_size, std::size_t budget,
             bool gives_up)
      : file_(file),
        from_(from),
        block_size_(block_size),
        gives_up_(gives_up),
        notes_(budget, BlankTailBefore(file, from)),
        thread_([this](std::stop_token stop) { Run(stop); }) {}

  /// Stops the walk early.
  void Abandon() { thread_.request_stop(); }

  /// Waits for the walk's end. Throws the EReadError it met: what the file holds, or a read
  /// that failed. False when it failed for want of memory or the like, which says nothing of
  /// the file.
  bool Finish() {
    thread_.join();
    if (error_) std::rethrow_exception(error_);
    return !failed_;
  }

  TextWalk& walk() { return walk_; }
  BothParities& notes() { return notes_; }
  /// The bytes this walk has read so far, for the progress that the first walk reports.
  std::uint64_t walked() const { return walked_.load(std::memory_order_relaxed); }

 private:
  // Whether the line that holds the byte before |from| has nothing but blanks before it.
  static bool BlankTailBefore(InputFile& file, std::uint64_t from) {
    char bytes[4096];
    while (from > 0) {
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, from));
      if (file.ReadAt(from - size, bytes, size) != size) return true;  // the walks find it out
      for (std::size_t i = size; i > 0; --i) {
        if (bytes[i - 1] != ' ') return bytes[i - 1] == '\r' || bytes[i - 1] == '\n';
      }
      from -= size;
    }
    return true;
  }

  void Run(std::stop_token stop) {
    try {
      WithBestScan([&](auto isa) {
        using Isa = decltype(isa);
        // What the last 64 bytes of the first half tell of the bytes after them.
        walk_.offset = from_;
        char before[64 + kBufferPadding] = {};
        if (file_.ReadAt(from_ - 64, before, 64) == 64) {
          bool prev_cr = false;
          const BlockMasks masks = Isa::Scan(before, prev_cr);
          walk_.prev_cr = before[63] == '\r';
          walk_.prev = Isa::ScanCodes(before);
          walk_.prev_before = walk_.prev.blank | masks.cr | masks.lf;
        }
        auto data = std::make_unique_for_overwrite<char[]>(block_size_ + kBufferPadding);
        Walk<Isa>(
            file_, std::numeric_limits<std::uint64_t>::max(), block_size_, data.get(), walk_,
            notes_,
            [&](std::uint64_t offset) {
              walked_.store(offset - from_, std::memory_order_relaxed);
              if (gives_up_) throw std::bad_alloc();
            },
            [&] { return stop.stop_requested(); });
      });
    } catch (const EReadError&) {
      error_ = std::current_exception();
    } catch (...) {
      failed_ = true;
    }
  }

  InputFile& file_;
  const std::uint64_t from_;
  const std::size_t block_size_;
  const bool gives_up_;  // runs out of memory after its first read
  TextWalk walk_;
  BothParities notes_;
  std::atomic<std::uint64_t> walked_ = 0;
  std::exception_ptr error_;  // an EReadError
  bool failed_ = false;       // another failure
  std::jthread thread_;       // last: it starts once the rest is ready, and stops and joins first
};

// The marks a walk from line |first_line| found.
void AddMarks(const TextWalk& walk, std::int64_t first_line, std::vector<TextMark>& marks) {
  for (std::size_t k = 0; k < walk.marks.size(); ++k) {
    marks.push_back(
        {first_line + static_cast<std::int64_t>(k + 1) * TextShape::kLinesPerMark, walk.marks[k]});
  }
}

}  // namespace

TextShape MeasureText(InputFile& file, std::size_t notes_budget, const MeasureWay& way) {
  if (notes_budget == 0) notes_budget = NotesBudgetFor(file.size());
  const std::uint64_t size = file.size();
  const std::size_t block_size = way.block_size ? way.block_size : ReadBlockSizeFor(size);
  std::uint64_t split = way.split_at;
  if (split == 0 && size >= kMeasureInHalvesFrom) split = size / 2 / block_size * block_size;
  std::optional<SecondHalf> second;
  if (split >= 64 && split < size) {
    try {
      // Each parity's notes of the second half get half the budget: when the one that counts
      // outgrows it, the first walk goes on alone.
      second.emplace(file, split, block_size, notes_budget / 2, way.second_gives_up);
    } catch (const std::system_error&) {
      second.reset();  // no thread to be had: one walk does it all
    }
  }

  TextShape shape;
  RecordNoter noter(shape.noted, shape.noted_kept, notes_budget);
  TextWalk first;
  auto data = std::make_unique_for_overwrite<char[]>(block_size + kBufferPadding);
  std::uint64_t reported = 0;
  auto walk_to = [&](std::uint64_t to) {
    WithBestScan([&](auto isa) {
      Walk<decltype(isa)>(
          file, to, block_size, data.get(), first, noter,
          [&](std::uint64_t offset) {
            // While the second walk runs, the progress is both walks' bytes together.
            reported = std::max(reported, second ? offset + second->walked() : offset);
            ReadProgress::Report(std::min(reported, size), size);
          },
          [] { return false; });
    });
  };
  walk_to(second ? split : std::numeric_limits<std::uint64_t>::max());

  if (second) {
    bool finished = false;
    if (first.ended) {
      // The text ended in the first half: what lies beyond is not read.
      second->Abandon();
      try {
        second->Finish();
      } catch (const EReadError&) {
      }
    } else {
      finished = second->Finish();
    }
    const int parity = static_cast<int>(first.ends & 1);
    if (!first.ended && finished && (second->notes().kept(parity) || !shape.noted_kept)) {
      const TextWalk& rest = second->walk();
      const auto base = static_cast<std::int64_t>(first.ends);
      AddMarks(first, 0, shape.marks);
      AddMarks(rest, base, shape.marks);
      shape.size = rest.offset;
      const char last = rest.offset > split ? rest.last : first.last;
      shape.count = base + static_cast<std::int64_t>(rest.ends) + (last != '\r' && last != '\n');
      if (shape.noted_kept) {
        for (const NotedRecord& note : second->notes().noted(parity)) {
          const std::int64_t start =
              note.start == RecordNoter::kFirstHalfRecord ? noter.record() : note.start + base;
          if (!shape.noted.empty() && shape.noted.back().start == start) {
            shape.noted.back().through = note.through + base;
          } else {
            shape.noted.push_back({start, note.through + base});
          }
        }
        if (shape.noted.size() * sizeof(NotedRecord) > notes_budget) {
          shape.noted_kept = false;
          shape.noted = {};
        }
      }
      ReadProgress::Report(size, size);
      return shape;
    }
    second.reset();
    walk_to(std::numeric_limits<std::uint64_t>::max());  // alone from the split on
  }
  AddMarks(first, 0, shape.marks);
  shape.size = first.offset;
  const bool unterminated = first.last != '\r' && first.last != '\n';
  shape.count = static_cast<std::int64_t>(first.ends) + unterminated;
  return shape;
}

}  // namespace vantrel
