#include "conversion/shapes/held_record.h"

#include <algorithm>

namespace vantrel {

void HeldRecord::Append(const RecordPair& pair) { Append(pair.View()); }

void HeldRecord::Append(const PairView& pair) {
  std::uint32_t ruled = 0;
  if (pair.ruled) {
    auto same = [&pair](std::string_view text) {
      return text.data() == pair.ruled->data() && text.size() == pair.ruled->size();
    };
    auto found = std::find_if(ruled_.begin(), ruled_.end(), same);
    if (found == ruled_.end()) found = ruled_.insert(found, *pair.ruled);
    ruled = static_cast<std::uint32_t>(found - ruled_.begin()) + 1;
  }
  entries_.push_back({static_cast<std::uint32_t>(text_.size()),
                      static_cast<std::uint32_t>(pair.code_line.size()),
                      static_cast<std::uint32_t>(pair.value.size()),
                      static_cast<std::uint32_t>(pair.raw.size()), pair.code, ruled});
  text_.append(pair.code_line);
  text_.append(pair.value);
  text_.append(pair.raw);
  if (pair.kept) kept_.push_back({entries_.size() - 1, std::string(*pair.kept)});
}

PairView HeldRecord::operator[](std::size_t index) const {
  const Entry& entry = entries_[index];
  const char* at = text_.data() + entry.at;
  PairView pair;
  pair.code = entry.code;
  pair.code_line = std::string_view(at, entry.code_line_size);
  pair.value = std::string_view(at + entry.code_line_size, entry.value_size);
  pair.raw = std::string_view(at + entry.code_line_size + entry.value_size, entry.raw_size);
  if (entry.ruled) pair.ruled = ruled_[entry.ruled - 1];
  return pair;
}

Record HeldRecord::ToRecord() const {
  Record record;
  record.reserve(entries_.size());
  ForEach([&record](const PairView& view) {
    RecordPair& pair = record.emplace_back();
    pair.code = view.code;
    pair.code_line = view.code_line;
    pair.value = view.value;
    pair.ruled = view.ruled;
    if (view.kept) pair.kept = std::string(*view.kept);
    pair.raw = view.raw;
  });
  return record;
}

void HeldRecord::Assign(const Record& record) {
  Clear();
  for (const RecordPair& pair : record) Append(pair);
}

void HeldRecord::Clear() {
  text_.clear();
  entries_.clear();
  kept_.clear();
  ruled_.clear();
  // A record far larger than most leaves no buffer of its size behind.
  if (text_.capacity() > (std::size_t{1} << 20)) text_.shrink_to_fit();
  if (entries_.capacity() > (std::size_t{1} << 14)) entries_.shrink_to_fit();
}

}  // namespace vantrel
