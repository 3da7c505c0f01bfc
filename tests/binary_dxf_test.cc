/*
 * Checks the reading, counting and collapsing of binary DXF files, mostly on files that
 * BinaryDxfWriter builds in memory and on a few corpus drawings. WalkInPieces and CollapseInBlocks
 * drive a BinaryDxfWalker over a file cut at chosen sizes, and the tests demand the same result
 * wherever the cuts fall. Expected pairs come from the sample tables, from PairStarts, which steps
 * through a file without the walker, or from stored reference files. The counting tests compare a
 * count in two halves with a single walk, through the text that Outcome makes of either.
 */
#include "conversion/binary/binary_dxf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "binary_collapse_in_block.h"
#include "binary_dxf_writer.h"
#include "conversion/binary/binary_count.h"
#include "conversion/binary/value_notes.h"
#include "conversion/errors.h"
#include "conversion/files/input_file.h"
#include "conversion/read_progress.h"
#include "conversion/work_beat.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::BinaryDxfWriter;
using testing::ReadBytes;
using K = BinaryValueKind;
using W = BinaryCodeWidth;

const std::string kCorpus = std::string(VANTREL_TEST_DATA) + "/corpus/";

// A pair as a walk reports it, with its value's text.
struct Walked {
  std::int32_t code;
  K kind;
  std::uint64_t offset;
  std::uint64_t value_offset;
  // One past the pair's last byte, a string's closing zero included, so it is also where the next
  // pair starts.
  std::uint64_t end;
  std::int64_t index;
  std::string text;
  bool operator==(const Walked&) const = default;
};

// GoogleTest prints the pairs of a failed comparison through this operator.
std::ostream& operator<<(std::ostream& out, const Walked& p) {
  return out << "#" << p.index << " (" << p.code << ", \"" << p.text << "\") at " << p.offset << "/"
             << p.value_offset << "-" << p.end;
}

// The value's bytes: without a string's zero byte or a chunk's length byte.
std::string_view ValueBytes(std::string_view file, const BinaryPair& pair) {
  // A chunk's value_offset points at its length byte and a string's end lies past its zero, so
  // each kind loses one byte at a different side; the fixed-size kinds lose none.
  std::uint64_t first = pair.value_offset + (pair.kind == K::kChunk ? 1 : 0);
  std::uint64_t last = pair.end - (pair.kind == K::kString ? 1 : 0);
  return file.substr(first, last - first);
}

struct Walk {
  std::vector<Walked> pairs;
  std::int64_t count;
  // One past the EOF pair's zero byte, while offset also counts the bytes fed after it.
  std::uint64_t eof_end;
  W width;
  std::uint64_t offset;
};

// Walks |file| fed in pieces of |piece| bytes and finishes the walk.
Walk WalkInPieces(const std::string& file, std::size_t piece, const std::string& name = "a.dxf") {
  BinaryDxfWalker walker(name);
  Walk walk;
  for (std::size_t at = 0; at < file.size(); at += piece) {
    // The text is cut from the whole file by the pair's file offsets, since a value may have begun
    // in an earlier piece than the one being fed.
    walker.Feed(file.data() + at, std::min(piece, file.size() - at), [&](const BinaryPair& p) {
      walk.pairs.push_back({p.code, p.kind, p.offset, p.value_offset, p.end, p.index,
                            BinaryValueText(p.kind, ValueBytes(file, p))});
    });
  }
  // Finish follows the last piece, before the results are read. Damage leaves this function as an
  // EReadError, from whichever call meets it.
  walker.Finish();
  walk.count = walker.pairs();
  walk.eof_end = walker.eof_end();
  walk.width = walker.width();
  walk.offset = walker.offset();
  return walk;
}

// Collapses |file| as a save does: block by block, keeping the previous block until the next
// one has been fed, since a value may begin in it. Blocks hold 8 bytes or more.
std::string CollapseInBlocks(const std::string& file, std::size_t block_size) {
  BinaryDxfWalker walker("a.dxf");
  std::string out;
  // The previous block is held back from the output until the current one has been walked. In the
  // first round it is empty and adds nothing.
  std::string previous, current;
  std::uint64_t previous_offset = 0;
  for (std::size_t at = 0; at < file.size(); at += block_size) {
    current = file.substr(at, block_size);
    // A pair is reported once its last byte is fed, so its value may lie in either block and is
    // offered to both. With blocks of 8, a double at offset 30 has two bytes in the block at 24
    // and six in the block at 32.
    walker.Feed(current.data(), current.size(), [&](const BinaryPair& pair) {
      CollapsePairInBlock(pair, previous_offset, previous);
      CollapsePairInBlock(pair, at, current);
    });
    out += previous;
    // The swap makes the block just walked the next round's previous one; what lands in current is
    // overwritten by the next substr.
    previous.swap(current);
    previous_offset = at;
  }
  walker.Finish();
  // The last block has not been appended yet when the loop ends.
  return out + previous;
}

// One pair of every kind, with the text the walk must give its value.
struct Sample {
  std::int32_t code;
  // What the walk must report. The writer is given the code and the text alone.
  K kind;
  std::string text;
};

// Writes the samples between (0, "SECTION") and (0, "EOF"); with |escaped|, every code after the
// first through the escape of one-byte codes.
std::string SampleFile(W width, const std::vector<Sample>& samples, std::string after_eof = "",
                       bool escaped = false) {
  BinaryDxfWriter writer(width);
  // The first code is written before the escape is switched on, so it stays in its plain form in
  // every file; the EOF pair's code is escaped along with the samples'.
  writer.String(0, "SECTION").EscapeCodes(escaped);
  for (const Sample& s : samples) writer.FromText(s.code, s.text);
  return writer.Eof().Raw(after_eof).bytes();
}

// The integers stand at the limits of their types, and the 510 digits under 311 make 255 bytes,
// the most a length byte can count. The list is written in both code widths, so the text after
// $ACADVER has to pass in both, which a real version number would not.
const std::vector<Sample> kEverySample = {
    {2, K::kString, "HEADER"},
    {9, K::kString, "$ACADVER"},
    {1, K::kString, ""},  // not a version: checked by nothing
    {10, K::kDouble, "0.1"},
    {30, K::kDouble, "-1.5e+300"},
    {59, K::kDouble, "-0"},
    {62, K::kInt16, "-32768"},
    {70, K::kInt16, "32767"},
    {90, K::kInt32, "-2147483648"},
    {160, K::kInt64, "-9223372036854775808"},
    {169, K::kInt64, "9223372036854775807"},
    {210, K::kDouble, "1e-320"},  // subnormal
    {230, K::kDouble, "-1"},
    {254, K::kString, "code 254 fits one byte"},
    {255, K::kString, "code 255 needs the escape"},
    {290, K::kByte, "255"},
    {299, K::kByte, "0"},
    {310, K::kChunk, ""},
    {311, K::kChunk, std::string(510, 'F')},
    {319, K::kChunk, "00FF7F80"},
    {420, K::kInt32, "16777215"},
    {999, K::kString, "\xe4\xf6\xfc \xa0 \xff\x80"},  // high bytes, a no-break space
    {1000, K::kString, ""},
    {1004, K::kChunk, "0D0A00"},
    {1010, K::kDouble, "12345.678"},
    {1071, K::kInt32, "2147483647"},
    {-5, K::kString, "a negative code"},
    {5000, K::kString, "a code above the table"},
    {0, K::kString, "EOFX"},  // not the end
    {1, K::kString, "EOF"},   // nor is this
};

TEST(BinaryValueKindTest, CodeRangesAndTheirNeighbours) {
  // The first and last codes of each range, with the codes just outside them in the string row. A
  // range moved by one therefore shows up on one side or the other.
  const std::vector<std::pair<std::vector<std::int32_t>, K>> table = {
      {{10, 59, 110, 149, 210, 239, 460, 469, 1010, 1059}, K::kDouble},
      {{60, 79, 170, 179, 270, 289, 370, 389, 400, 409, 1060, 1070}, K::kInt16},
      {{90, 99, 420, 429, 440, 459, 1071}, K::kInt32},
      {{160, 169}, K::kInt64},
      {{290, 299}, K::kByte},
      {{310, 319, 1004}, K::kChunk},
      {{-1,  0,   9,   80,  89,  100, 109, 150, 159, 180,  209,  240,  269,  300,   309,   320,
        369, 390, 399, 410, 419, 430, 439, 470, 999, 1003, 1005, 1009, 1072, 32767, -32768},
       K::kString},
  };
  for (const auto& [codes, kind] : table) {
    for (std::int32_t code : codes) {
      EXPECT_EQ(BinaryValueKindOf(code), kind) << code;
    }
  }
}

TEST(BinaryValueTextTest, AsAnAsciiFileWritesIt) {
  // Lays out the lowest |size| bytes of a value with the least significant first, whatever the
  // byte order of the machine running the test. The bytes 01 02 03 04 below are thus 0x04030201,
  // or 67305985.
  auto little = [](std::uint64_t value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
  };
  // Literals that hold a zero byte are given with their length, since a string built from the bare
  // literal would stop at the zero. The bytes FF FF as an Int16 read as -1, while a single FF byte
  // reads as 255: the byte kind is unsigned.
  const struct {
    K kind;
    std::string bytes;
    std::string text;
  } cases[] = {
      {K::kDouble, little(std::bit_cast<std::uint64_t>(0.1), 8), "0.1"},
      {K::kDouble, little(std::bit_cast<std::uint64_t>(1.0), 8), "1"},
      {K::kDouble, little(std::bit_cast<std::uint64_t>(-2.5e-7), 8), "-2.5e-07"},
      {K::kDouble, little(std::bit_cast<std::uint64_t>(1e21), 8), "1e+21"},
      {K::kInt16, "\xff\xff", "-1"},
      {K::kInt16, std::string("\x00\x80", 2), "-32768"},
      {K::kInt32, "\x01\x02\x03\x04", "67305985"},
      {K::kInt64, little(0x8000000000000000u, 8), "-9223372036854775808"},
      {K::kByte, "\xff", "255"},
      {K::kChunk, "", ""},
      {K::kChunk, std::string("\x00\xab\x7f", 3), "00AB7F"},
      {K::kString, "", ""},
      {K::kString, "caf\xe9 \xff", "caf\xe9 \xff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BinaryValueText(c.kind, c.bytes), c.text) << c.text;
  }
}

// The forms of group codes: one byte, or 255 and two bytes even for the codes below 255 (as some
// writers do), or two bytes.
const struct CodeForm {
  const char* name;
  W width;
  bool escaped;
} kCodeForms[] = {
    {"one-byte codes", W::kOneByte, false},
    {"one-byte codes, every one escaped", W::kOneByte, true},
    {"two-byte codes", W::kTwoBytes, false},
};

TEST(BinaryDxfWalkerTest, EveryKindInEveryFormOfCodes) {
  for (const CodeForm& form : kCodeForms) {
    SCOPED_TRACE(form.name);
    const W width = form.width;
    std::string file = SampleFile(width, kEverySample, "", form.escaped);
    Walk walk = WalkInPieces(file, file.size());
    // The two extra pairs are the SECTION pair in front and the EOF pair at the back, which is
    // also why sample i - 1 belongs to pair i below.
    ASSERT_EQ(walk.pairs.size(), kEverySample.size() + 2);
    EXPECT_EQ(walk.width, width);
    EXPECT_EQ(walk.count, static_cast<std::int64_t>(kEverySample.size() + 2));
    EXPECT_EQ(walk.eof_end, file.size());
    EXPECT_EQ(walk.pairs.front().text, "SECTION");
    EXPECT_EQ(walk.pairs.back().text, "EOF");

    // Follows the offsets by hand from the end of the sentinel. Each pair must start where the
    // last one ended, so a byte skipped or read twice fails here even when codes and texts come
    // out right.
    std::uint64_t at = kBinaryDxfSentinel.size();
    for (std::size_t i = 0; i < walk.pairs.size(); ++i) {
      const Walked& p = walk.pairs[i];
      SCOPED_TRACE(::testing::Message() << p);
      if (i > 0 && i <= kEverySample.size()) {
        const Sample& s = kEverySample[i - 1];
        EXPECT_EQ(p.code, s.code);
        EXPECT_EQ(p.kind, s.kind);
        EXPECT_EQ(p.text, s.text);
      }
      // Offsets chain up, and the code takes as many bytes as its form asks.
      bool escaped =
          width == W::kOneByte && (p.code < 0 || p.code >= 255 || (form.escaped && i > 0));
      // One byte holds the codes 0 to 254. The byte 255 announces two more, so code 254 takes one
      // byte and code 255 takes three; the SECTION pair's 0 stays at one byte even in the escaped
      // form.
      std::uint64_t code_size = width == W::kTwoBytes ? 2 : escaped ? 3 : 1;
      EXPECT_EQ(p.offset, at);
      EXPECT_EQ(p.value_offset, at + code_size);
      EXPECT_EQ(p.index, static_cast<std::int64_t>(i));
      at = p.end;
    }
  }
}

TEST(BinaryDxfWalkerTest, AnySplitIntoPiecesWalksAlike) {
  for (const CodeForm& form : kCodeForms) {
    SCOPED_TRACE(form.name);
    std::string file =
        SampleFile(form.width, kEverySample, "trash \x01\x02 after EOF", form.escaped);
    Walk whole = WalkInPieces(file, file.size());
    // The walker's offset goes on counting through the bytes after EOF.
    ASSERT_EQ(whole.offset, file.size());
    // Every piece size up to the whole file is tried, so that cuts fall inside codes, values,
    // length bytes and the EOF pair. Pieces of one byte cut at every place there is.
    for (std::size_t piece = 1; piece <= file.size(); ++piece) {
      Walk split = WalkInPieces(file, piece);
      ASSERT_EQ(split.pairs, whole.pairs) << "pieces of " << piece;
      ASSERT_EQ(split.eof_end, whole.eof_end);
      ASSERT_EQ(split.offset, file.size());
    }
  }
}

// A long file of two-byte codes with pairs of every kind in a random order, for the walk's fast
// path, which walks stretches of a piece from guessed starts: strings of any length up to well
// past what it reads at one look, chunks and code 9 (both left to the general path), values
// that hold zero bytes and the bytes of an EOF pair, and a run of pairs that a walk started
// at the wrong byte follows in the wrong step for good.
std::string LongTwoByteFile(std::uint32_t seed, bool with_version = true) {
  // A seed gives the same file on each call within one build. Between compilers the bytes may
  // differ, as some calls below draw two numbers in arguments whose order of evaluation is
  // unspecified, so tests should derive their expectations from the file and not store them.
  std::mt19937 random(seed);
  auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  auto text = [&](std::size_t size) {
    std::string t;
    // Bytes run from 1 to 255. A zero would end a string early and turn the rest of it into pairs.
    for (std::size_t i = 0; i < size; ++i) t += static_cast<char>(1 + below(255));
    return t;
  };
  BinaryDxfWriter writer(W::kTwoBytes);
  writer.String(0, "SECTION");
  if (with_version) writer.String(9, "$ACADVER").String(1, "AC1015");
  // Two bytes of code 0, the letters and the closing zero; the length is given because the literal
  // starts with zeros.
  const std::string eof_bytes("\0\0EOF\0", 6);
  for (int i = 0; i < 40000; ++i) {
    switch (below(16)) {
      case 0:
      case 1:
      case 2:
        writer.Double(10 + 10 * static_cast<std::int32_t>(below(3)), (random() % 2001) / 8.0);
        break;
      case 3:
        writer.Code(30).Raw(below(2) ? std::string(8, '\0') : eof_bytes + "\x01\x02");
        // Both alternatives are exactly 8 bytes, the size of a double: all zeros, or the six bytes
        // of an EOF pair and two more. A search for those bytes would stop here, while a walk in
        // step passes over them as a value.
        break;
      case 4:
        writer.Int16(70, static_cast<std::int16_t>(below(65536)));
        writer.Int32(90, static_cast<std::int32_t>(random()));
        break;
      case 5:
        // The shift clears the lowest 20 bits, so the value's first two bytes are zeros.
        writer.Int64(160, static_cast<std::int64_t>(random()) << 20);
        writer.Byte(290, static_cast<std::uint8_t>(below(256)));
        break;
      case 6: {
        std::string data = text(below(256));
        // One zero inside the data shows whether a chunk is measured by its length byte or wrongly
        // ended at a zero. The test for empty data also keeps below from dividing by 0.
        if (!data.empty()) data[below(static_cast<std::uint32_t>(data.size()))] = '\0';
        writer.Chunk(below(2) ? 310 : 1004, data);
        break;
      }
      case 7:
        // The name is not $ACADVER, so the string pairs that follow are not checked as versions.
        writer.String(9, "$NAME" + text(below(4)));
        break;
      case 8:
        // EOFX has the right code and the right first letters but no zero after them, so the walk
        // has to go on.
        writer.String(0, below(2) ? "EOFX" : "LINE");
        break;
      case 9:
        writer.String(1, text(50 + below(80)));  // around the length one look covers
        break;
      case 10:
        // Codes outside the table, on either side of it, read as strings.
        writer.String(static_cast<std::int32_t>(below(2) ? 5000 : -5), text(below(8)));
        break;
      // The values 11 to 15 land here, so about five rounds in sixteen write a plain string.
      default: {
        static constexpr std::int32_t kStringCodes[] = {2, 5, 8, 100, 102, 330, 410, 999, 1000};
        writer.String(kStringCodes[below(std::size(kStringCodes))], text(below(24)));
      }
    }
    if (i == 20000) {
      // Doubles whose bytes read as the same code from any even byte.
      for (int j = 0; j < 3000; ++j)
        writer.Code(10).Raw(std::string("\x0a\0\x0a\0\x0a\0\x0a\0", 8));
    }
  }
  return writer.Eof().bytes();
}

// The pair starts of a whole file of two-byte codes, taken one after another by the kinds'
// sizes alone, up to and including the EOF pair.
std::vector<std::uint64_t> PairStarts(const std::string& file) {
  std::vector<std::uint64_t> starts;
  std::uint64_t at = kBinaryDxfSentinel.size();
  for (;;) {
    starts.push_back(at);
    // The bytes are made unsigned before they are joined, or a byte above 7F would spread its sign
    // over the other one. The cast to 16 bits then restores negative codes: FB FF becomes -5.
    auto code = static_cast<std::int16_t>(static_cast<std::uint8_t>(file[at]) |
                                          static_cast<std::uint8_t>(file[at + 1]) << 8);
    std::uint64_t value = at + 2;
    switch (BinaryValueKindOf(code)) {
      case K::kString:
        at = file.find('\0', value) + 1;
        break;
      case K::kChunk:
        // The length byte itself and as many bytes as it says; an empty chunk advances by one.
        at = value + 1 + static_cast<std::uint8_t>(file[value]);
        break;
      default:
        at = value + kFixedValueSize[static_cast<std::size_t>(BinaryValueKindOf(code))];
    }
    // Four bytes are compared, the zero included, so EOFX does not end the loop. The start of the
    // EOF pair is already in the list by now, and anything after that pair is left alone.
    if (code == 0 && file.compare(value, 4, std::string("EOF\0", 4)) == 0) break;
  }
  return starts;
}

TEST(BinaryDxfWalkerTest, LongFilesWalkAsPairByPair) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const std::string file = LongTwoByteFile(seed);
    const std::vector<std::uint64_t> starts = PairStarts(file);
    // The whole file at once, then two odd piece sizes, whose cuts fall at changing places within
    // the pairs.
    for (std::size_t piece : {file.size(), std::size_t{65536 + 7}, std::size_t{4099}}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", pieces of " << piece);
      Walk walk = WalkInPieces(file, piece);
      ASSERT_EQ(walk.pairs.size(), starts.size());
      for (std::size_t i = 0; i < starts.size(); ++i) {
        ASSERT_EQ(walk.pairs[i].offset, starts[i]) << walk.pairs[i];
        // Each pair must end where the next starts and the last at the end of the file, which
        // leaves no byte outside a pair.
        ASSERT_EQ(walk.pairs[i].end, i + 1 < starts.size() ? starts[i + 1] : file.size());
      }
    }
  }
}

TEST(ValueNotesTest, ReadBackInOrderWithinTheirBudget) {
  const std::int32_t codes[] = {30, 38, 39, 210, 220, 230};
  ValueNotes notes(codes, 1000, ValueNotes::BudgetFor(1000));
  // The offsets rise, as a walk would find them, and jump from 1000 to 2^40 so that a very large
  // gap has to survive the notes as well as gaps of ten bytes.
  const std::vector<std::pair<std::uint64_t, std::int32_t>> added = {
      {24, 30},
      {34, 230},
      {44, 39},
      {1000, 38},
      {std::uint64_t{1} << 40, 210},
      {(std::uint64_t{1} << 40) + 10, 220}};
  for (const auto& [offset, code] : added) notes.Add(offset, *notes.Which(code));
  // Code 10 is not among the codes given to the notes, so there is nothing to pass to Add for it.
  EXPECT_FALSE(notes.Which(10));
  ASSERT_TRUE(notes.kept());
  ValueNotes::Reader reader(notes);
  for (const auto& [offset, code] : added) {
    std::optional<ValueNotes::Reader::Note> note = reader.Next();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->offset, offset);
    EXPECT_EQ(note->code, code);
  }
  EXPECT_FALSE(reader.Next());

  // Notes of a later part, from a given offset on, join them in order.
  ValueNotes later(codes, 1000, ValueNotes::BudgetFor(1000));
  const std::uint64_t from = (std::uint64_t{1} << 41) + 20;
  // The first of the three lies before |from| and must be dropped by AddFrom; the other two must
  // be kept.
  for (std::uint64_t offset : {from - 10, from, from + 10}) later.Add(offset, *later.Which(38));
  notes.AddFrom(later, from);
  // A fresh reader starts from the first note again, so the six earlier ones are read past before
  // the joined ones are compared.
  ValueNotes::Reader joined(notes);
  for (std::size_t i = 0; i < added.size(); ++i) ASSERT_TRUE(joined.Next());
  for (std::uint64_t offset : {from, from + 10}) {
    std::optional<ValueNotes::Reader::Note> note = joined.Next();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->offset, offset);
    EXPECT_EQ(note->code, 38);
  }
  EXPECT_FALSE(joined.Next());

  // 32 MiB and 1 % of the file: a drawing of 200 MiB whose every ten bytes were a noted value
  // would need 40 MiB, and keeps no notes.
  const std::uint64_t size = std::uint64_t{200} << 20;
  ValueNotes many(codes, size, ValueNotes::BudgetFor(size));
  // A step of ten bytes is a two-byte code with its double. That makes about 21 million values at
  // two bytes a note, against a budget of 34 MiB, so the loop ends early once the notes are given
  // up.
  for (std::uint64_t offset = 24; offset < size && many.kept(); offset += 10) many.Add(offset, 0);
  EXPECT_FALSE(many.kept());
  EXPECT_EQ(many.bytes(), 0u);
}

// The count of |file| by one walk, or in two halves.
BinaryCount CountOf(const std::string& file, bool in_halves,
                    SecondWalk second_walk = SecondWalk::kRuns) {
  // Static, so the codes outlive the count that is returned, whose notes are read after this call.
  static constexpr std::int32_t kNoted[] = {30, 31, 210, 220, 230};
  std::unique_ptr<InputFile> input = InputFile::WithContents("a.dxf", file);
  // The third argument settles the split: 1 for a count in halves, UINT64_MAX for a single walk.
  return CountBinaryPairs(*input, kNoted, in_halves ? 1 : UINT64_MAX, second_walk);
}

// The outcome of a count, for comparing: the pairs and the notes, or the error's text.
std::string Outcome(const std::string& file, bool in_halves,
                    SecondWalk second_walk = SecondWalk::kRuns) {
  std::ostringstream out;
  try {
    BinaryCount count = CountOf(file, in_halves, second_walk);
    // Unsigned, so the digest wraps without undefined behaviour. Multiplying before each addition
    // makes it depend on the order of the notes, and since the noted codes are below 1009, offset
    // × 1009 + code differs for any two notes of a file.
    std::uint64_t noted = 0, digest = 0;
    ValueNotes::Reader notes(count.notes);
    while (std::optional<ValueNotes::Reader::Note> note = notes.Next()) {
      ++noted;
      digest = digest * 1000003 + note->offset * 1009 + static_cast<std::uint64_t>(note->code);
    }
    // On damage the error's text takes the place of this line, so two counts of a damaged file
    // agree only if they name the same byte. Exceptions of other types pass through and fail the
    // test.
    out << count.pairs << " pairs, " << noted << " values noted (digest " << digest << ")";
  } catch (const EReadError& error) {
    out << error.what();
  }
  return out.str();
}

TEST(BinaryCountTest, TwoHalvesCountAsOneWalk) {
  std::vector<std::pair<std::string, std::string>> files;
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    files.emplace_back("random pairs " + std::to_string(seed), LongTwoByteFile(seed));
  }
  // The middle in a run of doubles that a walk from a wrong even byte follows out of step, with
  // each phase of the run's pairs at the middle.
  for (std::size_t shift = 0; shift < 10; shift += 2) {
    BinaryDxfWriter writer(W::kTwoBytes);
    writer.String(0, "SECTION").String(9, "$ACADVER").String(1, "AC1015");
    // This pair takes shift + 4 bytes, from 4 to 12, so the run of doubles starts two bytes later
    // in each round.
    writer.String(1, std::string(shift + 1, 'x'));
    // 300,000 bytes of doubles after a short head, so half the file's size falls well inside the
    // run. In step, each pair has the noted code 30; from a wrong even byte each reads as code 10,
    // which is not noted, so a half walked out of step would lose its notes.
    for (int i = 0; i < 30000; ++i) writer.Code(30).Raw(std::string("\x0a\0\x0a\0\x0a\0\x0a\0", 8));
    files.emplace_back("out of step, shift " + std::to_string(shift), writer.Eof().bytes());
  }
  // Damage after the middle; the end before it, with bytes after it that are no pairs.
  const std::string whole = LongTwoByteFile(4);
  // The cut at three quarters leaves the damage to the second half.
  files.emplace_back("cut short", whole.substr(0, whole.size() * 3 / 4));
  // As many bytes are added as the file has, so the EOF pair ends exactly at the middle and the
  // second half holds no pair at all.
  files.emplace_back("bytes after EOF", whole + std::string(whole.size(), '\x1e'));
  // The version only in the second half, and at odds with the two-byte codes.
  const std::string versionless = LongTwoByteFile(4, false);
  const std::size_t eof_pair = 6;  // its code, "EOF" and the zero byte
  // The writer puts down a sentinel of its own, so the one in the generated file is cut off, as is
  // its EOF pair, to let the version follow all the other pairs.
  files.emplace_back(
      "late version",
      BinaryDxfWriter(W::kTwoBytes)
          .Raw(versionless.substr(kBinaryDxfSentinel.size(),
                                  versionless.size() - kBinaryDxfSentinel.size() - eof_pair))
          .String(9, "$ACADVER")
          .String(1, "AC1009")
          .Eof()
          .bytes());

  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    // The single walk sets the expectation, for the damaged files too.
    const std::string one_walk = Outcome(file, false);
    // The second walk as it runs, and where the first must do without it: no thread to be had,
    // or the second walk out of memory after the first has met it.
    EXPECT_EQ(Outcome(file, true), one_walk);
    EXPECT_EQ(Outcome(file, true, SecondWalk::kNoThread), one_walk);
    EXPECT_EQ(Outcome(file, true, SecondWalk::kGivesUp), one_walk);
    if (name == "cut short" || name == "late version") {
      // The first letter is left out so that the case of the D does not matter. The check makes
      // sure these two files really fail, as equal outcomes alone would not show it.
      EXPECT_NE(one_walk.find("amaged binary DXF"), std::string::npos) << one_walk;
      // PairStarts needs an undamaged file, so the two damaged ones stop here.
      continue;
    }
    // Every start noted begins the pair of its number, the first pair's included.
    const std::vector<std::uint64_t> starts = PairStarts(file);
    BinaryCount count = CountOf(file, true);
    ASSERT_EQ(count.pairs, static_cast<std::int64_t>(starts.size()));
    ASSERT_FALSE(count.starts.empty());
    EXPECT_EQ(count.starts.front().pair, 0);
    // One before the first pair, so the checks below accept a first start at pair 0. After that
    // the starts must rise strictly, with gaps of up to twice kPairsPerStart.
    std::int64_t last = -1;
    for (const BinaryWalkStart& start : count.starts) {
      ASSERT_GT(start.pair, last);
      ASSERT_LE(start.pair - last, 2 * kPairsPerStart);
      // Number and offset must belong together: a second half that numbered its pairs from a wrong
      // base would still have valid offsets but fail here.
      ASSERT_EQ(start.offset, starts[static_cast<std::size_t>(start.pair)]) << start.pair;
      last = start.pair;
    }
  }
}

// A beat lent to the counting thread runs there alone: the second half's walk reads on a
// thread of its own, where a window's beat must never run.
TEST(BinaryCountTest, TheBeatRunsOnTheCountingThreadOnly) {
  const std::string file = LongTwoByteFile(5);
  // Taken before the beat exists, so its reading does not add to the beats counted below.
  const std::string one_walk = Outcome(file, false);
  // Both are atomic because a beat on the wrong thread, the very thing looked for, would otherwise
  // race with this one.
  std::atomic<int> beats = 0;
  std::atomic<bool> elsewhere = false;
  const std::thread::id counting = std::this_thread::get_id();
  {
    // The beat is in force for as long as this object lives; the count does not receive it as an
    // argument.
    const WorkBeat beat([&] {
      ++beats;
      if (std::this_thread::get_id() != counting) elsewhere = true;
    });
    EXPECT_EQ(Outcome(file, true), one_walk);
  }
  EXPECT_GT(beats, 0);
  EXPECT_FALSE(elsewhere);
}

// A count in two halves reports both walks' bytes together, on the counting thread alone, up to
// the whole file; so does the first walk when it must go on alone.
TEST(BinaryCountTest, TheProgressOfTwoHalvesIsBothWalksBytes) {
  std::string file;
  // Joins five files into one. The first loses only its EOF pair of 6 bytes; each later one also
  // loses its sentinel and its (0, "SECTION") pair, which is 2 + 7 + 1 = 10 bytes. A single EOF
  // pair then closes the whole.
  for (std::uint32_t seed : {6u, 7u, 8u, 9u, 10u}) {
    const std::string part = LongTwoByteFile(seed);
    file += file.empty() ? part.substr(0, part.size() - 6)
                         : part.substr(kBinaryDxfSentinel.size() + 10,
                                       part.size() - 6 - kBinaryDxfSentinel.size() - 10);
  }
  file += std::string("\0\0EOF\0", 6);
  const std::string one_walk = Outcome(file, false);
  // Makes sure the joined file is sound. Otherwise the comparison below could pass on two equal
  // error texts without a complete count.
  ASSERT_EQ(one_walk.find("amaged"), std::string::npos) << one_walk;
  const std::thread::id counting = std::this_thread::get_id();
  for (SecondWalk second_walk : {SecondWalk::kRuns, SecondWalk::kNoThread, SecondWalk::kGivesUp}) {
    SCOPED_TRACE(static_cast<int>(second_walk));
    std::vector<std::uint64_t> done;
    bool elsewhere = false;
    {
      // Like the beat above, the progress is in force while this object lives, and it ends before
      // the collected numbers are looked at.
      const ReadProgress progress([&](std::uint64_t bytes, std::uint64_t total) {
        EXPECT_EQ(total, file.size());
        if (std::this_thread::get_id() != counting) elsewhere = true;
        done.push_back(bytes);
      });
      EXPECT_EQ(Outcome(file, true, second_walk), one_walk);
    }
    EXPECT_FALSE(elsewhere);
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), file.size());
    // Reports may repeat a number but not fall back, even though two walks add to the sum.
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  }
}

TEST(BinaryDxfWalkerTest, BytesAfterEofAreNotRead) {
  // What follows EOF would be damage if it were read: a code with a value cut short.
  for (W width : {W::kOneByte, W::kTwoBytes}) {
    // With one-byte codes the last two bytes would be code 10 and one byte of its double; with
    // two-byte codes they would be a code with no value.
    std::string file = BinaryDxfWriter(width).String(0, "SECTION").Eof().Raw("\x0a\x01").bytes();
    std::uint64_t eof_end = file.size() - 2;
    Walk walk = WalkInPieces(file, 1);
    EXPECT_EQ(walk.count, 2);
    EXPECT_EQ(walk.eof_end, eof_end);
    EXPECT_EQ(walk.offset, file.size());
    EXPECT_EQ(walk.pairs.back().end, eof_end);
  }
}

// The exact text of a damage error and the text its error box shows.
void ExpectDamage(const std::string& file, std::size_t piece, std::uint64_t offset) {
  std::string message = "Damaged binary DXF file in/dam aged.dxf at byte " + std::to_string(offset);
  try {
    // The name has a directory and a space, and the message must carry both unchanged.
    WalkInPieces(file, piece, "in/dam aged.dxf");
    // Reached only when the walk finishes without an error.
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const EReadError& error) {
    EXPECT_EQ(error.Message(), message);
    EXPECT_EQ(ErrorDisplayText(error.Message()), message + ".");
  }
}

TEST(BinaryDxfWalkerTest, DamageNamesTheByteWhereReadingStopped) {
  const std::size_t s = kBinaryDxfSentinel.size();
  // Each call makes a new writer, so no case builds on the bytes of another.
  auto one = [] { return BinaryDxfWriter(W::kOneByte).String(0, "SECTION"); };
  auto two = [] { return BinaryDxfWriter(W::kTwoBytes).String(0, "SECTION"); };
  const std::size_t one_head = s + 9;  // (0, "SECTION") with a one-byte code
  const std::size_t two_head = s + 10;
  // A code cut short is named at its first byte, and a value cut short or at odds with the codes
  // at the value's first byte, which for a chunk is its length byte. A file that merely ends
  // without its EOF pair is named at its end: (0, "ENDSEC") takes 2 + 6 + 1 = 9 bytes, hence
  // two_head + 9.
  const struct {
    const char* what;
    std::string file;
    std::uint64_t offset;
  } cases[] = {
      {"sentinel cut short", std::string(kBinaryDxfSentinel.substr(0, 10)), 10},
      {"sentinel wrong", "AutoCAD Binary DXF\n\r\x1a", 18},
      {"nothing after the sentinel", std::string(kBinaryDxfSentinel), s},
      {"first code not 0", BinaryDxfWriter(W::kTwoBytes).String(2, "HEADER").Eof().bytes(), s},
      {"a lone zero after the sentinel", std::string(kBinaryDxfSentinel) + '\0', s},
      {"no EOF pair", two().String(0, "ENDSEC").bytes(), two_head + 9},
      {"EOF under another code", one().String(1, "EOF").bytes(), one_head + 5},
      {"two-byte code cut", two().Raw("\x0a").bytes(), two_head},
      {"escaped code cut", one().Raw("\xff\xf1").bytes(), one_head},
      {"escape alone", one().Raw("\xff").bytes(), one_head},
      {"double cut", two().Raw(std::string("\x0a\x00\x01\x02\x03\x04\x05\x06\x07", 9)).bytes(),
       two_head + 2},
      {"int16 cut", one().Raw("\x46\x01").bytes(), one_head + 1},
      {"int32 cut", one().Raw("\x5a\x01\x02\x03").bytes(), one_head + 1},
      {"int64 cut", one().Raw("\xa0\x01\x02\x03\x04\x05\x06\x07").bytes(), one_head + 1},
      {"byte missing", one().Raw("\xff\x22\x01").bytes(), one_head + 3},
      {"chunk without its length", two().Raw(std::string("\x36\x01", 2)).bytes(), two_head + 2},
      {"chunk cut", two().Raw(std::string("\x36\x01\x03\xaa\xbb", 5)).bytes(), two_head + 2},
      {"string without its zero", one().Raw("\x08LAYER").bytes(), one_head + 1},
      {"EOF without its zero", one().Raw(std::string("\0EOF", 4)).bytes(), one_head + 1},
      {"a later version with one-byte codes",
       one().String(9, "$ACADVER").String(1, "AC1012").Eof().bytes(), one_head + 10 + 1},
      {"a later version with one-byte codes, escaped",
       one().EscapeCodes().String(9, "$ACADVER").String(1, "AC1012").Eof().bytes(),
       one_head + 12 + 3},
      {"R12 with two-byte codes", two().String(9, "$ACADVER").String(1, "AC1009").Eof().bytes(),
       two_head + 11 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectDamage(c.file, c.file.size(), c.offset);
    // Fed byte by byte, the error must name the same place, so the offset has to count from the
    // start of the file and not of the piece.
    ExpectDamage(c.file, 1, c.offset);
  }
}

TEST(BinaryDxfWalkerTest, VersionsThatAgreeOrAreNotChecked) {
  auto file = [](W width, auto&& add) {
    BinaryDxfWriter writer(width);
    writer.String(0, "SECTION").String(2, "HEADER");
    add(writer);
    return writer.String(0, "ENDSEC").Eof().bytes();
  };
  // The first four cases agree with their code width, the border lying between AC1009 and AC1010.
  // The others would be damage if the check were looser: if it compared only the first six
  // characters, say, AC10090 would be taken for AC1009 and refused with two-byte codes.
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"AC1009, one-byte",
       file(W::kOneByte, [](auto& w) { w.String(9, "$ACADVER").String(1, "AC1009"); })},
      {"AC1006, one-byte",
       file(W::kOneByte, [](auto& w) { w.String(9, "$ACADVER").String(1, "AC1006"); })},
      {"AC1010, two-byte",
       file(W::kTwoBytes, [](auto& w) { w.String(9, "$ACADVER").String(1, "AC1010"); })},
      {"AC1032, two-byte",
       file(W::kTwoBytes, [](auto& w) { w.String(9, "$ACADVER").String(1, "AC1032"); })},
      {"not ACnnnn",
       file(W::kTwoBytes, [](auto& w) { w.String(9, "$ACADVER").String(1, "AC2.10"); })},
      {"longer than ACnnnn",
       file(W::kTwoBytes, [](auto& w) { w.String(9, "$ACADVER").String(1, "AC10090"); })},
      {"another code after the name",
       file(W::kTwoBytes, [](auto& w) { w.String(9, "$ACADVER").String(3, "AC1009"); })},
      {"a pair between name and version",
       file(W::kTwoBytes,
            [](auto& w) { w.String(9, "$ACADVER").String(999, "x").String(1, "AC1009"); })},
      {"only the first $ACADVER counts",
       file(W::kTwoBytes,
            [](auto& w) {
              // The first version agrees with the two-byte codes. The second one would not, and
              // must go unchecked.
              w.String(9, "$ACADVER").String(1, "AC1015").String(9, "$ACADVER").String(1, "AC1009");
            })},
      {"a version without its name",
       file(W::kOneByte, [](auto& w) { w.String(9, "$ACADVERX").String(1, "AC1015"); })},
  };
  for (const auto& c : cases) {
    EXPECT_NO_THROW(WalkInPieces(c.file, 1)) << c.what;
    EXPECT_NO_THROW(WalkInPieces(c.file, c.file.size())) << c.what;
  }
}

TEST(BinaryDxfWalkerTest, ANotedStartWalksOnFromThere) {
  std::string file = SampleFile(W::kOneByte, kEverySample, "after");
  Walk whole = WalkInPieces(file, file.size());
  std::vector<BinaryWalkStart> starts;
  BinaryDxfWalker noting("a.dxf");
  // Each start is asked for inside the callback, while the walker is at that pair, and describes
  // the pair that follows it.
  noting.Feed(file.data(), file.size(),
              [&](const BinaryPair& pair) { starts.push_back(noting.StartAfter(pair)); });
  starts.pop_back();  // nothing follows the EOF pair
  for (const BinaryWalkStart& start : starts) {
    BinaryDxfWalker walker("a.dxf", start);
    std::vector<std::int64_t> indices;
    // The new walker sees only the bytes from its start on, yet must report offsets and indices
    // that count from the start of the file, as the lookup in whole.pairs requires.
    for (std::size_t at = start.offset; at < file.size(); ++at) {
      walker.Feed(file.data() + at, 1, [&](const BinaryPair& pair) {
        ASSERT_EQ(pair.offset, whole.pairs[static_cast<std::size_t>(pair.index)].offset);
        ASSERT_EQ(pair.end, whole.pairs[static_cast<std::size_t>(pair.index)].end);
        indices.push_back(pair.index);
      });
    }
    walker.Finish();
    // At least the EOF pair follows each of the starts kept, so there is a first index to compare.
    EXPECT_EQ(indices.front(), start.pair);
    // The total includes the pairs before the start, which this walker did not see.
    EXPECT_EQ(walker.pairs(), whole.count);
    EXPECT_EQ(walker.eof_end(), whole.eof_end);
  }
  // In the middle of a file the code width has to be given, so a start without it is refused as a
  // wrong argument and not as damage.
  EXPECT_THROW(BinaryDxfWalker("a.dxf", BinaryWalkStart{40, 3, W::kUnknown}),
               std::invalid_argument);
}

TEST(BinaryCollapseTest, ValuesReplacedInBlocksOfAnySize) {
  // Collapsed codes stand among near neighbours such as 40, 229 and 231, and among other kinds
  // whose values imitate code 30: the text "30", the number 30 and the chunk 1E 00, which are the
  // bytes of a two-byte code 30. The -0 under 37 must become a plain 0, a change of one byte.
  const std::vector<Sample> drawing = {
      {10, K::kDouble, "1.5"},  {20, K::kDouble, "2.5"}, {30, K::kDouble, "3.5"},
      {39, K::kDouble, "-4"},   {40, K::kDouble, "7"},   {38, K::kDouble, "1e300"},
      {1030, K::kDouble, "9"},  {130, K::kDouble, "8"},  {210, K::kDouble, "0.5"},
      {220, K::kDouble, "0.5"}, {230, K::kDouble, "-1"}, {8, K::kString, "30"},
      {31, K::kDouble, "0"},    {70, K::kInt16, "30"},   {1004, K::kChunk, "1E00"},
      {229, K::kDouble, "5"},   {231, K::kDouble, "5"},  {37, K::kDouble, "-0"},
  };
  // The expected drawing uses BinaryCollapseValue itself, so this comparison covers the place of
  // the writing; the values themselves are pinned by the plain numbers at the end of the test.
  std::vector<Sample> collapsed = drawing;
  for (Sample& s : collapsed) {
    if (std::optional<double> value = BinaryCollapseValue(s.code)) s.text = *value ? "1" : "0";
  }
  for (W width : {W::kOneByte, W::kTwoBytes}) {
    std::string file = SampleFile(width, drawing, "30 after EOF");
    std::string want = SampleFile(width, collapsed, "30 after EOF");
    // Eight bytes is the smallest block that CollapseInBlocks allows, as a double in shorter ones
    // could spread over three blocks. The largest holds the whole file.
    for (std::size_t block = 8; block <= file.size(); ++block) {
      ASSERT_EQ(CollapseInBlocks(file, block), want) << "blocks of " << block;
    }
  }
  EXPECT_EQ(BinaryCollapseValue(230), 1.0);
  for (std::int32_t code : {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 210, 220}) {
    EXPECT_EQ(BinaryCollapseValue(code), 0.0) << code;
  }
  for (std::int32_t code : {0, 10, 20, 29, 40, 130, 211, 221, 231, 1030, -30}) {
    EXPECT_FALSE(BinaryCollapseValue(code)) << code;
  }
}

struct CorpusWalk {
  std::string file;
  std::int64_t pairs;
  std::uint64_t eof_end;
  int code_width;
};

// Reads the table past its header line. Fields are split at white space, so file names in it must
// have none, and a row that does not parse ends the reading there.
std::vector<CorpusWalk> CorpusWalks() {
  std::istringstream table(ReadBytes(kCorpus + "binary_walks.tsv"));
  std::string header;
  std::getline(table, header);
  std::vector<CorpusWalk> walks;
  CorpusWalk w;
  while (table >> w.file >> w.pairs >> w.eof_end >> w.code_width) walks.push_back(w);
  return walks;
}

TEST(BinaryCorpusTest, WalksAndCollapsesAsTheReference) {
  std::vector<CorpusWalk> walks = CorpusWalks();
  // Without this check, a table that was read short or not at all would leave the loop with little
  // or nothing to compare.
  ASSERT_EQ(walks.size(), 4u);
  for (const CorpusWalk& expected : walks) {
    SCOPED_TRACE(expected.file);
    std::string file = ReadBytes(kCorpus + expected.file);
    for (std::size_t piece : {std::size_t{512} * 1024, std::size_t{7}}) {
      Walk walk = WalkInPieces(file, piece);
      EXPECT_EQ(walk.count, expected.pairs);
      EXPECT_EQ(walk.eof_end, expected.eof_end);
      EXPECT_EQ(walk.width, expected.code_width == 1 ? W::kOneByte : W::kTwoBytes);
      EXPECT_EQ(walk.pairs.back().code, 0);
      EXPECT_EQ(walk.pairs.back().text, "EOF");
    }
    // Drops the four characters of the extension, dot included, to find the reference file beside
    // the drawing.
    std::string name = expected.file.substr(0, expected.file.size() - 4);
    std::string want = ReadBytes(kCorpus + name + ".collapsed");
    EXPECT_EQ(CollapseInBlocks(file, 512 * 1024), want);
    EXPECT_EQ(CollapseInBlocks(file, 1000), want);
  }
}

// The pairs of an ASCII drawing, up to its EOF pair.
std::vector<std::pair<std::int32_t, std::string>> AsciiPairs(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(bytes);
  while (std::getline(in, line)) {
    // Lines may end in CR LF; getline removes only the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::vector<std::pair<std::int32_t, std::string>> pairs;
  // Code and value are on alternate lines, and a last code without a value line is left out. The
  // stoi below accepts the leading spaces that pad a code and throws on a line that is no number.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    pairs.emplace_back(std::stoi(lines[i]), lines[i + 1]);
    if (pairs.back() == std::pair<std::int32_t, std::string>(0, "EOF")) break;
  }
  return pairs;
}

// Checks that the binary |file| holds the pairs of the ASCII |ascii|, doubles by value.
void ExpectSamePairs(const std::string& file, const std::string& ascii) {
  auto want = AsciiPairs(ascii);
  // The pairs hold only numbers into |file|, so they are collected first and their values cut out
  // once the walk is over.
  std::vector<BinaryPair> got;
  BinaryDxfWalker walker("a.dxf");
  walker.Feed(file.data(), file.size(), [&](const BinaryPair& pair) { got.push_back(pair); });
  walker.Finish();
  // The sizes must match before the loop uses one index for both lists. A failed ASSERT leaves
  // only this helper, not the test that called it.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const auto& [code, text] = want[i];
    ASSERT_EQ(got[i].code, code) << "pair " << i;
    std::string value = BinaryValueText(got[i].kind, ValueBytes(file, got[i]));
    switch (got[i].kind) {
      case K::kDouble:
        // Both texts are parsed, since the same number may be spelled in two ways, such as 1.0 in
        // the drawing and 1 from the walk. Integers are parsed below for the same reason: the
        // drawing may pad them with spaces.
        ASSERT_EQ(std::strtod(value.c_str(), nullptr), std::strtod(text.c_str(), nullptr))
            << "pair " << i << ": " << text;
        break;
      case K::kString:
      case K::kChunk:
        ASSERT_EQ(value, text) << "pair " << i;
        break;
      default:
        ASSERT_EQ(std::stoll(value), std::stoll(text)) << "pair " << i;
    }
  }
}

TEST(BinaryCorpusTest, AsciiAndBinaryFormsOfADrawingCollapseAlike) {
  const struct {
    const char* name;
    W width;
  } drawings[] = {
      {"ezdxf__AC1003_LINE_Example", W::kOneByte},
      {"ezdxf__text_negative_extrusion", W::kTwoBytes},
  };
  for (const auto& drawing : drawings) {
    SCOPED_TRACE(drawing.name);
    std::string ascii = ReadBytes(kCorpus + drawing.name + ".dxf");
    BinaryDxfWriter writer(drawing.width);
    // AsciiPairs includes the EOF pair, so the writer's Eof is not called here.
    for (const auto& [code, text] : AsciiPairs(ascii)) writer.FromText(code, text);
    // Checks the conversion before anything is collapsed, so that a failure in the next check
    // points to the collapse and not to the writer.
    ExpectSamePairs(writer.bytes(), ascii);
    // The binary form, collapsed in blocks, is held against the reference collapse of the ASCII
    // form, pair by pair, since the two files share no bytes to compare directly.
    ExpectSamePairs(CollapseInBlocks(writer.bytes(), 4096),
                    ReadBytes(kCorpus + drawing.name + ".collapsed"));
  }
}

}  // namespace
}  // namespace vantrel
