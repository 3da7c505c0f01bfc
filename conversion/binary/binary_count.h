// Counting the pairs of a binary DXF drawing, the load's walk over the whole file: it checks
// the file, notes where a later walk can start, and notes the values of some group codes
// (value_notes.h).
//
// A large drawing with two-byte group codes is counted in two halves at once, the second on a
// thread of its own from a guessed pair start in the middle of the file. Where the first
// half's walk reaches a pair start that the second's also found, the two walks are one from
// there on, and the second's count, notes and outcome stand for the rest of the file. A guess
// that the first walk does not meet soon after the middle is dropped, and the first walk goes
// on to the end alone. Either way the result is the one walk from the start would give.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "conversion/binary/binary_dxf.h"
#include "conversion/binary/value_notes.h"
#include "conversion/files/input_file.h"

namespace vantrel {

/// A record that a save may need to see whole (shape keeping, the report): one whose extrusion
/// is not 0,0,1, or one that starts or ends a section. |offset| and |pair| are those of its group
/// code 0; |through| is the last pair that the save's record stage must be given before it may
/// let go (the extrusion's, or the record's own start).
struct NotedBinaryRecord {
  std::uint64_t offset = 0;
  std::int64_t pair = 0;
  std::int64_t through = 0;
};

struct BinaryCount {
  std::int64_t pairs = 0;  // the EOF pair included
  BinaryCodeWidth width = BinaryCodeWidth::kUnknown;
  std::vector<BinaryWalkStart> starts;  // about every kPairsPerStart pairs, by pair number
  ValueNotes notes;
  std::vector<NotedBinaryRecord> noted;  // in file order
  bool noted_kept = true;  // false when there were too many to note within the notes' budget
};

inline constexpr std::int64_t kPairsPerStart = 4096;

/// Files this large are counted in two halves.
inline constexpr std::uint64_t kCountInHalvesFrom = std::uint64_t{32} << 20;

/// What befalls the second half's walk. The system may give no thread for it, or the walk may
/// run out of memory; either way the first walk goes on alone and the count is the same. The
/// tests make both happen.
enum class SecondWalk { kRuns, kNoThread, kGivesUp };

/// Walks the whole of |file|, noting a start every kPairsPerStart pairs or so and the values of
/// the double |noted_codes|; a file of |halves_from| bytes or more is counted in two halves.
/// Throws EReadError when the file is damaged or cannot be read.
BinaryCount CountBinaryPairs(InputFile& file, std::span<const std::int32_t> noted_codes,
                             std::uint64_t halves_from = kCountInHalvesFrom,
                             SecondWalk second_walk = SecondWalk::kRuns);

}  // namespace vantrel
