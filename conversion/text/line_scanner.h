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

// The bytes of one 64-byte block that group-code lines of interest are made of: "0", "2" (of
// 210, 220 and 230) and the blank that may stand before a group code.
struct CodeMasks {
  std::uint64_t zero;
  std::uint64_t two;
  std::uint64_t blank;
};

inline CodeMasks ScanCodeBytes(const char* p) {
  CodeMasks m{};
#if defined(__SSE2__)
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto bits = [&v](char c) {
      return std::uint64_t{
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))))};
    };
    m.zero |= bits('0') << (16 * i);
    m.two |= bits('2') << (16 * i);
    m.blank |= bits(' ') << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) {
    m.zero |= std::uint64_t(p[i] == '0') << i;
    m.two |= std::uint64_t(p[i] == '2') << i;
    m.blank |= std::uint64_t(p[i] == ' ') << i;
  }
#endif
  return m;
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

/// ScanCodeBytes with AVX2 instructions.
[[gnu::target("avx2")]] inline CodeMasks ScanCodeBytesAvx2(const char* p) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i zero = _mm256_set1_epi8('0');
  const __m256i two = _mm256_set1_epi8('2');
  const __m256i blank = _mm256_set1_epi8(' ');
  const auto bits = [](int mask) { return std::uint64_t{static_cast<std::uint32_t>(mask)}; };
  return {bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero))) |
              bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero))) << 32,
          bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, two))) |
              bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, two))) << 32,
          bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, blank))) |
              bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, blank))) << 32};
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
  static CodeMasks ScanCodes(const char* p) { return ScanCodeBytes(p); }
  static int PopCount(std::uint64_t x) { return vantrel::PopCount(x); }
};

#if defined(VANTREL_AVX2_SCAN)
/// AVX2 and POPCNT, for functions compiled for them, where the processor has them though the
/// build's target does not.
struct ScanAvx2 {
  [[gnu::target("avx2")]] static BlockMasks Scan(const char* p, bool& prev_cr) {
    return ScanBlockAvx2(p, prev_cr);
  }
  [[gnu::target("avx2")]] static CodeMasks ScanCodes(const char* p) { return ScanCodeBytesAvx2(p); }
  [[gnu::target("popcnt")]] static int PopCount(std::uint64_t x) { return __builtin_popcountll(x); }
};
#endif

#if defined(VANTREL_AVX2_SCAN)
// Runs |work| compiled for AVX2 and POPCNT. Flattened: every call in |work| is inlined here, so
// that the AVX2 scan, which cannot be inlined into code compiled for the baseline, reaches the
// hot loop, whose instructions are then all chosen for AVX2.
template <typename Work>
[[gnu::target("avx2,popcnt"), gnu::flatten]] decltype(auto) RunCompiledForAvx2(Work& work) {
  return work(ScanAvx2{});
}
#endif

/// Runs |work(isa)| with the scanning instructions this processor runs best: ScanAvx2 where the
/// build's target lacks AVX2 and the processor has it, ScanBaseline everywhere else. The one place
/// that chooses; a hot loop takes the choice as its Isa:
///
///   WithBestScan([&](auto isa) { return Loop<decltype(isa)>(...); });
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
