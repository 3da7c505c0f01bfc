#include "conversion/binary/binary_pair_finder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "conversion/binary/binary_dxf.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrel {
namespace {

// How far a walk moves over a pair with the two-byte group code of the index (any code past
// kLastTabledCode has the last entry): 2 plus the value's size when that is fixed; 0 for a
// string, whose end is searched; kLeave for a pair left to the general walk.
constexpr std::uint8_t kLeave = 1;

constexpr std::array<std::uint8_t, kLastTabledCode + 2> MakeSteps() {
  std::array<std::uint8_t, kLastTabledCode + 2> steps{};
  for (std::size_t code = 0; code < steps.size(); ++code) {
    BinaryValueKind kind = code <= kLastTabledCode ? kKindTable[code] : BinaryValueKind::kString;
    std::uint8_t size = kFixedValueSize[static_cast<std::size_t>(kind)];
    steps[code] = kind == BinaryValueKind::kChunk ? kLeave
                  : size != 0                     ? static_cast<std::uint8_t>(2 + size)
                                                  : 0;
  }
  steps[9] = kLeave;
  return steps;
}

constexpr std::array<std::uint8_t, kLastTabledCode + 2> kSteps = MakeSteps();

// The first six bytes of the EOF pair, as a little-endian number: 00 00 'E' 'O' 'F' 00.
constexpr std::uint64_t kEofPairHead = 0x00'46'4f'45'00'00;

// The true walk and the guessed ones each take a stretch of a region of this size; a region
// too small to share is walked by the true walk alone.
constexpr std::size_t kRegion = std::size_t{64} << 10;
constexpr std::size_t kWalks = 4;
constexpr std::size_t kSharedFrom = std::size_t{4} << 10;

// Positions in a piece are kept in 32 bits.
constexpr std::size_t kLargestPiece = std::size_t{1} << 31;

// The smallest pair: a two-byte code and a one-byte value, or an empty string.
constexpr std::size_t kSmallestPair = 3;

std::uint64_t Load64(const void* p) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// One walk over a stretch of the piece at |data|: it takes the pairs that start before |limit|.
// Positions are offsets from |data|.
struct Walk {
  std::uint32_t at;  // where the next pair starts
  std::uint32_t limit;
  std::uint32_t* out;  // the starts found
  std::uint32_t count = 0;
};

// Takes the pair at walk.at unless it is one left to the general walk; true when the walk
// cannot go on, having reached its limit or such a pair. Which size applies is chosen by
// masking, not by a branch: the kinds follow each other too irregularly for a branch to be
// guessed.
inline bool Step(Walk& walk, const char* data, const std::uint8_t* zeros) {
  const std::uint32_t at = walk.at;
  const std::uint64_t head = Load64(data + at);
  const std::uint32_t step =
      kSteps[std::min<std::uint32_t>(static_cast<std::uint16_t>(head), kLastTabledCode + 1)];
  // The zero bytes from the value's first byte on: 57 bits at least.
  const std::uint32_t value_at = at + 2;
  const std::uint64_t bits = Load64(zeros + value_at / 8) >> (value_at % 8);
  const std::uint32_t string_mask = 0u - (step == 0);
  const auto string_size = static_cast<std::uint32_t>(3 + std::countr_zero(bits));
  const bool left = (step == kLeave) | ((string_mask != 0) & (bits == 0)) |
                    ((head & 0xffff'ffff'ffff) == kEofPairHead);
  walk.out[walk.count] = at;
  const std::uint32_t taken = left ? 0 : 1;
  walk.count += taken;
  walk.at = at + ((step + (string_size & string_mask)) & (0u - taken));
  return left | (walk.at >= walk.limit);
}

// True when |walk| stopped before a pair it leaves to the general walk.
inline bool Left(const Walk& walk) { return walk.at < walk.limit; }

}  // namespace

void BinaryPairFinder::Prepare(const char* data, std::size_t size) {
  data_ = data;
  size_ = size;
  zeros_.assign(size / 8 + 16, 0);  // zero bits past the piece, for a load from its last byte
  std::uint8_t* out = zeros_.data();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; size - i >= 16; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
    std::memcpy(out + i / 8, &bits, 2);  // little-endian: byte i first
  }
#endif
  for (; i < size; ++i) {
    if (data[i] == 0) out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (1u << (i % 8)));
  }
}

BinaryPairFinder::Found BinaryPairFinder::Find(const char* from) {
  const std::size_t stop = size_ - std::min(size_, kMargin);
  const auto start = static_cast<std::size_t>(from - data_);
  if (start >= stop || size_ > kLargestPiece) return {{}, from, false};
  const std::size_t region = std::min(kRegion, stop - start);
  const std::size_t walks = region >= kSharedFrom ? kWalks : 1;
  const std::size_t stretch = region / walks;
  const std::size_t room = stretch / kSmallestPair + 4;  // the last stretch is a little longer
  starts_.resize(region / kSmallestPair + 2);
  guessed_.resize(room * (walks - 1));

  std::array<Walk, kWalks> walk;
  for (std::size_t w = 0; w < walks; ++w) {
    walk[w].at = static_cast<std::uint32_t>(start + w * stretch);
    walk[w].limit =
        static_cast<std::uint32_t>(w + 1 == walks ? start + region : start + (w + 1) * stretch);
    walk[w].out = w == 0 ? starts_.data() : guessed_.data() + (w - 1) * room;
  }
  const char* const data = data_;
  const std::uint8_t* const zeros = zeros_.data();
  if (walks == kWalks) {
    // In step while none has ended: their chains of loads overlap.
    Walk a = walk[0], b = walk[1], c = walk[2], d = walk[3];
    for (;;) {
      // All four steps are taken, whichever ends: no branch between them.
      const unsigned ended = unsigned{Step(a, data, zeros)} | unsigned{Step(b, data, zeros)} |
                             unsigned{Step(c, data, zeros)} | unsigned{Step(d, data, zeros)};
      if (ended != 0) break;
    }
    walk = {a, b, c, d};
  }
  for (std::size_t w = 0; w < walks; ++w) {
    while (walk[w].at < walk[w].limit && !Step(walk[w], data, zeros)) {
    }
  }

  // The true walk goes on from where the first ended, and adopts each guessed walk from the
  // first pair start the two share.
  Walk truth = walk[0];
  for (std::size_t w = 1; w < walks && !Left(truth); ++w) {
    const Walk& guess = walk[w];
    truth.limit = guess.limit;
    std::size_t shared = 0;
    bool met = false;
    while (truth.at < truth.limit) {
      while (shared < guess.count && guess.out[shared] < truth.at) ++shared;
      if (shared < guess.count && guess.out[shared] == truth.at) {
        met = true;
        break;
      }
      if (Step(truth, data, zeros)) break;
    }
    if (met) {
      std::copy(guess.out + shared, guess.out + guess.count, truth.out + truth.count);
      truth.count += guess.count - static_cast<std::uint32_t>(shared);
      truth.at = guess.at;
    }
  }
  return {{starts_.data(), truth.count}, data_ + truth.at, Left(truth)};
}

}  // namespace vantrel
