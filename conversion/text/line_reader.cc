#include "conversion/text/line_reader.h"

#include "conversion/read_progress.h"

namespace vantrel {

namespace {

// Counts the line ends a 64-byte block at a time, and picks out one end bit by bit only in the
// blocks that hold the break before a marked line. |Isa| gives the instructions to do it with.
template <typename Isa>
[[gnu::always_inline]] inline TextShape Measure(InputFile& file) {
  TextShape shape;
  const std::size_t block_size = ReadBlockSizeFor(file.size());
  auto buffer = std::make_unique_for_overwrite<char[]>(block_size + kBufferPadding);
  char* const data = buffer.get();
  std::uint64_t ends = 0;  // line ends before the current block
  bool prev_cr = false;
  char last = '\n';
  for (;;) {
    std::size_t got = file.ReadAt(shape.size, data, block_size);
    bool zero_byte = false;
    if (const void* nul = std::memchr(data, 0, got)) {
      got = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
      zero_byte = true;
    }
    std::memset(data + got, 0, kBufferPadding);
    for (std::size_t block = 0; block < got; block += 64) {
      std::uint64_t block_ends = Isa::Scan(data + block, prev_cr).ends;
      auto here = static_cast<std::uint64_t>(Isa::PopCount(block_ends));
      // Line k * kLinesPerMark follows end number k * kLinesPerMark - 1, counting from 0.
      for (std::uint64_t wanted = (shape.marks.size() + 1) * TextShape::kLinesPerMark - 1;
           wanted < ends + here; wanted += TextShape::kLinesPerMark) {
        int bit = SelectBit(block_ends, static_cast<int>(wanted - ends));
        shape.marks.push_back(shape.size + block + static_cast<std::size_t>(bit));
      }
      ends += here;
    }
    if (got > 0) last = data[got - 1];
    shape.size += got;
    ReadProgress::Report(shape.size, file.size());
    if (zero_byte || got < block_size) break;
  }
  bool unterminated = last != '\r' && last != '\n';
  shape.count = static_cast<std::int64_t>(ends + unterminated);
  return shape;
}

}  // namespace

TextShape MeasureText(InputFile& file) {
  return WithBestScan([&](auto isa) { return Measure<decltype(isa)>(file); });
}

}  // namespace vantrel
