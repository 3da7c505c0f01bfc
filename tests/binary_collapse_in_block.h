// The collapse of one binary pair's value within a block of the file, for the tests and the
// fuzzer, which hold the walker's pairs against the saved bytes block by block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "conversion/binary/binary_dxf.h"
#include "conversion/binary/value_kinds.h"

namespace vantrel {

/// Collapses |pair| within one block of the file that starts at file offset |block_offset|: when
/// the pair's value is to be replaced, writes the part of the replacement (a little-endian
/// double) that falls inside the block. A value split between blocks is written by one call for
/// each; with blocks of 8 bytes or more that is at most the block the pair ends in and the one
/// before it. Returns whether any byte of the block was written.
inline bool CollapsePairInBlock(const BinaryPair& pair, std::uint64_t block_offset,
                                std::span<char> block) {
  std::optional<double> value = BinaryCollapseValue(pair.code);
  if (!value || pair.kind != BinaryValueKind::kDouble) return false;
  return WriteDoubleInBlock(*value, pair.value_offset, block_offset, block);
}

}  // namespace vantrel
