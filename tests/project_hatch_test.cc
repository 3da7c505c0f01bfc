// Hatches drawn in tilted planes, projected onto the plan: real drawings written by ezdxf
// (tests/shapes/make_tilted_texts.py), whose edges, pattern lines and seed points ezdxf placed
// seen from above, held against the projected hatch's own values read back here.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "conversion/shapes/project_hatch.h"
#include "record_text.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::DataFile;
using testing::ReadBytes;

constexpr double kClose = 1e-8;  // the drawings are about 10 units across
constexpr double kPi = std::numbers::pi;

// What a value in |numbers| means depends on |kind|: an edge holds its two ends and its middle as
// x, y pairs, a spline its control points, a line its angle, base point, offset and then its
// dashes. The kinds are the words that the plan's rows use in |outcome|, so the two must match
// letter for letter.
struct Item {
  std::string kind;
  std::vector<double> numbers;
};

// Reads the values a flat hatch's record puts out, in its order: what each of its edges
// covers seen from above, its pattern and its seed points.
class PlanReader {
 public:
  explicit PlanReader(const Record& record) : record_(record) {}

  // One pass over the record, with |i_| moved on by each helper. All that comes before group 91 is
  // skipped, so the elevation point's own 10 and 20 are not taken for a vertex. Each turn of the
  // second loop consumes at least one pair, which is what ends it.
  std::vector<Item> Read() {
    while (Code() != 91) ++i_;
    const int paths = Int();
    for (int p = 0; p < paths; ++p) Path();
    while (i_ < record_.size()) {
      if (Code() == 52) {
        items_.push_back({"pattern angle", {Number()}});
      } else if (Code() == 78) {
        const int lines = Int();
        for (int l = 0; l < lines; ++l) {
          // Values in a braced list are evaluated from left to right, so these calls read the
          // pairs in the order they are written here. The same calls as function arguments would
          // have no fixed order.
          Item line{"line", {Number(53), Number(43), Number(44), Number(45), Number(46)}};
          if (Code() == 79) {
            const int dashes = Int();
            for (int d = 0; d < dashes; ++d) line.numbers.push_back(Number(49));
          }
          items_.push_back(std::move(line));
        }
        continue;
      } else if (Code() == 98) {
        const int seeds = Int();
        for (int s = 0; s < seeds; ++s) items_.push_back({"seed", {Number(10), Number(20)}});
        continue;
      } else {
        // Groups that are not compared, such as the style and the pattern's scale, are passed over
        // one pair at a time.
        ++i_;
        continue;
      }
    }
    return items_;
  }

 private:
  // Past the end this gives -1, which equals none of the codes asked for, so the loops that run
  // while a certain code is there stop at the end of the record.
  std::int32_t Code() const { return i_ < record_.size() ? record_[i_].code : -1; }
  // Takes the next pair and moves on. A |code| of -1 accepts whichever group is there; otherwise a
  // different group is reported as a failure but still consumed, so that reading goes on.
  double Number(std::int32_t code = -1) {
    if (code >= 0 && Code() != code) {
      ADD_FAILURE() << "expected group " << code << ", found " << Code() << " at " << i_;
    }
    // Output() is read, not |value|, because the test is about what goes out after projection.
    // Text that is no number becomes NaN, which fails every later comparison for closeness.
    return ReadNumber(record_[i_++].Output()).value_or(std::nan(""));
  }
  int Int(std::int32_t code = -1) { return static_cast<int>(Number(code)); }

  void Path() {
    const int flags = Int(92);
    // Bit 2 of the flags marks a path given as a polyline; without it the path is a list of edges,
    // each with its own type.
    if (flags & 2) {
      bool closed = false;
      while (Code() == 72 || Code() == 73) {
        const bool is_closed = Code() == 73;
        const int value = Int();
        // Groups 72 and 73 are accepted in either order, but only 73 says whether the path is
        // closed; 72 is read just to get past it.
        if (is_closed) closed = value != 0;
      }
      const int count = Int(93);
      std::vector<std::array<double, 3>> vertices;
      for (int v = 0; v < count; ++v) {
        std::array<double, 3> vertex{Number(10), Number(20), 0};
        if (Code() == 42) vertex[2] = Number();
        vertices.push_back(vertex);
      }
      EXPECT_TRUE(closed);
      for (std::size_t v = 0; v < vertices.size(); ++v) {
        const auto& a = vertices[v];
        // The index wraps, so the last vertex is joined to the first: three vertices give three
        // edges. The midpoint below is halfway along the chord, which holds only because the bulge
        // is checked to be 0.
        const auto& b = vertices[(v + 1) % vertices.size()];
        EXPECT_EQ(a[2], 0) << "a flat path has no bulges left";
        items_.push_back({"edge", {a[0], a[1], b[0], b[1], (a[0] + b[0]) / 2, (a[1] + b[1]) / 2}});
      }
    } else {
      const int edges = Int(93);
      for (int e = 0; e < edges; ++e) Edge(e + 1 == edges);
    }
    while (Code() == 97 || Code() == 330) ++i_;
  }

  // Reads one edge, starting at its type in group 72. |last| says whether it ends its path, which
  // is needed to tell what a group 97 after a spline belongs to. Circular arcs (type 2) count as a
  // failure here; the test that asks for arcs measures them with DistanceToArcs instead.
  void Edge(bool last) {
    const int type = Int(72);
    if (type == 1) {
      const double x1 = Number(10), y1 = Number(20), x2 = Number(11), y2 = Number(21);
      items_.push_back({"edge", {x1, y1, x2, y2, (x1 + x2) / 2, (y1 + y2) / 2}});
    } else if (type == 3) {
      const double cx = Number(10), cy = Number(20), mx = Number(11), my = Number(21);
      const double ratio = Number(40), start = Number(50), end = Number(51);
      const bool ccw = Int(73) != 0;
      // A clockwise edge stores 360 - its angles; the angles are measured on the ellipse, and
      // its parameter t gives centre + cos t * major + sin t * ratio * (major turned +90°).
      const double from = (ccw ? start : 360 - end) * kPi / 180;
      // Start and end trade places for a clockwise edge so that |from| stays below |to|: stored
      // angles 270 to 360 become 0 to 90 degrees.
      const double to = (ccw ? end : 360 - start) * kPi / 180;
      // Turns an angle seen from the centre into the ellipse's parameter. With a ratio of 0.5, an
      // angle of 45 degrees gives atan2(2 * sin 45, cos 45), about 63.4 degrees.
      auto parameter = [ratio](double angle) {
        return std::atan2(std::sin(angle) / ratio, std::cos(angle));
      };
      double t1 = parameter(from), t2 = parameter(to);
      // Both ends of a whole ellipse have the same parameter, so the full turn has to be put back
      // by hand.
      if (to - from >= 2 * kPi) {
        t2 = t1 + 2 * kPi;
      } else if (t2 <= t1) {
        // atan2 gives nothing above half a turn, so an edge that crosses it comes out reversed: on
        // a circle, 170 to 190 degrees reads as 170 and -170, and the added turn makes the end 190
        // again.
        t2 += 2 * kPi;
      }
      Item item{"edge", {}};
      // Both ends first, then the middle, the order SameEdge expects. The middle is halfway in the
      // parameter, not in the angle.
      for (double t : {t1, t2, (t1 + t2) / 2}) {
        item.numbers.push_back(cx + std::cos(t) * mx - std::sin(t) * ratio * my);
        item.numbers.push_back(cy + std::cos(t) * my + std::sin(t) * ratio * mx);
      }
      items_.push_back(std::move(item));
    } else if (type == 4) {
      Number(94);
      const bool rational = Int(73) != 0;
      Number(74);
      const int knots = Int(95), controls = Int(96);
      // Degree, knots and weights are only stepped over; a spline is compared by its control
      // points alone.
      for (int k = 0; k < knots; ++k) Number(40);
      Item item{"spline", {}};
      for (int c = 0; c < controls; ++c) {
        item.numbers.push_back(Number(10));
        item.numbers.push_back(Number(20));
        if (rational) Number(42);
      }
      items_.push_back(std::move(item));
      // Group 97 can be the spline's count of fit points or the path's count of source objects.
      // After an edge that is not the last it must be the spline's. After the last edge it is
      // taken as the spline's only if another 97 follows directly, as in 97, 0, 97, 0; otherwise
      // it is left for Path().
      if (Code() == 97 && (!last || (i_ + 1 < record_.size() && record_[i_ + 1].code == 97))) {
        const int fits = Int();
        // A fit point is two pairs, its X and its Y.
        for (int f = 0; f < fits; ++f) i_ += 2;
      }
      while (Code() == 12 || Code() == 22 || Code() == 13 || Code() == 23) ++i_;
    } else {
      ADD_FAILURE() << "edge of type " << type << " in a flat hatch";
    }
  }

  const Record& record_;
  std::size_t i_ = 0;
  std::vector<Item> items_;
};

// Gives the index of the first pair with |code|, or record.size() if there is none, so a caller
// that indexes with the result must know the group is present.
std::size_t FindOutput(const Record& record, std::int32_t code) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (record[i].code == code) return i;
  }
  return record.size();
}

// Whether two edges cover the same: their ends, in either order, and their middles.
bool SameEdge(const std::vector<double>& a, const std::vector<double>& b) {
  auto near = [](double x, double y) { return std::abs(x - y) <= kClose; };
  auto point = [&](std::size_t i, std::size_t j) {
    return near(a[2 * i], b[2 * j]) && near(a[2 * i + 1], b[2 * j + 1]);
  };
  // The sizes are checked before any point is looked up. The middle is what separates two curves
  // with the same ends, such as the two halves of one ellipse.
  return a.size() == 6 && b.size() == 6 && point(2, 2) &&
         ((point(0, 0) && point(1, 1)) || (point(0, 1) && point(1, 0)));
}

// The rows are grouped by drawing and handle, each hatch is projected once, and its items are then
// compared with its rows one by one, in file order.
TEST(ProjectHatchTest, TiltedHatchesKeepTheirPlanViews) {
  std::map<std::string, std::vector<Record>> drawings;
  std::map<std::pair<std::string, std::string>, std::vector<testing::PlanRow>> hatches;
  std::vector<std::pair<std::string, std::string>> order;
  for (testing::PlanRow& row :
       testing::ReadPlanRows(ReadBytes(DataFile("shapes/tilted/hatch_plan.tsv")))) {
    auto key = std::make_pair(row.file, row.handle);
    // This must come before hatches[key] below, which creates the entry and would make every key
    // look known.
    if (!hatches.count(key)) order.push_back(key);
    hatches[key].push_back(std::move(row));
  }
  int projected = 0;
  for (const auto& key : order) {
    const std::vector<testing::PlanRow>& rows = hatches[key];
    SCOPED_TRACE(key.first + " " + key.second);
    // Several hatches share a drawing, so its text is read and split only the first time its name
    // comes up.
    auto [at, fresh] = drawings.try_emplace(key.first);
    if (fresh) {
      at->second = testing::SplitRecords(ReadBytes(DataFile("shapes/tilted/" + key.first)));
    }
    Record record = testing::RecordWithHandle(at->second, key.second);
    const std::vector<std::string> before = [&] {
      std::vector<std::string> lines;
      for (const RecordPair& pair : record) lines.push_back(pair.code_line + pair.value);
      return lines;
    }();
    const Ocs ocs = *OcsOf(testing::ExtrusionOf(record));
    ProjectFunction project = HatchProjectionFor("HATCH");
    ASSERT_NE(project, nullptr);
    const Projection result = project("HATCH", record, ocs, DrawingForms{});
    if (rows.front().outcome.starts_with("not kept")) {
      EXPECT_EQ(result.result, Projection::Result::kNotKept);
      EXPECT_EQ("not kept: " + result.reason, rows.front().outcome);
      std::vector<std::string> after;
      for (const RecordPair& pair : record) after.push_back(pair.code_line + pair.value);
      EXPECT_EQ(after, before);
      // |kept| is a field of its own, so comparing code lines and values would not show that a
      // failed projection had set it on some pair.
      EXPECT_TRUE(std::none_of(record.begin(), record.end(),
                               [](const RecordPair& pair) { return pair.kept.has_value(); }));
      continue;
    }
    ++projected;
    ASSERT_EQ(result.result, Projection::Result::kProjected) << result.reason;
    const std::vector<Item> items = PlanReader(record).Read();
    // Stops the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(items.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].outcome + " #" + std::to_string(i));
      ASSERT_EQ(items[i].kind, rows[i].outcome);
      if (items[i].kind == "edge") {
        EXPECT_TRUE(SameEdge(items[i].numbers, rows[i].numbers))
            << ::testing::PrintToString(items[i].numbers) << " is not "
            << ::testing::PrintToString(rows[i].numbers);
        continue;
      }
      ASSERT_EQ(items[i].numbers.size(), rows[i].numbers.size());
      for (std::size_t n = 0; n < rows[i].numbers.size(); ++n) {
        // Angles are compared modulo a full turn: 360 against 0 differs by 360, whose remainder is
        // 0. In a pattern line only the first number is an angle.
        const bool angle = items[i].kind == "pattern angle" || (items[i].kind == "line" && n == 0);
        const double difference = items[i].numbers[n] - rows[i].numbers[n];
        EXPECT_NEAR(angle ? std::remainder(difference, 360) : difference, 0, kClose) << n;
      }
    }
  }
  // Keeps the test from passing when the plan is empty or all its hatches are marked as not kept.
  EXPECT_EQ(projected, 4);
}

TEST(ProjectHatchTest, ABoundaryThatCannotBeReadLeavesTheHatchAsItWas) {
  // Its path announces two edges and holds one; the edge's type is unknown in the other.
  for (const char* damage : {"2", "9"}) {
    SCOPED_TRACE(damage);
    const bool short_path = std::string(damage) == "2";
    // With "2" the only edge is followed by group 97 where the second edge's 72 should stand; with
    // "9" the count is right but the type is not one that exists.
    std::string text =
        std::string("  0\nHATCH\n 10\n0\n 20\n0\n 30\n1\n210\n0.6\n220\n0\n230\n0.8\n") +
        " 91\n1\n 92\n1\n 93\n" + (short_path ? "2" : "1") + "\n 72\n" + (short_path ? "1" : "9") +
        "\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n 97\n0\n 75\n1\n 98\n0\n";
    Record record = testing::SplitRecords(text).front();
    const std::size_t size = record.size();
    const Projection result = ProjectHatch("HATCH", record, *OcsOf({0.6, 0, 0.8}), {});
    EXPECT_EQ(result.result, Projection::Result::kNotKept);
    EXPECT_EQ(result.reason, "its boundary cannot be read");
    EXPECT_EQ(record.size(), size);
    EXPECT_TRUE(std::none_of(record.begin(), record.end(),
                             [](const RecordPair& pair) { return pair.kept.has_value(); }));
  }
}

// The least distance from (x, y) to the circular arc edges of a flat hatch's record.
double DistanceToArcs(const Record& record, double x, double y) {
  // Stays infinite when no arc's sweep takes in the point's direction, so a gap between arcs fails
  // the caller's check.
  double least = INFINITY;
  // An arc edge takes seven pairs: its type at i, then centre X and Y, radius, start, end and
  // direction at i + 6.
  for (std::size_t i = 0; i + 6 < record.size(); ++i) {
    if (record[i].code != 72 || record[i].Output() != "2") continue;
    auto number = [&](std::size_t at) { return *ReadNumber(record[at].Output()); };
    const double cx = number(i + 1), cy = number(i + 2), radius = number(i + 3);
    const bool ccw = record[i + 6].Output() == "1";
    const double from = ccw ? number(i + 4) : 360 - number(i + 5);
    const double to = ccw ? number(i + 5) : 360 - number(i + 4);
    // atan2 gives -180 to 180, while a sweep may run past 360. For an arc from 350 to 370, a point
    // at 5 degrees is raised to 365 and so found inside it.
    double angle = std::atan2(y - cy, x - cx) * 180 / kPi;
    while (angle < from - 1e-9) angle += 360;
    // The slack of 1e-9 degrees lets a point at the very end of an arc count despite rounding.
    // Within the sweep, the distance to the arc is simply the difference from the radius.
    if (angle <= to + 1e-9) {
      least = std::min(least, std::abs(std::hypot(x - cx, y - cy) - radius));
    }
  }
  return least;
}

TEST(ProjectHatchTest, AskedForArcsOnlyEllipticEdgesBecomeArcs) {
  const std::vector<Record> records =
      testing::SplitRecords(ReadBytes(DataFile("shapes/tilted/hatch_r2000.dxf")));
  DrawingForms arcs_only;
  arcs_only.arcs_only = true;
  // An arc edge and an elliptic one: each becomes arcs that pass within 1e-6 of its size of the
  // points ezdxf puts on it seen from above, its ends and its middle.
  Record curved = testing::RecordWithHandle(records, "D01");
  const Projection result =
      ProjectHatch("HATCH", curved, *OcsOf(testing::ExtrusionOf(curved)), arcs_only);
  ASSERT_EQ(result.result, Projection::Result::kApproximated) << result.reason;
  int lines = 0, arcs = 0, declared = 0;
  for (std::size_t i = 0; i < curved.size(); ++i) {
    if (curved[i].code == 93) declared = static_cast<int>(*ReadNumber(curved[i].Output()));
    if (curved[i].code != 72) continue;
    (curved[i].Output() == "1" ? lines : arcs) += 1;
    EXPECT_TRUE(curved[i].Output() == "1" || curved[i].Output() == "2") << curved[i].Output();
  }
  EXPECT_EQ(lines, 2);
  EXPECT_GT(arcs, 8);
  // The count in group 93 has to grow with the edges, as a reader relies on it to know where the
  // path ends.
  EXPECT_EQ(declared, lines + arcs);
  std::vector<testing::PlanRow> edges;
  for (testing::PlanRow& row :
       testing::ReadPlanRows(ReadBytes(DataFile("shapes/tilted/hatch_plan.tsv")))) {
    if (row.file == "hatch_r2000.dxf" && row.handle == "D01" && row.outcome == "edge") {
      edges.push_back(std::move(row));
    }
  }
  // Edges 1 and 3 are picked by position below, so the count is settled first.
  ASSERT_EQ(edges.size(), 4u);
  for (std::size_t e : {1u, 3u}) {  // the arc and the elliptic edge; the size is about 4
    for (int p = 0; p < 3; ++p) {
      EXPECT_LE(DistanceToArcs(curved, edges[e].numbers[2 * p], edges[e].numbers[2 * p + 1]), 4e-6)
          << "edge " << e << " point " << p;
    }
  }
  // A spline edge has no form of arcs here: that hatch is left as it was.
  Record spline = testing::RecordWithHandle(records, "D02");
  const std::size_t size = spline.size();
  const Projection not_kept =
      ProjectHatch("HATCH", spline, *OcsOf(testing::ExtrusionOf(spline)), arcs_only);
  EXPECT_EQ(not_kept.result, Projection::Result::kNotKept);
  EXPECT_EQ(not_kept.reason, "its boundary has spline edges");
  EXPECT_EQ(spline.size(), size);
  // Straight edges stay lines: asked for arcs only, such a hatch is still projected.
  Record straight = testing::SplitRecords(
                        "  0\nHATCH\n 10\n0\n 20\n0\n 30\n1\n210\n0.6\n220\n0\n230\n0.8\n"
                        " 91\n1\n 92\n1\n 93\n1\n 72\n1\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n"
                        " 97\n0\n 75\n1\n 98\n0\n")
                        .front();
  EXPECT_EQ(ProjectHatch("HATCH", straight, *OcsOf({0.6, 0, 0.8}), arcs_only).result,
            Projection::Result::kProjected);
  // The plane's X axis is the world's Y; (1, 0) at elevation 1 lies at (0, 1) + 1 * (0.6, 0).
  EXPECT_EQ(straight[FindOutput(straight, 11)].Output(), "0.6");
  EXPECT_EQ(straight[FindOutput(straight, 21)].Output(), "1.0");
}

}  // namespace
}  // namespace vantrel
