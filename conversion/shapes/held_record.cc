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
  const std::size_t at = text_.size();
  text_.append(pair.code_line);
  text_.append(pair.value);
  if (!pair.raw.empty()) text_.append(pair.raw);
  entries_.push_back({static_cast<std::uint32_t>(at),
                      static_cast<std::uint32_t>(pair.code_line.size()),
                      static_cast<std::uint32_t>(pair.value.size()),
                      static_cast<std::uint32_t>(pair.raw.size()), pair.code, ruled});
  if (pair.kept) kept_.push_back({entries_.size() - 1, std::string(*pair.kept)});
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
