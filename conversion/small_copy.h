// Copying the few bytes of a drawing's line: most lines are under 32 bytes, where a call to the
// library's memcpy costs more than the copy itself.
#pragma once

#include <cstddef>
#include <cstring>

namespace vantrel {

/// Copies |size| bytes from |from| to |to|, which do not overlap. Up to 32 bytes take two moves
/// that may overlap each other, within the bytes given.
inline void CopyBytes(char* to, const char* from, std::size_t size) {
  if (size > 32) {
    std::memcpy(to, from, size);
    return;
  }
  // Each pair of moves reads both ends before it writes.
  auto two = [&]<std::size_t kWidth>() {
    char head[kWidth];
    char tail[kWidth];
    std::memcpy(head, from, kWidth);
    std::memcpy(tail, from + size - kWidth, kWidth);
    std::memcpy(to, head, kWidth);
    std::memcpy(to + size - kWidth, tail, kWidth);
  };
  if (size >= 16) {
    two.template operator()<16>();
  } else if (size >= 8) {
    two.template operator()<8>();
  } else if (size >= 4) {
    two.template operator()<4>();
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

}  // namespace vantrel
