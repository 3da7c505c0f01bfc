// A small writer of binary DXF files for the tests: the sentinel, then pairs written one by one
// with either width of group code, each value stored as its group code asks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "conversion/binary/binary_dxf.h"

namespace vantrel::testing {

class BinaryDxfWriter {
 public:
  explicit BinaryDxfWriter(BinaryCodeWidth width) : width_(width) { bytes_ = kBinaryDxfSentinel; }

  /// From now on, in the one-byte form, writes every group code through the escape (255 and two
  /// bytes), as some writers do with codes that would fit one byte; or, with false, no longer.
  BinaryDxfWriter& EscapeCodes(bool escape = true) {
    escape_ = escape;
    return *this;
  }

  /// A group code alone: one byte, or 255 and two bytes, in the one-byte form; two bytes in the
  /// other.
  BinaryDxfWriter& Code(std::int32_t code) {
    if (width_ == BinaryCodeWidth::kOneByte && code >= 0 && code < 255 && !escape_) {
      bytes_ += static_cast<char>(code);
      return *this;
    }
    if (width_ == BinaryCodeWidth::kOneByte) bytes_ += '\xff';
    return Little(static_cast<std::uint16_t>(code), 2);
  }

  BinaryDxfWriter& String(std::int32_t code, std::string_view text) {
    Code(code);
    bytes_ += text;
    bytes_ += '\0';
    return *this;
  }
  BinaryDxfWriter& Double(std::int32_t code, double value) {
    return Code(code).Little(std::bit_cast<std::uint64_t>(value), 8);
  }
  BinaryDxfWriter& Int16(std::int32_t code, std::int16_t value) {
    return Code(code).Little(static_cast<std::uint16_t>(value), 2);
  }
  BinaryDxfWriter& Int32(std::int32_t code, std::int32_t value) {
    return Code(code).Little(static_cast<std::uint32_t>(value), 4);
  }
  BinaryDxfWriter& Int64(std::int32_t code, std::int64_t value) {
    return Code(code).Little(static_cast<std::uint64_t>(value), 8);
  }
  BinaryDxfWriter& Byte(std::int32_t code, std::uint8_t value) {
    return Code(code).Little(value, 1);
  }
  BinaryDxfWriter& Chunk(std::int32_t code, std::string_view data) {
    if (data.size() > 255) throw std::invalid_argument("a chunk holds at most 255 bytes");
    Code(code);
    bytes_ += static_cast<char>(data.size());
    bytes_ += data;
    return *this;
  }
  BinaryDxfWriter& Eof() { return String(0, "EOF"); }
  /// Bytes as they are, for damage and for data after EOF.
  BinaryDxfWriter& Raw(std::string_view bytes) {
    bytes_ += bytes;
    return *this;
  }

  /// A pair given as an ASCII file holds it, stored as its group code asks: numbers are read
  /// from the text (blanks around them allowed), a chunk from hexadecimal digits.
  BinaryDxfWriter& FromText(std::int32_t code, const std::string& text) {
    switch (BinaryValueKindOf(code)) {
      case BinaryValueKind::kDouble:
        return Double(code, std::strtod(text.c_str(), nullptr));
      case BinaryValueKind::kInt16:
        return Int16(code, static_cast<std::int16_t>(std::strtol(text.c_str(), nullptr, 10)));
      case BinaryValueKind::kInt32:
        return Int32(code, static_cast<std::int32_t>(std::strtoll(text.c_str(), nullptr, 10)));
      case BinaryValueKind::kInt64:
        return Int64(code, std::strtoll(text.c_str(), nullptr, 10));
      case BinaryValueKind::kByte:
        return Byte(code, static_cast<std::uint8_t>(std::strtol(text.c_str(), nullptr, 10)));
      case BinaryValueKind::kChunk: {
        std::string data;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
          data += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        }
        return Chunk(code, data);
      }
      case BinaryValueKind::kString:
        break;
    }
    return String(code, text);
  }

  const std::string& bytes() const { return bytes_; }

 private:
  BinaryDxfWriter& Little(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xff);
    return *this;
  }

  BinaryCodeWidth width_;
  bool escape_ = false;
  std::string bytes_;
};

}  // namespace vantrel::testing
