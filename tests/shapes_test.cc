// Keeping shapes and reporting: the number texts, the rewrites of mirrored entities through a
// real save, and the report's counts, on small drawings whose expected output was worked out by
// hand.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "binary_dxf_writer.h"
#include "conversion/collapse_pass.h"
#include "conversion/files/input_file.h"
#include "conversion/files/output.h"
#include "conversion/line_list.h"
#include "conversion/number_text.h"
#include "conversion/shapes/collapse_report.h"
#include "conversion/shapes/held_record.h"
#include "conversion/shapes/mirror_table.h"
#include "conversion/shapes/spilled_record.h"
#include "conversion/text/line_reader.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::DataFile;
using testing::ReadBytes;
using testing::TempDir;

// Blanks around the number must survive, a leading plus gives way to a minus, and a minus is
// dropped with nothing put in its place: "  -7.25  " becomes "  7.25  ". A text that is not one
// whole number, such as "1.5x" or "+-1", gives nullopt, so a caller never gets a half-negated
// text.
TEST(NumberTextTest, NegatingChangesOnlyTheSign) {
  const struct {
    const char* text;
    std::optional<std::string> negated;
  } cases[] = {
      {"1.5", "-1.5"},
      {"-1.5", "1.5"},
      {"+1.5", "-1.5"},
      {" 2", " -2"},
      {"0", "-0"},
      {"-0.0", "0.0"},
      {"1e3", "-1e3"},
      {"  -7.25  ", "  7.25  "},
      {"\t+12.5 ", "\t-12.5 "},
      {".5", "-.5"},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"inf", std::nullopt},
      {"1.5x", std::nullopt},
      {"+-1", std::nullopt},
      {"- 1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Negated(c.text), c.negated);
  }
}

// The new value is base + sign * value, worked out on the digits so that the decimals stay as
// written: " 30.0" gives " 150.0", with its blank and its one decimal. Nothing is wrapped into 0
// to 360, so 300 becomes 180 - 300 = -120, and a text that is no number gives nullopt.
TEST(NumberTextTest, AnglesAreShiftedExactlyInDecimal) {
  const struct {
    const char* text;
    int base;
    // Multiplies the value before the base is added: with base 180, -1 mirrors an angle (60.25
    // becomes 119.75) and 1 turns it by half a circle (90 becomes 270).
    int sign;
    std::optional<std::string> shifted;
  } cases[] = {
      {"60.25", 180, -1, "119.75"},
      {"300", 180, -1, "-120"},
      {"59.99999999999999", 180, -1, "120.00000000000001"},  // no binary rounding
      {" 30.0", 180, -1, " 150.0"},
      {"-45", 180, -1, "225"},
      {"0.5", 180, -1, "179.5"},
      {"180", 180, -1, "0"},
      {"90", 180, 1, "270"},
      {"1e2", 180, -1, "80.0"},  // an exponent goes through a double
      {"x", 180, -1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shifted(c.text, c.base, c.sign), c.shifted);
  }
}

TEST(NumberTextTest, ReadNumberGivesTheNearestDouble) {
  // Plain decimals take a shortcut; it must give what a full conversion gives, to the bit.
  std::mt19937_64 random(42);
  // Edge cases for the shortcut. 9007199254740993 is 2^53 + 1, which no double holds, so it has to
  // be rounded; 123456789012345678 has more digits than a double keeps; the long runs of leading
  // zeros add length without adding significant digits.
  std::vector<std::string> texts = {"0.1",
                                    "0.3",
                                    "-0.0",
                                    "12404.20408810355",
                                    "139667.2325238387",
                                    "9007199254740993",
                                    "123456789012345678",
                                    ".5",
                                    "5.",
                                    "0.00000000000000001",
                                    "1e3",
                                    "-2.5E-3",
                                    "000042.000",
                                    "00000000000000000012345678.25",
                                    "0.0000000012345678901"};
  // The generator's seed is fixed, so each run tries the same 20000 texts and a failure can be
  // repeated.
  for (int i = 0; i < 20000; ++i) {
    std::string digits = std::to_string(random() % 1000000000000000000u);
    // The point may fall before the first digit or after the last: for the digits 1234, point 0
    // gives ".1234" and point 4 gives "1234.". Both forms have to be read as numbers.
    std::size_t point = random() % (digits.size() + 1);
    std::string text = random() % 2 ? "-" : "";
    text.append(digits, 0, point);
    text += '.';
    text.append(digits, point);
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    double expected = 0;
    // std::from_chars rounds correctly and ignores the locale, which makes it a fit reference. It
    // accepts a leading minus but neither a plus nor a blank; a text with one of those would leave
    // expected at 0, so none may be added to the list above.
    std::from_chars(text.data(), text.data() + text.size(), expected);
    std::optional<double> read = ReadNumber(text);
    ASSERT_TRUE(read.has_value()) << text;
    // The bits are compared because 0.0 == -0.0 holds for doubles: a reader that lost the sign of
    // "-0.0" would pass a plain comparison.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected)) << text;
  }
  // Texts whose digits are read eight at a time up to a byte that no number holds.
  for (const char* text : {"1234567x.5", "12345678.1234567x", "12345678/1", "12345678:1", "1.2.3",
                           "123456789012.34.5", "12345678 9", "- 5"}) {
    // The bytes '/' and ':' stand directly below '0' and above '9' in ASCII, so a digit check that
    // is off by one at either end would let them through. A second point and a blank inside the
    // number must end in nullopt as well, not in the value of the part before them.
    EXPECT_FALSE(ReadNumber(text).has_value()) << text;
  }
}

TEST(NumberTextTest, FormatNumberGivesTheShortestTextAsAReal) {
  // Whole numbers take a shortcut; it must give what the shortest form gives, made a real.
  std::vector<double> values = {0.0,    -0.0,  1.0,    -1.0,   0.5,  9999.0,  -9999.0,   10000.0,
                                1e5,    1e6,   -1e6,   123.25, 1e-7, 3e15,    1e300,     -2.5e-300,
                                9999.5, 100.0, 1000.0, -100.0, 0.1,  1.0 / 3, 12345678.0};
  // Steps of 7 take the whole numbers through zero and past 10000 on both sides, so that signs and
  // digit counts change along the way.
  for (int i = -10050; i <= 10050; i += 7) values.push_back(i);
  for (double value : values) {
    char shortest[64];
    std::string expected(shortest, std::to_chars(shortest, shortest + 64, value).ptr);
    char text[kNumberTextBytes];
    EXPECT_EQ(std::string(text, ShortestText(value, text)), expected) << value;
    // Bare digits are made a real by adding ".0", while a text with a point or an exponent already
    // is one. 10000 prints as "10000" and becomes "10000.0"; 100000 prints as "1e+05", which is
    // shorter than its digits, and stays so. The letter n covers inf and nan, which must not get a
    // suffix either.
    if (expected.find_first_of(".en") == std::string::npos) expected += ".0";
    EXPECT_EQ(FormatNumber(value), expected) << value;
  }
}

// The comparison is by value, so "0e5" equals 0 and "0.1e1" equals 1 however they are spelt. An
// empty text or a word equals nothing, not even 0; the report's count of changed values expects
// the same, where "abc" counts as changed.
TEST(NumberTextTest, ReadsAsComparesNumerically) {
  const struct {
    const char* text;
    double value;
    bool equal;
  } cases[] = {
      {"0.0", 0, true},   {"-0.0", 0, true}, {"0", 0, true},      {"  0.000 ", 0, true},
      {"0e5", 0, true},   {"0.5", 0, false}, {"", 0, false},      {"x", 0, false},
      {"1.0", 1, true},   {"1", 1, true},    {"+1.000", 1, true}, {"1e0", 1, true},
      {"-1.0", 1, false}, {"1.5", 1, false}, {"10", 1, false},    {"0.1e1", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadsAs(c.text, c.value), c.equal);
  }
}

// A drawing with |entities| in its ENTITIES section, LF line ends.
std::string Drawing(const std::string& entities) {
  // The entities' text has to end with a line end, because the group code 0 of ENDSEC is joined
  // directly to it. An empty text gives a valid drawing with an empty section.
  return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// The same with CR LF, as the save writes it.
std::string Saved(const std::string& lf_text) {
  std::string text;
  for (char c : lf_text) {
    // A CR goes in before each LF, so the input must have bare LF line ends: a text that already
    // had CR LF would come out with two CRs.
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// What one collapse and save produced: the bytes of the output file and what the save reported.
// When Collapse is called without a report, the report stays as it was constructed.
struct Collapsed {
  std::string text;
  CollapseReport report;
};

// Runs the whole path from text through the collapse to a file and reads the file back, so the
// tests see the bytes a save writes. Shape keeping and the report belong to the save, not to
// CollapseLines, which is why they are passed to SaveToFile.
Collapsed Collapse(const std::string& text, bool keep_shapes, bool report = true) {
  LineList lines;
  lines.LoadFromText(text);
  CollapseLines(lines, [](std::int64_t, std::int64_t) {});
  TempDir dir;
  Collapsed result;
  ShapeOptions options;
  options.keep_shapes = keep_shapes;
  // The save fills the report through this pointer, so result has to be alive before the options
  // are set and until SaveToFile has returned.
  options.report = report ? &result.report : nullptr;
  lines.SaveToFile(dir / "out.dxf", options);
  result.text = ReadBytes(dir / "out.dxf");
  return result;
}

// The baseline the other saves are measured against: the same collapse as in Collapse, but saved
// through the call without ShapeOptions, where neither shape keeping nor a report takes part.
std::string Plain(const std::string& text) {
  LineList lines;
  lines.LoadFromText(text);
  CollapseLines(lines, [](std::int64_t, std::int64_t) {});
  TempDir dir;
  lines.SaveToFile(dir / "out.dxf");
  return ReadBytes(dir / "out.dxf");
}

// One row of the table of mirrored entities. Both texts are whole records with LF line ends,
// including the VERTEX and SEQEND records of a polyline, so that Drawing can wrap either of them.
struct MirroredCase {
  const char* what;
  std::string entity;
  std::string kept;  // the entity as --keep-shapes writes it (LF here)
};

// Mirrored entities of every kind the table rewrites, and how they are kept.
std::vector<MirroredCase> MirroredCases() {
  // Under the extrusion 0, 0, -1 an entity's X axis points along the world's -X while its Y axis
  // stays. A point at 1.5, 2 thus stands at -1.5, 2 seen from above, an angle a becomes 180 - a,
  // and a bulge changes sign. An arc from 300 to 60.25 also swaps its ends, since mirroring
  // reverses its direction: it runs from 180 - 60.25 = 119.75 to 180 - 300 = -120.
  const std::string mirrored = "210\n0.0\n220\n0.0\n230\n-1.0\n";
  // What the collapse writes in place of the mirrored extrusion. A block reference carries the
  // mirroring in a negated X scale, so its rotation just changes sign, 30 to -30. A hatch
  // pattern's angle follows its first line: with the angle 30 that line lies at 75, 45 of it its
  // own; mirrored it lies at 180 - 75 = 105, which leaves an angle of 105 - 45 = 60.
  const std::string flat = "210\n0.0\n220\n0.0\n230\n1.0\n";
  return {
      {"circle: its centre's X", "0\nCIRCLE\n10\n1.5\n20\n2\n30\n4\n40\n1\n" + mirrored,
       "0\nCIRCLE\n10\n-1.5\n20\n2\n30\n0.0\n40\n1\n" + flat},
      {"arc across 0 degrees: angles 180 - end and 180 - start",
       "0\nARC\n10\n+3\n20\n1\n40\n2\n50\n300\n51\n60.25\n" + mirrored,
       "0\nARC\n10\n-3\n20\n1\n40\n2\n50\n119.75\n51\n-120\n" + flat},
      {"text without rotation and flags: both added",
       "0\nTEXT\n10\n 2\n20\n0\n40\n2.5\n1\nHi\n" + mirrored,
       "0\nTEXT\n10\n -2\n20\n0\n40\n2.5\n71\n4\n1\nHi\n50\n180.0\n" + flat},
      {"text with rotation, flags and an alignment point",
       "0\nTEXT\n10\n1\n20\n0\n40\n1\n1\nHi\n50\n30\n71\n     2\n72\n1\n11\n-4\n21\n0\n" + mirrored,
       "0\nTEXT\n10\n-1\n20\n0\n40\n1\n1\nHi\n50\n150\n71\n     6\n72\n1\n11\n4\n21\n0\n" + flat},
      {"block reference without X scale: -1 added after its point",
       "0\nINSERT\n2\nB\n 10\n5\n 20\n6\n 30\n0\n 50\n30\n" + mirrored,
       "0\nINSERT\n2\nB\n 10\n-5\n 20\n6\n 30\n0.0\n 41\n-1.0\n 50\n-30\n" + flat},
      {"block reference with scales and columns",
       "0\nINSERT\n2\nB\n10\n5\n20\n6\n41\n2\n42\n3\n44\n1.5\n" + mirrored,
       "0\nINSERT\n2\nB\n10\n-5\n20\n6\n41\n-2\n42\n3\n44\n-1.5\n" + flat},
      {"light-weight polyline: vertices and bulges",
       "0\nLWPOLYLINE\n90\n2\n38\n7\n10\n1\n20\n1\n42\n0.5\n10\n-2\n20\n1\n" + mirrored,
       "0\nLWPOLYLINE\n90\n2\n38\n0.0\n10\n-1\n20\n1\n42\n-0.5\n10\n2\n20\n1\n" + flat},
      {"2D polyline: its vertices in its system",
       "0\nPOLYLINE\n66\n1\n10\n0\n20\n0\n70\n0\n" + mirrored +
           "0\nVERTEX\n10\n3\n20\n4\n42\n1\n50\n30\n0\nVERTEX\n10\n-1\n20\n4\n0\nSEQEND\n",
       "0\nPOLYLINE\n66\n1\n10\n0\n20\n0\n70\n0\n" + flat +
           "0\nVERTEX\n10\n-3\n20\n4\n42\n-1\n50\n150\n0\nVERTEX\n10\n1\n20\n4\n0\nSEQEND\n"},
      {"3D polyline: world coordinates stay",
       "0\nPOLYLINE\n66\n1\n70\n8\n" + mirrored + "0\nVERTEX\n10\n3\n20\n4\n30\n5\n0\nSEQEND\n",
       "0\nPOLYLINE\n66\n1\n70\n8\n" + flat + "0\nVERTEX\n10\n3\n20\n4\n30\n0.0\n0\nSEQEND\n"},
      {"solid: every corner",
       "0\nSOLID\n10\n1\n20\n0\n11\n2\n21\n0\n12\n1\n22\n1\n13\n2\n23\n1\n" + mirrored,
       "0\nSOLID\n10\n-1\n20\n0\n11\n-2\n21\n0\n12\n-1\n22\n1\n13\n-2\n23\n1\n" + flat},
      {"ellipse: the sweep's parameters, 2 pi - end and 2 pi - start",
       "0\nELLIPSE\n10\n1\n20\n2\n11\n3\n21\n0\n40\n0.5\n41\n0.5\n42\n2.0\n" + mirrored,
       "0\nELLIPSE\n10\n1\n20\n2\n11\n3\n21\n0\n40\n0.5\n41\n" +
           FormatNumber(2 * std::numbers::pi - 2.0) + "\n42\n" +
           FormatNumber(2 * std::numbers::pi - 0.5) + "\n" + flat},
      {"hatch: polyline path, line and arc edges, seed point",
       "0\nHATCH\n10\n0\n20\n0\n30\n0\n" + mirrored +
           "91\n2\n92\n2\n72\n1\n73\n1\n93\n2\n10\n1\n20\n0\n42\n0.5\n10\n2\n20\n0\n97\n0\n"
           "92\n1\n93\n2\n72\n1\n10\n1\n20\n0\n11\n2\n21\n0\n72\n2\n10\n3\n20\n0\n40\n1\n50\n0\n"
           "51\n90\n73\n1\n97\n0\n75\n0\n76\n1\n98\n1\n10\n4\n20\n5\n",
       "0\nHATCH\n10\n0\n20\n0\n30\n0.0\n" + flat +
           "91\n2\n92\n2\n72\n1\n73\n1\n93\n2\n10\n-1\n20\n0\n42\n-0.5\n10\n-2\n20\n0\n97\n0\n"
           "92\n1\n93\n2\n72\n1\n10\n-1\n20\n0\n11\n-2\n21\n0\n72\n2\n10\n-3\n20\n0\n40\n1\n"
           "50\n180\n51\n270\n73\n0\n97\n0\n75\n0\n76\n1\n98\n1\n10\n-4\n20\n5\n"},
      {"hatch pattern turned 30 degrees: its lines mirrored, its angle turned as its first line",
       "0\nHATCH\n10\n0\n20\n0\n30\n0\n" + mirrored +
           "2\nANSI31\n70\n0\n71\n0\n91\n0\n75\n0\n"
           "76\n1\n52\n30\n41\n1\n77\n0\n78\n2\n53\n75\n43\n0.5\n44\n0\n45\n-2\n46\n2\n79\n0\n"
           "53\n165\n43\n0\n44\n0\n45\n1\n46\n1\n79\n0\n98\n0\n",
       "0\nHATCH\n10\n0\n20\n0\n30\n0.0\n" + flat +
           "2\nANSI31\n70\n0\n71\n0\n91\n0\n75\n0\n"
           "76\n1\n52\n60.0\n41\n1\n77\n0\n78\n2\n53\n105\n43\n-0.5\n44\n0\n45\n2\n46\n2\n79\n0\n"
           "53\n15\n43\n-0\n44\n0\n45\n-1\n46\n1\n79\n0\n98\n0\n"},
      {"hatch pattern unturned: its angle becomes 180 - 2a, within 0 to 360",
       "0\nHATCH\n10\n0\n20\n0\n30\n0\n" + mirrored +
           "2\nX\n70\n0\n71\n0\n91\n0\n75\n0\n"
           "76\n1\n52\n0.0\n41\n1\n77\n0\n78\n1\n53\n135\n43\n0\n44\n0\n45\n0\n46\n1\n79\n0\n"
           "98\n0\n",
       "0\nHATCH\n10\n0\n20\n0\n30\n0.0\n" + flat +
           "2\nX\n70\n0\n71\n0\n91\n0\n75\n0\n"
           "76\n1\n52\n270.0\n41\n1\n77\n0\n78\n1\n53\n45\n43\n-0\n44\n0\n45\n-0\n46\n1\n79\n0\n"
           "98\n0\n"},
  };
}

TEST(KeepShapesTest, MirroredEntitiesAreRewrittenByTheTable) {
  for (const MirroredCase& c : MirroredCases()) {
    SCOPED_TRACE(c.what);
    // Each entity goes through a complete save, so the comparison below also covers the records
    // around it, which must come out untouched.
    Collapsed kept = Collapse(Drawing(c.entity), true);
    EXPECT_EQ(kept.text, Saved(Drawing(c.kept)));
    // An assertion that ends the test, because front() on an empty list is undefined.
    ASSERT_FALSE(kept.report.entities.empty());
    EXPECT_EQ(kept.report.entities.front().kind, OffPlaneEntity::Kind::kMirrored);
    EXPECT_TRUE(kept.report.entities.front().kept);
    EXPECT_EQ(kept.report.NotKept(), 0);
    // The report alone changes nothing.
    EXPECT_EQ(Collapse(Drawing(c.entity), false).text, Plain(Drawing(c.entity)));
  }
}

// The first record of an LF text, as pairs.
Record FirstRecord(const std::string& text) {
  // Takes pairs of a code line and a value line until the next group code 0. The text must consist
  // of whole pairs, each value closed by an LF, and start with the record's own 0 pair.
  Record record;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t code_end = text.find('\n', at);
    const std::size_t value_end = text.find('\n', code_end + 1);
    RecordPair pair;
    pair.code_line = text.substr(at, code_end - at);
    // std::stoi skips leading blanks, so a padded code such as " 10" is read as 10, while
    // code_line keeps the padding for the comparison with what a spilled record gives back. A code
    // that is no number would throw.
    pair.code = std::stoi(pair.code_line);
    pair.value = text.substr(code_end + 1, value_end - code_end - 1);
    // The check for an empty record lets the record's own opening 0 through. For a POLYLINE
    // followed by vertices, reading stops at the first VERTEX, so only the header's pairs are
    // returned.
    if (pair.code == 0 && !record.empty()) break;
    record.push_back(std::move(pair));
    at = value_end + 1;
  }
  return record;
}

TEST(KeepShapesTest, ARecordSpilledToAFileIsRewrittenAsAHeldOne) {
  for (const MirroredCase& c : MirroredCases()) {
    const Record record = FirstRecord(c.entity);
    // The comparison below works on pairs of index and new value, which cannot express a pair that
    // was not there before, such as the rotation a mirrored TEXT gains in the table above. Types
    // whose rewrite may add pairs are therefore passed over, and so are those that are not
    // rewritten.
    const std::string type = record.front().value;
    // A POLYLINE's own record has nothing to rewrite: its vertices, small records, do.
    if (KeepingFor(type) != Keeping::kRewrite || MirrorMayAddPairs(type) || type == "POLYLINE") {
      continue;
    }
    SCOPED_TRACE(c.what);
    // The reference: it takes the same pairs in the same order as the spilled record, so an index
    // means the same pair in both.
    HeldRecord held;
    // Two pairs a block: the rewrites' look ahead and their searches cross blocks.
    std::unique_ptr<SpilledRecord> spilled = SpilledRecord::Create(2);
    ASSERT_TRUE(spilled);
    for (const RecordPair& pair : record) {
      held.Append(pair);
      spilled->Append(pair.View());
    }
    ASSERT_EQ(spilled->size(), record.size());
    // The pairs are read back before the rewrite is tried, so that a storage error shows here and
    // not as a wrong rewrite. The code line is compared as well as the code, since two spellings
    // of a code would give the same number.
    for (std::size_t i = 0; i < record.size(); ++i) {
      EXPECT_EQ((*spilled)[i].code, record[i].code);
      EXPECT_EQ((*spilled)[i].code_line, record[i].code_line);
      EXPECT_EQ((*spilled)[i].value, record[i].value);
    }
    std::vector<KeptValue> expected;
    // The overload for a held record collects its results in a vector; the one for a spilled
    // record hands them to a callback one by one. Both are brought into the same form of index and
    // value before they are compared.
    ASSERT_TRUE(KeepMirroredValues(type, held, expected));
    std::vector<std::pair<std::size_t, std::string>> expected_pairs;
    for (const KeptValue& value : expected) expected_pairs.emplace_back(value.index, value.value);
    std::vector<std::pair<std::size_t, std::string>> kept;
    EXPECT_TRUE(KeepMirroredValues(type, *spilled, [&](std::size_t index, std::string value) {
      kept.emplace_back(index, std::move(value));
    }));
    // Comparing the lists also fixes the order in which the values are handed over, not just which
    // values they are.
    EXPECT_EQ(kept, expected_pairs);
    // Two empty lists would be equal too; this makes sure that the rewrite had something to do.
    EXPECT_FALSE(expected_pairs.empty());
    // Appended to after it was read, it reads the new pairs too.
    for (const RecordPair& pair : record) spilled->Append(pair.View());
    // The second copy starts right after the first, at index record.size(). With two pairs to a
    // block, a record of nine pairs puts the first new pair at index 9, in the same block as pair
    // 8, which has already been read: the read must not be answered from an older state of that
    // block.
    for (std::size_t i = 0; i < record.size(); ++i) {
      EXPECT_EQ((*spilled)[record.size() + i].value, record[i].value);
    }
  }
}

// Each case leaves the plane for a different reason: its type has no rewrite, its direction is
// unusable, or a value the rewrite needs is missing or no number. The zero extrusion is expected
// as tilted, since it is neither upright nor mirrored.
TEST(KeepShapesTest, WhatCannotBeKeptGoesOutUnderThePlainRule) {
  const struct {
    const char* what;
    std::string text;
    OffPlaneEntity::Kind kind;
  } cases[] = {
      {"a tilted MTEXT", Drawing("0\nMTEXT\n10\n1\n20\n1\n1\nHi\n210\n0.6\n220\n0\n230\n0.8\n"),
       OffPlaneEntity::Kind::kTilted},
      {"a tilted circle with no direction",
       Drawing("0\nCIRCLE\n10\n1\n20\n1\n40\n1\n210\n0\n220\n0\n230\n0\n"),
       OffPlaneEntity::Kind::kTilted},
      {"a mirrored MTEXT", Drawing("0\nMTEXT\n10\n1\n20\n1\n1\nHi\n210\n0\n220\n0\n230\n-1\n"),
       OffPlaneEntity::Kind::kMirrored},
      {"a mirrored circle whose centre is no number",
       Drawing("0\nCIRCLE\n10\nabc\n20\n1\n40\n1\n210\n0\n220\n0\n230\n-1\n"),
       OffPlaneEntity::Kind::kMirrored},
      {"an arc without its end angle",
       Drawing("0\nARC\n10\n1\n20\n1\n40\n1\n50\n30\n210\n0\n220\n0\n230\n-1\n"),
       OffPlaneEntity::Kind::kMirrored},
      {"an entity type the table does not know",
       Drawing("0\nCUSTOMTHING\n10\n1\n20\n1\n210\n0\n220\n0\n230\n-1\n"),
       OffPlaneEntity::Kind::kMirrored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Collapsed kept = Collapse(c.text, true);
    // Equality with the plain output also rules out a rewrite left half done. The arc without an
    // end angle has a centre whose X could be negated, yet it must come out as 1, because a moved
    // centre with unmirrored angles would be a different shape.
    EXPECT_EQ(kept.text, Plain(c.text));
    ASSERT_EQ(kept.report.entities.size(), 1u);
    EXPECT_EQ(kept.report.entities[0].kind, c.kind);
    EXPECT_FALSE(kept.report.entities[0].kept);
    EXPECT_EQ(kept.report.NotKept(), 1);
  }
}

TEST(KeepShapesTest, OnlyEntitiesWhereEntitiesStandAreRewritten) {
  // A tilted LINE keeps its plan view (its points are the world's); a record outside the
  // ENTITIES and BLOCKS sections is no entity; a mirrored circle inside a block is.
  const std::string text =
      "0\nSECTION\n2\nHEADER\n9\n$X\n10\n5\n210\n0\n220\n0\n230\n-1\n0\nENDSEC\n"
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n"
      "0\nCIRCLE\n5\n2A\n8\nL1\n10\n7\n20\n0\n40\n1\n210\n0\n220\n0\n230\n-"
      "1\n0\nENDBLK\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n2\n11\n3\n21\n4\n210\n0.6\n220\n0\n230\n0.8\n"
      "0\nENDSEC\n0\nEOF\n";
  Collapsed kept = Collapse(text, true);
  std::string expected = Plain(text);
  // The expected text is the plain output with one value changed. The search finds the circle in
  // the block, the only place where an X of 7 stands, and the 7 replaced characters are "10", CR
  // LF, "7", CR LF.
  expected.replace(expected.find("10\r\n7\r\n"), 7, "10\r\n-7\r\n");
  EXPECT_EQ(kept.text, expected);
  // Two entries, for the circle and the line: the mirrored extrusion in the HEADER section must
  // not be taken for an entity.
  ASSERT_EQ(kept.report.entities.size(), 2u);
  EXPECT_EQ(kept.report.entities[0].type, "CIRCLE");
  EXPECT_EQ(kept.report.entities[0].handle, "2A");
  EXPECT_EQ(kept.report.entities[0].layer, "L1");
  // The mirrored circle stands at X -7, while the plain rule would leave it at 7, which is 14
  // apart: twice the distance from the Y axis. The figure is given even though the circle was kept
  // and did not in fact move.
  EXPECT_EQ(kept.report.entities[0].moves, 14.0);
  EXPECT_TRUE(kept.report.entities[0].kept);
  EXPECT_EQ(kept.report.entities[1].type, "LINE");
  EXPECT_EQ(kept.report.entities[1].kind, OffPlaneEntity::Kind::kTilted);
  // Kept although its text equals the plain output: a LINE's points are world coordinates, so
  // dropping its extrusion and Z leaves the view from above as it was.
  EXPECT_TRUE(kept.report.entities[1].kept);
  EXPECT_EQ(kept.report.NotKept(), 0);
}

TEST(CollapseReportTest, CountsRewrittenAndChangedValuesWithOrWithoutShapeKeeping) {
  const std::string text = Drawing(
      "0\nCIRCLE\n5\nA1\n8\n0\n10\n-2.5\n20\n0\n30\n0.0\n38\n5\n39\n0\n40\n1\n"
      "210\n0.0\n220\n-0.0\n230\n-1\n"
      "0\nLINE\n10\n0\n20\n0\n30\n+0.000\n11\n1\n21\n1\n31\n3e2\n"
      "0\nPOINT\n10\n0\n20\n0\n30\nabc\n210\n0\n220\n0\n230\n1.0\n");
  for (bool keep_shapes : {false, true}) {
    SCOPED_TRACE(keep_shapes ? "keeping shapes" : "plain");
    CollapseReport report = Collapse(text, keep_shapes).report;
    // The circle's 30, the line's 30 and 31, and the point's 30. Each value written over counts as
    // rewritten; it counts as changed only if it did not read as the number put in its place, so
    // "0.0" and "+0.000" raise the first count alone.
    EXPECT_EQ(report[ValueGroup::kZ].rewritten, 4);
    EXPECT_EQ(report[ValueGroup::kZ].changed, 2);  // "3e2" and "abc"
    EXPECT_EQ(report[ValueGroup::kElevation].rewritten, 1);
    EXPECT_EQ(report[ValueGroup::kElevation].changed, 1);
    EXPECT_EQ(report[ValueGroup::kThickness].rewritten, 1);
    EXPECT_EQ(report[ValueGroup::kThickness].changed, 0);
    // Two triples, the circle's and the point's. Of the six values just the circle's -1 differs
    // from what replaces it; "-0.0" reads as 0 and is not a change.
    EXPECT_EQ(report[ValueGroup::kExtrusion].rewritten, 6);
    EXPECT_EQ(report[ValueGroup::kExtrusion].changed, 1);
    // The point has an extrusion as well, but it is upright, so the circle alone is off the plane.
    ASSERT_EQ(report.entities.size(), 1u);
    const OffPlaneEntity& circle = report.entities[0];
    EXPECT_EQ(circle.type, "CIRCLE");
    EXPECT_EQ(circle.handle, "A1");
    EXPECT_EQ(circle.layer, "0");
    // The drawing has -0.0 for the second component. It equals 0 in this comparison, so the sign
    // of a zero makes no difference.
    EXPECT_EQ(circle.extrusion, (std::array<double, 3>{0, 0, -1}));
    // The centre's X is -2.5, so mirrored and plain positions lie 2 * 2.5 = 5 apart, whether or
    // not shapes are kept.
    EXPECT_EQ(circle.moves, 5.0);
    EXPECT_EQ(circle.kept, keep_shapes);
  }
}

TEST(CollapseReportTest, ALimitedListStillCountsEveryEntity) {
  std::string entities;
  for (int i = 0; i < 25; ++i) {
    entities += "0\nCIRCLE\n5\n" + std::to_string(100 + i) +
                "\n10\n1\n20\n1\n40\n1\n210\n0\n220\n0\n230\n-1\n";
  }
  // A tilted MTEXT, which cannot keep its shape.
  entities += "0\nMTEXT\n10\n1\n20\n1\n40\n1\n1\nHi\n210\n0.6\n220\n0\n230\n0.8\n";
  for (bool keep_shapes : {false, true}) {
    SCOPED_TRACE(keep_shapes ? "keeping shapes" : "plain");
    LineList lines;
    lines.LoadFromText(Drawing(entities));
    CollapseLines(lines, [](std::int64_t, std::int64_t) {});
    CollapseReport report;
    // Has to be set before the save, which fills the list as the records pass. The limit applies
    // to the stored entities and not to the counters read below.
    report.list_at_most = 20;
    ShapeOptions options;
    options.keep_shapes = keep_shapes;
    options.report = &report;
    TempDir dir;
    lines.SaveToFile(dir / "out.dxf", options);
    ASSERT_EQ(report.entities.size(), 20u);
    // The handles run from 100 to 124, and a list of 20 that keeps the first ones ends at 100 + 19
    // = 119. The tilted MTEXT comes last in the drawing and is therefore counted but not listed.
    EXPECT_EQ(report.entities.back().handle, "119");
    EXPECT_EQ(report.OffPlane(), 26);
    EXPECT_EQ(report.Count(OffPlaneEntity::Kind::kMirrored), 25);
    EXPECT_EQ(report.Count(OffPlaneEntity::Kind::kTilted), 1);
    // Keeping shapes saves the 25 circles and leaves the MTEXT. Without it nothing is kept, so the
    // count is the whole 26, including the entities beyond the list's limit.
    EXPECT_EQ(report.NotKept(), keep_shapes ? 1 : 26);
  }
}

TEST(CollapseReportTest, TheReportAloneWritesExactlyThePlainOutput) {
  // Real drawings, and lines longer than the save's buffer (a layer name of 700 000 bytes)
  // before a mirrored entity's extrusion.
  std::vector<std::string> texts;
  for (const char* drawing :
       {"assimp__lineTest", "bjnortier-dxf__threeDFaces", "ezdxf__R12_with_trash_beyond_EOF",
        "ezdxf__text_negative_extrusion"}) {
    texts.push_back(ReadBytes(DataFile(std::string("corpus/") + drawing + ".dxf")));
  }
  texts.push_back(Drawing("0\nCIRCLE\n5\nB2\n8\n" + std::string(700000, 'L') +
                          "\n10\n1\n20\n1\n40\n1\n210\n0\n220\n0\n230\n-1\n"));
  for (const std::string& text : texts) {
    Collapsed reported = Collapse(text, false);
    EXPECT_EQ(reported.text, Plain(text));
  }
  // Relies on the drawing with the long layer name being the last in texts; one added after it
  // would be examined here instead.
  CollapseReport long_layer = Collapse(texts.back(), false).report;
  ASSERT_EQ(long_layer.entities.size(), 1u);
  // The handle stands before the overlong layer name and the X after it, so these two checks show
  // that a value too long for the buffer neither wipes out what was collected nor stops the
  // collecting.
  EXPECT_EQ(long_layer.entities[0].handle, "B2");
  EXPECT_EQ(long_layer.entities[0].moves, 2.0);
}

// An output that cannot start again: a save into it hands every record to the record stage
// from the start, where a save into a file or memory hands over only the records loading noted.
class OneWayOutput final : public Output {
 public:
  // Nothing but Write is overridden: what the save learns about starting again comes from the base
  // class, and that is what sends it down the path described above.
  void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

// What a report says, as text, for comparing two reports.
std::string Describe(const CollapseReport& report) {
  std::string text;
  for (const ValueCounts& counts : report.groups) {
    text += std::to_string(counts.rewritten) + "/" + std::to_string(counts.changed) + " ";
  }
  for (const OffPlaneEntity& e : report.entities) {
    // The condition asks whether there is a distance, not whether it is nonzero: a distance of 0
    // is printed, a missing one is not, so the two stay distinct. std::to_string gives six
    // decimals, so smaller differences do not show.
    text += e.type + " " + e.handle + " " + e.layer + (e.kept ? " kept" : "") +
            (e.moves ? " moves " + std::to_string(*e.moves) : "") + "\n";
  }
  return text;
}

// Saves each drawing three times, to memory, to an output that cannot restart and to a file, and
// demands the same bytes and the same report from each. The one-way save needs no notes from
// loading, so it serves as the reference for the two that rely on them.
TEST(KeepShapesTest, NotedRecordsSaveAsEveryRecordWould) {
  // Carries neither a handle nor an extrusion. Each text adds the extrusion itself, since the
  // spelling of that group code is what many of the cases differ in.
  const std::string circle = "10\n5\n20\n1\n40\n1\n";
  std::vector<std::string> texts = {
      // Group codes in forms that loading does not recognise: the save finds the record it
      // missed and starts again.
      Drawing("0\nCIRCLE\n5\nA1\n8\n0\n" + circle + "210\n0\n220\n0\n+230\n-1\n"),
      Drawing("0\nCIRCLE\n5\nA2\n8\n0\n" + circle + "0230\n-1\n"),
      Drawing("0\nCIRCLE\n5\nA3\n8\n0\n" + circle + "230 \n-1\n"),
      Drawing("0\nCIRCLE\n5\nA4\n8\n0\n" + circle + "$E6\n-1\n"),
      Drawing("0\nCIRCLE\n5\nA5\n8\n0\n" + circle + "\t230\n-1\n"),
      // A noted record before the missed one: what the first try counted is forgotten.
      Drawing("0\nCIRCLE\n5\nA9\n8\n0\n" + circle + "30\n4\n230\n-1\n0\nCIRCLE\n5\nA10\n" + circle +
              "30\n4\n+230\n-1\n"),
      // A record started by a group code 0 in an unusual form, and sections named with blanks.
      "0\nSECTION\n2\n ENTITIES \n+0\nCIRCLE\n5\nA6\n8\n0\n" + circle +
          "230\n-1\n0\nENDSEC\n0\nEOF\n",
      // A section started in an unusual form right after a noted record: its name must reach
      // the stage all the same.
      "0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n+0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n5\nAB\n" + circle +
          "230\n-1\n0\nENDSEC\n0\nEOF\n",
      // Mirrored entities outside the sections where entities stand, and after ENDSEC.
      "0\nSECTION\n2\nOBJECTS\n0\nCIRCLE\n5\nA7\n" + circle +
          "230\n-1\n0\nENDSEC\n0\nCIRCLE\n5\nA8\n" + circle + "230\n-1\n0\nEOF\n",
      // A mirrored two-dimensional POLYLINE, its vertices, and a plain record between notes.
      Drawing("0\nPOLYLINE\n5\nB1\n8\n0\n66\n1\n10\n0\n20\n0\n70\n0\n230\n-1\n"
              "0\nVERTEX\n5\nB2\n10\n3\n20\n4\n0\nVERTEX\n5\nB3\n10\n5\n20\n6\n"
              "0\nSEQEND\n5\nB4\n0\nLINE\n5\nB5\n10\n1\n20\n1\n30\n7\n11\n2\n21\n2\n"
              "0\nCIRCLE\n5\nB6\n" +
              circle + "230\n-1.0\n"),
      // Line ends of every kind, and a drawing that ends in the middle of a noted record.
      "0\rSECTION\r2\rENTITIES\r0\rARC\r5\rC1\r" + circle + "50\r10\r51\r80\r230\r-1\r",
      Drawing("0\nCIRCLE\n5\nC2\n" + circle + "230\n-1\n0\nCIRCLE\n5\nC3\n10\n"),
  };
  // Records across the boundaries of the blocks in which the text is read, at every offset.
  std::string many;
  std::mt19937 random(7);
  // Goes on until the text passes 1.5 MiB, so it spans several read blocks. Two arcs of three are
  // mirrored, which mixes records that need the stage with records that do not.
  for (int i = 0; many.size() < 3 * (std::size_t{512} << 10); ++i) {
    const bool mirrored = i % 3 != 0;
    // The layer name of 0 to 39 bytes gives the records uneven lengths, so their starts drift
    // against the block boundaries. Records of one length would meet the boundaries in a regular
    // pattern and leave many offsets untried.
    many += "  0\r\nARC\r\n  5\r\n" + std::to_string(i) + "\r\n  8\r\n" +
            std::string(random() % 40, 'L') + "\r\n 10\r\n" + std::to_string(i) +
            ".5\r\n 20\r\n1\r\n 40\r\n2\r\n 50\r\n10\r\n 51\r\n80\r\n210\r\n" +
            (i % 7 == 0 ? "0.0" : "0") + "\r\n220\r\n0\r\n230\r\n" + (mirrored ? "-1.0" : "1.0") +
            "\r\n";
  }
  texts.push_back("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n" + many +
                  "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
  // Binary drawings of both group-code widths, the larger counted in two halves at once:
  // records across the read blocks and across the halves' meeting place.
  for (auto [width, size] : {std::pair{BinaryCodeWidth::kOneByte, std::size_t{3} << 20},
                             std::pair{BinaryCodeWidth::kTwoBytes, std::size_t{34} << 20}}) {
    testing::BinaryDxfWriter binary(width);
    // The halves meet only where the version has been checked.
    binary.String(0, "SECTION").String(2, "HEADER").String(9, "$ACADVER");
    // The version has to fit the width of the codes: binary drawings of AC1009 have one-byte group
    // codes, those of AC1015 two-byte ones.
    binary.String(1, width == BinaryCodeWidth::kOneByte ? "AC1009" : "AC1015").String(0, "ENDSEC");
    binary.String(0, "SECTION").String(2, "ENTITIES");
    for (int i = 0; binary.bytes().size() < size; ++i) {
      const bool mirrored = i % 3 != 0;
      // Now and then a mirrored polyline comes in, the first at i = 0. Its vertices have no
      // extrusion of their own and depend on the header before them, so the state carried from
      // record to record is tested at places far apart.
      if (i % 5000 == 0) {
        binary.String(0, "POLYLINE").String(8, "P").Int16(66, 1).Double(10, 0).Double(20, 0);
        binary.Double(30, 2).Int16(70, 0).Double(210, 0).Double(220, 0).Double(230, -1);
        for (int v = 0; v < 3; ++v) {
          binary.String(0, "VERTEX").String(8, "P").Double(10, v).Double(20, 1).Double(30, 2);
        }
        binary.String(0, "SEQEND");
      }
      binary.String(0, "ARC").String(5, std::to_string(i)).String(8, std::string(i % 40, 'L'));
      binary.Double(10, i + 0.5).Double(20, 1).Double(30, 3).Double(40, 2);
      binary.Double(50, 10).Double(51, 80);
      // Some arcs have -0.0 in the extrusion, whose bytes differ from those of 0.0 though the
      // values are equal. Such a value must be counted as rewritten but not as changed, in the
      // same way on each path.
      binary.Double(210, i % 7 == 0 ? -0.0 : 0.0).Double(220, 0).Double(230, mirrored ? -1 : 1);
    }
    binary.String(0, "ENDSEC").String(0, "EOF");
    // The bytes after the EOF record belong to no pair. They check that the paths also agree on
    // what follows the drawing's end.
    texts.push_back(binary.bytes() + "beyond the end");
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 120));
    LineList lines;
    lines.LoadFromText(text);
    // The list is collapsed once and then saved again and again, so a save must leave it as it
    // found it; otherwise the later outputs would differ.
    CollapseLines(lines, [](std::int64_t, std::int64_t) {});
    for (bool keep_shapes : {false, true}) {
      CollapseReport noted_report;
      CollapseReport whole_report;
      // Each save gets a report of its own. Sharing one would mix the counts of two saves, and the
      // comparison of their descriptions would mean nothing.
      ShapeOptions noted{keep_shapes, &noted_report};
      ShapeOptions whole{keep_shapes, &whole_report};
      MemoryOutput in_memory;
      lines.SaveTo(in_memory, noted);
      OneWayOutput one_way;
      lines.SaveTo(one_way, whole);
      EXPECT_EQ(in_memory.bytes(), one_way.bytes);
      EXPECT_EQ(Describe(noted_report), Describe(whole_report));
      EXPECT_EQ(noted_report.NotKept(), whole_report.NotKept());
      TempDir dir;
      CollapseReport file_report;
      // The file is the second output that can start again, so the save's notes are used here too,
      // this time with what was already written standing in a file.
      lines.SaveToFile(dir / "out.dxf", ShapeOptions{keep_shapes, &file_report});
      EXPECT_EQ(ReadBytes(dir / "out.dxf"), one_way.bytes);
      EXPECT_EQ(Describe(file_report), Describe(whole_report));
    }
  }
}

TEST(KeepShapesTest, NotesBeyondTheirBudgetAreDropped) {
  const std::string text =
      Drawing("0\nCIRCLE\n5\nE1\n10\n1\n230\n-1\n0\nARC\n5\nE2\n10\n1\n230\n-1\n");
  auto file = InputFile::WithContents("budget.dxf", text);
  // SECTION, the two entities and ENDSEC are noted.
  const TextShape roomy = MeasureText(*file, 4 * sizeof(NotedRecord));
  EXPECT_TRUE(roomy.noted_kept);
  EXPECT_EQ(roomy.noted.size(), 4u);
  // With room for one note too few the list is dropped whole, not cut off at three: a shortened
  // list would look complete and the save would pass over the last record. noted_kept tells this
  // empty list from that of a drawing with nothing to note.
  const TextShape tight = MeasureText(*file, 3 * sizeof(NotedRecord));
  EXPECT_FALSE(tight.noted_kept);
  EXPECT_TRUE(tight.noted.empty());
}

// The lines of a saved drawing, text or binary, read back through a line list.
std::vector<std::string> LinesOf(const std::string& file_name) {
  // Loading turns either form into alternating lines of group code and value, so a text drawing
  // and its binary twin can be compared line by line.
  LineList lines;
  lines.LoadFromFile(file_name);
  std::vector<std::string> all;
  for (std::int64_t i = 0; i < lines.Count(); ++i) all.push_back(lines.Get(i));
  return all;
}

Collapsed CollapseFile(const std::string& input, const ShapeOptions& given,
                       const std::string& output) {
  LineList lines;
  lines.LoadFromFile(input);
  CollapseLines(lines, [](std::int64_t, std::int64_t) {});
  Collapsed result;
  // The options are copied so that the report can be redirected into the result; a report set by
  // the caller is left unused and empty.
  ShapeOptions options = given;
  options.report = &result.report;
  lines.SaveToFile(output, options);
  result.text = ReadBytes(output);
  return result;
}

TEST(CollapseReportTest, HatchesAndPolylinesTellHowFarTheyMoveInBothModes) {
  // A HATCH's point comes after its extrusion, in its first boundary path; a POLYLINE's in its
  // first VERTEX. A pattern name longer than the save's buffer lies between in one of them.
  const std::string hatch_head =
      "0\nHATCH\n5\nH1\n8\n0\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n-1\n";
  // The first vertex has X -2.5, so the hatch moves by 2 * 2.5 = 5. The later vertex at 4 and the
  // hatch's own point at 0, which stands before the extrusion, must not be taken instead.
  const std::string path = "91\n1\n92\n2\n72\n0\n73\n1\n93\n3\n10\n-2.5\n20\n1\n10\n4\n20\n1\n";
  const struct {
    const char* name;
    std::string entities;
    // Empty where the entity has no point to measure. That is not the same as 0, and the X of the
    // LINE that follows in those cases must not be borrowed for it.
    std::optional<double> moves;
  } cases[] = {
      {"hatch", hatch_head + "2\nSOLID\n70\n1\n71\n0\n" + path, 5.0},
      {"hatch, a long pattern name", hatch_head + "2\n" + std::string(700000, 'P') + "\n" + path,
       5.0},
      {"hatch without a path", hatch_head + "2\nSOLID\n70\n1\n71\n0\n91\n0\n0\nLINE\n10\n7\n",
       std::nullopt},
      {"polyline",
       "0\nPOLYLINE\n5\nP1\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n0\n210\n0\n220\n0\n230\n-1\n"
       "0\nVERTEX\n8\n0\n10\n-1.25\n20\n2\n0\nVERTEX\n8\n0\n10\n9\n20\n2\n0\nSEQEND\n",
       2.5},
      {"polyline followed by no vertex",
       "0\nPOLYLINE\n5\nP1\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n0\n210\n0\n220\n0\n230\n-1\n"
       "0\nSEQEND\n0\nLINE\n10\n9\n20\n2\n",
       std::nullopt},
  };
  for (const auto& c : cases) {
    for (bool keep_shapes : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (keep_shapes ? ", keeping shapes" : ", plain"));
      CollapseReport report = Collapse(Drawing(c.entities), keep_shapes).report;
      ASSERT_GE(report.entities.size(), 1u);
      EXPECT_EQ(report.entities[0].kind, OffPlaneEntity::Kind::kMirrored);
      EXPECT_EQ(report.entities[0].moves, c.moves);
    }
  }
  // The drawings made with a CAD library, in both forms, agree with the first points they hold.
  const std::map<std::string, double> expected = {
      {"CA1", 4.0}, {"CA2", 2.0}, {"CA3", 16.0}, {"CA4", 6.0}, {"C3", 3.0}};
  TempDir dir;
  for (const char* drawing : {"shapes/hatches.dxf", "shapes/polylines.dxf",
                              "shapes/binary/hatches.dxf", "shapes/binary/polylines.dxf"}) {
    for (bool keep_shapes : {false, true}) {
      SCOPED_TRACE(std::string(drawing) + (keep_shapes ? ", keeping shapes" : ", plain"));
      ShapeOptions options;
      options.keep_shapes = keep_shapes;
      CollapseReport report =
          CollapseFile(DataFile(drawing), options, dir / (std::to_string(keep_shapes) + ".dxf"))
              .report;
      // The names 0.dxf and 1.dxf come round again for each drawing, so the output is removed and
      // the next save starts without a file of that name.
      std::filesystem::remove(testing::PathOf(dir / (std::to_string(keep_shapes) + ".dxf")));
      for (const OffPlaneEntity& entity : report.entities) {
        // Handles that the table does not name are passed over, so one table serves the four
        // drawings.
        if (auto wanted = expected.find(entity.handle); wanted != expected.end()) {
          EXPECT_EQ(entity.moves, wanted->second) << entity.handle;
        }
      }
    }
  }
}

// Seen from above, a block reference in a tilted plane shows its block's points above or below
// the block's plane shifted along the slope: it is projected only while no block of the drawing
// leaves its plane, in a text and in a binary drawing.
TEST(KeepShapesTest, ATiltedInsertIsProjectedOnlyWhileNoBlockLeavesItsPlane) {
  TempDir dir;
  // In a plane with the direction 0.6, 0, 0.8 a block point at height 2.5 is carried 2.5 * 0.6 =
  // 1.5 along X when seen from above. At height 0 the shift is 0, and projecting the reference
  // gives the right view.
  for (const char* z : {"0", "2.5"}) {
    SCOPED_TRACE(std::string("the block's line at Z ") + z);
    // One list feeds both the text and the binary writer, so the two inputs cannot drift apart.
    // The EOF record is left out because each form ends in its own way below.
    const std::vector<std::pair<std::int32_t, std::string>> pairs = {
        {0, "SECTION"},  {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"},
        {0, "SECTION"},  {2, "BLOCKS"}, {0, "BLOCK"},    {2, "B"},      {70, "0"},
        {10, "0"},       {20, "0"},     {30, "0"},       {3, "B"},      {0, "LINE"},
        {8, "0"},        {10, "0"},     {20, "0"},       {30, z},       {11, "1"},
        {21, "0"},       {31, z},       {0, "ENDBLK"},   {0, "ENDSEC"}, {0, "SECTION"},
        {2, "ENTITIES"}, {0, "INSERT"}, {5, "2C"},       {8, "0"},      {2, "B"},
        {10, "1"},       {20, "1"},     {30, "0"},       {210, "0.6"},  {220, "0"},
        {230, "0.8"},    {0, "ENDSEC"}};
    std::string text;
    testing::BinaryDxfWriter binary(BinaryCodeWidth::kTwoBytes);
    for (const auto& [code, value] : pairs) {
      text += std::to_string(code) + "\n" + value + "\n";
      binary.FromText(code, value);
    }
    text += "0\nEOF\n";
    binary.Eof();
    testing::WriteBytes(dir / "in.dxf", text);
    testing::WriteBytes(dir / "in.bin.dxf", binary.bytes());
    ShapeOptions options;
    options.keep_shapes = true;
    for (const char* input : {"in.dxf", "in.bin.dxf"}) {
      SCOPED_TRACE(input);
      Collapsed collapsed = CollapseFile(dir / input, options, dir / "out.dxf");
      std::filesystem::remove(testing::PathOf(dir / "out.dxf"));
      ASSERT_EQ(collapsed.report.entities.size(), 1u);
      const OffPlaneEntity& insert = collapsed.report.entities[0];
      EXPECT_EQ(insert.handle, "2C");
      // The z is wrapped in a std::string so that the characters are compared and not two
      // pointers.
      EXPECT_EQ(insert.kept, std::string(z) == "0");
      EXPECT_EQ(collapsed.report.TextOf(insert.reason),
                std::string(z) == "0" ? "" : "the drawing's blocks hold points off their plane");
    }
  }
}

// A tilted POLYLINE is held with its vertices until its SEQEND: without one, what was held goes
// out as it came, reported not kept, and the entity after it is kept as any other. A drawing cut
// off among the vertices loses none of them.
TEST(KeepShapesTest, ATiltedPolylineWithoutItsSeqendGoesOutAsItCame) {
  // Stops after the second vertex with neither SEQEND nor ENDSEC, so that each text below can go
  // on differently: with another entity, with nothing at all, or with the SEQEND that completes
  // the polyline.
  const std::string polyline =
      "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n5\n1A\n70\n0\n210\n0.6\n220\n0\n230\n0.8\n"
      "0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n10\n2\n20\n1\n";
  const std::string circle = "0\nCIRCLE\n5\n2B\n10\n3\n20\n4\n40\n1\n210\n0\n220\n0\n230\n-1\n";
  for (const std::string& text :
       {polyline + circle + "0\nENDSEC\n0\nEOF\n", polyline, polyline + "0\nSEQEND\n"}) {
    SCOPED_TRACE(text);
    Collapsed kept = Collapse(text, true);
    std::string expected = Plain(text);
    // Just the first text has the circle, whose X of 3 becomes -3. The vertices have X 1 and 2, so
    // the search cannot hit one of them.
    if (text.find("CIRCLE") != std::string::npos) {
      expected.replace(expected.find("10\r\n3\r\n"), 7, "10\r\n-3\r\n");
    }
    const bool ended = text.ends_with("SEQEND\n");
    // With its SEQEND the polyline is complete and is rewritten to keep its shape, so its text
    // need not match the plain output. Its report entry is still checked below.
    if (!ended) {
      EXPECT_EQ(kept.text, expected);
    }
    ASSERT_GE(kept.report.entities.size(), 1u);
    EXPECT_EQ(kept.report.entities[0].handle, "1A");
    EXPECT_EQ(kept.report.entities[0].kept, ended);
    EXPECT_EQ(kept.report.TextOf(kept.report.entities[0].reason),
              ended ? "" : "no SEQEND after its vertices");
    if (text.find("CIRCLE") != std::string::npos) {
      // The polyline's entry comes first and the circle's second. The circle has to be kept, which
      // shows that giving up on the polyline does not carry over to the next entity.
      ASSERT_EQ(kept.report.entities.size(), 2u);
      EXPECT_TRUE(kept.report.entities[1].kept);
    }
  }
}

TEST(KeepShapesTest, BinaryDrawingsAreKeptAndReportedAsTheirTextForm) {
  // The drawings of tests/data/shapes/binary are those of tests/data/shapes in binary form.
  TempDir dir;
  for (const char* drawing : {"circles_arcs", "texts", "blocks", "hatches", "tilted"}) {
    SCOPED_TRACE(drawing);
    const std::string text = DataFile(std::string("shapes/") + drawing + ".dxf");
    const std::string binary = DataFile(std::string("shapes/binary/") + drawing + ".dxf");
    for (bool keep_shapes : {false, true}) {
      SCOPED_TRACE(keep_shapes ? "keeping shapes" : "report only");
      ShapeOptions options;
      options.keep_shapes = keep_shapes;
      // Goes into the names of the outputs. The one ending in "-reported" is read again after the
      // loop, so the tag has to match the name put together there.
      const std::string tag = std::string(drawing) + (keep_shapes ? "-kept" : "-reported");
      Collapsed from_text = CollapseFile(text, options, dir / (tag + ".dxf"));
      Collapsed from_binary = CollapseFile(binary, options, dir / (tag + ".bin.dxf"));
      EXPECT_TRUE(from_binary.text.starts_with("AutoCAD Binary DXF"));
      EXPECT_EQ(from_binary.report.groups, from_text.report.groups);
      // Has to stop the test on a mismatch, since the loop below indexes both lists by the size of
      // one.
      ASSERT_EQ(from_binary.report.entities.size(), from_text.report.entities.size());
      for (std::size_t i = 0; i < from_text.report.entities.size(); ++i) {
        EXPECT_EQ(from_binary.report.entities[i].handle, from_text.report.entities[i].handle);
        EXPECT_EQ(from_binary.report.entities[i].kept, from_text.report.entities[i].kept);
      }
      // Pair for pair the same drawing: the same texts, or numbers of the same value.
      std::vector<std::string> text_lines = LinesOf(dir / (tag + ".dxf"));
      std::vector<std::string> binary_lines = LinesOf(dir / (tag + ".bin.dxf"));
      ASSERT_EQ(binary_lines.size(), text_lines.size());
      for (std::size_t i = 0; i < text_lines.size(); ++i) {
        // Equal lines need no parsing, which lets through names and other texts that are no
        // numbers. Lines that differ must both be numbers and have the same double: a text may say
        // 2.50 where the binary form, which stores the value and not its spelling, reads back as
        // 2.5.
        if (binary_lines[i] == text_lines[i]) continue;
        std::optional<double> a = ReadNumber(text_lines[i]);
        std::optional<double> b = ReadNumber(binary_lines[i]);
        EXPECT_TRUE(a && b && *a == *b)
            << "line " << i << ": " << text_lines[i] << " against " << binary_lines[i];
      }
    }
    // The report alone leaves every byte of a binary drawing as the plain collapse writes it.
    LineList plain;
    plain.LoadFromFile(binary);
    CollapseLines(plain, [](std::int64_t, std::int64_t) {});
    plain.SaveToFile(dir / (std::string(drawing) + "-plain.bin.dxf"));
    // Compares with the output of the loop's second of two modes' counterparts, the one saved with
    // a report but without shape keeping, so a report that disturbed a single byte would show
    // here.
    EXPECT_EQ(ReadBytes(dir / (std::string(drawing) + "-reported.bin.dxf")),
              ReadBytes(dir / (std::string(drawing) + "-plain.bin.dxf")));
  }
}

}  // namespace
}  // namespace vantrel
