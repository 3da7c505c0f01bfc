// Texts drawn in tilted planes, projected onto the plan: real drawings written by ezdxf
// (tests/shapes/make_tilted_texts.py) whose plan views were computed there, in ezdxf's own
// coordinate systems, and the frame a text's values describe.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "conversion/shapes/project_text.h"
#include "record_text.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::DataFile;
using testing::OutputNumber;
using testing::ReadBytes;

// The drawings are about 10 units across: the plan view must stay within 1e-9 of that.
constexpr double kClose = 1e-8;
constexpr double kDegree = std::numbers::pi / 180;

// Where a text's pairs stop being its own (an attribute's subclass, or its extended data).
std::size_t TextEnd(const Record& record) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (record[i].code == 1001) return i;
    if (record[i].code == 100 && (TrimBlanks(record[i].value) == "AcDbAttribute" ||
                                  TrimBlanks(record[i].value) == "AcDbAttributeDefinition")) {
      return i;
    }
  }
  return record.size();
}

// The glyph frame's baseline and upright that a projected text's values describe, seen from
// above (it lies flat now): the oblique angle slants the upright from the perpendicular.
std::array<double, 4> FrameAxes(const Record& record, bool shape) {
  const std::size_t end = TextEnd(record);
  const double h = OutputNumber(record, 40, 0, end).value_or(0);
  const double w41 = OutputNumber(record, 41, 0, end).value_or(1);
  const double r = OutputNumber(record, 50, 0, end).value_or(0) * kDegree;
  const double t = std::tan(OutputNumber(record, 51, 0, end).value_or(0) * kDegree);
  const auto flags = shape ? 0 : static_cast<int>(OutputNumber(record, 71, 0, end).value_or(0));
  const double mx = (flags & 2) || w41 < 0 ? -1 : 1, my = flags & 4 ? -1 : 1;
  const double w = std::abs(w41), c = std::cos(r), s = std::sin(r);
  return {c * mx * w * h, s * mx * w * h, c * mx * h * t - s * my * h, s * mx * h * t + c * my * h};
}

// The pairs a text's projection may not touch: every one but its points, size, angles and flags.
std::vector<std::string> Untouched(const Record& record) {
  static const std::set<std::int32_t> kRewritten = {10, 20, 11, 21, 40, 41, 50, 51, 71, 72};
  const std::size_t end = TextEnd(record);
  std::vector<std::string> untouched;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i < end && kRewritten.count(record[i].code)) continue;
    untouched.push_back(record[i].code_line + "|" + std::string(record[i].Output()));
  }
  return untouched;
}

TEST(ProjectTextTest, TiltedTextsKeepTheirPlanViews) {
  std::map<std::string, std::vector<Record>> drawings;
  int projected = 0, not_kept = 0;
  for (const testing::PlanRow& row :
       testing::ReadPlanRows(ReadBytes(DataFile("shapes/tilted/text_plan.tsv")))) {
    SCOPED_TRACE(row.file + " " + row.handle);
    auto [at, fresh] = drawings.try_emplace(row.file);
    if (fresh) {
      at->second = testing::SplitRecords(ReadBytes(DataFile("shapes/tilted/" + row.file)));
    }
    Record record = testing::RecordWithHandle(at->second, row.handle);
    const Record before = record;
    const std::string type(TrimBlanks(record[0].value));
    const std::optional<Ocs> ocs = OcsOf(testing::ExtrusionOf(record));
    ASSERT_TRUE(ocs);
    ProjectFunction project = TextProjectionFor(type);
    ASSERT_NE(project, nullptr) << type;
    const Projection result = project(type, record, *ocs, DrawingForms{});
    if (row.outcome != "projected") {
      ++not_kept;
      EXPECT_EQ(result.result, Projection::Result::kNotKept);
      EXPECT_EQ("not kept: " + result.reason, row.outcome);
      EXPECT_EQ(testing::Lines(record), testing::Lines(before));
      continue;
    }
    ++projected;
    ASSERT_EQ(result.result, Projection::Result::kProjected) << result.reason;
    EXPECT_EQ(Untouched(record), Untouched(before));
    const std::size_t end = TextEnd(record);
    EXPECT_NEAR(*OutputNumber(record, 10, 0, end), row.numbers[0], kClose);
    EXPECT_NEAR(*OutputNumber(record, 20, 0, end), row.numbers[1], kClose);
    const std::array<double, 4> axes = FrameAxes(record, type == "SHAPE");
    const double alignment = OutputNumber(record, 72, 0, end).value_or(0);
    if (OutputNumber(before, 72, 0, TextEnd(before)).value_or(0) == 3) {
      EXPECT_EQ(alignment, 5) << "aligned text becomes fitted";
    }
    if (alignment != 5) {  // fitted text runs to its second point whatever its width
      EXPECT_NEAR(axes[0], row.numbers[2], kClose);
      EXPECT_NEAR(axes[1], row.numbers[3], kClose);
    }
    EXPECT_NEAR(axes[2], row.numbers[4], kClose);
    EXPECT_NEAR(axes[3], row.numbers[5], kClose);
    if (!std::isnan(row.numbers[6])) {
      EXPECT_NEAR(*OutputNumber(record, 11, 0, end), row.numbers[6], kClose);
      EXPECT_NEAR(*OutputNumber(record, 21, 0, end), row.numbers[7], kClose);
    }
    const double oblique = OutputNumber(record, 51, 0, end).value_or(0);
    EXPECT_TRUE(oblique <= 85 || oblique >= 275) << oblique;
  }
  EXPECT_EQ(drawings.size(), 3u);
  EXPECT_EQ(projected, 30);
  EXPECT_EQ(not_kept, 9);
}

TEST(ProjectTextTest, GroupsLeftAtTheirDefaultAreAddedInTheTextsOwnSubclass) {
  // An R2018 attribute seen from below: its text's 71 (backward) gains "upside down", its own
  // subclass's 71 stays, and its missing width factor comes after its rotation, padded alike.
  const std::vector<Record> records =
      testing::SplitRecords(ReadBytes(DataFile("shapes/tilted/text_r2018.dxf")));
  Record record = testing::RecordWithHandle(records, "E0D");
  const std::optional<Ocs> ocs = OcsOf(testing::ExtrusionOf(record));
  ASSERT_TRUE(ocs);
  ASSERT_EQ(ProjectText("ATTRIB", record, *ocs, {}).result, Projection::Result::kProjected);
  std::vector<std::string> codes;
  for (const RecordPair& pair : record) codes.push_back(pair.code_line);
  const auto at50 = std::find(codes.begin(), codes.end(), " 50");
  ASSERT_NE(at50, codes.end());
  EXPECT_EQ(*(at50 + 1), " 41");
  const std::size_t end = TextEnd(record);
  EXPECT_EQ(OutputNumber(record, 71, 0, end), 6);
  EXPECT_EQ(OutputNumber(record, 71, end), 1);
}

TEST(ProjectTextTest, EveryFrameIsFoundAgainFromItsMatrix) {
  const TextFrame frames[] = {
      {30, 2.5, 0.8, 15, false, false},    {200, 1, 1, 0, false, true},
      {100, 0.7, 1.3, -10, true, false},   {0, 3, 0.2, 84.9, true, true},
      {359, 1e-3, 40, -84.9, false, true}, {90, 1e6, 1, 45, false, false},
  };
  for (const TextFrame& frame : frames) {
    SCOPED_TRACE(frame.rotation);
    std::optional<TextFrame> found = FrameOf(MatrixOf(frame), frame.backward);
    ASSERT_TRUE(found);
    EXPECT_NEAR(std::remainder(found->rotation - frame.rotation, 360), 0, 1e-12);
    EXPECT_NEAR(found->height / frame.height, 1, 1e-12);
    EXPECT_NEAR(found->width / frame.width, 1, 1e-12);
    EXPECT_NEAR(found->oblique, frame.oblique, 1e-10);
    EXPECT_EQ(found->backward, frame.backward);
    EXPECT_EQ(found->upside_down, frame.upside_down);
  }
  EXPECT_FALSE(FrameOf({1, 2, 2, 4}, false));  // singular: no frame
}

TEST(ProjectTextTest, AnnotationsAreNotKeptWithTheirReason) {
  const Ocs tilted = *OcsOf({0.3, -0.5, 0.8});
  const Ocs mirrored = *OcsOf({0, 0, -1});
  const struct {
    const char* type;
    const Ocs* ocs;
    const char* reason;
  } cases[] = {
      {"MTEXT", &tilted, "MTEXT glyphs cannot be slanted"},
      {"MTEXT", &mirrored, "MTEXT glyphs cannot be mirrored"},
      {"TOLERANCE", &mirrored, "TOLERANCE glyphs cannot be mirrored"},
      {"DIMENSION", &tilted, "a dimension is drawn by a block of its own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Record record(1);
    ProjectFunction project = TextProjectionFor(c.type);
    ASSERT_NE(project, nullptr);
    const Projection result = project(c.type, record, *c.ocs, {});
    EXPECT_EQ(result.result, Projection::Result::kNotKept);
    EXPECT_EQ(result.reason, c.reason);
  }
  EXPECT_EQ(TextProjectionFor("CIRCLE"), nullptr);
}

}  // namespace
}  // namespace vantrel
