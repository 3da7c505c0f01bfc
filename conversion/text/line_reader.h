// Reading a drawing's text from its file: in large blocks into one reused buffer, finding the
// line breaks 64 bytes at a time. Lines are handed out as they are found; only a line longer
// than the buffer arrives in pieces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "conversion/files/input_file.h"
#include "conversion/read_progress.h"
#include "conversion/text/line_scanner.h"

namespace vantrel {

/// The size of the blocks in which the file is read: small enough that a block stays in the
/// processor's cache between the kernel's copy into it and our use of it.
inline constexpr std::size_t kReadBlockSize = std::size_t{512} << 10;

/// The block size for reading a file of |file_size| bytes: kReadBlockSize, or less for a small
/// file (a multiple of 64 bytes all the same), whose reads then need no large buffer.
inline std::size_t ReadBlockSizeFor(std::uint64_t file_size) {
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>((file_size + 63) / 64 * 64, 64, kReadBlockSize));
}

/// Readers leave this many zero bytes after the data in their buffers, so that scanners may read
/// whole 64-byte blocks and 8-byte words past its end.
inline constexpr std::size_t kBufferPadding = 64;

/// A record that the save hands to its record stage: the line of its group code 0, and the last
/// line that the stage must have been given before it may let go (the line of the group code
/// that made the record noted). |start| is a record start at or before that line's record's own.
struct NotedRecord {
  std::int64_t start = 0;
  std::int64_t through = 0;
};

/// A line whose start loading noted: the offset of the last byte of the line break before it,
/// from which its start can be found.
struct TextMark {
  std::int64_t line = 0;
  std::uint64_t offset = 0;
};

/// What loading learns of a file's text.
struct TextShape {
  std::uint64_t size = 0;  // bytes before the first zero byte, or the whole file
  std::int64_t count = 0;  // lines
  // Every kLinesPerMark lines or so, in order: line k * kLinesPerMark (k >= 1), and in the
  // second half of a text measured in two halves, every kLinesPerMark-th line after the one
  // that holds that half's first byte.
  static constexpr std::int64_t kLinesPerMark = std::int64_t{1} << 12;
  std::vector<TextMark> marks;
  // The records a save may need to see whole (shape keeping, the report), in file order: those
  // with an extrusion value that may not be 0, 0 or 1 (210, 220, 230), and those that may start
  // or end a section. Group codes in their usual form are recognised ("0", "  0", "230"); a
  // record whose extrusion is written otherwise is missed, which the save finds out.
  std::vector<NotedRecord> noted;
  // False when the notes would have outgrown their budget and were dropped: a save must then see
  // every record.
  bool noted_kept = true;
};

/// The memory that the notes of a text of |size| bytes may take: 16 MiB and 1 % of the text.
inline std::size_t NotesBudgetFor(std::uint64_t size) {
  return (std::size_t{16} << 20) + static_cast<std::size_t>(size / 100);
}

/// Texts this large are measured in two halves, the second on a thread of its own.
inline constexpr std::uint64_t kMeasureInHalvesFrom = std::uint64_t{32} << 20;

/// How MeasureText walks a text, for the tests: the size of its reads, where the second half
/// starts, and whether that half's walk fails for want of memory. The system may give no thread
/// for the second half, or its walk may fail; either way the first walk goes on alone and the
/// text measures the same.
struct MeasureWay {
  std::size_t block_size = 0;  // 0: ReadBlockSizeFor the file's size
  // A multiple of the block size, or 0: the half of the file's size (rounded down to one) where
  // the file is kMeasureInHalvesFrom or larger, else no second half.
  std::uint64_t split_at = 0;
  bool second_gives_up = false;
};

/// Reads the whole file once and measures its text, its notes within |notes_budget| bytes (by
/// default NotesBudgetFor the file's size). Throws EReadError.
TextShape MeasureText(InputFile& file, std::size_t notes_budget = 0, const MeasureWay& way = {});

/// One line, or one piece of a line that is longer than the buffer.
struct LinePiece {
  std::uint64_t offset;  // of the piece's first byte in the file
  const char* data;
  std::size_t size;
  std::size_t break_size;  // the line break after the piece: 0 (none yet, or none at all), 1, 2
  bool ends_line;          // false when more of the same line follows
};

/// Calls f(start, end, break_size) for each line of |run|, a run of whole lines: the line spans
/// [start, end) and is followed by a line break of |break_size| bytes (0 only for a last line
/// without one). |run| must be followed by kBufferPadding readable bytes. Stops when f returns
/// false.
template <typename F>
void ForEachLine(const char* run, std::size_t size, F&& f) {
  std::size_t start = 0;
  bool prev_cr = false;
  for (std::size_t block = 0; block < size; block += 64) {
    for (std::uint64_t ends = ScanBlock(run + block, prev_cr).ends; ends; ends &= ends - 1) {
      std::size_t end = block + static_cast<std::size_t>(__builtin_ctzll(ends));
      if (end >= size) return;
      std::size_t break_size = run[end] == '\r' && end + 1 < size && run[end + 1] == '\n' ? 2 : 1;
      if (!f(start, end, break_size)) return;
      start = end + break_size;
    }
  }
  if (start < size) f(start, size, std::size_t{0});
}

/// Hands the text from |from| (the start of a line) to |to| (the end of the text) to |visitor|
/// in order, as runs of whole lines, visitor.Run(const char* run, std::size_t size,
/// std::uint64_t offset), and as pieces of the lines that are longer than the buffer,
/// visitor.Piece(const LinePiece&). A run is followed by kBufferPadding readable bytes; its last
/// line lacks a line break only where the text ends without one. Each call returns false to
/// stop. The bytes handed out last only until the next call. Throws EReadError.
template <typename Visitor>
void ReadRuns(InputFile& file, std::uint64_t from, std::uint64_t to, std::size_t buffer_size,
              Visitor& visitor) {
  buffer_size = std::max<std::size_t>(64, std::min<std::uint64_t>(buffer_size, to - from + 1));
  auto buffer = std::make_unique_for_overwrite<char[]>(buffer_size + kBufferPadding);
  char* const data = buffer.get();
  std::size_t filled = 0;     // bytes in the buffer
  std::uint64_t next = from;  // file offset of the byte after them
  bool continuing = false;    // the buffer starts with the rest of a line handed out in part
  for (;;) {
    std::size_t got = 0;
    if (next < to) {
      got = file.ReadAt(
          next, data + filled,
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer_size - filled, to - next)));
    }
    next += got;
    filled += got;
    ReadProgress::Report(next - from, to - from);
    const bool at_end = got == 0 || next == to;
    std::memset(data + filled, 0, kBufferPadding);
    const std::uint64_t offset = next - filled;  // of data[0]

    // The lines up to the last complete line break go out. A CR at the very end may yet be
    // followed by an LF, so it waits for the next read.
    std::size_t run = filled;
    if (!at_end) {
      run -= filled > 0 && data[filled - 1] == '\r';
      while (run > 0 && data[run - 1] != '\n' && data[run - 1] != '\r') --run;
    }
    std::size_t start = 0;
    if (continuing && (run > 0 || at_end)) {
      // The first line break ends the line that the last pieces began.
      while (start < run && data[start] != '\n' && data[start] != '\r') ++start;
      std::size_t break_size = start == run                                     ? 0
                               : data[start] == '\r' && data[start + 1] == '\n' ? 2
                                                                                : 1;
      continuing = false;
      if (!visitor.Piece(LinePiece{offset, data, start, break_size, true})) return;
      start += break_size;
    }
    if (start < run && !visitor.Run(data + start, run - start, offset + start)) return;
    if (at_end) return;
    start = run;
    if (run == 0 && filled == buffer_size) {
      // One line fills the buffer: hand out what is certainly part of it (a CR at the end may
      // still be its break) and keep reading the same line.
      start = filled - (data[filled - 1] == '\r');
      continuing = true;
      if (!visitor.Piece(LinePiece{offset, data, start, 0, false})) return;
    }
    std::memmove(data, data + start, filled - start);
    filled -= start;
  }
}

}  // namespace vantrel
