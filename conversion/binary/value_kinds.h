// The kinds of value a binary DXF file stores, by group code, and how a double is written.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrel {

/// How a value is stored, decided by its group code alone.
enum class BinaryValueKind { kDouble, kInt16, kInt32, kInt64, kByte, kChunk, kString };

/// The highest group code whose kind is not a string by default.
inline constexpr std::int32_t kLastTabledCode = 1071;

constexpr std::array<BinaryValueKind, kLastTabledCode + 1> MakeKindTable() {
  std::array<BinaryValueKind, kLastTabledCode + 1> table{};
  for (auto& kind : table) kind = BinaryValueKind::kString;
  auto set = [&table](int first, int last, BinaryValueKind kind) {
    for (int code = first; code <= last; ++code) table[static_cast<std::size_t>(code)] = kind;
  };
  using K = BinaryValueKind;
  set(10, 59, K::kDouble);
  set(110, 149, K::kDouble);
  set(210, 239, K::kDouble);
  set(460, 469, K::kDouble);
  set(1010, 1059, K::kDouble);
  set(60, 79, K::kInt16);
  set(170, 179, K::kInt16);
  set(270, 289, K::kInt16);
  set(370, 389, K::kInt16);
  set(400, 409, K::kInt16);
  set(1060, 1070, K::kInt16);
  set(90, 99, K::kInt32);
  set(420, 429, K::kInt32);
  set(440, 459, K::kInt32);
  set(1071, 1071, K::kInt32);
  set(160, 169, K::kInt64);
  set(290, 299, K::kByte);
  set(310, 319, K::kChunk);
  set(1004, 1004, K::kChunk);
  return table;
}

inline constexpr std::array<BinaryValueKind, kLastTabledCode + 1> kKindTable = MakeKindTable();

/// The size of a value of fixed size; 0 for chunks and strings.
inline constexpr std::array<std::uint8_t, 7> kFixedValueSize = {8, 2, 4, 8, 1, 0, 0};

/// The kind of value that follows group code |code|: 8-byte doubles for 10-59, 110-149, 210-239,
/// 460-469 and 1010-1059; 2-byte integers for 60-79, 170-179, 270-289, 370-389, 400-409 and
/// 1060-1070; 4-byte integers for 90-99, 420-429, 440-459 and 1071; 8-byte integers for 160-169;
/// one byte for 290-299; chunks (a length byte, then that many bytes) for 310-319 and 1004; a
/// string ended by a zero byte for every other code.
inline BinaryValueKind BinaryValueKindOf(std::int32_t code) {
  if (code < 0 || code > kLastTabledCode) return BinaryValueKind::kString;
  return kKindTable[static_cast<std::size_t>(code)];
}

/// Writes the bytes of the little-endian double |value| at file offset |at| that fall inside
/// |block|, which starts at file offset |block_offset|. Returns whether any byte was written.
inline bool WriteDoubleInBlock(double value, std::uint64_t at, std::uint64_t block_offset,
                               std::span<char> block) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  if (at >= block_offset && at - block_offset + 8 <= block.size()) {
    for (std::size_t i = 0; i < 8; ++i) {
      block[at - block_offset + i] = static_cast<char>((bits >> (8 * i)) & 0xff);
    }
    return true;
  }
  bool wrote = false;
  for (std::uint64_t i = 0; i < 8; ++i) {
    if (at + i >= block_offset && at + i - block_offset < block.size()) {
      block[at + i - block_offset] = static_cast<char>((bits >> (8 * i)) & 0xff);
      wrote = true;
    }
  }
  return wrote;
}

}  // namespace vantrel
