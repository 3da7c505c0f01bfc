// Deliberately plain second implementations for the fuzz targets to hold the conversion against:
// splitting bytes into lines, joining lines into a file, reading a group code, the
// replacement table and walking a binary DXF file. Each is written for obviousness, not speed, and
// shares no code with the conversion. Also the route an input takes into the conversion and out
// of it (memory, or for a few inputs real files in a scratch folder), and the check that ends a
// run with a report.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/files/input_file.h"
#include "conversion/files/output.h"
#include "conversion/line_list.h"

namespace vantrel::fuzz {

/// Ends the run with a report; libFuzzer then saves the input as a crash.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "\n*** check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

/// Fails with the message |what|, built only then, unless |ok|.
#define VANTREL_FUZZ_CHECK(ok, what)        \
  do {                                      \
    if (!(ok)) ::vantrel::fuzz::Fail(what); \
  } while (false)

/// Shows a byte string with C escapes, cut after |limit| bytes, for check reports.
inline std::string Escaped(std::string_view bytes, std::size_t limit = 80) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  out += bytes.size() > limit ? "\"..." : "\"";
  return out;
}

/// Splits bytes into lines: the text ends at the first zero byte; CR LF, a lone CR and a lone LF
/// each end a line; a break at the very end adds no empty line.
inline std::vector<std::string> SplitLines(std::string_view bytes) {
  std::size_t zero = bytes.find('\0');
  if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t start = i;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    lines.emplace_back(bytes.substr(start, i - start));
    if (i < bytes.size() && bytes[i] == '\r') ++i;
    if (i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return lines;
}

/// Joins lines into a file: every line followed by CR LF, the last one too.
inline std::string JoinLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

/// True when a file must come back byte for byte: no zero byte, every CR directly followed by
/// an LF, every LF directly preceded by a CR, and a CR LF at the end unless it is empty.
inline bool SavesBackUnchanged(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') return false;
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return bytes.empty() || bytes.ends_with("\r\n");
}

namespace internal {

inline std::optional<std::int32_t> PlainDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (text.size() > 1 && text[0] == '0') text.remove_prefix(1);
  // Compare the digits with the limit as text, so no arithmetic can overflow.
  std::string_view limit = negative ? "2147483648" : "2147483647";
  if (text.size() > limit.size() || (text.size() == limit.size() && text > limit)) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return static_cast<std::int32_t>(negative ? -value : value);
}

inline std::optional<std::int32_t> PlainHex(std::string_view digits) {
  static constexpr std::string_view kLower = "0123456789abcdef";
  static constexpr std::string_view kUpper = "0123456789ABCDEF";
  if (digits.empty()) return std::nullopt;
  std::vector<std::uint32_t> values;
  for (char c : digits) {
    std::size_t lower = kLower.find(c);
    std::size_t upper = kUpper.find(c);
    if (lower == std::string_view::npos && upper == std::string_view::npos) return std::nullopt;
    values.push_back(static_cast<std::uint32_t>(lower != std::string_view::npos ? lower : upper));
  }
  std::size_t first = 0;
  while (first < values.size() && values[first] == 0) ++first;
  if (values.size() - first > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = first; i < values.size(); ++i) value = value * 16 + values[i];
  return static_cast<std::int32_t>(value);  // two's complement: 80000000 and up are negative
}

}  // namespace internal

/// Reads a group code: trims bytes 0 to 32 from both ends, then takes a decimal integer with an
/// optional sign, or a hexadecimal one after "0x", "0X", "$", "x" or "X" with at most eight
/// significant digits. Anything else, or a decimal outside 32 bits, reads as 0.
inline std::int32_t PlainGroupCode(std::string_view line) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  std::optional<std::int32_t> value;
  if (line.starts_with("0x") || line.starts_with("0X")) {
    value = internal::PlainHex(line.substr(2));
  } else if (line.starts_with('$') || line.starts_with('x') || line.starts_with('X')) {
    value = internal::PlainHex(line.substr(1));
  } else {
    value = internal::PlainDecimal(line);
  }
  return value.value_or(0);
}

/// The new value line for a pair with group code |code|, or nothing when the pair stays.
inline std::optional<std::string> PlainReplacement(std::int32_t code) {
  static constexpr std::int32_t kToZero[] = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 210, 220};
  if (code == 230) return "1.0";
  for (std::int32_t zeroed : kToZero) {
    if (code == zeroed) return "0.0";
  }
  return std::nullopt;
}

/// One pair of a binary DXF file as the plain walk finds it.
struct PlainBinaryPair {
  std::int32_t code;
  std::size_t offset;        // the group code's first byte
  std::size_t value_offset;  // the value's first byte (a chunk's length byte)
  std::size_t end;           // just past the value
};

/// The plain walk of a whole binary DXF file: its pairs up to the first damage or the EOF pair.
struct PlainBinaryWalk {
  std::vector<PlainBinaryPair> pairs;
  std::optional<std::size_t> damaged_at;  // where reading stopped, when the file is damaged
  int width = 0;                          // bytes per group code, once known
};

/// The size of the value after |code|: 1, 2, 4 or 8 for numbers, 0 for a string ended by a zero
/// byte and -1 for a chunk (a length byte, then that many bytes).
inline int PlainBinaryValueSize(std::int32_t code) {
  struct Range {
    std::int32_t first, last;
    int size;
  };
  static constexpr Range kRanges[] = {
      {10, 59, 8},     {110, 149, 8}, {210, 239, 8},  {460, 469, 8},    {1010, 1059, 8},
      {60, 79, 2},     {170, 179, 2}, {270, 289, 2},  {370, 389, 2},    {400, 409, 2},
      {1060, 1070, 2}, {90, 99, 4},   {420, 429, 4},  {440, 459, 4},    {1071, 1071, 4},
      {160, 169, 8},   {290, 299, 1}, {310, 319, -1}, {1004, 1004, -1},
  };
  for (const Range& range : kRanges) {
    if (code >= range.first && code <= range.last) return range.size;
  }
  return 0;
}

/// Walks a binary DXF file held whole: the 22-byte sentinel; the width of the group codes read
/// from the first one, which must be 0 (00 00: two bytes, 00 then anything else: one byte); then
/// pairs up to (0, "EOF"). The first (9, "$ACADVER") pair, when the next pair is (1, "ACnnnn"),
/// requires one-byte codes for a version up to 1009 and two-byte codes for a later one.
inline PlainBinaryWalk PlainWalkBinary(std::string_view file) {
  static constexpr std::string_view kSentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
  PlainBinaryWalk walk;
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(file[i]); };
  auto damaged = [&](std::size_t at) {
    walk.damaged_at = at;
    return walk;
  };
  for (std::size_t i = 0; i < kSentinel.size(); ++i) {
    if (i == file.size() || file[i] != kSentinel[i]) return damaged(i);
  }
  std::size_t i = kSentinel.size();
  if (i == file.size() || byte(i) != 0 || i + 1 == file.size()) return damaged(i);
  walk.width = byte(i + 1) == 0 ? 2 : 1;
  bool name_seen = false;
  bool version_next = false;
  while (true) {
    if (i == file.size()) return damaged(i);  // no EOF pair
    PlainBinaryPair pair{0, i, 0, 0};
    std::size_t code_at = i;
    if (walk.width == 1 && byte(i) != 255) {
      pair.code = byte(i);
      i += 1;
    } else {
      if (walk.width == 1) code_at += 1;
      if (code_at + 2 > file.size()) return damaged(i);
      pair.code = static_cast<std::int16_t>(byte(code_at) + 256 * byte(code_at + 1));
      i = code_at + 2;
    }
    pair.value_offset = i;
    int size = PlainBinaryValueSize(pair.code);
    std::string_view text;
    if (size > 0) {
      pair.end = i + static_cast<std::size_t>(size);
    } else if (size < 0) {
      if (i == file.size()) return damaged(pair.value_offset);
      pair.end = i + 1 + byte(i);
    } else {
      std::size_t zero = file.find('\0', i);
      if (zero == std::string_view::npos) return damaged(pair.value_offset);
      text = file.substr(i, zero - i);
      pair.end = zero + 1;
    }
    if (pair.end > file.size()) return damaged(pair.value_offset);
    i = pair.end;

    if (version_next && pair.code == 1 && text.size() == 6 && text.starts_with("AC") &&
        text.find_first_not_of("0123456789", 2) == std::string_view::npos) {
      bool early = std::stoi(std::string(text.substr(2))) <= 1009;
      if (early != (walk.width == 1)) return damaged(pair.value_offset);
    }
    version_next = false;
    if (!name_seen && pair.code == 9 && text == "$ACADVER") name_seen = version_next = true;

    walk.pairs.push_back(pair);
    if (pair.code == 0 && text == "EOF") return walk;
  }
}

/// A private folder for the files a fuzz target saves, removed when the process ends normally.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::filesystem::path base = "/dev/shm";  // memory-backed where available: saving is hot
    if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "vantrel-fuzz-XXXXXX").string();
    VANTREL_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr,
                       "cannot make a scratch folder in " + base.string());
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline const ScratchFolder& Scratch() {
  static const ScratchFolder folder;
  return folder;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  VANTREL_FUZZ_CHECK(in, "cannot read back " + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Writes |bytes| to the file |name| in the scratch folder, replacing it, and returns its path.
inline std::string WriteScratch(const std::string& name, std::string_view bytes) {
  std::string file = Scratch().File(name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  VANTREL_FUZZ_CHECK(out.good(), "cannot write " + file);
  return file;
}

/// Saves |list| under |name| in the scratch folder and returns the bytes written. The file
/// stays until the next save under that name, so it can be loaded again.
inline std::string SaveAndRead(const LineList& list, const std::string& name,
                               const ShapeOptions& options = {}) {
  std::string file = Scratch().File(name);
  std::filesystem::remove(file);
  list.SaveToFile(file, options);
  return ReadFile(file);
}

/// An output that cannot start again, which makes a save with a record stage hand it every
/// record instead of the ones loading noted.
class OneWayOutput final : public Output {
 public:
  void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

/// The way a run's drawings go into the conversion and come out of it. Most inputs stay in
/// memory (InputFile::WithContents, LineList::SaveTo), which is many times faster; about one in
/// 16 goes through real files in the scratch folder (InputFile's open, LineList::SaveToFile and
/// its new file), so that the file layer is fuzzed too. The choice follows from the input's
/// bytes, so that a rerun of a saved input takes the same way.
class Route {
 public:
  explicit Route(std::string_view input) : files_(std::hash<std::string_view>{}(input) % 16 == 0) {}

  bool files() const { return files_; }

  /// |bytes| as the input, called |name|.
  std::unique_ptr<InputFile> Input(const std::string& name, std::string_view bytes) const {
    if (files_) return std::make_unique<InputFile>(WriteScratch(name, bytes));
    return InputFile::WithContents(name, bytes);
  }

  /// Loads |bytes| into |list|, through a file called |name| when going through files.
  void Load(LineList& list, const std::string& name, std::string_view bytes) const {
    if (files_) {
      list.LoadFromFile(WriteScratch(name, bytes));
    } else {
      list.LoadFromText(bytes);
    }
  }

  /// Saves |list| and returns the bytes saved; through files, to a new file called |name|.
  std::string Save(const LineList& list, const std::string& name,
                   const ShapeOptions& options = {}) const {
    if (files_) return SaveAndRead(list, name, options);
    MemoryOutput out;
    list.SaveTo(out, options);
    return out.bytes();
  }

 private:
  bool files_;
};

}  // namespace vantrel::fuzz
