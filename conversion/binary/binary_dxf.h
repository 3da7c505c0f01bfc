// Binary DXF files: walking their group code / value pairs from bytes fed in pieces, the text an
// ASCII file would hold for a value, and the collapse of a value in place.
//
// A binary DXF file is the 22-byte sentinel, then pairs up to and including (0, "EOF"); bytes
// after that pair belong to no pair and are copied unchanged. A group code is one byte in files of
// release R12 and earlier (255 escapes to a 2-byte code that follows) and two bytes in later ones,
// little-endian. Which form a file uses is read from its first pair, which must have the group
// code 0: after the sentinel, the bytes 00 00 start a 2-byte code and 00 followed by anything else
// a 1-byte code. A file whose first byte after the sentinel is not 0 counts as damaged.
//
// The header variable $ACADVER must agree with that form, and is checked conservatively: only the
// first (9, "$ACADVER") pair counts, only when the pair right after it has the group code 1 and a
// value of the form "AC" and four digits, and then a version up to AC1009 must use 1-byte codes and
// a later one 2-byte codes. Any other form of the version is not checked.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "conversion/binary/binary_pair_finder.h"
#include "conversion/binary/value_kinds.h"
#include "conversion/binary_sentinel.h"

namespace vantrel {

/// The width of a file's group codes: one byte (R12 and earlier) or two.
enum class BinaryCodeWidth { kUnknown, kOneByte, kTwoBytes };

/// One group code / value pair as the walker found it (offsets are file offsets).
struct BinaryPair {
  std::int32_t code;
  BinaryValueKind kind;
  std::uint64_t offset;        // the pair's first byte (its group code)
  std::uint64_t value_offset;  // the value's first byte (for a chunk: its length byte)
  std::uint64_t end;           // just past the value (a string's zero byte included)
  std::int64_t index;          // the pair's number in the file, from 0
};

/// Where a walk can start: the sentinel's end for a whole file, or a pair boundary noted by an
/// earlier walk (see BinaryDxfWalker::StartAfter) for random access by pair number.
struct BinaryWalkStart {
  std::uint64_t offset = kBinaryDxfSentinel.size();
  std::int64_t pair = 0;                              // number of the pair that starts at |offset|
  BinaryCodeWidth width = BinaryCodeWidth::kUnknown;  // known once a walk has begun
};

/// Walks the pairs of a binary DXF file from its bytes, fed in order in pieces of any size. The
/// pairs found, and every offset and error, are the same however the bytes are split.
class BinaryDxfWalker {
 public:
  /// A walk from the default start is fed the whole file from offset 0 and checks the sentinel;
  /// any other start is fed from |start.offset| and needs |start.width|.
  explicit BinaryDxfWalker(std::string file_name, BinaryWalkStart start = {});

  /// Feeds the next |size| bytes of the file. Calls on_pair(const BinaryPair&) for every pair as
  /// soon as its last byte has been fed, the (0, "EOF") pair included; bytes after that pair are
  /// ignored. Throws EReadError::DamagedBinaryDxf at the first byte that cannot be read; the
  /// walker must not be fed again after a throw.
  template <typename OnPair>
  void Feed(const char* data, std::size_t size, OnPair&& on_pair);

  /// The file has ended: throws EReadError::DamagedBinaryDxf unless the EOF pair was read. The
  /// offset named is the start of an unfinished group code or value, else the file's size.
  void Finish() const;

  /// Leaves the version check out: for a walk from inside the file, where an earlier walk has
  /// made it.
  void SkipVersionCheck() { version_check_ = VersionCheck::kOver; }
  /// True once the version check is over: made, or passed by.
  bool version_checked() const { return version_check_ == VersionCheck::kOver; }
  /// Walks pair by pair, without the finder, which pays for itself only on long walks: for a
  /// walk over a few pairs.
  void WalkPairByPair() { use_finder_ = false; }

  bool done() const { return stage_ == Stage::kDone; }
  std::int64_t pairs() const { return pairs_; }       // pairs read so far, the EOF pair included
  std::uint64_t eof_end() const { return eof_end_; }  // just past the EOF pair, once done()
  BinaryCodeWidth width() const { return width_; }
  std::uint64_t offset() const { return offset_; }  // file offset of the next byte to feed

  /// Where a later walk can start to begin with the pair after |pair|, which this walker has
  /// just reported (call it from on_pair).
  BinaryWalkStart StartAfter(const BinaryPair& pair) const {
    return {pair.end, pair.index + 1, width_};
  }

 private:
  enum class Stage { kSentinel, kCode, kValue, kDone };
  enum class VersionCheck { kLookingForName, kExpectingVersion, kOver };
  static constexpr std::size_t kTextKept = 16;

  // The common case, pairs with two-byte codes that no check looks at, found by finder_ in
  // [data, end), which it has been prepared with; |offset| is data's file offset. Returns where
  // it stopped: at the piece's last bytes, or at a pair left to the general path.
  template <typename OnPair>
  const char* FeedWholePairs(const char* data, const char* p, const char* end, std::uint64_t offset,
                             OnPair& on_pair) {
    auto at = [&](const char* q) { return offset + static_cast<std::uint64_t>(q - data); };
    std::int64_t pairs = pairs_;
    for (;;) {
      const BinaryPairFinder::Found found = finder_.Find(p);
      for (std::size_t i = 0; i < found.starts.size(); ++i) {
        const char* const pair = data + found.starts[i];
        const std::int32_t code = LoadCode(pair);
        const char* const next =
            i + 1 < found.starts.size() ? data + found.starts[i + 1] : found.next;
        on_pair(
            BinaryPair{code, BinaryValueKindOf(code), at(pair), at(pair + 2), at(next), pairs++});
      }
      const bool more = !found.left && !found.starts.empty() &&
                        end - found.next > static_cast<std::ptrdiff_t>(BinaryPairFinder::kMargin);
      p = found.next;
      if (!more) break;
    }
    pairs_ = pairs;
    return p;
  }

  // The slow paths, taken once per piece at most or once per file.
  const char* FeedSentinel(const char* p, const char* end, std::uint64_t base, const char* data);
  // Takes a group code byte by byte, for a code split between pieces and for the file's first
  // code, which decides the width; true once the code is complete.
  bool TakeCodeBytes(const char*& p, const char* end);
  [[noreturn]] void Damaged(std::uint64_t offset) const;
  // Checks a finished pair against the EOF and $ACADVER rules; true when it is the EOF pair.
  bool CheckWatchedPair();

  void BeginValue(std::uint64_t value_offset) {
    kind_ = BinaryValueKindOf(code_);
    value_offset_ = value_offset;
    remaining_ = kFixedValueSize[static_cast<std::size_t>(kind_)];
    chunk_length_read_ = false;
    watch_text_ = code_ == 0 || code_ == 9 ||
                  (code_ == 1 && version_check_ == VersionCheck::kExpectingVersion);
    text_size_ = 0;
    stage_ = Stage::kValue;
  }
  void KeepText(const char* p, std::size_t n) {
    if (text_size_ < kTextKept) {
      std::memcpy(text_.data() + text_size_, p, std::min(n, kTextKept - text_size_));
    }
    text_size_ += n;
  }
  static std::int32_t LoadCode(const char* p) {
    auto low = static_cast<std::uint8_t>(p[0]);
    auto high = static_cast<std::uint8_t>(p[1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  }

  std::string file_name_;
  Stage stage_;
  BinaryCodeWidth width_;
  std::uint64_t offset_;
  std::int64_t pairs_;
  std::uint64_t eof_end_ = 0;

  // The pair being read.
  std::int32_t code_ = 0;
  BinaryValueKind kind_ = BinaryValueKind::kString;
  std::uint64_t pair_offset_ = 0;
  std::uint64_t value_offset_ = 0;
  std::size_t remaining_ = 0;  // bytes left of a fixed-size value or a chunk
  bool chunk_length_read_ = false;
  std::array<std::uint8_t, 3> code_bytes_{};  // a group code split between pieces
  std::size_t code_size_ = 0;

  BinaryPairFinder finder_;  // prepared with each piece fed, when it is used
  bool use_finder_ = true;

  // The first bytes of the strings the walker looks at (code 0 for EOF, the $ACADVER pairs).
  bool watch_text_ = false;
  std::array<char, kTextKept> text_{};
  std::size_t text_size_ = 0;
  VersionCheck version_check_ = VersionCheck::kLookingForName;
};

template <typename OnPair>
void BinaryDxfWalker::Feed(const char* data, std::size_t size, OnPair&& on_pair) {
  const std::uint64_t base = offset_;
  const char* p = data;
  const char* const end = data + size;
  auto at = [&](const char* q) { return base + static_cast<std::uint64_t>(q - data); };
  bool finder_prepared = false;
  while (p < end) {
    if (stage_ == Stage::kCode && code_size_ == 0 && width_ == BinaryCodeWidth::kTwoBytes &&
        version_check_ != VersionCheck::kExpectingVersion && use_finder_ &&
        end - p > static_cast<std::ptrdiff_t>(BinaryPairFinder::kMargin)) {
      if (!finder_prepared) {
        finder_.Prepare(data, size);
        finder_prepared = true;
      }
      p = FeedWholePairs(data, p, end, base, on_pair);
    }
    if (stage_ == Stage::kCode) {
      if (code_size_ == 0) pair_offset_ = at(p);
      if (code_size_ == 0 && width_ == BinaryCodeWidth::kTwoBytes && end - p >= 2) {
        code_ = LoadCode(p);
        p += 2;
      } else if (code_size_ == 0 && width_ == BinaryCodeWidth::kOneByte &&
                 static_cast<std::uint8_t>(*p) != 255) {
        code_ = static_cast<std::uint8_t>(*p);
        p += 1;
      } else if (code_size_ == 0 && width_ == BinaryCodeWidth::kOneByte && end - p >= 3) {
        code_ = LoadCode(p + 1);
        p += 3;
      } else {
        if (!TakeCodeBytes(p, end)) break;  // the code goes on in the next piece
      }
      BeginValue(at(p));
    } else if (stage_ == Stage::kSentinel) {
      p = FeedSentinel(p, end, base, data);
      continue;
    } else if (stage_ == Stage::kDone) {
      break;
    }

    // The value: a fixed-size one, a chunk or a string, possibly split between pieces.
    if (kind_ == BinaryValueKind::kString) {
      const void* zero = std::memchr(p, 0, static_cast<std::size_t>(end - p));
      const char* stop = zero ? static_cast<const char*>(zero) : end;
      if (watch_text_) KeepText(p, static_cast<std::size_t>(stop - p));
      if (!zero) {
        p = end;
        break;
      }
      p = stop + 1;
    } else {
      if (kind_ == BinaryValueKind::kChunk && !chunk_length_read_) {
        if (p == end) break;
        remaining_ = static_cast<std::uint8_t>(*p++);
        chunk_length_read_ = true;
      }
      std::size_t n = std::min(remaining_, static_cast<std::size_t>(end - p));
      p += n;
      remaining_ -= n;
      if (remaining_ != 0) break;
    }

    const BinaryPair pair{code_, kind_, pair_offset_, value_offset_, at(p), pairs_};
    ++pairs_;
    stage_ = Stage::kCode;
    if ((watch_text_ || version_check_ == VersionCheck::kExpectingVersion) && CheckWatchedPair()) {
      stage_ = Stage::kDone;
      eof_end_ = pair.end;
    }
    on_pair(pair);
  }
  offset_ = base + size;
}

/// The value as an ASCII DXF file would write it: a string as its bytes; integers in decimal
/// (the one-byte kind unsigned, the others signed); a double in the shortest decimal form that
/// reads back to the same value; a chunk as upper-case hexadecimal. |bytes| are the value's
/// bytes without a string's zero byte and without a chunk's length byte.
std::string BinaryValueText(BinaryValueKind kind, std::string_view bytes);
/// The same without a string of its own: a string's value is |bytes| itself, any other is
/// written into |room|, which a caller may keep for the next value.
std::string_view BinaryValueText(BinaryValueKind kind, std::string_view bytes, std::string& room);

/// The double a value of group code |code| becomes in the collapse, if any: the collapse pass's
/// replacement text (ReplacementFor) read as a number, 0.0 for codes 30 to 39, 210 and 220, 1.0
/// for 230. All of these codes hold doubles.
std::optional<double> BinaryCollapseValue(std::int32_t code);

}  // namespace vantrel
