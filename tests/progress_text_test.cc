#include "conversion/progress_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vantrel {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(ProgressText, FormatsAndReadsBack) {
  struct Case {
    std::int64_t index;
    std::int64_t count;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "Line 0 of 0"},
      {0, 7, "Line 0 of 7"},
      {1000, 2500, "Line 1000 of 2500"},
      {20000, 20001, "Line 20000 of 20001"},
      {9000, 10, "Line 9000 of 10"},  // read back as written; the numbers are not checked
      {kMax, kMax, "Line 9223372036854775807 of 9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatProgress(c.index, c.count), c.text);
    EXPECT_EQ(ParseProgress(c.text), (Progress{c.index, c.count}));
  }
}

TEST(ProgressText, RefusesEveryOtherText) {
  const std::string cases[] = {
      "",
      "Opening File",
      "Sorting File",
      "Conversion Aborted",
      "Line ",
      "Line 5",
      "Line 5 of",
      "Line 5 of ",
      "Line  of 10",
      "Line 5 of 10 ",   // trailing blank
      "Line 5 of 10x",   // trailing text
      "Line 5 of 10\n",  // trailing line end
      "Line 5 of 10 of 20",
      " Line 5 of 10",  // leading blank
      "Line  5 of 10",  // blank before a number
      "Line 5  of 10",
      "Line 5 of  10",
      "Line\t5 of 10",
      "line 5 of 10",  // case
      "Line 5 OF 10",
      "Line -5 of 10",  // signs
      "Line 5 of -10",
      "Line +5 of 10",
      "Line 5 of +10",
      "Line 05 of 10",  // leading zeros, which FormatProgress never writes
      "Line 5 of 010",
      "Line 00 of 0",
      "Line 5.0 of 10",
      "Line 0x5 of 10",
      "Line 1e3 of 10",
      "Line 9223372036854775808 of 1",  // beyond the range of the numbers
      "Line 1 of 99999999999999999999",
      std::string("Line 5 of 10\0", 13),  // an embedded zero byte after the count
      std::string("Line 5\0 of 10", 13),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    EXPECT_EQ(ParseProgress(text), std::nullopt);
  }
}

}  // namespace
}  // namespace vantrel
