// Block references drawn in tilted planes, projected onto the plan: real drawings written by
// ezdxf (tests/shapes/make_tilted_texts.py) whose plan views ezdxf's own insert matrices gave.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "conversion/shapes/project_insert.h"
#include "record_text.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::DataFile;
using testing::OutputNumber;
using testing::ReadBytes;

constexpr double kClose = 1e-8;  // the drawings are about 10 units across
constexpr double kDegree = std::numbers::pi / 180;

TEST(ProjectInsertTest, TiltedInsertsKeepTheirPlanViews) {
  std::map<std::string, std::vector<Record>> drawings;
  int projected = 0, not_kept = 0;
  for (const testing::PlanRow& row :
       testing::ReadPlanRows(ReadBytes(DataFile("shapes/tilted/insert_plan.tsv")))) {
    SCOPED_TRACE(row.file + " " + row.handle);
    auto [at, fresh] = drawings.try_emplace(row.file);
    if (fresh) {
      at->second = testing::SplitRecords(ReadBytes(DataFile("shapes/tilted/" + row.file)));
    }
    Record record = testing::RecordWithHandle(at->second, row.handle);
    const Record before = record;
    const std::optional<Ocs> ocs = OcsOf(testing::ExtrusionOf(record));
    ASSERT_TRUE(ocs);
    ProjectFunction project = InsertProjectionFor("INSERT");
    ASSERT_NE(project, nullptr);
    const Projection result = project("INSERT", record, *ocs, DrawingForms{});
    if (row.outcome != "projected") {
      ++not_kept;
      EXPECT_EQ(result.result, Projection::Result::kNotKept);
      EXPECT_EQ("not kept: " + result.reason, row.outcome);
      EXPECT_EQ(testing::Lines(record), testing::Lines(before));
      continue;
    }
    ++projected;
    ASSERT_EQ(result.result, Projection::Result::kProjected) << result.reason;
    EXPECT_EQ(testing::Lines(record, {10, 20, 41, 42, 44, 45, 50}),
              testing::Lines(before, {10, 20, 41, 42, 44, 45, 50}));
    // The upright insert's own map: R(rotation) * diag(sx, sy), from its insertion point.
    const double x = *OutputNumber(record, 10), y = *OutputNumber(record, 20);
    const double sx = OutputNumber(record, 41).value_or(1),
                 sy = OutputNumber(record, 42).value_or(1);
    const double r = OutputNumber(record, 50).value_or(0) * kDegree;
    const double c = std::cos(r), s = std::sin(r);
    EXPECT_NEAR(x, row.numbers[0], kClose);
    EXPECT_NEAR(y, row.numbers[1], kClose);
    EXPECT_NEAR(c * sx, row.numbers[2], kClose);
    EXPECT_NEAR(s * sx, row.numbers[3], kClose);
    EXPECT_NEAR(-s * sy, row.numbers[4], kClose);
    EXPECT_NEAR(c * sy, row.numbers[5], kClose);
    if (!std::isnan(row.numbers[6])) {  // a MINSERT: its last copy, along its rotated axes
      const double i = OutputNumber(record, 70).value_or(1) - 1;
      const double j = OutputNumber(record, 71).value_or(1) - 1;
      const double u = i * OutputNumber(record, 44).value_or(0);
      const double v = j * OutputNumber(record, 45).value_or(0);
      EXPECT_NEAR(x + c * u - s * v, row.numbers[6], kClose);
      EXPECT_NEAR(y + s * u + c * v, row.numbers[7], kClose);
    }
  }
  EXPECT_EQ(drawings.size(), 3u);
  EXPECT_EQ(projected, 12);
  EXPECT_EQ(not_kept, 6);
}

TEST(ProjectInsertTest, GroupsLeftOutAreAddedAfterTheInsertionPoint) {
  // An insert with neither scale nor rotation written, turned by a plane seen from below.
  Record record;
  const struct {
    std::int32_t code;
    const char* code_line;
    const char* value;
  } pairs[] = {{0, "  0", "INSERT"}, {8, "  8", "0"},     {2, "  2", "PART"},
               {10, " 10", "1"},     {20, " 20", "2"},    {30, " 30", "3"},
               {210, "210", "-0.6"}, {220, "220", "0.2"}, {230, "230", "-0.7"}};
  for (const auto& p : pairs) {
    RecordPair pair;
    pair.code = p.code;
    pair.code_line = p.code_line;
    pair.value = p.value;
    record.push_back(std::move(pair));
  }
  const Ocs ocs = *OcsOf({-0.6, 0.2, -0.7});
  ASSERT_EQ(ProjectInsert("INSERT", record, ocs, {}).result, Projection::Result::kProjected);
  std::vector<std::string> codes;
  for (const RecordPair& pair : record) codes.push_back(pair.code_line);
  // Seen from below, the plan mirrors: X keeps its scale (its axis is level, so it stays 1 and
  // is not written), Y takes the mirror, and the turn follows the insertion point's 30.
  EXPECT_EQ(codes, (std::vector<std::string>{"  0", "  8", "  2", " 10", " 20", " 30", " 42", " 50",
                                             "210", "220", "230"}));
  EXPECT_NEAR(*OutputNumber(record, 42), -0.7 / std::sqrt(0.36 + 0.04 + 0.49), 1e-15);
}

}  // namespace
}  // namespace vantrel
