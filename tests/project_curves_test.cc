// Projecting tilted curves, corner shapes and polylines: each entity of the drawings that
// tests/shapes/make_tilted_curves.py made in tilted planes is projected, and the plan view of
// what it became is held against the points of its plan view that ezdxf worked out from the
// drawing (the .plan files beside them). The result is read back here by a second reading of
// its pairs: ELLIPSE, SPLINE (rational B-spline by de Boor's algorithm), polylines with bulges,
// LINE, SOLID and TRACE.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/collapse_table.h"
#include "conversion/number_text.h"
#include "conversion/shapes/plane.h"
#include "conversion/shapes/project_curves.h"
#include "test_support.h"

namespace vantrel {
namespace {

constexpr double kPi = std::numbers::pi;

struct P2 {
  double x = 0, y = 0;
};
double Distance(P2 a, P2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The records of a drawing's text, each from its group code 0; a POLYLINE's VERTEX and SEQEND
// records are held in its own. The collapse rule's values are set, as the save sets them.
std::vector<Record> ReadRecords(const std::string& text) {
  std::vector<Record> records;
  std::istringstream in(text);
  std::string code_line, value;
  bool in_polyline = false;
  while (std::getline(in, code_line) && std::getline(in, value)) {
    if (!code_line.empty() && code_line.back() == '\r') code_line.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    RecordPair pair;
    pair.code = static_cast<std::int32_t>(ReadInteger(code_line).value_or(0));
    pair.code_line = code_line;
    pair.value = value;
    pair.ruled = ReplacementFor(pair.code);
    const std::string_view type = TrimBlanks(value);
    const bool joins = in_polyline && (type == "VERTEX" || type == "SEQEND");
    if (pair.code == 0 && !joins) {
      records.emplace_back();
      in_polyline = type == "POLYLINE";
    }
    if (pair.code == 0 && type == "SEQEND") in_polyline = false;
    if (!records.empty()) records.back().push_back(std::move(pair));
  }
  return records;
}

std::string Value(const Record& record, std::int32_t code) {
  for (const RecordPair& pair : record) {
    if (pair.code == code) return std::string(pair.Output());
  }
  return {};
}

double NumberIn(const Record& record, std::int32_t code, double fallback) {
  for (const RecordPair& pair : record) {
    if (pair.code == code) return ReadNumber(pair.Output()).value();
  }
  return fallback;
}

std::vector<double> Numbers(const Record& record, std::int32_t code) {
  std::vector<double> numbers;
  for (const RecordPair& pair : record) {
    if (pair.code == code) numbers.push_back(ReadNumber(pair.Output()).value());
  }
  return numbers;
}

// A piece of a plan view: its points for u from 0 to 1.
using Path = std::function<P2(double)>;

Path Segment(P2 a, P2 b) {
  return [=](double u) { return P2{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u}; };
}

// The segment from |a| to |b| with |bulge|.
Path BulgeSegment(P2 a, P2 b, double bulge) {
  if (bulge == 0) return Segment(a, b);
  const double sweep = 4 * std::atan(bulge);
  const double chord = Distance(a, b);
  const double radius = chord / (2 * std::sin(std::abs(sweep) / 2));
  // The centre lies on the chord's perpendicular, on the left for a counter-clockwise arc of
  // less than half a turn.
  const P2 middle = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  const double offset = std::sqrt(std::max(0.0, radius * radius - chord * chord / 4));
  const double side = (std::abs(sweep) < kPi) == (sweep > 0) ? 1 : -1;
  const P2 center = {middle.x - side * offset * (b.y - a.y) / chord,
                     middle.y + side * offset * (b.x - a.x) / chord};
  const double start = std::atan2(a.y - center.y, a.x - center.x);
  return [=](double u) {
    return P2{center.x + radius * std::cos(start + sweep * u),
              center.y + radius * std::sin(start + sweep * u)};
  };
}

// The polyline of |points| (x, y, bulge).
std::vector<Path> PolylinePaths(const std::vector<std::array<double, 3>>& points, bool closed) {
  std::vector<Path> paths;
  const std::size_t count = closed ? points.size() : points.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& a = points[i];
    const auto& b = points[(i + 1) % points.size()];
    paths.push_back(BulgeSegment({a[0], a[1]}, {b[0], b[1]}, a[2]));
  }
  return paths;
}

// A rational B-spline's point at |u|: de Boor's algorithm on the weighted points.
P2 DeBoor(int degree, const std::vector<double>& knots, const std::vector<P2>& points,
          const std::vector<double>& weights, double u) {
  std::size_t k = static_cast<std::size_t>(degree);
  while (k + 1 < points.size() && knots[k + 1] <= u) ++k;
  std::vector<std::array<double, 3>> d;
  for (std::size_t j = 0; j <= static_cast<std::size_t>(degree); ++j) {
    const std::size_t i = j + k - static_cast<std::size_t>(degree);
    d.push_back({points[i].x * weights[i], points[i].y * weights[i], weights[i]});
  }
  for (int r = 1; r <= degree; ++r) {
    for (int j = degree; j >= r; --j) {
      const std::size_t i = static_cast<std::size_t>(j) + k - static_cast<std::size_t>(degree);
      const double alpha =
          (u - knots[i]) / (knots[i + static_cast<std::size_t>(degree - r) + 1] - knots[i]);
      for (int c = 0; c < 3; ++c) {
        d[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)] =
            (1 - alpha) * d[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(c)] +
            alpha * d[static_cast<std::size_t>(j)][static_cast<std::size_t>(c)];
      }
    }
  }
  const auto& w = d[static_cast<std::size_t>(degree)];
  return {w[0] / w[2], w[1] / w[2]};
}

// The plan view of a flat entity (and the records that follow a POLYLINE), read from its
// pairs as they go out. SOLID and TRACE give their corners as points.
std::vector<Path> PlanOf(const Record& entity) {
  std::vector<Record> records;
  for (const RecordPair& pair : entity) {
    if (pair.code == 0) records.emplace_back();
    records.back().push_back(pair);
  }
  const Record& head = records.front();
  const std::string type(TrimBlanks(head.front().Output()));
  if (type == "LINE") {
    return {Segment({NumberIn(head, 10, 0), NumberIn(head, 20, 0)},
                    {NumberIn(head, 11, 0), NumberIn(head, 21, 0)})};
  }
  if (type == "ELLIPSE") {
    const P2 c = {NumberIn(head, 10, 0), NumberIn(head, 20, 0)};
    const P2 m = {NumberIn(head, 11, 0), NumberIn(head, 21, 0)};
    const double ratio = NumberIn(head, 40, 1);
    double start = NumberIn(head, 41, 0), end = NumberIn(head, 42, 2 * kPi);
    if (end <= start) end += 2 * kPi;
    return {[=](double u) {
      const double t = start + (end - start) * u;
      return P2{c.x + std::cos(t) * m.x - std::sin(t) * ratio * m.y,
                c.y + std::cos(t) * m.y + std::sin(t) * ratio * m.x};
    }};
  }
  if (type == "SPLINE") {
    const int degree = static_cast<int>(NumberIn(head, 71, 0));
    const std::vector<double> knots = Numbers(head, 40);
    const std::vector<double> xs = Numbers(head, 10), ys = Numbers(head, 20);
    std::vector<double> weights = Numbers(head, 41);
    if (weights.empty()) weights.assign(xs.size(), 1);
    std::vector<P2> points;
    for (std::size_t i = 0; i < xs.size(); ++i) points.push_back({xs[i], ys[i]});
    const double low = knots[static_cast<std::size_t>(degree)];
    const double high = knots[points.size()];
    return {
        [=](double u) { return DeBoor(degree, knots, points, weights, low + (high - low) * u); }};
  }
  if (type == "LWPOLYLINE") {
    std::vector<std::array<double, 3>> points;
    for (const RecordPair& pair : head) {
      const double value = ReadNumber(pair.Output()).value_or(0);
      if (pair.code == 10) points.push_back({value, 0, 0});
      if (pair.code == 20) points.back()[1] = value;
      if (pair.code == 42) points.back()[2] = value;
    }
    return PolylinePaths(points, static_cast<int>(NumberIn(head, 70, 0)) & 1);
  }
  if (type == "POLYLINE") {
    std::vector<std::array<double, 3>> points;
    for (std::size_t i = 1; i < records.size(); ++i) {
      if (TrimBlanks(records[i].front().Output()) != "VERTEX") continue;
      if (static_cast<int>(NumberIn(records[i], 70, 0)) & 16) continue;
      points.push_back(
          {NumberIn(records[i], 10, 0), NumberIn(records[i], 20, 0), NumberIn(records[i], 42, 0)});
    }
    return PolylinePaths(points, static_cast<int>(NumberIn(head, 70, 0)) & 1);
  }
  if (type == "SOLID" || type == "TRACE") {
    std::vector<Path> corners;
    for (std::int32_t code = 10; code <= 13; ++code) {
      const P2 corner = {NumberIn(head, code, 0), NumberIn(head, code + 10, 0)};
      corners.push_back([=](double) { return corner; });
    }
    return corners;
  }
  ADD_FAILURE() << "no plan view for " << type;
  return {};
}

// How far |point| lies from |paths|: the nearest of dense samples, refined by a golden-section
// search around it.
double DistanceTo(P2 point, const std::vector<Path>& paths) {
  double best = INFINITY;
  const int steps = std::max(16, 800 / static_cast<int>(paths.size()));
  for (const Path& path : paths) {
    int nearest = 0;
    double nearest_distance = INFINITY;
    for (int i = 0; i <= steps; ++i) {
      const double d = Distance(point, path(static_cast<double>(i) / steps));
      if (d < nearest_distance) nearest_distance = d, nearest = i;
    }
    double low = std::max(0.0, (nearest - 1.0) / steps);
    double high = std::min(1.0, (nearest + 1.0) / steps);
    const double golden = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 64 && high - low > 1e-17; ++i) {
      const double a = high - golden * (high - low), b = low + golden * (high - low);
      if (Distance(point, path(a)) < Distance(point, path(b))) {
        high = b;
      } else {
        low = a;
      }
    }
    best = std::min({best, nearest_distance, Distance(point, path((low + high) / 2))});
  }
  return best;
}

// How far |point| lies from the polyline through |points|.
double DistanceToPolyline(P2 point, const std::vector<P2>& points) {
  double best = Distance(point, points.front());
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const P2 a = points[i], b = points[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    const double u =
        length > 0 ? std::clamp(((point.x - a.x) * dx + (point.y - a.y) * dy) / length, 0.0, 1.0)
                   : 0;
    best = std::min(best, Distance(point, {a.x + u * dx, a.y + u * dy}));
  }
  return best;
}

std::map<std::string, std::vector<P2>> ReadPlans(const std::string& path) {
  std::map<std::string, std::vector<P2>> plans;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string handle;
    fields >> handle;
    std::vector<P2>& points = plans[handle];
    P2 point;
    while (fields >> point.x >> point.y) points.push_back(point);
  }
  return plans;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Fixture(const std::string& name) {
  return std::string(VANTREL_TEST_DATA) + "/shapes/tilted/" + name;
}

// The extrusion as read (the rule's values set on the pairs aside).
Vec3 ExtrusionOf(const Record& record) {
  Vec3 extrusion = {0, 0, 1};
  for (const RecordPair& pair : record) {
    if (pair.code == 210) extrusion.x = ReadNumber(pair.value).value();
    if (pair.code == 220) extrusion.y = ReadNumber(pair.value).value();
    if (pair.code == 230) extrusion.z = ReadNumber(pair.value).value();
  }
  return extrusion;
}

// The entity records of the drawing's ENTITIES section.
std::vector<Record> Entities(const std::string& name) {
  std::vector<Record> entities;
  bool inside = false;
  for (Record& record : ReadRecords(ReadText(Fixture(name)))) {
    const std::string_view type = TrimBlanks(record.front().value);
    if (type == "SECTION") inside = TrimBlanks(record[1].value) == "ENTITIES";
    if (type == "ENDSEC") inside = false;
    if (inside && type != "SECTION" && type != "ENDSEC") entities.push_back(std::move(record));
  }
  return entities;
}

bool HasBulges(const Record& record) {
  return std::any_of(record.begin(), record.end(), [](const RecordPair& pair) {
    return pair.code == 42 && ReadNumber(pair.value).value_or(0) != 0;
  });
}

// The pairs that every entity has and no projection changes: handle, layer, colour, linetype,
// and the extended data.
std::vector<std::pair<std::int32_t, std::string>> Kept(const Record& record) {
  std::vector<std::pair<std::int32_t, std::string>> kept;
  bool data = false;
  for (const RecordPair& pair : record) {
    if (pair.code == 0 && !kept.empty()) break;  // a POLYLINE's own only
    data = data || pair.code >= 1000;
    if (data || pair.code == 5 || pair.code == 8 || pair.code == 6 || pair.code == 62) {
      kept.emplace_back(pair.code, pair.code_line + "\n" + std::string(pair.Output()));
    }
  }
  return kept;
}

bool Curved(const Record& record) {
  const std::string_view type = TrimBlanks(record.front().value);
  return type == "CIRCLE" || type == "ARC" || type == "ELLIPSE" || HasBulges(record);
}

// What the entity of |type| becomes.
std::string ExpectedType(const Record& record, const Ocs& ocs, const DrawingForms& forms) {
  const std::string type(TrimBlanks(record.front().value));
  if (ocs.z.z == 0) return "LINE";
  if (type == "SOLID" || type == "TRACE") return type;
  if (!Curved(record)) return type;
  if (forms.r12) return "POLYLINE";
  if (forms.arcs_only) return "LWPOLYLINE";
  return type == "LWPOLYLINE" || type == "POLYLINE" ? "SPLINE" : "ELLIPSE";
}

struct Drawing {
  const char* name;
  DrawingForms forms;
};

// Projects every entity of |drawing| and holds its plan view against ezdxf's; counts in
// |checked| the entities checked.
void CheckDrawing(const Drawing& drawing, int& checked) {
  const std::string base = std::string(drawing.name).substr(0, std::string(drawing.name).find('.'));
  const std::map<std::string, std::vector<P2>> plans = ReadPlans(Fixture(base + ".plan"));
  for (const Record& input : Entities(drawing.name)) {
    const std::string type(TrimBlanks(input.front().value));
    const std::string handle = Value(input, 5);
    SCOPED_TRACE(type + " " + handle);
    const std::optional<Ocs> ocs = OcsOf(ExtrusionOf(input));
    ASSERT_TRUE(ocs && LieOf(ExtrusionOf(input)) == Lie::kTilted);
    const ProjectFunction project = CurveProjectionFor(type);
    ASSERT_NE(project, nullptr);
    Record output = input;
    const Projection projection = project(type, output, *ocs, drawing.forms);
    ASSERT_NE(projection.result, Projection::Result::kNotKept) << projection.reason;
    const std::string became(TrimBlanks(output.front().Output()));
    EXPECT_EQ(became, ExpectedType(input, *ocs, drawing.forms));
    EXPECT_EQ(projection.to_type, became == type ? "" : became);
    const bool exact = projection.result == Projection::Result::kProjected;
    EXPECT_EQ(exact,
              !((drawing.forms.r12 || drawing.forms.arcs_only) && Curved(input) && ocs->z.z != 0));

    // Flat: every Z, elevation and thickness 0, the extrusion 0,0,1.
    for (const RecordPair& pair : output) {
      const std::string out(pair.Output());
      if ((pair.code >= 30 && pair.code <= 39) || pair.code == 210 || pair.code == 220) {
        EXPECT_TRUE(ReadsAs(out, 0)) << pair.code;
      }
      if (pair.code == 230) {
        EXPECT_TRUE(ReadsAs(out, 1));
      }
    }
    EXPECT_EQ(Kept(output), Kept(input));

    // The plan view: each of ezdxf's points lies on the result, within 1e-9 of the size (1e-6
    // for arcs), and each point of the result near ezdxf's polyline of them.
    const std::vector<P2>& expected = plans.at(handle);
    double low_x = INFINITY, high_x = -INFINITY, low_y = INFINITY, high_y = -INFINITY;
    for (P2 p : expected) {
      low_x = std::min(low_x, p.x), high_x = std::max(high_x, p.x);
      low_y = std::min(low_y, p.y), high_y = std::max(high_y, p.y);
    }
    const double size = std::hypot(high_x - low_x, high_y - low_y);
    const std::vector<Path> plan = PlanOf(output);
    ASSERT_FALSE(plan.empty());
    if (became == "SOLID" || became == "TRACE") {
      ASSERT_EQ(expected.size(), 4u);
      for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_LE(Distance(plan[i](0), expected[i]), 1e-9 * size) << "corner " << i;
      }
      ++checked;
      continue;
    }
    const double tolerance = (exact ? 1e-9 : kArcTolerance) * size;
    double off = 0;
    for (P2 point : expected) off = std::max(off, DistanceTo(point, plan));
    EXPECT_LE(off, tolerance) << "size " << size;
    double back = 0;
    for (const Path& path : plan) {
      for (int i = 0; i <= 64; ++i) {
        back = std::max(back, DistanceToPolyline(path(i / 64.0), expected));
      }
    }
    EXPECT_LE(back, 2e-3 * size);
    const P2 first = expected.front(), last = expected.back();
    if (became != "LINE" && Distance(first, last) > tolerance) {
      // An open curve ends where it ended; where its plane looked down, it runs the other way.
      const P2 start = plan.front()(0), end = plan.back()(1);
      EXPECT_LE(std::min(std::max(Distance(start, first), Distance(end, last)),
                         std::max(Distance(start, last), Distance(end, first))),
                tolerance);
    }
    ++checked;
  }
}

TEST(ProjectCurvesTest, TiltedEntitiesKeepTheirPlanViews) {
  const Drawing drawings[] = {
      {"tilted_r2000.dxf", {}},
      {"tilted_r2018.dxf", {}},
      {"tilted_r2018.dxf", {.r12 = false, .arcs_only = true}},
      {"tilted_r12.dxf", {.r12 = true, .arcs_only = false}},
  };
  for (const Drawing& drawing : drawings) {
    SCOPED_TRACE(std::string(drawing.name) + (drawing.forms.arcs_only ? " arcs only" : ""));
    int checked = 0;
    CheckDrawing(drawing, checked);
    EXPECT_EQ(checked, drawing.forms.r12 ? 28 : 48);
  }
}

// The first entity of |text| (pairs on LF lines), the rule's values set.
Record EntityOf(const std::string& text) { return ReadRecords(text).front(); }

TEST(ProjectCurvesTest, WhatCannotBeReadIsLeftAsItWas) {
  const Ocs ocs = *OcsOf({0.6, 0, 0.8});
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"0\nCIRCLE\n5\nA1\n8\n0\n10\n1\n20\n2\n30\n0\n210\n0.6\n220\n0\n230\n0.8\n",
       "no centre or radius"},
      {"0\nCIRCLE\n5\nA1\n8\n0\n10\n1\n20\nx\n40\n1\n", "no centre or radius"},
      {"0\nARC\n5\nA1\n8\n0\n10\n1\n20\n2\n40\n1\n50\n30\n", "no start or end angle"},
      {"0\nSOLID\n5\nA1\n8\n0\n10\n1\n20\n2\n11\n3\n21\n4\n", "a corner is missing"},
      {"0\nPOLYLINE\n5\nA1\n8\n0\n66\n1\n70\n8\n0\nVERTEX\n10\n1\n20\n2\n0\nSEQEND\n",
       "not two-dimensional"},
      {"0\nLWPOLYLINE\n5\nA1\n8\n0\n90\n1\n10\n1\n", "a vertex without its Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Record record = EntityOf(c.text);
    const Record before = record;
    const std::string type(TrimBlanks(record.front().value));
    const Projection projection = CurveProjectionFor(type)(type, record, ocs, DrawingForms{});
    EXPECT_EQ(projection.result, Projection::Result::kNotKept);
    EXPECT_EQ(projection.reason, c.reason);
    ASSERT_EQ(record.size(), before.size());
    for (std::size_t i = 0; i < record.size(); ++i) {
      EXPECT_EQ(record[i].code_line, before[i].code_line);
      EXPECT_EQ(record[i].Output(), before[i].Output());
    }
  }
  EXPECT_EQ(CurveProjectionFor("TEXT"), nullptr);
  EXPECT_EQ(CurveProjectionFor("LINE"), nullptr);
}

// Seen from above, a circle whose plane nearly stands on edge is an ellipse thinner than an
// ELLIPSE may be: it becomes a SPLINE, exact all the same.
TEST(ProjectCurvesTest, AnEllipseTooThinBecomesASpline) {
  const double z = 1e-7;
  const Vec3 extrusion = {std::sqrt(1 - z * z), 0, z};
  Record record = EntityOf("  0\nCIRCLE\n  5\nA1\n  8\nL\n 10\n1\n 20\n2\n 30\n3\n 40\n2\n210\n" +
                           FormatNumber(extrusion.x) + "\n220\n0\n230\n" + FormatNumber(z) + "\n");
  const Ocs ocs = *OcsOf(extrusion);
  const Projection projection = CurveProjectionFor("CIRCLE")("CIRCLE", record, ocs, {});
  EXPECT_EQ(projection.result, Projection::Result::kProjected);
  EXPECT_EQ(projection.to_type, "SPLINE");
  EXPECT_EQ(record[1].code_line, "  5");  // padded as the record's own
  const PlanMap map = PlanMapOf(ocs, 3);
  const std::vector<Path> plan = PlanOf(record);
  for (int i = 0; i < 32; ++i) {
    const double a = 2 * kPi * i / 32;
    const auto [x, y] = map.Apply(1 + 2 * std::cos(a), 2 + 2 * std::sin(a));
    EXPECT_LE(DistanceTo({x, y}, plan), 1e-12) << i;
  }
}

// A SPLINE has no widths: a wide polyline with arcs becomes a polyline of arcs, its widths
// scaled as the band's width across each piece.
TEST(ProjectCurvesTest, AWidePolylineWithArcsBecomesArcs) {
  Record record = EntityOf(
      "0\nLWPOLYLINE\n5\nA1\n8\n0\n90\n3\n70\n0\n43\n0.5\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n"
      "10\n2\n20\n2\n210\n0.6\n220\n0\n230\n0.8\n");
  const Ocs ocs = *OcsOf({0.6, 0, 0.8});
  const Projection projection = CurveProjectionFor("LWPOLYLINE")("LWPOLYLINE", record, ocs, {});
  EXPECT_EQ(projection.result, Projection::Result::kApproximated);
  EXPECT_EQ(projection.to_type, "");
  std::vector<double> starts = Numbers(record, 40);
  ASSERT_GT(starts.size(), 3u);
  // The plane is tilted about world Y, its own X along world Y: the last segment, along its Y,
  // is seen shortened but as wide; across the half circle the widths lie between 0.8 * 0.5 and
  // 0.5. The last vertex starts no segment.
  EXPECT_EQ(starts.back(), 0);
  starts.pop_back();
  EXPECT_DOUBLE_EQ(starts.back(), 0.5);
  for (double width : starts) {
    EXPECT_GE(width, 0.4 - 1e-12);
    EXPECT_LE(width, 0.5 + 1e-12);
  }
}
// A spline-fitted POLYLINE draws its fitted vertices (flag 8); its frame (flag 16) is not drawn
// but goes with it: both are projected, so that a spline fitted again to the frame is the one
// drawn.
TEST(ProjectCurvesTest, AFittedPolylineTakesItsFrameAlong) {
  Record record = EntityOf(
      "0\nPOLYLINE\n5\nA1\n8\n0\n66\n1\n10\n0\n20\n0\n30\n2\n70\n4\n210\n0.6\n220\n0\n"
      "230\n0.8\n0\nVERTEX\n8\n0\n10\n1\n20\n2\n30\n2\n70\n16\n0\nVERTEX\n8\n0\n10\n3\n20\n-1\n"
      "30\n2\n70\n16\n0\nVERTEX\n8\n0\n10\n1.5\n20\n1\n30\n2\n70\n8\n0\nVERTEX\n8\n0\n10\n2.5\n"
      "20\n0\n30\n2\n70\n8\n0\nSEQEND\n8\n0\n");
  const Record before = record;
  const Ocs ocs = *OcsOf({0.6, 0, 0.8});
  const Projection projection = CurveProjectionFor("POLYLINE")("POLYLINE", record, ocs, {});
  EXPECT_EQ(projection.result, Projection::Result::kProjected);
  ASSERT_EQ(record.size(), before.size());
  const PlanMap map = PlanMapOf(ocs, 2);
  int vertices = 0;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (record[i].code != 10 || i < 10) continue;
    const auto [x, y] =
        map.Apply(ReadNumber(before[i].value).value(), ReadNumber(before[i + 1].value).value());
    EXPECT_EQ(record[i].Output(), FormatNumber(x));
    EXPECT_EQ(record[i + 1].Output(), FormatNumber(y));
    ++vertices;
  }
  EXPECT_EQ(vertices, 4);
}

}  // namespace
}  // namespace vantrel
