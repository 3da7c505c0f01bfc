// Finding the pairs of a binary DXF file with two-byte group codes in a piece of it held in
// memory, fast: the binary walk's common case.
//
// Where a pair ends depends on where it starts, so a plain walk is one long chain of dependent
// loads. The finder breaks the chain: it walks several stretches of the piece at once, each but
// the first from a guessed start, and keeps a guessed walk from the point where the true walk
// meets one of its pair starts (from the same start, both walks go on alike). The walk from a
// wrong start falls into step within a few pairs, as a rule; where it does not, the true walk
// simply goes on over that stretch. The pairs found are the true walk's in every case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel {

class BinaryPairFinder {
 public:
  /// The finder loads eight bytes from every pair start it looks at: no pair starting in the
  /// last kMargin bytes of a piece is found.
  static constexpr std::size_t kMargin = 16;

  /// Takes the piece [data, data + size), which stays in place while it is searched.
  void Prepare(const char* data, std::size_t size);

  struct Found {
    std::span<const std::uint32_t> starts;  // each pair's start, as an offset in the piece
    const char* next;                       // where the pair after the last one found begins
    bool left;  // |next| starts a pair the finder leaves to the general walk
  };

  /// Finds the pairs from |from| (a pair start in the piece) on, in order, up to a bounded
  /// number of bytes and only pairs that start before the piece's last kMargin bytes (none in
  /// a piece of 2 GiB or more). It stops
  /// before a pair it leaves to the general walk: one with code 9 (which the version check
  /// reads), a chunk, the EOF pair, and a string too long for one look at the zero bytes.
  Found Find(const char* from);

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::vector<std::uint8_t> zeros_;     // one bit per byte of the piece, set for zero bytes
  std::vector<std::uint32_t> starts_;   // the true walk's pair starts
  std::vector<std::uint32_t> guessed_;  // the guessed walks' pair starts
};

}  // namespace vantrel
