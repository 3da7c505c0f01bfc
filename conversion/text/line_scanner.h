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

#if defined(VANTREL_AVX2_SCAN)
// Runs |work| compiled for AVX2 and POPCNT: a hot loop inlined into it takes those instructions.
template <typename Work>
[[gnu::target("avx2,popcnt")]] decltype(auto) RunCompiledForAvx2(Work& work) {
  return work(ScanAvx2{});
}
#endif

/// Runs |work(isa)| with the scanning instructions this processor runs best: ScanAvx2 where the
/// build's target lacks AVX2 and the processor has it, ScanBaseline everywhere else. The one place
/// that chooses; a hot loop that wants the choice to reach it is an always-inline lambda or
/// function, so that it is compiled for the instructions chosen:
///
///   WithBestScan([&](auto isa) __attribute__((always_inline)) { return Loop<decltype(isa)>(); });
///
/// The attribute in GNU form: in that place clang takes [[gnu::always_inline]] for the lambda's
/// type and ignores it, with a warning.
template <typename Work>
decltype(auto) WithBestScan(Work&& work) {
#if defined(VANTREL_AVX2_SCAN)
  if (HasAvx2Scan()) return RunCompiledForAvx2(work);
#endif
  return work(ScanBaseline{});
}

/// Returns the position of the |n|th lowest set bit of |mask| (n counts from 0; n < popcount).
inline int SelectBit(std::uint64_t mask, int n) {
  while (n-- > 0) mask &= mask - 1;
  return __builtin_ctzll(mask);
}

}  // namespace vantrel
