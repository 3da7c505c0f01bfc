#include "conversion/shapes/held_record.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "conversion/small_copy.h"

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
  const std::size_t at = text_size_;
  const std::size_t size = pair.code_line.size() + pair.value.size() + pair.raw.size();
  if (size > text_capacity_ - text_size_) Grow(size);
  char* to = text_.get() + at;
  CopyBytes(to, pair.code_line.data(), pair.code_line.size());
  to += pair.code_line.size();
  CopyBytes(to, pair.value.data(), pair.value.size());
  if (!pair.raw.empty()) CopyBytes(to + pair.value.size(), pair.raw.data(), pair.raw.size());
  text_size_ += size;
  entries_.push_back({static_cast<std::uint32_t>(at),
                      static_cast<std::uint32_t>(pair.code_line.size()),
                      static_cast<std::uint32_t>(pair.value.size()),
                      static_cast<std::uint32_t>(pair.raw.size()), pair.code, ruled});
  if (pair.kept) kept_.push_back({entries_.size() - 1, std::string(*pair.kept)});
}

void HeldRecord::Grow(std::size_t size) {
  const std::size_t capacity = std::max({text_capacity_ * 2, text_size_ + size, std::size_t{256}});
  auto text = std::make_unique_for_overwrite<char[]>(capacity);
  if (text_size_ > 0) std::memcpy(text.get(), text_.get(), text_size_);
  text_ = std::move(text);
  text_capacity_ = capacity;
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
  text_size_ = 0;
  entries_.clear();
  kept_.clear();
  ruled_.clear();
  // A record far larger than most leaves no buffer of its size behind.
  if (text_capacity_ > (std::size_t{1} << 20)) {
    text_.reset();
    text_capacity_ = 0;
  }
  if (entries_.capacity() > (std::size_t{1} << 14)) entries_.shrink_to_fit();
}

}  // namespace vantrel
