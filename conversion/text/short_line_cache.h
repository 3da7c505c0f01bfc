// What was made of the short lines met so far, such as a drawing's group-code lines: a drawing
// uses a few hundred distinct ones ("  0", " 10", "330", ...), so nearly every such line costs
// one lookup in a table small enough to stay in the processor's nearest cache.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vantrel {

template <typename Value>
class ShortLineCache {
 public:
  /// The longest line the cache takes.
  static constexpr std::size_t kLongest = 7;

  /// The value for |line| of |size| bytes (at most kLongest), which may be read up to 8 bytes
  /// from its start; |make|(line as a std::string_view) makes it for a line not met yet or met
  /// long ago (the table keeps one line a slot).
  template <typename Make>
  const Value& Lookup(const char* line, std::size_t size, Make&& make) {
    static_assert(std::endian::native == std::endian::little);
    // The line's bytes with its size in the top byte: a key that no other line shares.
    std::uint64_t key;
    std::memcpy(&key, line, 8);
    key = (key & kKeyParts[size].mask) | kKeyParts[size].size;
    Entry& entry = entries_[(key * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
    if (entry.key != key) [[unlikely]] {
      entry.value = make(std::string_view(line, size));
      entry.key = key;
    }
    return entry.value;
  }

 private:
  static constexpr int kSlotBits = 9;
  struct KeyPart {
    std::uint64_t mask;  // the line's bytes of a word read at its start
    std::uint64_t size;  // the size, in the top byte
  };
  static constexpr KeyPart kKeyParts[kLongest + 1] = {
      {0, 0},
      {0xff, std::uint64_t{1} << 56},
      {0xffff, std::uint64_t{2} << 56},
      {0xffffff, std::uint64_t{3} << 56},
      {0xffffffff, std::uint64_t{4} << 56},
      {0xffffffffff, std::uint64_t{5} << 56},
      {0xffffffffffff, std::uint64_t{6} << 56},
      {0xffffffffffffff, std::uint64_t{7} << 56},
  };
  struct Entry {
    std::uint64_t key = ~std::uint64_t{0};  // no line has this key: the entry is empty
    Value value{};
  };
  std::array<Entry, std::size_t{1} << kSlotBits> entries_{};
};

}  // namespace vantrel
