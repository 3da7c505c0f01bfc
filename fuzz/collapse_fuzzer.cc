// Collapses arbitrary bytes and holds the outcome against a plain walk over the plain splitter's
// lines: the pass never crashes and never changes the line count; the only lines that change are
// value lines after one of the thirteen codes, each to "0.0" ("1.0" after 230); progress comes
// at 0, 1000, 2000, ... with the line count; the one failure is the index error for a last line
// whose code is in the table, with the line count in its message, and the replacements before it
// stay. A collapsed list saves as the plain join of the expected lines, with the report too; with
// shape keeping it saves whole, changing value lines only of entities it reports as mirrored
// and kept. The drawing is loaded and saved in memory, or for a few inputs through files (Route).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/binary/binary_dxf.h"
#include "conversion/collapse_pass.h"
#include "conversion/errors.h"
#include "conversion/line_list.h"
#include "conversion/shapes/collapse_report.h"
#include "fuzz/plain.h"

namespace vantrel::fuzz {
namespace {

using Lines = std::vector<std::string>;

struct Expected {
  Lines lines;
  bool fails = false;  // the last line is a code to replace, with no value line after it
};

Expected PlainCollapse(const Lines& original) {
  Expected expected{original};
  for (std::size_t i = 0; i < original.size(); i += 2) {
    std::optional<std::string> replacement = PlainReplacement(PlainGroupCode(original[i]));
    if (!replacement) continue;
    if (i + 1 == original.size()) {
      expected.fails = true;
    } else {
      expected.lines[i + 1] = *replacement;
    }
  }
  return expected;
}

// Reads every line once and checks it: a changed line first on its own terms, so that a report
// names the rule that broke, then every line against the plain walk's.
void CheckLines(const Lines& original, const Lines& expected, const LineList& list) {
  for (std::size_t i = 0; i < original.size(); ++i) {
    std::string now = list.Get(static_cast<std::int64_t>(i));
    if (now != original[i]) {
      std::string where =
          "line " + std::to_string(i) + " (" + Escaped(original[i]) + " -> " + Escaped(now) + ")";
      VANTREL_FUZZ_CHECK(i % 2 == 1, where + ": a group-code line changed");
      std::optional<std::string> replacement = PlainReplacement(PlainGroupCode(original[i - 1]));
      VANTREL_FUZZ_CHECK(replacement.has_value(),
                         where + ": changed after the code line " + Escaped(original[i - 1]));
      VANTREL_FUZZ_CHECK(now == *replacement, where + ": should read " + *replacement);
    }
    VANTREL_FUZZ_CHECK(now == expected[i], "line " + std::to_string(i) + " is " + Escaped(now) +
                                               ", the plain walk gives " + Escaped(expected[i]));
  }
}

}  // namespace
}  // namespace vantrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel;
  using namespace vantrel::fuzz;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Binary drawings are the binary walker's target; this one holds texts against the plain
  // splitter.
  if (StartsWithBinaryDxfSentinel(text)) return 0;
  const Lines original = SplitLines(text);
  const Expected expected = PlainCollapse(original);
  const auto count = static_cast<std::int64_t>(original.size());

  const Route route(text);
  LineList list;
  route.Load(list, "in.dxf", text);
  VANTREL_FUZZ_CHECK(list.Count() == count, "the loaded count differs from the plain splitter's");

  std::int64_t next_report = 0;
  auto progress = [&](std::int64_t index, std::int64_t reported_count) {
    VANTREL_FUZZ_CHECK(index == next_report, "progress at " + std::to_string(index) +
                                                 ", expected " + std::to_string(next_report));
    VANTREL_FUZZ_CHECK(index < count,
                       "progress at " + std::to_string(index) + " of " + std::to_string(count));
    VANTREL_FUZZ_CHECK(reported_count == count, "progress reports a count of " +
                                                    std::to_string(reported_count) + " for " +
                                                    std::to_string(count) + " lines");
    next_report += 1000;
  };

  bool failed = false;
  try {
    CollapseLines(list, progress);
  } catch (const EStringListError& e) {
    failed = true;
    std::string message = "List index out of bounds (" + std::to_string(count) + ")";
    VANTREL_FUZZ_CHECK(e.Message() == message,
                       "failed with \"" + e.Message() + "\", expected \"" + message + "\"");
  } catch (const std::exception& e) {
    Fail(std::string("unexpected failure: ") + e.what());
  }
  VANTREL_FUZZ_CHECK(failed == expected.fails,
                     failed ? "failed, though the last line needs no value line"
                            : "did not fail on a last line that needs a value line");
  VANTREL_FUZZ_CHECK(next_report == (count + 999) / 1000 * 1000,
                     "progress stopped at " + std::to_string(next_report) + " for " +
                         std::to_string(count) + " lines");

  VANTREL_FUZZ_CHECK(list.Count() == count, "the pass changed the line count");
  CheckLines(original, expected.lines, list);
  if (!failed) {
    std::string saved = route.Save(list, "collapsed.dxf");
    VANTREL_FUZZ_CHECK(saved == JoinLines(expected.lines),
                       "the collapsed file is not the plain join");
    CollapseReport report;
    ShapeOptions reporting;
    reporting.report = &report;
    VANTREL_FUZZ_CHECK(route.Save(list, "reported.dxf", reporting) == saved,
                       "the report changed the collapsed file");
    CollapseReport kept_report;
    ShapeOptions keeping;
    keeping.keep_shapes = true;
    keeping.report = &kept_report;
    std::string kept = route.Save(list, "kept.dxf", keeping);
    // Only a mirrored entity kept or a tilted one projected makes the file differ.
    const bool any_kept = std::any_of(
        kept_report.entities.begin(), kept_report.entities.end(), [](const OffPlaneEntity& e) {
          return (e.kind == OffPlaneEntity::Kind::kMirrored && e.kept) || e.projected;
        });
    VANTREL_FUZZ_CHECK(any_kept || kept == saved,
                       "shape keeping changed a file with no entity it kept or projected");
    VANTREL_FUZZ_CHECK(kept_report.groups == report.groups,
                       "the report counts differently when shapes are kept");
    // Saved into an output that cannot start again, every record goes to the record stage: the
    // records that loading noted must have been all that mattered.
    CollapseReport whole_report;
    ShapeOptions whole = keeping;
    whole.report = &whole_report;
    OneWayOutput one_way;
    list.SaveTo(one_way, whole);
    VANTREL_FUZZ_CHECK(one_way.bytes == kept, "the noted records saved otherwise than all records");
    VANTREL_FUZZ_CHECK(whole_report.groups == kept_report.groups &&
                           whole_report.OffPlane() == kept_report.OffPlane() &&
                           whole_report.NotKept() == kept_report.NotKept(),
                       "the noted records reported otherwise than all records");
  }
  return 0;
}
