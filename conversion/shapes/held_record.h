// A record held while the save waits for its end, kept compact: the texts of its pairs one after
// another in one buffer, and for each pair where they lie. A polyline of a million vertices costs
// its own text and a few words a pair, where a Record would cost three strings a pair. Each pair
// is held as the lines of a text drawing are written, its group code line and its value line each
// followed by CR LF, so that the pairs of a text that go out as they came go out as held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/shapes/record.h"

namespace vantrel {

/// A new value for the pair at |index|.
struct KeptValue {
  std::size_t index = 0;
  std::string value;
};

class HeldRecord {
 public:
  /// Appends a copy of |pair|; its rule's result must live as long as the program.
  void Append(const RecordPair& pair);
  void Append(const PairView& pair);
  /// The same for a pair of a text whose value line follows its group code line, each followed
  /// by CR LF: the two lines are copied as one.
  void AppendLines(const PairView& pair);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  /// The pair at |index| as read, with its rule's result but not its kept value.
  PairView operator[](std::size_t index) const {
    const Entry& entry = entries_[index];
    const char* at = text_.get() + entry.at;
    PairView pair;
    pair.code = entry.code;
    pair.code_line = std::string_view(at, entry.code_line_size);
    pair.value = std::string_view(at + entry.code_line_size + 2, entry.value_size);
    pair.raw = std::string_view(at + entry.code_line_size + entry.value_size + 4, entry.raw_size);
    if (entry.ruled) pair.ruled = ruled_[entry.ruled - 1];
    return pair;
  }

  /// Gives pairs new values; |kept| is in the order of the pairs, and replaces what was given.
  void Keep(std::vector<KeptValue> kept) { kept_ = std::move(kept); }

  /// Calls |write| with each pair as it goes out, its kept value included.
  template <typename Write>
  void ForEach(Write&& write) const {
    auto kept = kept_.begin();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      PairView pair = (*this)[i];
      if (kept != kept_.end() && kept->index == i) {
        pair.kept = kept->value;
        ++kept;
      }
      write(pair);
    }
  }

  /// The same, but a run of pairs of a text that go out as they came is given to |write_lines|
  /// at once, as its lines each followed by CR LF.
  template <typename WriteLines, typename Write>
  void ForEachRun(WriteLines&& write_lines, Write&& write) const {
    auto kept = kept_.begin();
    std::size_t run = 0;  // the first pair of the run so far
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& entry = entries_[i];
      const bool is_kept = kept != kept_.end() && kept->index == i;
      if (!is_kept && entry.ruled == 0 && entry.raw_size == 0) continue;
      if (run < i) write_lines(Text(run, entries_[i].at));
      PairView pair = (*this)[i];
      if (is_kept) {
        pair.kept = kept->value;
        ++kept;
      }
      write(pair);
      run = i + 1;
    }
    if (run < entries_.size()) write_lines(Text(run, text_size_));
  }

  /// The held pairs as a Record, kept values included.
  Record ToRecord() const;

  /// The memory it takes, with room for a new value for each pair, and what a Record of it
  /// would take.
  std::size_t bytes() const {
    return text_capacity_ + entries_.capacity() * (sizeof(Entry) + sizeof(KeptValue));
  }
  std::size_t record_bytes() const { return text_size_ + entries_.size() * sizeof(RecordPair); }
  void Clear();

 private:
  // A held record is far smaller than 4 GiB.
  struct Entry {
    // Where its texts start in text_: group code line, CR LF, value, CR LF, raw bytes.
    std::uint32_t at;
    std::uint32_t code_line_size;
    std::uint32_t value_size;
    std::uint32_t raw_size;
    std::int32_t code;
    std::uint32_t ruled;  // 1 + its place in ruled_, or 0: none
  };

  // Makes room for |size| more bytes of text, and returns where they go.
  char* Extend(std::size_t size) {
    if (size > text_capacity_ - text_size_) Grow(size);
    char* at = text_.get() + text_size_;
    text_size_ += size;
    return at;
  }
  void Grow(std::size_t size);
  std::uint32_t RuledOf(const PairView& pair);
  // The text from the pair at |first| up to |end| in text_.
  std::string_view Text(std::size_t first, std::size_t end) const {
    return std::string_view(text_.get() + entries_[first].at, end - entries_[first].at);
  }

  std::vector<std::string_view> ruled_;  // the rule's few distinct results
  std::unique_ptr<char[]> text_;
  std::size_t text_size_ = 0;
  std::size_t text_capacity_ = 0;
  std::vector<Entry> entries_;
  std::vector<KeptValue> kept_;  // in the order of the pairs
};

}  // namespace vantrel
