// The in-memory form of a DXF file: its lines, in file order.
//
// The file's text stays in one buffer exactly as read; lines are found by scanning it, helped by
// the start offset of every 64th line. Lines replaced through Put are held apart, keyed by their
// position, so a replacement never moves the text. A sequential walk (the collapse pass, saving)
// costs a few instructions per line; a random Get costs at most a 64-line scan.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/file_io.h"
#include "conversion/line_scanner.h"
#include "conversion/pod_array.h"

namespace vantrel {

class LineList {
 public:
  LineList() = default;
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

  /// Replaces the content with the lines of the named file. CR LF, a lone CR and a lone LF each
  /// end a line; a zero byte ends the text. Throws EFOpenError when the file cannot be opened
  /// (the list then keeps its content), EReadError when reading fails or the file is binary DXF,
  /// and EOutOfMemory.
  void LoadFromFile(const std::string& file_name);

  /// Replaces the content with the lines of |text|, split as LoadFromFile splits a file.
  void LoadFromText(std::string_view text);

  /// Returns the number of lines.
  std::int64_t Count() const { return count_; }

  /// Returns a copy of line |index|. Throws EStringListError unless 0 <= index < Count().
  std::string Get(std::int64_t index) const { return std::string(View(index)); }

  /// Returns line |index| without copying it; the view lasts until the list next changes.
  /// Throws EStringListError unless 0 <= index < Count().
  std::string_view View(std::int64_t index) const {
    if (index < 0 || index >= count_) ThrowIndexError(index);
    if (IsReplaced(index)) return Replacement(index);
    return TextLine(index);
  }

  /// Replaces line |index| with |text|. Throws EStringListError unless 0 <= index < Count(),
  /// before changing anything.
  void Put(std::int64_t index, std::string_view text);

  /// Writes every line followed by CR LF to a new file of the given name, which appears only
  /// when complete. Throws EFCreateError when the name exists or cannot be created, EWriteError
  /// when a write fails; nothing is left on disk then.
  void SaveToFile(const std::string& file_name) const;

 private:
  static constexpr int kCheckpointShift = 6;  // a start offset kept for every 64th line

  // A position in the text: the line |line| spans [start, end).
  struct Cursor {
    std::int64_t line = -1;
    std::size_t start = 0;
    std::size_t end = 0;
    LineEndScanner scanner;
  };

  [[noreturn]] static void ThrowIndexError(std::int64_t index);
  void Index(FileText text);
  // Returns text line |index|, moving the cursor there; stepping forward a line or two (as the
  // collapse pass does) is the fast case.
  std::string_view TextLine(std::int64_t index) const {
    Cursor& c = cursor_;
    if (index == c.line + 2 && c.line >= 0) {
      Step();
      Step();
    } else if (index != c.line) {
      MoveCursor(index);
    }
    return std::string_view(text_.bytes.data() + c.start, c.end - c.start);
  }
  void Step() const {
    cursor_.start = NextLineStart(text_.bytes.data(), cursor_.end);
    cursor_.end = cursor_.scanner.NextEnd();
    ++cursor_.line;
  }
  void MoveCursor(std::int64_t index) const;
  void WriteSpansAndReplacements(BlockWriter& out) const;
  void WriteLineByLine(BlockWriter& out) const;
  bool IsReplaced(std::int64_t index) const {
    return !replaced_bits_.empty() && (replaced_bits_[index >> 6] >> (index & 63)) & 1;
  }
  std::string_view Replacement(std::int64_t index) const;

  FileText text_;
  std::int64_t count_ = 0;
  bool all_crlf_ = true;  // every line ends with CR LF
  PodArray<std::uint64_t> checkpoints_;

  // Replaced lines: one bit per line, and the sorted entries (index << kIdBits | text id) into
  // the distinct replacement texts. A collapsed drawing has millions of replacements but only
  // two distinct texts, so an entry takes 8 bytes.
  static constexpr int kIdBits = 24;
  static constexpr std::uint64_t kIdMask = (std::uint64_t{1} << kIdBits) - 1;
  PodArray<std::uint64_t> replaced_bits_;
  PodArray<std::uint64_t> replacements_;
  std::vector<std::string> texts_;
  std::map<std::string, std::uint32_t, std::less<>> text_ids_;

  mutable Cursor cursor_;
};

}  // namespace vantrel
