// A record held while the save waits for its end, kept compact: the texts of its pairs one after
// another in one buffer, and for each pair where they lie. A polyline of a million vertices costs
// its own text and a few words a pair, where a Record would cost three strings a pair.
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

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  /// The pair at |index| as read, with its rule's result but not its kept value.
  PairView operator[](std::size_t index) const {
    const Entry& entry = entries_[index];
    const char* at = text_.get() + entry.at;
    PairView pair;
    pair.code = entry.code;
    pair.code_line = std::string_view(at, entry.code_line_size);
    pair.value = std::string_view(at + entry.code_line_size, entry.value_size);
    pair.raw = std::string_view(at + entry.code_line_size + entry.value_size, entry.raw_size);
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
    std::uint32_t at;  // where its texts start in text_: group code line, value, raw bytes
    std::uint32_t code_line_size;
    std::uint32_t value_size;
    std::uint32_t raw_size;
    std::int32_t code;
    std::uint32_t ruled;  // 1 + its place in ruled_, or 0: none
  };

  // Makes room for |size| more bytes of text.
  void Grow(std::size_t size);

  std::vector<std::string_view> ruled_;  // the rule's few distinct results
  std::unique_ptr<char[]> text_;
  std::size_t text_size_ = 0;
  std::size_t text_capacity_ = 0;
  std::vector<Entry> entries_;
  std::vector<KeptValue> kept_;  // in the order of the pairs
};

}  // namespace vantrel
