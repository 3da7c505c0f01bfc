// A pair packed into bytes, for what keeps pairs away from their own texts (a batch for the
// stage's thread, a scratch file): a head of fixed size, then the group code line, the value and
// the raw bytes. Its kept value is left out; its rule's result, a text that lives as long as the
// program, is kept by where it lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/shapes/record.h"

namespace vantrel {

struct PackedPairHead {
  std::int32_t code;
  std::uint32_t code_line_size;
  std::uint32_t value_size;
  std::uint32_t raw_size;
  const char* ruled;  // or null
  std::size_t ruled_size;

  /// The bytes a pair with this head takes, the head included.
  std::size_t PackedSize() const {
    return sizeof(PackedPairHead) + code_line_size + value_size + raw_size;
  }
};

/// Appends |pair| packed to |bytes|.
inline void AppendPacked(std::string& bytes, const PairView& pair) {
  const PackedPairHead head{pair.code,
                            static_cast<std::uint32_t>(pair.code_line.size()),
                            static_cast<std::uint32_t>(pair.value.size()),
                            static_cast<std::uint32_t>(pair.raw.size()),
                            pair.ruled ? pair.ruled->data() : nullptr,
                            pair.ruled ? pair.ruled->size() : 0};
  bytes.append(reinterpret_cast<const char*>(&head), sizeof head);
  bytes.append(pair.code_line).append(pair.value).append(pair.raw);
}

/// The head of the pair packed at |at|.
inline PackedPairHead PackedHeadAt(const char* at) {
  PackedPairHead head;
  std::memcpy(&head, at, sizeof head);
  return head;
}

/// The pair packed at |at|, as views of the packed bytes.
inline PairView UnpackedAt(const char* at) {
  const PackedPairHead head = PackedHeadAt(at);
  const char* text = at + sizeof head;
  PairView pair;
  pair.code = head.code;
  pair.code_line = std::string_view(text, head.code_line_size);
  pair.value = std::string_view(text + head.code_line_size, head.value_size);
  pair.raw = std::string_view(text + head.code_line_size + head.value_size, head.raw_size);
  if (head.ruled) pair.ruled = std::string_view(head.ruled, head.ruled_size);
  return pair;
}

}  // namespace vantrel
