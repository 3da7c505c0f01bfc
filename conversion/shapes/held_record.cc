/*
 * Packs a record's pairs into one growing text buffer, with a fixed-size entry per pair that tells
 * where its texts lie. Both ways of appending produce the same layout, so reading back needs only
 * the entry's offset and sizes. New values stay apart from the text and are joined to their pairs
 * by index on the way out.
 */
#include "conversion/shapes/held_record.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "conversion/small_copy.h"

namespace vantrel {

void HeldRecord::Append(const RecordPair& pair) { Append(pair.View()); }

// Matches by address and length, not by content, so equal texts stored in two places get two
// slots. The result is the slot plus 1, as 0 means no rule: the first distinct text gives 1, the
// second 2.
std::uint32_t HeldRecord::RuledOf(const PairView& pair) {
  if (!pair.ruled) return 0;
  auto same = [&pair](std::string_view text) {
    return text.data() == pair.ruled->data() && text.size() == pair.ruled->size();
  };
  auto found = std::find_if(ruled_.begin(), ruled_.end(), same);
  if (found == ruled_.end()) found = ruled_.insert(found, *pair.ruled);
  return static_cast<std::uint32_t>(found - ruled_.begin()) + 1;
}

void HeldRecord::Append(const PairView& pair) {
  const std::uint32_t ruled = RuledOf(pair);
  const std::size_t code_size = pair.code_line.size();
  const std::size_t value_size = pair.value.size();
  const std::size_t at = text_size_;
  // The 4 is the two CR LF pairs; raw bytes follow the second one.
  char* to = Extend(code_size + value_size + 4 + pair.raw.size());
  CopyBytes(to, pair.code_line.data(), code_size);
  to += code_size;
  to[0] = '\r';
  to[1] = '\n';
  CopyBytes(to + 2, pair.value.data(), value_size);
  to += value_size + 2;
  to[0] = '\r';
  to[1] = '\n';
  if (!pair.raw.empty()) CopyBytes(to + 2, pair.raw.data(), pair.raw.size());
  entries_.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(code_size),
                      static_cast<std::uint32_t>(value_size),
                      static_cast<std::uint32_t>(pair.raw.size()), pair.code, ruled});
  // Appending in pair order keeps the indexes ascending, which ForEach and ForEachRun need.
  if (pair.kept) kept_.push_back({entries_.size() - 1, std::string(*pair.kept)});
}

void HeldRecord::AppendLines(const PairView& pair) {
  const std::uint32_t ruled = RuledOf(pair);
  const std::size_t code_size = pair.code_line.size();
  const std::size_t value_size = pair.value.size();
  const std::size_t size = code_size + value_size + 4;
  const std::size_t at = text_size_;
  // Reads past the end of the code line's view, through the value line and its CR LF, so both must
  // lie in one buffer.
  CopyBytes(Extend(size), pair.code_line.data(), size);
  entries_.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(code_size),
                      static_cast<std::uint32_t>(value_size), 0, pair.code, ruled});
  if (pair.kept) kept_.push_back({entries_.size() - 1, std::string(*pair.kept)});
}

void HeldRecord::Grow(std::size_t size) {
  // Doubling keeps repeated appends cheap; a large pair gets what it needs: 250 bytes used of 256
  // and 300 more give 550, not 512.
  const std::size_t capacity = std::max({text_capacity_ * 2, text_size_ + size, std::size_t{256}});
  auto text = std::make_unique_for_overwrite<char[]>(capacity);
  if (text_size_ > 0) std::memcpy(text.get(), text_.get(), text_size_);
  text_ = std::move(text);
  text_capacity_ = capacity;
}

Record HeldRecord::ToRecord() const {
  Record record(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const PairView view = (*this)[i];
    RecordPair& pair = record[i];
    pair.code = view.code;
    pair.code_line.assign(view.code_line.data(), view.code_line.size());
    pair.value.assign(view.value.data(), view.value.size());
    pair.ruled = view.ruled;
    if (!view.raw.empty()) pair.raw.assign(view.raw.data(), view.raw.size());
  }
  // Indexes refer to positions in entries_, which the record matches one to one.
  for (const KeptValue& kept : kept_) record[kept.index].kept = kept.value;
  return record;
}

void HeldRecord::Clear() {
  text_size_ = 0;
  entries_.clear();
  kept_.clear();
  ruled_.clear();
  // A record far larger than most leaves no buffer of its size behind.
  if (text_capacity_ > (std::size_t{1} << 20)) {
    text_.reset();
    // Must fall to 0 with the buffer, so that the next Extend allocates.
    text_capacity_ = 0;
  }
  if (entries_.capacity() > (std::size_t{1} << 14)) entries_.shrink_to_fit();
}

}  // namespace vantrel
