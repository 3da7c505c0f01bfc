// dxf_to_binary INPUT OUTPUT: converts an ASCII DXF drawing, as dxf_generator writes it, into a
// binary DXF file with 2-byte group codes (the form of release R13 and later), for benchmarking
// dxfcollapse on binary drawings.
//
// The input has a group code line and a value line per pair, CR LF or LF line ends, decimal group
// codes (spaces around them are ignored) and chunk values (310-319, 1004) in hexadecimal. Each
// value is stored as its group code says (BinaryValueKindOf): doubles and integers little-endian,
// strings ended by a zero byte, chunks as a length byte and the bytes. The conversion stops after
// the (0, "EOF") pair; lines after it are ignored. It streams: memory use does not grow with the
// size of the drawing.
//
// On success it prints, one "key=value" per line, what a benchmark needs to check a collapsed
// copy: the binary file's size, its number of pairs (the EOF pair included) and the number of
// doubles that collapsing rewrites (group codes 30-39, 210, 220 and 230). A collapsed copy has the
// same size.

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "conversion/binary/binary_dxf.h"

namespace {

using vantrel::BinaryValueKind;

constexpr std::size_t kBlockSize = std::size_t{4} << 20;

[[noreturn]] void FailErrno(const char* what, const std::string& name) {
  throw std::runtime_error(std::string(what) + " " + name + ": " + std::strerror(errno));
}

class FileDescriptor {
 public:
  FileDescriptor(const std::string& name, int flags)
      : name_(name), fd_(::open(name.c_str(), flags | O_CLOEXEC, 0666)) {
    if (fd_ < 0) FailErrno("cannot open", name_);
  }
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  const std::string& name() const { return name_; }

  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) FailErrno("cannot close", name_);
  }

 private:
  std::string name_;
  int fd_;
};

// Reads a file line by line through one fixed block; a line may be at most one block long.
class LineReader {
 public:
  explicit LineReader(const std::string& name)
      : file_(name, O_RDONLY), block_(std::make_unique<char[]>(kBlockSize)) {}

  /// The next line without its LF or CR LF; false at the end of the file.
  bool Next(std::string_view& line) {
    for (;;) {
      if (const void* lf = std::memchr(begin_, '\n', static_cast<std::size_t>(end_ - begin_))) {
        const char* stop = static_cast<const char*>(lf);
        line = Trimmed(begin_, stop);
        begin_ = stop + 1;
        ++number_;
        return true;
      }
      if (eof_) {
        if (begin_ == end_) return false;
        line = Trimmed(begin_, end_);
        begin_ = end_;
        ++number_;
        return true;
      }
      Refill();
    }
  }

  std::uint64_t number() const { return number_; }  // of the line returned last, from 1

 private:
  static std::string_view Trimmed(const char* begin, const char* stop) {
    if (stop > begin && stop[-1] == '\r') --stop;
    return {begin, static_cast<std::size_t>(stop - begin)};
  }

  void Refill() {
    const auto kept = static_cast<std::size_t>(end_ - begin_);
    if (kept == kBlockSize) {
      throw std::runtime_error(file_.name() + ": line " + std::to_string(number_ + 1) +
                               " is longer than " + std::to_string(kBlockSize) + " bytes");
    }
    std::memmove(block_.get(), begin_, kept);
    begin_ = block_.get();
    end_ = begin_ + kept;
    for (;;) {
      const ssize_t n = ::read(file_.get(), block_.get() + kept, kBlockSize - kept);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) FailErrno("cannot read", file_.name());
      if (n == 0) eof_ = true;
      end_ += n;
      return;
    }
  }

  FileDescriptor file_;
  std::unique_ptr<char[]> block_;
  const char* begin_ = nullptr;
  const char* end_ = nullptr;
  bool eof_ = false;
  std::uint64_t number_ = 0;
};

// Collects output in one fixed block and writes it out when full.
class Output {
 public:
  explicit Output(const std::string& name)
      : file_(name, O_WRONLY | O_CREAT | O_TRUNC), block_(std::make_unique<char[]>(kBlockSize)) {}

  void Put(const void* data, std::size_t size) {
    if (kBlockSize - used_ < size) {
      Flush();
      if (size > kBlockSize) {
        Write(static_cast<const char*>(data), size);
        return;
      }
    }
    std::memcpy(block_.get() + used_, data, size);
    used_ += size;
  }
  void Byte(std::uint8_t value) { Put(&value, 1); }
  template <typename T>
  void LittleEndian(T value) {
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    unsigned char bytes[sizeof(T)];
    for (auto& byte : bytes) {
      byte = static_cast<unsigned char>(bits & 0xFF);
      bits = static_cast<decltype(bits)>(bits >> 8);
    }
    Put(bytes, sizeof bytes);
  }

  void Close() {
    Flush();
    file_.Close();
  }
  std::uint64_t bytes() const { return written_ + used_; }

 private:
  void Flush() {
    Write(block_.get(), used_);
    used_ = 0;
  }
  void Write(const char* data, std::size_t size) {
    written_ += size;
    while (size > 0) {
      const ssize_t n = ::write(file_.get(), data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) FailErrno("cannot write", file_.name());
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  FileDescriptor file_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
};

std::string_view StripSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The whole of |text| (spaces around it aside) as a number of type T; false if it is not one.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  text = StripSpaces(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && !text.empty();
}

// An integer of |bytes| bytes: signed, or its unsigned bit pattern (a 16-bit colour of 65535).
bool ParseInteger(std::string_view text, int bytes, std::int64_t& value) {
  if (!ParseNumber(text, value)) return false;
  if (bytes == 8) return true;
  const std::int64_t low = -(std::int64_t{1} << (8 * bytes - 1));
  const std::int64_t high = (std::int64_t{1} << (8 * bytes)) - 1;
  return value >= low && value <= high;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsCollapsed(int code) {
  return (code >= 30 && code <= 39) || code == 210 || code == 220 || code == 230;
}

struct Counts {
  std::uint64_t pairs = 0;
  std::uint64_t rewritten_values = 0;
};

Counts Convert(LineReader& in, Output& out, const std::string& input_name) {
  Counts counts;
  std::string_view code_line, value;
  auto fail = [&](const std::string& what) -> void {
    throw std::runtime_error(input_name + ": line " + std::to_string(in.number()) + ": " + what);
  };
  out.Put(vantrel::kBinaryDxfSentinel.data(), vantrel::kBinaryDxfSentinel.size());
  while (in.Next(code_line)) {
    int code = 0;
    if (!ParseNumber(code_line, code) || code < std::numeric_limits<std::int16_t>::min() ||
        code > std::numeric_limits<std::int16_t>::max()) {
      fail("not a group code: '" + std::string(code_line) + "'");
    }
    if (!in.Next(value)) fail("group code " + std::to_string(code) + " without a value");
    out.LittleEndian(static_cast<std::int16_t>(code));
    ++counts.pairs;
    std::int64_t integer = 0;
    switch (vantrel::BinaryValueKindOf(code)) {
      case BinaryValueKind::kDouble: {
        double number = 0;
        if (!ParseNumber(value, number)) fail("not a real number: '" + std::string(value) + "'");
        out.LittleEndian(std::bit_cast<std::uint64_t>(number));
        if (IsCollapsed(code)) ++counts.rewritten_values;
        break;
      }
      case BinaryValueKind::kInt16:
        if (!ParseInteger(value, 2, integer))
          fail("not a 16-bit integer: '" + std::string(value) + "'");
        out.LittleEndian(static_cast<std::uint16_t>(integer));
        break;
      case BinaryValueKind::kInt32:
        if (!ParseInteger(value, 4, integer))
          fail("not a 32-bit integer: '" + std::string(value) + "'");
        out.LittleEndian(static_cast<std::uint32_t>(integer));
        break;
      case BinaryValueKind::kInt64:
        if (!ParseInteger(value, 8, integer))
          fail("not a 64-bit integer: '" + std::string(value) + "'");
        out.LittleEndian(static_cast<std::uint64_t>(integer));
        break;
      case BinaryValueKind::kByte:
        if (!ParseInteger(value, 1, integer)) fail("not a byte: '" + std::string(value) + "'");
        out.Byte(static_cast<std::uint8_t>(integer));
        break;
      case BinaryValueKind::kChunk: {
        const std::string_view hex = StripSpaces(value);
        if (hex.size() % 2 != 0 || hex.size() / 2 > 255) {
          fail("not a chunk of up to 255 bytes in hexadecimal");
        }
        unsigned char bytes[255];
        for (std::size_t i = 0; i < hex.size(); i += 2) {
          const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
          if (high < 0 || low < 0) fail("not a chunk in hexadecimal");
          bytes[i / 2] = static_cast<unsigned char>(high * 16 + low);
        }
        out.Byte(static_cast<std::uint8_t>(hex.size() / 2));
        out.Put(bytes, hex.size() / 2);
        break;
      }
      case BinaryValueKind::kString:
        if (value.find('\0') != std::string_view::npos) fail("a zero byte in a string");
        out.Put(value.data(), value.size());
        out.Byte(0);
        if (code == 0 && value == "EOF") return counts;
        break;
    }
  }
  fail("the drawing ends without the (0, EOF) pair");
  return counts;
}

constexpr char kUsage[] =
    "usage: dxf_to_binary INPUT OUTPUT   (an ASCII DXF drawing in, binary out)\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    LineReader in(argv[1]);
    Output out(argv[2]);
    const Counts counts = Convert(in, out, argv[1]);
    out.Close();
    std::printf("bytes=%llu\npairs=%llu\nrewritten_values=%llu\n",
                static_cast<unsigned long long>(out.bytes()),
                static_cast<unsigned long long>(counts.pairs),
                static_cast<unsigned long long>(counts.rewritten_values));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dxf_to_binary: %s\n", e.what());
    return 1;
  }
  return 0;
}
