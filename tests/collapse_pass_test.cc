/*
 * Checks the collapse at the level of single lines, with no window and no files: how a line is
 * read as a group code, which codes get a replacement, and how the pass walks a line list. The
 * pass takes lines in pairs by position, code first and value second, rewrites values in place and
 * reports progress through a callback. Most tests go through Collapse, which returns the resulting
 * lines and the reports; the error test keeps its own list so that it can look at it after the
 * exception.
 */
#include "conversion/collapse_pass.h"

#include <utility>
#include <vector>

#include "conversion/errors.h"
#include "conversion/group_code.h"
#include "test_support.h"

namespace vantrel {
namespace {

using Lines = std::vector<std::string>;
using Reports = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Every line gets an ending, the last one too, and no lines give an empty text, which is how the
// case of zero lines is made.
std::string Join(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Collapses |lines| and returns them with the progress reports seen.
std::pair<Lines, Reports> Collapse(const Lines& lines) {
  LineList list;
  list.LoadFromText(Join(lines));
  Reports reports;
  CollapseLines(list, [&](std::int64_t i, std::int64_t n) { reports.emplace_back(i, n); });
  Lines out;
  for (std::int64_t i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
  return {out, reports};
}

TEST(ReadGroupCodeTest, ReadsLeniently) {
  // Bytes up to the blank are trimmed at both ends, but not the no-break space a0. Hexadecimal may
  // start with $, x or 0x, takes no sign and is read as 32 bits, so $FFFFFFFF is -1. Whatever
  // cannot be read or does not fit gives 0, a code that is not replaced. The literals with \x01
  // and \xa0 are split because the escape would otherwise swallow the digits after it.
  const std::pair<std::string, std::int32_t> cases[] = {
      {"30", 30},
      {"  30", 30},
      {"30  ", 30},
      {"30\t", 30},
      {"\t30", 30},
      {"\x01"
       "30\x1f",
       30},
      {"030", 30},
      {"+30", 30},
      {"-30", -30},
      {"$1E", 30},
      {"x1E", 30},
      {"X1e", 30},
      {"0x1e", 30},
      {"0X1E", 30},
      {"$E6", 230},
      {"$0000000E6", 230},
      {"-$1E", 0},
      {"+0x1E", 0},
      {"00x1E", 0},
      {"+ 30", 0},
      {"3 0", 0},
      {"30.0", 0},
      {"3E1", 0},
      {"30a", 0},
      {"", 0},
      {"  \t ", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"0x", 0},
      {"x", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"00000000000000000030", 30},
      {"99999999999999999999", 0},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$100000000", 0},
      {"\xa0"
       "30",
       0},
      {"30\xa0", 0},
      {"1030", 1030},
      {"0", 0},
      {"--30", 0},
  };
  for (const auto& [line, code] : cases) {
    EXPECT_EQ(ReadGroupCode(line), code) << "line \"" << line << "\"";
  }
}

TEST(CollapsePassTest, ReplacesExactlyTheThirteenCodes) {
  // Sweeps the ten codes 30 to 39 and 210, 220 and 230 with wide margins on both sides, negative
  // codes included, so a range one too long would show.
  for (std::int32_t code = -300; code <= 1100; ++code) {
    std::optional<std::string_view> expected;
    if ((code >= 30 && code <= 39) || code == 210 || code == 220) expected = "0.0";
    if (code == 230) expected = "1.0";
    EXPECT_EQ(ReplacementFor(code), expected) << "code " << code;
  }
  // 2030 and the two extremes lie outside the sweep. The others resemble replaced codes in their
  // last digits and must not be taken for them.
  for (std::int32_t code : {1030, 1031, 1032, 1033, 130, 131, 132, 2030, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(ReplacementFor(code), std::nullopt) << "code " << code;
  }
}

TEST(CollapsePassTest, RewritesValueLinesOnly) {
  struct Case {
    const char* name;
    Lines in;
    Lines out;
  };
  // Lines at even indexes are codes, whatever they look like. In the shifted case the stray
  // "EXTRA" at index 2 pairs with "8", so "30" at index 4 is now a code and the "0" after it is
  // replaced. A final code without a value does no harm unless it is one to be replaced.
  const Case cases[] = {
      {"padded code keeps its blanks", {"  30", "12.5"}, {"  30", "0.0"}},
      {"X and Y stay, Z goes",
       {"10", "1.5", "20", "2.5", " 30", "  -3.75"},
       {"10", "1.5", "20", "2.5", " 30", "0.0"}},
      {"elevation, thickness, extrusion",
       {"38", "5", "39", "2", "210", "0.7", "220", "-0.7", "230", "-1.0"},
       {"38", "0.0", "39", "0.0", "210", "0.0", "220", "0.0", "230", "1.0"}},
      {"neighbours stay",
       {"29", "1", "40", "2", "130", "3", "1030", "4", "-30", "5"},
       {"29", "1", "40", "2", "130", "3", "1030", "4", "-30", "5"}},
      {"a layer named 30 is a value", {"8", "30", "0", "LINE"}, {"8", "30", "0", "LINE"}},
      {"text and empty values are replaced too",
       {"31", "abc", "32", ""},
       {"31", "0.0", "32", "0.0"}},
      {"hexadecimal codes", {"$1E", "9", "$E6", "-1"}, {"$1E", "0.0", "$E6", "1.0"}},
      {"tab counts as blank, no-break space does not",
       {"\t30", "9",
        "\xa0"
        "30",
        "9"},
       {"\t30", "0.0",
        "\xa0"
        "30",
        "9"}},
      {"a shifted pairing is walked by position",
       {"0", "LINE", "EXTRA", "8", "30", "0", "230", "10"},
       {"0", "LINE", "EXTRA", "8", "30", "0.0", "230", "1.0"}},
      {"odd count ending in a harmless code", {"30", "1", "0"}, {"30", "0.0", "0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Collapse(c.in).first, c.out) << c.name;
  }
}

TEST(CollapsePassTest, ReportsProgressEveryThousandLines) {
  // Reports come at 0, 1000, 2000 and so on while the index is below the count. A list of 1000
  // lines therefore gives one report, and 1001 lines give two.
  const std::pair<std::int64_t, Reports> cases[] = {
      {0, {}},
      {1, {{0, 1}}},
      {1000, {{0, 1000}}},
      {1001, {{0, 1001}, {1000, 1001}}},
      {2500, {{0, 2500}, {1000, 2500}, {2000, 2500}}},
  };
  for (const auto& [count, reports] : cases) {
    EXPECT_EQ(Collapse(Lines(static_cast<std::size_t>(count), "0")).second, reports)
        << count << " lines";
  }
}

TEST(CollapsePassTest, ATrailingCodeToReplaceRaisesTheIndexError) {
  struct Case {
    Lines in;
    const char* message;
    Reports reports;
  };
  // Index 998 holds code 30, so its value at 999 is replaced first. Index 1000 holds code 39,
  // whose value would be at 1001, one past the end. The report for 1000 is still expected, so it
  // comes before that code is acted on.
  Lines long_list(1001, "0");
  long_list[998] = "30";
  long_list[1000] = "39";
  const Case cases[] = {
      {{"30"}, "List index out of bounds (1)", {{0, 1}}},
      {{"0", "A", "30", "9", "0", "B", "230"}, "List index out of bounds (7)", {{0, 7}}},
      {long_list, "List index out of bounds (1001)", {{0, 1001}, {1000, 1001}}},
  };
  for (const Case& c : cases) {
    // The list is declared outside the call that throws, so what the pass had done by then can
    // still be examined.
    LineList list;
    list.LoadFromText(Join(c.in));
    Reports reports;
    EXPECT_THROW_MSG(
        CollapseLines(list, [&](std::int64_t i, std::int64_t n) { reports.emplace_back(i, n); }),
        EStringListError, c.message);
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(list.Get(list.Count() - 1), c.in.back()) << "the last line stays";
    // Picks out the long list, as the other two have 1 and 7 lines. The exception undoes nothing:
    // the value at 999 stays rewritten.
    if (list.Count() > 7) {
      EXPECT_EQ(list.Get(999), "0.0") << "earlier replacements stay";
    }
  }
}

}  // namespace
}  // namespace vantrel
