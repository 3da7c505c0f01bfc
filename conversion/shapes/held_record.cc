#include "conversion/shapes/held_record.h"

namespace vantrel {

void HeldRecord::Append(const RecordPair& pair) { Append(pair.View()); }

void HeldRecord::Append(const PairView& pair) {
  Entry entry{text_.size(),
              pair.ruled ? pair.ruled->data() : nullptr,
              static_cast<std::uint32_t>(pair.ruled ? pair.ruled->size() : 0),
              static_cast<std::uint32_t>(pair.code_line.size()),
              static_cast<std::uint32_t>(pair.value.size()),
              static_cast<std::uint32_t>(pair.raw.size()),
              pair.code};
  text_.append(pair.code_line);
  text_.append(pair.value);
  text_.append(pair.raw);
  if (pair.kept) kept_.push_back({entries_.size(), std::string(*pair.kept)});
  entries_.push_back(entry);
}

PairView HeldRecord::operator[](std::size_t index) const {
  const Entry& entry = entries_[index];
  const char* at = text_.data() + entry.at;
  PairView pair;
  pair.code = entry.code;
  pair.code_line = std::string_view(at, entry.code_line_size);
  pair.value = std::string_view(at + entry.code_line_size, entry.value_size);
  pair.raw = std::string_view(at + entry.code_line_size + entry.value_size, entry.raw_size);
  if (entry.ruled) pair.ruled = std::string_view(entry.ruled, entry.ruled_size);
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
  // A record far larger than most leaves no buffer of its size behind.
  if (text_.capacity() > (std::size_t{1} << 20)) text_.shrink_to_fit();
  if (entries_.capacity() > (std::size_t{1} << 14)) entries_.shrink_to_fit();
}

}  // namespace vantrel
