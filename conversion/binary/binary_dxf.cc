/*
 * Carries a walk through what the inline loop in Feed does not settle itself: the sentinel, a
 * group code split between pieces or still of unknown width, the pairs with a text to check, and
 * the end of the file. These steps share the stage, the width and the code bytes gathered so far,
 * so a walk can stop after any byte and go on with the next piece. The functions at the end keep
 * no state: they turn the bytes of a value into text and a group code into its replacement number.
 */
#include "conversion/binary/binary_dxf.h"

#include <bit>
#include <charconv>
#include <stdexcept>

#include "conversion/collapse_table.h"
#include "conversion/errors.h"
#include "conversion/number_text.h"

namespace vantrel {
namespace {

// The version number of an "ACnnnn" text, or nothing for any other text.
std::optional<int> AcadVersionNumber(std::string_view text) {
  // The length test leaves exactly four characters for the loop, so the number is at most 9999:
  // "AC1015" gives 1015.
  if (text.size() != 6 || !text.starts_with("AC")) return std::nullopt;
  int number = 0;
  for (char c : text.substr(2)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The little-endian unsigned integer in |bytes|.
std::uint64_t LoadLittleEndian(std::string_view bytes) {
  std::uint64_t value = 0;
  // Goes from the last byte to the first, so that the first ends up lowest: 34 12 gives 0x1234.
  // The cast keeps a byte above 127 from being sign-extended over the others.
  for (std::size_t i = bytes.size(); i-- > 0;) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
  }
  return value;
}

}  // namespace

BinaryDxfWalker::BinaryDxfWalker(std::string file_name, BinaryWalkStart start)
    : file_name_(std::move(file_name)),
      stage_(Stage::kCode),
      width_(start.width),
      offset_(start.offset),
      pairs_(start.pair) {
  if (start.offset == kBinaryDxfSentinel.size() && start.pair == 0) {
    stage_ = Stage::kSentinel;
    // The walk is fed from the file's first byte, so the offset goes back to 0 although the start
    // names the sentinel's end.
    offset_ = 0;
  } else if (start.width == BinaryCodeWidth::kUnknown || start.offset < kBinaryDxfSentinel.size()) {
    throw std::invalid_argument("a walk from inside a binary DXF file needs a noted start");
  }
}

const char* BinaryDxfWalker::FeedSentinel(const char* p, const char* end, std::uint64_t base,
                                          const char* data) {
  while (p < end) {
    // The file offset is also the index into the sentinel, so one split between pieces needs no
    // counter.
    std::uint64_t at = base + static_cast<std::uint64_t>(p - data);
    if (*p != kBinaryDxfSentinel[at]) Damaged(at);
    ++p;
    if (at + 1 == kBinaryDxfSentinel.size()) {
      stage_ = Stage::kCode;
      break;
    }
  }
  return p;
}

bool BinaryDxfWalker::TakeCodeBytes(const char*& p, const char* end) {
  while (p < end) {
    auto byte = static_cast<std::uint8_t>(*p);
    if (width_ == BinaryCodeWidth::kUnknown) {
      // The file's first pair has the group code 0: one zero byte, or two.
      if (code_size_ == 0) {
        if (byte != 0) Damaged(pair_offset_);
        // Notes the zero already taken, so that the second byte can come with the next piece.
        code_size_ = 1;
        ++p;
        continue;
      }
      if (byte == 0) {
        width_ = BinaryCodeWidth::kTwoBytes;
        ++p;
      } else {
        // The pointer stays put: 00 53 is the one-byte code 0 and a value that starts at 53.
        width_ = BinaryCodeWidth::kOneByte;  // this byte already belongs to the value
      }
      code_ = 0;
      code_size_ = 0;
      return true;
    }
    code_bytes_[code_size_++] = byte;
    ++p;
    bool complete = false;
    if (width_ == BinaryCodeWidth::kTwoBytes) {
      complete = code_size_ == 2;
      if (complete) code_ = LoadCode(reinterpret_cast<const char*>(code_bytes_.data()));
    } else if (code_bytes_[0] != 255) {
      complete = true;
      code_ = code_bytes_[0];
    } else {
      // The escape byte and two more: FF E8 03 gives 1000.
      complete = code_size_ == 3;
      if (complete) code_ = LoadCode(reinterpret_cast<const char*>(code_bytes_.data() + 1));
    }
    if (complete) {
      code_size_ = 0;
      return true;
    }
  }
  return false;
}

bool BinaryDxfWalker::CheckWatchedPair() {
  std::string_view text(text_.data(), std::min(text_size_, kTextKept));
  // text_size_ counts the whole string, not just the bytes kept, so a long text cannot match by
  // its beginning.
  if (text_size_ > kTextKept) text = {};  // longer than any text looked for
  bool expecting_version = version_check_ == VersionCheck::kExpectingVersion;
  if (expecting_version) version_check_ = VersionCheck::kOver;  // only the very next pair counts
  if (code_ == 0) return text == "EOF";
  if (expecting_version && code_ == 1) {
    if (std::optional<int> version = AcadVersionNumber(text)) {
      bool one_byte = *version <= 1009;
      if (one_byte != (width_ == BinaryCodeWidth::kOneByte)) Damaged(value_offset_);
    }
  } else if (code_ == 9 && version_check_ == VersionCheck::kLookingForName && text == "$ACADVER") {
    // While this state lasts, Feed keeps off the finder and passes the next pair here, whatever
    // its code.
    version_check_ = VersionCheck::kExpectingVersion;
  }
  return false;
}

void BinaryDxfWalker::Finish() const {
  switch (stage_) {
    case Stage::kDone:
      return;
    case Stage::kSentinel:
      Damaged(offset_);
    case Stage::kCode:
      // With no code begun, the file ended between two pairs without an EOF pair.
      Damaged(code_size_ > 0 ? pair_offset_ : offset_);
    case Stage::kValue:
      Damaged(value_offset_);
  }
}

void BinaryDxfWalker::Damaged(std::uint64_t offset) const {
  throw EReadError::DamagedBinaryDxf(file_name_, offset);
}

std::string BinaryValueText(BinaryValueKind kind, std::string_view bytes) {
  std::string room;
  // The copy is made while room still exists, as the view may point into it.
  return std::string(BinaryValueText(kind, bytes, room));
}

std::string_view BinaryValueText(BinaryValueKind kind, std::string_view bytes, std::string& room) {
  if (kind == BinaryValueKind::kString) return bytes;
  if (kind == BinaryValueKind::kChunk) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    room.clear();
    for (char c : bytes) {
      auto byte = static_cast<std::uint8_t>(c);
      room += kDigits[byte >> 4];
      room += kDigits[byte & 15];
    }
    return room;
  }
  char buffer[kNumberTextBytes];
  char* end = buffer;
  // Kinds shorter than eight bytes leave the upper bits zero.
  std::uint64_t raw = LoadLittleEndian(bytes.substr(0, 8));
  switch (kind) {
    case BinaryValueKind::kDouble:
      end = ShortestText(std::bit_cast<double>(raw), buffer);
      break;
    case BinaryValueKind::kInt16:
      end = std::to_chars(buffer, buffer + sizeof buffer,
                          static_cast<std::int16_t>(static_cast<std::uint16_t>(raw)))
                .ptr;
      break;
    case BinaryValueKind::kInt32:
      end = std::to_chars(buffer, buffer + sizeof buffer,
                          static_cast<std::int32_t>(static_cast<std::uint32_t>(raw)))
                .ptr;
      break;
    case BinaryValueKind::kInt64:
      end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(raw)).ptr;
      break;
    case BinaryValueKind::kByte:
      end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned>(raw & 0xff)).ptr;
      break;
    case BinaryValueKind::kString:
    case BinaryValueKind::kChunk:
      break;
  }
  room.assign(buffer, end);
  return room;
}

std::optional<double> BinaryCollapseValue(std::int32_t code) {
  std::optional<std::string_view> text = ReplacementFor(code);
  // No replacement means that the pair keeps its value, which differs from a replacement by 0.
  if (!text) return std::nullopt;
  double value = 0;
  std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

}  // namespace vantrel
