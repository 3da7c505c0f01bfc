// Finds line ends in a text 64 bytes at a time.
//
// A line ends at every CR and at every LF that does not directly follow a CR, so CR LF, a lone CR
// and a lone LF each end one line. For each 64-byte block the scanner builds a bit mask of those
// positions with a few vector compares and then hands them out one per call with a
// count-trailing-zeros, so the cost per line is a handful of instructions however the lines
// end. The text must be followed by kTextPadding zero bytes and hold no zero byte itself.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// On x86 processors that have AVX2 where the build's target lacks it, the hottest loops take a
// second form for it, chosen when they start (HasAvx2Scan).
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__AVX2__)
#define VANTREL_AVX2_SCAN 1
#include <immintrin.h>
#endif

namespace vantrel {

// The CR, LF and line-end bits of one 64-byte block; |prev_cr| says whether the byte before the
// block is a CR and is updated for the next block.
struct BlockMasks {
  std::uint64_t cr;
  std::uint64_t lf;
  std::uint64_t ends;
};

inline BlockMasks ScanBlock(const char* p, bool& prev_cr) {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
#if defined(__SSE2__)
  const __m128i vcr = _mm_set1_epi8('\r');
  const __m128i vlf = _mm_set1_epi8('\n');
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    cr |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vcr)))) << (16 * i);
    lf |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vlf)))) << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) {
    cr |= std::uint64_t(p[i] == '\r') << i;
    lf |= std::uint64_t(p[i] == '\n') << i;
  }
#endif
  std::uint64_t after_cr = (cr << 1) | std::uint64_t(prev_cr);
  prev_cr = (cr >> 63) != 0;
  return {cr, lf, cr | (lf & ~after_cr)};
}

#if defined(VANTREL_AVX2_SCAN)
/// ScanBlock with AVX2 instructions, for functions compiled for AVX2 only.
[[gnu::target("avx2")]] inline BlockMasks ScanBlockAvx2(const char* p, bool& prev_cr) {
  const __m256i vcr = _mm256_set1_epi8('\r');
  const __m256i vlf = _mm256_set1_epi8('\n');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const auto bits = [](int mask) { return std::uint64_t{static_cast<std::uint32_t>(mask)}; };
  const std::uint64_t cr = bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, vcr))) |
                           bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, vcr))) << 32;
  const std::uint64_t lf = bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, vlf))) |
                           bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, vlf))) << 32;
  const std::uint64_t after_cr = (cr << 1) | std::uint64_t(prev_cr);
  prev_cr = (cr >> 63) != 0;
  return {cr, lf, cr | (lf & ~after_cr)};
}

/// Whether this processor runs the AVX2 forms (and has POPCNT, which they use too).
inline bool HasAvx2Scan() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return has;
}
#endif

/// Returns the number of set bits; inline even where the target has no popcount instruction.
inline int PopCount(std::uint64_t x) {
#if defined(__POPCNT__)
  return __builtin_popcountll(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
#endif
}

/// The scanning instructions for the hot loops: what every processor of the build's target has.
struct ScanBaseline {
  static BlockMasks Scan(const char* p, bool& prev_cr) { return ScanBlock(p, prev_cr); }
  static int PopCount(std::uint64_t x) { return vantrel::PopCount(x); }
};

#if defined(VANTREL_AVX2_SCAN)
/// AVX2 and POPCNT, for functions compiled for them, where the processor has them though the
/// build's target does not.
struct ScanAvx2 {
  [[gnu::target("avx2")]] static BlockMasks Scan(const char* p, bool& prev_cr) {
    return ScanBlockAvx2(p, prev_cr);
  }
  [[gnu::target("popcnt")]] static int PopCount(std::uint64_t x) { return __builtin_popcountll(x); }
};
#endif

/// Returns the position of the |n|th lowest set bit of |mask| (n counts from 0; n < popcount).
inline int SelectBit(std::uint64_t mask, int n) {
  while (n-- > 0) mask &= mask - 1;
  return __builtin_ctzll(mask);
}

class LineEndScanner {
 public:
  LineEndScanner() = default;

  /// Starts scanning at |offset|, which must be the start of a line of |text|.
  LineEndScanner(const char* text, std::size_t size, std::size_t offset)
      : text_(text), size_(size), block_(offset & ~std::size_t{63}) {
    prev_cr_ = block_ > 0 && text_[block_ - 1] == '\r';
    mask_ = ScanBlock(text_ + block_, prev_cr_).ends & (~std::uint64_t{0} << (offset - block_));
  }

  /// Returns the offset of the next line end, or the text size when no line end is left.
  std::size_t NextEnd() {
    while (mask_ == 0) {
      if (!NextBlock()) return size_;
    }
    std::size_t end = block_ + static_cast<std::size_t>(__builtin_ctzll(mask_));
    mask_ &= mask_ - 1;
    return end;
  }

  /// Passes over |n| line ends (n >= 1) and returns the last of them, as n calls of NextEnd
  /// would, but counting whole blocks at a time.
  std::size_t SkipEnds(std::uint64_t n) {
    for (;;) {
      auto here = static_cast<std::uint64_t>(PopCount(mask_));
      if (n <= here) {
        int bit = SelectBit(mask_, static_cast<int>(n - 1));
        mask_ &= ~std::uint64_t{0} << bit << 1;
        return block_ + static_cast<std::size_t>(bit);
      }
      n -= here;
      if (!NextBlock()) return size_;
    }
  }

 private:
  bool NextBlock() {
    block_ += 64;
    if (block_ >= size_) {
      block_ = size_;  // stay put: later calls keep answering the size
      mask_ = 0;
      return false;
    }
    mask_ = ScanBlock(text_ + block_, prev_cr_).ends;
    return true;
  }

  const char* text_ = nullptr;
  std::size_t size_ = 0;
  std::size_t block_ = 0;
  std::uint64_t mask_ = 0;
  bool prev_cr_ = false;
};

/// Returns the start of the line after the one that ends at |end| (a CR LF counts as one end).
inline std::size_t NextLineStart(const char* text, std::size_t end) {
  return end + 1 + (text[end] == '\r' && text[end + 1] == '\n');
}

}  // namespace vantrel
