#include "conversion/line_list.h"

#include <functional>
#include <random>
#include <vector>

#include "binary_dxf_writer.h"
#include "conversion/collapse_pass.h"
#include "conversion/errors.h"
#include "conversion/files/output.h"
#include "conversion/group_code.h"
#include "conversion/read_progress.h"
#include "conversion/shapes/collapse_report.h"
#include "conversion/shapes/shape_options.h"
#include "conversion/text/line_reader.h"
#include "conversion/text/line_scanner.h"
#include "conversion/text/text_lines.h"
#include "conversion/work_beat.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

Lines AllLines(const LineList& list) {
  Lines lines;
  for (std::int64_t i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

struct SplitCase {
  const char* name;
  std::string file;
  Lines lines;
  std::string saved;
};

const std::string k63(63, 'x');

const SplitCase kSplitCases[] = {
    {"empty file", "", {}, ""},
    {"CR LF throughout", "a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
    {"lone LF", "a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
    {"lone CR at the very end", "a\r", {"a"}, "a\r\n"},
    {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
    {"CR CR LF is two breaks", "a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
    {"mixed ends", "a\rb\nc\r\nd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
    {"last line unterminated", "a\r\nlast", {"a", "last"}, "a\r\nlast\r\n"},
    {"two CR LF at the end", "a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
    {"single LF", "\n", {""}, "\r\n"},
    {"NUL inside a line", std::string("ab\0cd\r\nef", 9), {"ab"}, "ab\r\n"},
    {"NUL first", std::string("\0abc\r\n", 6), {}, ""},
    {"NUL after a break", std::string("abc\n\0\n", 6), {"abc"}, "abc\r\n"},
    {"0x1A line at the end", "x\r\n\x1a", {"x", "\x1a"}, "x\r\n\x1a\r\n"},
    {"blanks, tabs and high bytes kept",
     " \t a \t\r\n\x80\xff\xa0\r\n",
     {" \t a \t", "\x80\xff\xa0"},
     " \t a \t\r\n\x80\xff\xa0\r\n"},
    {"CR LF split across a 64-byte block", k63 + "\r\nb\r\n", {k63, "b"}, k63 + "\r\nb\r\n"},
    {"lone CR at a block's end", k63 + "\rb", {k63, "b"}, k63 + "\r\nb\r\n"},
    {"LF opening a block", k63 + "\n\nb", {k63, "", "b"}, k63 + "\r\n\r\nb\r\n"},
    {"a line longer than a block",
     std::string(200, 'y') + "\n",
     {std::string(200, 'y')},
     std::string(200, 'y') + "\r\n"},
};

TEST(LineListTest, SplitsAndJoinsFilesByteForByte) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "in.dxf", c.file);
    LineList list;
    list.LoadFromFile(dir / "in.dxf");
    EXPECT_EQ(AllLines(list), c.lines);
    list.SaveToFile(dir / "out.dxf");
    EXPECT_EQ(ReadBytes(dir / "out.dxf"), c.saved);

    // What this list wrote, it reads and writes back unchanged.
    LineList again;
    again.LoadFromFile(dir / "out.dxf");
    again.SaveToFile(dir / "again.dxf");
    EXPECT_EQ(ReadBytes(dir / "again.dxf"), c.saved);

    // The same given as bytes and saved to memory.
    LineList in_memory;
    in_memory.LoadFromText(c.file);
    EXPECT_EQ(AllLines(in_memory), c.lines);
    MemoryOutput out;
    in_memory.SaveTo(out);
    EXPECT_EQ(out.bytes(), c.saved);
  }
}

// A plain splitter to hold the list's fast one against.
Lines SplitPlainly(const std::string& text) {
  Lines lines;
  std::size_t i = 0;
  while (i < text.size() && text[i] != '\0') {
    std::size_t j = i;
    while (j < text.size() && text[j] != '\0' && text[j] != '\r' && text[j] != '\n') ++j;
    lines.push_back(text.substr(i, j - i));
    i = j;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

// Random lines, read back in random order and partly replaced, then saved; once with every kind
// of line end mixed, once with CR LF only (which saving copies in whole runs).
void CheckAgainstPlainModel(const std::vector<const char*>& ends, bool final_break) {
  std::mt19937 random(20261216);
  std::string text;
  for (int line = 0; line < 5000; ++line) {
    text.append(random() % 40, static_cast<char>('a' + random() % 26));
    if (line < 4999 || final_break) text += ends[random() % ends.size()];
  }
  Lines model = SplitPlainly(text);
  LineList list;
  list.LoadFromText(text);
  ASSERT_EQ(list.Count(), static_cast<std::int64_t>(model.size()));

  for (int step = 0; step < 20000; ++step) {
    auto index = static_cast<std::int64_t>(random() % model.size());
    if (step % 3 == 0) {
      std::string value = "put" + std::to_string(random() % 7);
      list.Put(index, value);
      model[static_cast<std::size_t>(index)] = value;
    }
    ASSERT_EQ(list.Get(index), model[static_cast<std::size_t>(index)]) << "line " << index;
  }
  EXPECT_EQ(AllLines(list), model);
  list.Put(0, "first");
  list.Put(list.Count() - 1, "last");
  model.front() = "first";
  model.back() = "last";

  TempDir dir;
  list.SaveToFile(dir / "out.dxf");
  std::string expected;
  for (const std::string& line : model) expected += line + "\r\n";
  EXPECT_EQ(ReadBytes(dir / "out.dxf"), expected);
}

TEST(LineListTest, RandomAccessAndPutsAgreeWithAPlainModel) {
  CheckAgainstPlainModel({"\r\n", "\n", "\r", "\n\r", "\r\r\n"}, true);
  CheckAgainstPlainModel({"\r\n"}, true);
  CheckAgainstPlainModel({"\r\n"}, false);
}

// The lines a plain walk leaves after collapsing: each pair's value line replaced by position.
Lines CollapsedPlainly(Lines lines) {
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (auto replacement = ReplacementFor(ReadGroupCode(lines[i]))) lines[i + 1] = *replacement;
  }
  return lines;
}

std::string JoinedWithCrLf(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The loops take their AVX2 form wherever the processor has it, so the rest of the suite
// exercises that form only: its scan must find exactly what the baseline scan finds, carried CR
// included, on texts dense with line breaks.
TEST(LineListTest, Avx2ScanAgreesWithTheBaselineScan) {
#if defined(VANTREL_AVX2_SCAN)
  if (!vantrel::HasAvx2Scan()) GTEST_SKIP() << "this processor has no AVX2";
  std::mt19937 random(7);
  const char bytes[] = {'\r', '\n', 'x', '0', ' '};
  std::vector<char> text(64 * 256);
  for (char& c : text) c = bytes[random() % sizeof bytes];
  bool prev_cr = false;
  bool prev_cr_avx2 = false;
  for (std::size_t block = 0; block < text.size(); block += 64) {
    vantrel::BlockMasks want = vantrel::ScanBlock(text.data() + block, prev_cr);
    vantrel::BlockMasks got = vantrel::ScanBlockAvx2(text.data() + block, prev_cr_avx2);
    ASSERT_EQ(got.cr, want.cr) << "block " << block / 64;
    ASSERT_EQ(got.lf, want.lf) << "block " << block / 64;
    ASSERT_EQ(got.ends, want.ends) << "block " << block / 64;
    ASSERT_EQ(prev_cr_avx2, prev_cr) << "block " << block / 64;
  }
#else
  GTEST_SKIP() << "the build has no separate AVX2 form";
#endif
}

// A large text is measured in two halves, the second on a thread of its own from a point that
// may fall anywhere in a line or a pair: what it learns must be what one walk learns, whichever
// parity the second half starts with, and when the second walk fails or its notes outgrow their
// share of the budget.
TEST(LineListTest, MeasuringInHalvesAgreesWithOneWalk) {
  // Records whose extrusions are the plane's, mirrored or written oddly; section starts; every
  // kind of line break; blank-only lines and blanks before group codes.
  std::mt19937 random(11);
  auto drawing = [&random](std::size_t records) {
    const char* const breaks[] = {"\r\n", "\n", "\r"};
    std::string text = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
    for (std::size_t i = 0; i < records; ++i) {
      const char* br = breaks[random() % 20 == 0 ? 1 + random() % 2 : 0];
      text += random() % 3 == 0 ? "0" : "  0";
      text += br;
      text += random() % 50 == 0 ? "ENDSEC" : "CIRCLE";
      text += br;
      text += " 10\r\n1.5\r\n";
      if (random() % 7 == 0) text += "   \r\n";  // a blank-only line shifts the pairs
      switch (random() % 4) {
        case 0:
          text += "230\r\n-1.0\r\n";
          break;
        case 1:
          text += "210\r\n0.0\r\n220\r\n0.0\r\n230\r\n1.0\r\n";
          break;
        case 2:
          text += " 230\r\n    1\r\n";
          break;
        default:
          break;
      }
    }
    return text + "  0\r\nEOF";
  };
  const std::string big = drawing(900);  // some 9000 lines: marks on both sides of the split
  const std::string small = drawing(12);
  const std::string nul_late = small + std::string("\r\n\0  0\r\nLINE\r\n", 15);
  const std::string nul_early = std::string("  0\r\nA\r\n\0", 10) + small;
  const struct {
    const char* name;
    const std::string* text;
    std::size_t block_size;
    std::size_t notes_budget;
  } cases[] = {
      {"many lines", &big, 4096, 1 << 20},
      {"few lines", &small, 64, 1 << 20},
      {"a zero byte in the second half", &nul_late, 64, 1 << 20},
      {"a zero byte in the first half", &nul_early, 64, 1 << 20},
      {"notes beyond a half's share of the budget", &small, 64, 12 * sizeof(NotedRecord)},
      {"notes beyond the budget", &small, 64, 3 * sizeof(NotedRecord)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& text = *c.text;
    std::unique_ptr<InputFile> file = InputFile::WithContents("in.dxf", text);
    const TextShape one = MeasureText(*file, c.notes_budget, {c.block_size, 0, false});
    TextLines one_lines(one);
    Lines want;
    for (std::int64_t i = 0; i < one.count; ++i) want.push_back(one_lines.Line(*file, i));
    for (std::uint64_t split = c.block_size; split < text.size(); split += c.block_size) {
      for (bool gives_up : {false, true}) {
        SCOPED_TRACE("split at " + std::to_string(split) + (gives_up ? ", second gives up" : ""));
        const TextShape two = MeasureText(*file, c.notes_budget, {c.block_size, split, gives_up});
        ASSERT_EQ(two.size, one.size);
        ASSERT_EQ(two.count, one.count);
        ASSERT_EQ(two.noted_kept, one.noted_kept);
        ASSERT_EQ(two.noted.size(), one.noted.size());
        for (std::size_t i = 0; i < one.noted.size(); ++i) {
          EXPECT_EQ(two.noted[i].start, one.noted[i].start) << "note " << i;
          EXPECT_EQ(two.noted[i].through, one.noted[i].through) << "note " << i;
        }
        // The marks of the halves lead to the same lines; read backwards, each line is found
        // from a mark.
        TextLines two_lines(two);
        for (std::int64_t i = two.count - 1; i >= 0; --i) {
          ASSERT_EQ(two_lines.Line(*file, i), want[static_cast<std::size_t>(i)]) << "line " << i;
        }
      }
    }
  }
}

// Lines longer than the buffers they are read through (64 KiB for Get, 512 KiB for saving)
// arrive in pieces, and a CR as the last byte of a buffer may yet have its LF in the next.
TEST(LineListTest, LinesLongerThanTheReadBuffers) {
  const std::size_t k64 = std::size_t{64} << 10;
  const std::size_t k512 = std::size_t{512} << 10;
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"a long group-code line that reads as 30",
       std::string(600000, ' ') + "30" + std::string(600000, '\t') + "\r\n1.5\r\n 10\r\n2\r\n"},
      {"leading zeros beyond a buffer", std::string(700000, '0') + "30\n-4\n"},
      {"a long value line replaced", " 30\r\n" + std::string(1200000, 'v') + "\r\n0\r\nEOF\r\n"},
      {"a long value line kept, its LF made CR LF",
       " 10\n" + std::string(1200000, 'w') + "\n 30\n7\n"},
      {"CR LF split by the save's buffer", std::string(k512 - 1, 'a') + "\r\n 30\r\nz\r\n"},
      {"CR LF split by Get's buffer", " 30\r\n" + std::string(k64 - 6, 'b') + "\r\n 39\r\nq"},
      {"a lone CR closing a full buffer", std::string(k512 - 1, 'c') + "\r 30\rr\r"},
      {"a long last line without a break", " 30\r\n1\r\n 20\r\n" + std::string(900000, 'e')},
      {"a long group-code line that ends the text",
       " 10\r\n1\r\n" + std::string(800000, ' ') + "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines plain = SplitPlainly(c.text);
    TempDir dir;
    WriteBytes(dir / "in.dxf", c.text);
    LineList list;
    list.LoadFromFile(dir / "in.dxf");
    ASSERT_EQ(list.Count(), static_cast<std::int64_t>(plain.size()));
    EXPECT_TRUE(AllLines(list) == plain);
    list.SaveToFile(dir / "plain.dxf");
    EXPECT_TRUE(ReadBytes(dir / "plain.dxf") == JoinedWithCrLf(plain));

    Lines collapsed = CollapsedPlainly(plain);
    list.ReplaceValues(&ReplacementFor);
    EXPECT_TRUE(AllLines(list) == collapsed);
    list.SaveToFile(dir / "collapsed.dxf");
    EXPECT_TRUE(ReadBytes(dir / "collapsed.dxf") == JoinedWithCrLf(collapsed));
  }
}

// Puts before and after the value rule, on group-code and value lines, against a list of
// strings that applies each step literally.
TEST(LineListTest, PutsAndTheValueRuleAgreeWithAPlainModel) {
  const char* const kLines[] = {" 30", "1.5", "10", "2", "230", "-1", "8", "30", "0", "x"};
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    Lines model;
    int count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) model.push_back(kLines[random() % 10]);
    TempDir dir;
    WriteBytes(dir / "in.dxf", JoinedWithCrLf(model));
    LineList list;
    list.LoadFromFile(dir / "in.dxf");
    for (int step = 0; step < 6; ++step) {
      if (random() % 3 == 0) {
        // The rule, as the collapse pass would apply it pair by pair.
        list.ReplaceValues(&ReplacementFor);
        model = CollapsedPlainly(model);
      } else {
        auto index = static_cast<std::size_t>(random() % model.size());
        std::string text = kLines[random() % 10];
        list.Put(static_cast<std::int64_t>(index), text);
        model[index] = text;
      }
      ASSERT_TRUE(AllLines(list) == model) << "round " << round << ", step " << step;
    }
    list.SaveToFile(dir / "out.dxf");
    EXPECT_EQ(ReadBytes(dir / "out.dxf"), JoinedWithCrLf(model));
  }
}

TEST(LineListTest, PositionsOutsideTheListAreRefused) {
  LineList list;
  list.LoadFromText("0\r\nSECTION\r\n2\r\n");
  EXPECT_THROW_MSG(list.Get(3), EStringListError, "List index out of bounds (3)");
  EXPECT_THROW_MSG(list.Get(-1), EStringListError, "List index out of bounds (-1)");
  EXPECT_THROW_MSG(list.Put(3, "x"), EStringListError, "List index out of bounds (3)");
  EXPECT_THROW_MSG(list.Put(-1, "x"), EStringListError, "List index out of bounds (-1)");
  EXPECT_THROW_MSG(list.Put(std::int64_t{1} << 40, "x"), EStringListError,
                   "List index out of bounds (1099511627776)");
  EXPECT_EQ(AllLines(list), (Lines{"0", "SECTION", "2"}));

  LineList empty;
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_THROW_MSG(empty.Get(0), EStringListError, "List index out of bounds (0)");
}

TEST(LineListTest, PutReplacesOneLineAndGetReturnsACopy) {
  LineList list;
  list.LoadFromText(" 30\r\n12.5\r\n 10\r\n1.0\r\n");
  std::string copy = list.Get(1);
  list.Put(1, "0.0");
  list.Put(3, "");
  list.Put(1, "again");
  EXPECT_EQ(copy, "12.5");
  EXPECT_EQ(AllLines(list), (Lines{" 30", "again", " 10", ""}));
}

// A window lends the thread that converts a beat: both readings of a drawing call it between
// their blocks, and nothing calls it once it is gone.
TEST(LineListTest, BothReadingsBeatBetweenTheirBlocks) {
  TempDir dir;
  std::string drawing;
  while (drawing.size() < 6 * kReadBlockSize) drawing += " 30\n12.5\n 10\n-3.25\n";
  WriteBytes(dir / "in.dxf", drawing);
  int beats = 0;
  LineList list;
  {
    const WorkBeat beat([&beats] { ++beats; });
    list.LoadFromFile(dir / "in.dxf");
    const int loading = beats;
    EXPECT_GE(loading, 6);
    CollapseLines(list, [](std::int64_t, std::int64_t) {});
    list.SaveToFile(dir / "out.dxf");
    EXPECT_GE(beats - loading, 6);
  }
  const int during = beats;
  list.SaveToFile(dir / "again.dxf");
  EXPECT_EQ(beats, during);
  EXPECT_EQ(ReadBytes(dir / "again.dxf"), ReadBytes(dir / "out.dxf"));
}

// A beat set inside another (the Collapse command's, inside a window's) runs first, and the
// outer one still runs at each beat until it is gone too.
TEST(LineListTest, BeatsSetInsideOthersRunFirst) {
  std::string order;
  {
    const WorkBeat outer([&order] { order += 'o'; });
    WorkBeat::Beat();
    {
      const WorkBeat inner([&order] { order += 'i'; });
      WorkBeat::Beat();
    }
    WorkBeat::Beat();
  }
  WorkBeat::Beat();
  EXPECT_EQ(order, "oioo");
  EXPECT_FALSE(WorkBeat::Active());
}

// Loading and each kind of save tell the thread's listener how many bytes of the drawing they
// have read, once a block: growing to the drawing's size, never once a line.
TEST(LineListTest, ReadingsReportTheirBytesBlockByBlock) {
  TempDir dir;
  std::string text;
  while (text.size() < 5 * kReadBlockSize) text += "  0\nCIRCLE\n 10\n1.5\n 30\n12.5\n230\n-1\n";
  WriteBytes(dir / "text.dxf", text);
  testing::BinaryDxfWriter binary(BinaryCodeWidth::kTwoBytes);
  binary.String(0, "SECTION").String(2, "ENTITIES");
  while (binary.bytes().size() < 5 * kReadBlockSize) {
    binary.String(0, "CIRCLE").String(8, "0").Double(10, 1.5).Double(30, 12.5).Double(230, -1);
  }
  WriteBytes(dir / "binary.dxf", binary.Eof().bytes());

  using Reports = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  auto expect_whole_reading = [](const Reports& reports, std::uint64_t size) {
    ASSERT_FALSE(reports.empty());
    EXPECT_GE(reports.size(), size / kReadBlockSize);
    EXPECT_LE(reports.size(), size / kReadBlockSize + 2);
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].second, size);
      if (i > 0) {
        EXPECT_GE(reports[i].first, reports[i - 1].first);
      }
    }
    EXPECT_EQ(reports.back().first, size);
  };
  CollapseReport report;
  const struct {
    const char* name;
    const char* file;
    ShapeOptions options;
  } cases[] = {
      {"text, plain save", "text.dxf", {}},
      {"text, report", "text.dxf", {false, &report}},
      {"text, shapes kept", "text.dxf", {true, &report}},
      {"binary, plain save of the noted values", "binary.dxf", {}},
      {"binary, shapes kept", "binary.dxf", {true, &report}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t size = std::filesystem::file_size(dir / c.file);
    Reports reports;
    const std::string output = dir / (std::string("out ") + c.name);
    LineList list;
    {
      const ReadProgress progress(
          [&](std::uint64_t done, std::uint64_t total) { reports.emplace_back(done, total); });
      list.LoadFromFile(dir / c.file);
      expect_whole_reading(reports, size);
      reports.clear();
      CollapseLines(list, [](std::int64_t, std::int64_t) {});
      EXPECT_TRUE(reports.empty());
      list.SaveToFile(output, c.options);
      expect_whole_reading(reports, size);
      reports.clear();
    }
    // Nobody listens once the listener is gone.
    list.SaveToFile(output + " again", c.options);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(ReadBytes(output + " again"), ReadBytes(output));
  }
}

TEST(LineListTest, LoadFailuresNameTheFileAndKeepTheList) {
  TempDir dir;
  LineList list;
  list.LoadFromText("kept\r\n");
  EXPECT_THROW_MSG(list.LoadFromFile("no-such-folder/part.dxf"), EFOpenError,
                   "Cannot open file no-such-folder/part.dxf");
  EXPECT_THROW_MSG(list.LoadFromFile(dir.path().string()), EFOpenError,
                   "Cannot open file " + dir.path().string());
  EXPECT_THROW_MSG(list.LoadFromFile(""), EFOpenError, "Cannot open file ");
  EXPECT_EQ(AllLines(list), Lines{"kept"});
}

// A binary drawing reads as two lines a pair, the value as an ASCII file would write it.
TEST(LineListTest, ReadsBinaryDxfAsTwoLinesAPair) {
  std::string binary = testing::DataFile("corpus/ezdxf__bin_dxf_r12.dxf");
  LineList list;
  list.LoadFromFile(binary);
  ASSERT_EQ(list.Count(), 2 * 499);
  EXPECT_EQ(list.Get(0), "0");
  EXPECT_EQ(list.Get(1), "SECTION");
  EXPECT_EQ(list.Get(2), "2");
  EXPECT_EQ(list.Get(3), "HEADER");
  EXPECT_EQ(list.Get(997), "EOF");
  EXPECT_THROW_MSG(list.Get(998), EStringListError, "List index out of bounds (998)");
  EXPECT_THROW(list.Put(1, "x"), std::logic_error);
  // The sentinel alone is what counts; a text that merely starts alike loads as text.
  TempDir dir;
  WriteBytes(dir / "text.dxf", "AutoCAD Binary DXF\r\n");
  list.LoadFromFile(dir / "text.dxf");
  EXPECT_EQ(AllLines(list), Lines{"AutoCAD Binary DXF"});
}

// Saving reads a binary drawing in blocks of 512 KiB: a value to replace that one block ends
// in the middle of is written into both.
TEST(LineListTest, BinaryValuesAcrossTheSavesBlocks) {
  using testing::BinaryDxfWriter;
  BinaryDxfWriter drawing(BinaryCodeWidth::kTwoBytes);
  BinaryDxfWriter expected(BinaryCodeWidth::kTwoBytes);
  for (BinaryDxfWriter* w : {&drawing, &expected}) w->String(0, "SECTION").String(2, "ENTITIES");
  // Padding that puts the eight bytes of the first Z value at 512 KiB - 3.
  const std::size_t first_z = std::size_t{512} << 10;
  const std::size_t padding = first_z - 3 - drawing.bytes().size() - 2 - 1 - 2;
  for (BinaryDxfWriter* w : {&drawing, &expected}) w->String(1, std::string(padding, 'p'));
  for (int i = 0; i < 100000; ++i) {
    drawing.Double(30, 2.5 + i).Double(10, 1.25).String(8, "LAYER").Double(230, -1.0);
    expected.Double(30, 0.0).Double(10, 1.25).String(8, "LAYER").Double(230, 1.0);
  }
  for (BinaryDxfWriter* w : {&drawing, &expected}) w->String(0, "ENDSEC").Eof().Raw("after");
  ASSERT_EQ(drawing.bytes().find(std::string("\x1e\0", 2), first_z - 8), first_z - 5)
      << "the first Z value straddles the first block's end";

  TempDir dir;
  WriteBytes(dir / "in.dxf", drawing.bytes());
  LineList list;
  list.LoadFromFile(dir / "in.dxf");
  EXPECT_EQ(list.Count(), 2 * (3 + 4 * 100000 + 2));
  CollapseLines(list, [](std::int64_t, std::int64_t) {});
  EXPECT_EQ(list.Get(7), "0");
  EXPECT_EQ(list.Get(2 * (3 + 4 * 99999 + 3) + 1), "1");
  list.SaveToFile(dir / "out.dxf");
  EXPECT_TRUE(ReadBytes(dir / "out.dxf") == expected.bytes());

  // The same given as bytes and saved to memory.
  LineList in_memory;
  in_memory.LoadFromText(drawing.bytes());
  CollapseLines(in_memory, [](std::int64_t, std::int64_t) {});
  MemoryOutput out;
  in_memory.SaveTo(out);
  EXPECT_TRUE(out.bytes() == expected.bytes());

  // The save above writes the values the load noted. A rule that also replaces a code the load
  // did not note (1059, absent here) makes the save walk the pairs again, to the same bytes.
  LineList walked;
  walked.LoadFromFile(dir / "in.dxf");
  walked.ReplaceValues([](std::int32_t code) -> std::optional<std::string_view> {
    return code == 1059 ? std::optional<std::string_view>("7") : ReplacementFor(code);
  });
  walked.SaveToFile(dir / "walked.dxf");
  EXPECT_TRUE(ReadBytes(dir / "walked.dxf") == expected.bytes());
}

// The three ways a binary drawing is saved, each to |name| in |dir|, with the value rule of the
// plain collapse: from the values the load noted; walking the pairs again (a rule that also
// replaces a code the load did not note, 1059, absent from these drawings); through the report.
struct BinarySaves {
  std::string noted, walked, reported;
  CollapseReport report;
};

BinarySaves SaveBinaryThreeWays(const TempDir& dir, const std::string& name) {
  for (const char* output : {"noted.dxf", "walked.dxf", "reported.dxf"}) {
    std::filesystem::remove(testing::PathOf(dir / output));  // a save never replaces a file
  }
  BinarySaves saves;
  LineList noted;
  noted.LoadFromFile(dir / name);
  CollapseLines(noted, [](std::int64_t, std::int64_t) {});
  noted.SaveToFile(dir / "noted.dxf");
  saves.noted = ReadBytes(dir / "noted.dxf");

  LineList walked;
  walked.LoadFromFile(dir / name);
  walked.ReplaceValues([](std::int32_t code) -> std::optional<std::string_view> {
    return code == 1059 ? std::optional<std::string_view>("7") : ReplacementFor(code);
  });
  walked.SaveToFile(dir / "walked.dxf");
  saves.walked = ReadBytes(dir / "walked.dxf");

  ShapeOptions options;
  options.report = &saves.report;
  noted.SaveToFile(dir / "reported.dxf", options);
  saves.reported = ReadBytes(dir / "reported.dxf");
  return saves;
}

// A file of one-byte group codes may write a code below 255 through the escape, 255 and the
// code in two bytes. Such a code reads, collapses and is reported as its one-byte form, and the
// saves keep the escape: only the replaced values' bytes change.
TEST(LineListTest, EscapedSmallGroupCodesCollapseAsTheirOneByteForm) {
  using testing::BinaryDxfWriter;
  const std::vector<std::pair<std::int32_t, std::string>> pairs = {
      {2, "ENTITIES"}, {0, "LINE"}, {5, "A1"},      {8, "0"},      {10, "1.5"},  {20, "2.5"},
      {30, "3.5"},     {11, "4"},   {21, "5"},      {31, "6"},     {39, "2"},    {0, "CIRCLE"},
      {5, "A2"},       {8, "L1"},   {10, "7"},      {20, "0"},     {30, "4"},    {38, "5"},
      {40, "1"},       {210, "0"},  {220, "0"},     {230, "-1"},   {0, "POINT"}, {10, "1"},
      {32, "9"},       {33, "-9"},  {34, "1e300"},  {35, "0"},     {36, "-0"},   {37, "8"},
      {1030, "9"},     {290, "1"},  {1004, "1E00"}, {0, "ENDSEC"},
  };
  // The drawing with the codes that |escaped| picks written through the escape; the first
  // code, which decides the file's form, is one byte.
  auto drawing = [&](const std::function<bool(std::size_t)>& escaped, bool collapsed) {
    BinaryDxfWriter writer(BinaryCodeWidth::kOneByte);
    writer.String(0, "SECTION");
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto& [code, text] = pairs[i];
      std::optional<std::string_view> replaced = collapsed ? ReplacementFor(code) : std::nullopt;
      writer.EscapeCodes(escaped(i)).FromText(code, replaced ? std::string(*replaced) : text);
    }
    return writer.EscapeCodes(escaped(pairs.size())).Eof().Raw("after").bytes();
  };
  const struct {
    const char* name;
    std::function<bool(std::size_t)> escaped;
  } forms[] = {
      {"every code escaped", [](std::size_t) { return true; }},
      {"every other code escaped", [](std::size_t i) { return i % 2 == 0; }},
      {"every third code escaped", [](std::size_t i) { return i % 3 == 1; }},
  };
  TempDir dir;
  auto plain_file = [](std::size_t) { return false; };
  WriteBytes(dir / "plain.dxf", drawing(plain_file, false));
  const BinarySaves plain = SaveBinaryThreeWays(dir, "plain.dxf");
  ASSERT_EQ(plain.noted, drawing(plain_file, true));
  LineList plain_list;
  plain_list.LoadFromFile(dir / "plain.dxf");
  const Lines plain_lines = AllLines(plain_list);
  CollapseLines(plain_list, [](std::int64_t, std::int64_t) {});
  const Lines plain_collapsed = AllLines(plain_list);
  ShapeOptions keeping;
  keeping.keep_shapes = true;
  plain_list.SaveToFile(dir / "plain-kept.dxf", keeping);

  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    const std::string file = drawing(form.escaped, false);
    const std::string want = drawing(form.escaped, true);
    ASSERT_GT(file.size(), plain.noted.size());
    WriteBytes(dir / "in.dxf", file);

    LineList list;
    list.LoadFromFile(dir / "in.dxf");
    EXPECT_EQ(AllLines(list), plain_lines);
    CollapseLines(list, [](std::int64_t, std::int64_t) {});
    EXPECT_EQ(AllLines(list), plain_collapsed);

    const BinarySaves saves = SaveBinaryThreeWays(dir, "in.dxf");
    EXPECT_TRUE(saves.noted == want);
    EXPECT_TRUE(saves.walked == want);
    EXPECT_TRUE(saves.reported == want);
    EXPECT_EQ(saves.report.groups, plain.report.groups);
    ASSERT_EQ(saves.report.entities.size(), 1u);
    EXPECT_EQ(saves.report.entities[0].type, "CIRCLE");
    EXPECT_EQ(saves.report.entities[0].handle, "A2");

    // Keeping the mirrored circle's shape rewrites its values in place, the escapes kept.
    std::filesystem::remove(testing::PathOf(dir / "kept.dxf"));
    list.SaveToFile(dir / "kept.dxf", keeping);
    EXPECT_EQ(ReadBytes(dir / "kept.dxf").size(), file.size());
    LineList kept, plain_kept;
    kept.LoadFromFile(dir / "kept.dxf");
    plain_kept.LoadFromFile(dir / "plain-kept.dxf");
    EXPECT_EQ(AllLines(kept), AllLines(plain_kept));
    EXPECT_NE(AllLines(kept), plain_collapsed);
  }
}

// The save reads a binary drawing in blocks of 512 KiB: a group code, one byte, escaped or two
// bytes, may begin in one block and end in the next, and its value begin or end in either.
TEST(LineListTest, BinaryGroupCodesAcrossTheSavesBlocks) {
  using testing::BinaryDxfWriter;
  const std::size_t block = std::size_t{512} << 10;
  const struct {
    const char* name;
    BinaryCodeWidth width;
    bool escaped;
    std::size_t pair_size;  // of a double
  } forms[] = {
      {"one-byte codes", BinaryCodeWidth::kOneByte, false, 9},
      {"escaped codes", BinaryCodeWidth::kOneByte, true, 11},
      {"two-byte codes", BinaryCodeWidth::kTwoBytes, false, 10},
  };
  TempDir dir;
  for (const auto& form : forms) {
    // The drawing up to a Z pair, with |padding| bytes of text before it, then the rest.
    auto head = [&](std::size_t padding) {
      BinaryDxfWriter writer(form.width);
      writer.String(0, "SECTION").EscapeCodes(form.escaped).String(2, "ENTITIES");
      writer.String(0, "POINT").String(1, std::string(padding, 'p'));
      return writer;
    };
    auto drawing = [&](std::size_t padding, bool collapsed) {
      BinaryDxfWriter writer = head(padding);
      writer.Double(30, collapsed ? 0.0 : 2.5).Double(10, 1.25).Double(230, collapsed ? 1.0 : -1.0);
      return writer.Double(39, collapsed ? 0.0 : 3.0).String(0, "ENDSEC").Eof().bytes();
    };
    const std::size_t head_size = head(0).bytes().size();
    // From the Z pair's first byte alone in the first block to the whole pair in it.
    for (std::size_t in_first = 1; in_first <= form.pair_size; ++in_first) {
      SCOPED_TRACE(::testing::Message() << form.name << ", " << in_first << " bytes of the Z pair "
                                        << "in the first block");
      const std::size_t padding = block - in_first - head_size;
      const std::string file = drawing(padding, false);
      ASSERT_EQ(static_cast<unsigned char>(file[block - in_first]),
                form.escaped ? 255 : 30);  // the Z pair starts there
      WriteBytes(dir / "in.dxf", file);
      LineList list;
      list.LoadFromFile(dir / "in.dxf");
      CollapseLines(list, [](std::int64_t, std::int64_t) {});
      EXPECT_EQ(list.Get(2 * 4), "30");
      EXPECT_EQ(list.Get(2 * 4 + 1), "0");
      const std::string want = drawing(padding, true);
      const BinarySaves saves = SaveBinaryThreeWays(dir, "in.dxf");
      EXPECT_TRUE(saves.noted == want);
      EXPECT_TRUE(saves.walked == want);
      EXPECT_TRUE(saves.reported == want);
    }
  }
}

TEST(LineListTest, SaveNeverReplacesAnEntryAndLeavesNothingBehind) {
  TempDir dir;
  LineList list;
  list.LoadFromText("0\r\nEOF\r\n");
  WriteBytes(dir / "existing.dxf", "precious");
  std::filesystem::create_directory(dir / "folder.dxf");
  const auto before = dir.Entries();

  for (const std::string name :
       {"existing.dxf", "folder.dxf", "missing-folder/out.dxf", "folder.dxf/"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW_MSG(list.SaveToFile(dir / name), EFCreateError,
                     "Cannot create file " + (dir / name));
    EXPECT_EQ(dir.Entries(), before);
  }
  EXPECT_EQ(ReadBytes(dir / "existing.dxf"), "precious");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.dxf"));
}

}  // namespace
}  // namespace vantrel
