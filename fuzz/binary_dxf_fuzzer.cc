// Walks arbitrary bytes as a binary DXF file and holds the outcome against the plain walk: the
// same pairs at the same offsets, or the same damage at the same byte, however the bytes are fed
// in pieces; every value's text read back against a plain decoding; and a collapse done block by
// block, as a save does it, equal to the file with the plain walk's replaced doubles written in;
// and the load's count, made in two halves at once, equal to the count of one walk, its notes to
// the plain walk's replaced doubles. The input is taken after the sentinel unless it starts with
// one, and also as it is.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/binary/binary_count.h"
#include "conversion/binary/binary_dxf.h"
#include "conversion/collapse_pass.h"
#include "conversion/errors.h"
#include "conversion/files/input_file.h"
#include "conversion/line_list.h"
#include "conversion/shapes/collapse_report.h"
#include "fuzz/plain.h"
#include "tests/binary_collapse_in_block.h"

namespace vantrel::fuzz {
namespace {

constexpr std::string_view kName = "in.dxf";

// What one walk gave. When the walk throws, pairs holds those reported before the damage, while
// count, eof_end and width keep their defaults.
struct Outcome {
  std::vector<BinaryPair> pairs;
  std::optional<std::string> error;
  std::int64_t count = 0;
  std::uint64_t eof_end = 0;
  BinaryCodeWidth width = BinaryCodeWidth::kUnknown;
};

// Walks |file| in pieces whose sizes cycle through |pieces|.
Outcome WalkInPieces(std::string_view file, const std::vector<std::size_t>& pieces) {
  Outcome outcome;
  BinaryDxfWalker walker{std::string(kName)};
  try {
    std::size_t at = 0;
    for (std::size_t k = 0; at < file.size(); ++k) {
      std::size_t size = std::min(pieces[k % pieces.size()], file.size() - at);
      walker.Feed(file.data() + at, size,
                  [&](const BinaryPair& pair) { outcome.pairs.push_back(pair); });
      at += size;
      // The offset must count every byte fed, even when a piece ends in the middle of a pair.
      VANTREL_FUZZ_CHECK(walker.offset() == at, "offset " + std::to_string(walker.offset()) +
                                                    " after feeding " + std::to_string(at));
    }
    // Called inside the try, so that an error raised only at the end of the input becomes part of
    // the outcome like one raised by Feed.
    walker.Finish();
    outcome.count = walker.pairs();
    outcome.eof_end = walker.eof_end();
    outcome.width = walker.width();
  } catch (const EReadError& error) {
    outcome.error = error.Message();
  }
  return outcome;
}

std::string Describe(const BinaryPair& p) {
  return "(" + std::to_string(p.code) + ") #" + std::to_string(p.index) + " at " +
         std::to_string(p.offset) + "/" + std::to_string(p.value_offset) + "-" +
         std::to_string(p.end);
}

void CheckAgainstPlain(std::string_view file, const PlainBinaryWalk& plain, const Outcome& got,
                       const std::string& how) {
  // The pairs both walks have are compared before the totals, so that a failure names the first
  // pair that differs rather than just two unequal counts.
  std::size_t n = std::min(plain.pairs.size(), got.pairs.size());
  for (std::size_t i = 0; i < n; ++i) {
    const PlainBinaryPair& want = plain.pairs[i];
    const BinaryPair& p = got.pairs[i];
    VANTREL_FUZZ_CHECK(p.code == want.code && p.offset == want.offset &&
                           p.value_offset == want.value_offset && p.end == want.end &&
                           p.index == static_cast<std::int64_t>(i),
                       how + ": pair " + Describe(p) + ", expected (" + std::to_string(want.code) +
                           ") at " + std::to_string(want.offset) + "/" +
                           std::to_string(want.value_offset) + "-" + std::to_string(want.end));
  }
  VANTREL_FUZZ_CHECK(got.pairs.size() == plain.pairs.size(),
                     how + ": " + std::to_string(got.pairs.size()) + " pairs, expected " +
                         std::to_string(plain.pairs.size()) + " in " + Escaped(file));
  // For a damaged file the message must name the same byte. The checks after this block are
  // skipped because the walk threw before it set count, eof_end and width.
  if (plain.damaged_at) {
    std::string want =
        "Damaged binary DXF file in.dxf at byte " + std::to_string(*plain.damaged_at);
    VANTREL_FUZZ_CHECK(got.error == want, how + ": " + (got.error ? *got.error : "no error") +
                                              ", expected " + want + " in " + Escaped(file));
    return;
  }
  VANTREL_FUZZ_CHECK(!got.error, how + ": unexpected " + got.error.value_or(""));
  // The end of the last plain pair is the expected EOF end, so an undamaged plain walk must hold
  // at least one pair.
  VANTREL_FUZZ_CHECK(got.count == static_cast<std::int64_t>(plain.pairs.size()) &&
                         got.eof_end == plain.pairs.back().end,
                     how + ": count or EOF end wrong");
  BinaryCodeWidth want_width =
      plain.width == 1 ? BinaryCodeWidth::kOneByte : BinaryCodeWidth::kTwoBytes;
  VANTREL_FUZZ_CHECK(got.width == want_width, how + ": wrong code width");
}

// The text of each value, against a plain decoding of its bytes.
void CheckTexts(std::string_view file, const std::vector<BinaryPair>& pairs) {
  for (const BinaryPair& p : pairs) {
    int size = PlainBinaryValueSize(p.code);
    // A negative size means one byte stands before the value and is skipped; size 0 means one byte
    // closes it and is dropped. For a value from 100 to 104, the first case reads bytes 101 to 103
    // and the second 100 to 102.
    std::size_t first = p.value_offset + (size < 0 ? 1 : 0);
    std::size_t last = p.end - (size == 0 ? 1 : 0);
    std::string_view bytes = file.substr(first, last - first);
    std::string text = BinaryValueText(p.kind, bytes);
    std::uint64_t raw = 0;
    // Puts the bytes together lowest first: 34 12 gives 0x1234. Stopping at 8 bytes keeps the
    // shift below 64, since text and chunks can be longer.
    for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) {
      raw |= std::uint64_t{static_cast<std::uint8_t>(bytes[i])} << (8 * i);
    }
    std::string want;
    if (size == 0) {
      want = std::string(bytes);
    } else if (size < 0) {
      for (char c : bytes) {
        // Room for two digits and the closing null. The cast below keeps a byte such as 0xFF from
        // being widened as a negative number and printed with more digits.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<std::uint8_t>(c));
        want += hex;
      }
    } else if (p.kind == BinaryValueKind::kDouble) {
      double value = std::bit_cast<double>(raw);
      double back = std::strtod(text.c_str(), nullptr);
      // Comparing bits rather than values tells -0.0 from 0.0 and demands that the text carry full
      // precision. A NaN need only read back as some NaN, as its text need not keep the exact
      // bits.
      bool same = std::isnan(value) ? std::isnan(back) : std::bit_cast<std::uint64_t>(back) == raw;
      VANTREL_FUZZ_CHECK(same, "double " + text + " does not read back, " + Describe(p));
      continue;
    } else if (size == 1) {
      // Single bytes are unsigned here, so 0xFF reads as 255, unlike the wider integers below.
      want = std::to_string(raw);
    } else {
      // Sign-extend from the value's size.
      int bits = 8 * size;
      // Moves the value's sign bit to the top and back down. For the two bytes FE FF, raw is
      // 0xFFFE; shifted left by 48 and right by 48 as a signed number it gives -2.
      std::int64_t value = bits == 64
                               ? static_cast<std::int64_t>(raw)
                               : static_cast<std::int64_t>(raw << (64 - bits)) >> (64 - bits);
      want = std::to_string(value);
    }
    VANTREL_FUZZ_CHECK(text == want, "value text " + Escaped(text) + ", expected " + Escaped(want) +
                                         ", " + Describe(p));
  }
}

// Collapses |file| block by block as a save does, keeping one block back.
std::string CollapseInBlocks(std::string_view file, std::size_t block_size) {
  BinaryDxfWalker walker{std::string(kName)};
  std::string out, previous, current;
  std::uint64_t previous_offset = 0;
  for (std::size_t at = 0; at < file.size(); at += block_size) {
    current = std::string(file.substr(at, block_size));
    // A pair is reported while the block that completes it is fed, so its value may have begun in
    // the block before. Both are therefore patched, each with its own file offset. With blocks of
    // at least 8 bytes, a double never touches more than two.
    walker.Feed(current.data(), current.size(), [&](const BinaryPair& pair) {
      CollapsePairInBlock(pair, previous_offset, previous);
      CollapsePairInBlock(pair, at, current);
    });
    // The previous block can go out only now, after the pairs ending in the current one have been
    // applied to it. On the first turn it is empty and adds nothing.
    out += previous;
    previous.swap(current);
    // Must move together with the swap, or the next pairs would be patched at the wrong place in
    // the held block.
    previous_offset = at;
  }
  // The last block is still held when the loop ends.
  return out + previous;
}

void CheckCollapse(std::string_view file, const PlainBinaryWalk& plain, std::size_t block) {
  std::string want(file);
  for (const PlainBinaryPair& p : plain.pairs) {
    std::optional<std::string> replacement = PlainReplacement(p.code);
    if (!replacement) continue;
    // 0.0 and 1.0 as little-endian doubles.
    std::string bytes(8, '\0');
    // The length is given because the literal starts with a null byte, where a string built from
    // the pointer alone would end.
    if (*replacement == "1.0") bytes = std::string("\0\0\0\0\0\0\xf0\x3f", 8);
    // Eight bytes replace eight, so the offsets of the pairs that follow stay right.
    want.replace(p.value_offset, 8, bytes);
  }
  std::string got = CollapseInBlocks(file, block);
  VANTREL_FUZZ_CHECK(got == want, "collapse in blocks of " + std::to_string(block) +
                                      " differs from the plain one for " + Escaped(file));
}

// The load's count, by one walk or in two halves: the pairs and notes, or the error's text.
std::string CountOutcome(InputFile& input, bool in_halves) {
  // These must be the codes for which PlainReplacement gives a text, because CheckCount builds the
  // expected notes from that function.
  static constexpr std::int32_t kNoted[] = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 210, 220, 230};
  try {
    // With 1 even a tiny input is counted in halves; with UINT64_MAX it stays one walk.
    BinaryCount count = CountBinaryPairs(input, kNoted, in_halves ? 1 : UINT64_MAX);
    std::string out = std::to_string(count.pairs) + " pairs;";
    ValueNotes::Reader notes(count.notes);
    while (std::optional<ValueNotes::Reader::Note> note = notes.Next()) {
      // Notes are written in reading order, as in "3 pairs; 30@120 210@140", so comparing two
      // strings also compares the order of the notes.
      out += " " + std::to_string(note->code) + "@" + std::to_string(note->offset);
    }
    return out;
  } catch (const EReadError& error) {
    return error.Message();
  }
}

void CheckCount(std::string_view file, const PlainBinaryWalk& plain) {
  std::unique_ptr<InputFile> input = Route(file).Input(std::string(kName), file);
  const std::string one_walk = CountOutcome(*input, false);
  const std::string halves = CountOutcome(*input, true);
  // Compared for damaged files too: both ways must then give the same error message.
  VANTREL_FUZZ_CHECK(halves == one_walk, "count in halves: " + halves + "\none walk: " + one_walk +
                                             "\nof " + Escaped(file));
  // A damaged file yields only a message, with no count or notes to hold against the plain walk.
  if (plain.damaged_at) return;
  std::string want = std::to_string(plain.pairs.size()) + " pairs;";
  for (const PlainBinaryPair& p : plain.pairs) {
    if (PlainReplacement(p.code)) {
      // A note carries the offset where the pair starts, at its group code, not that of its value.
      want += " " + std::to_string(p.code) + "@" + std::to_string(p.offset);
    }
  }
  VANTREL_FUZZ_CHECK(one_walk == want, "count: " + one_walk + "\nexpected: " + want);
}

// The shape-keeping save that hands the record stage only the records the count noted writes
// and reports what handing it every record does.
void CheckStagedSave(std::string_view file) {
  LineList list;
  list.LoadFromText(file);
  // The list is collapsed once, before either save, so both saves start from the same lines.
  CollapseLines(list, [](std::int64_t, std::int64_t) {});
  for (bool keep_shapes : {false, true}) {
    CollapseReport noted_report;
    CollapseReport whole_report;
    MemoryOutput noted;
    // The two saves differ only in the kind of output and the report they fill, so the output is
    // what decides how records reach the stage.
    list.SaveTo(noted, ShapeOptions{keep_shapes, &noted_report});
    OneWayOutput whole;
    list.SaveTo(whole, ShapeOptions{keep_shapes, &whole_report});
    VANTREL_FUZZ_CHECK(noted.bytes() == whole.bytes,
                       "the noted records saved otherwise than all records");
    // Equal bytes do not prove equal reports, so the counts are compared separately. Both reports
    // are made anew on each turn and cannot carry over from the other setting.
    VANTREL_FUZZ_CHECK(noted_report.groups == whole_report.groups &&
                           noted_report.OffPlane() == whole_report.OffPlane() &&
                           noted_report.NotKept() == whole_report.NotKept(),
                       "the noted records reported otherwise than all records");
  }
}

void CheckFile(std::string_view file, std::size_t seed) {
  PlainBinaryWalk plain = PlainWalkBinary(file);
  // A piece size larger than the file feeds it in a single call.
  Outcome whole = WalkInPieces(file, {file.size() + 1});
  CheckAgainstPlain(file, plain, whole, "whole");
  // Single bytes split every group code and value longer than one byte, so the walker must carry
  // its state across calls.
  Outcome bytes = WalkInPieces(file, {1});
  CheckAgainstPlain(file, plain, bytes, "byte by byte");
  // Adding 1 keeps the seeded sizes above zero. A seed of 20 gives pieces of 8, 2, 7, 3 and 64
  // bytes, repeated until the file ends.
  Outcome mixed = WalkInPieces(file, {seed % 13 + 1, 2, seed % 7 + 1, 3, 64});
  CheckAgainstPlain(file, plain, mixed, "mixed pieces");
  // One walk's pairs are enough, as all three have matched the plain walk by now. For a damaged
  // file this still covers the pairs before the damage.
  CheckTexts(file, whole.pairs);
  // Blocks run from 8 to 64 bytes, the lower bound being what CollapseInBlocks needs. A seed of
  // 100 gives 51.
  if (!plain.damaged_at) CheckCollapse(file, plain, 8 + seed % 57);
  CheckCount(file, plain);
  // Left out for damaged files because this check loads the file without catching a read error.
  if (!plain.damaged_at) CheckStagedSave(file);
}

}  // namespace
}  // namespace vantrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel;
  using namespace vantrel::fuzz;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Taken from the input alone, so that a failing input fails the same way when run again. Empty
  // input has no last byte to read and gets 0.
  std::size_t seed = size == 0 ? 0 : static_cast<std::uint8_t>(input.back()) + size;
  if (StartsWithBinaryDxfSentinel(input)) {
    CheckFile(input, seed);
  } else {
    // With the sentinel put in front, arbitrary bytes get as far as being read as pairs; the bare
    // input then tests how its absence is reported.
    CheckFile(std::string(kBinaryDxfSentinel) + std::string(input), seed);
    CheckFile(input, seed);
  }
  return 0;
}
