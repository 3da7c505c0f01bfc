#include "conversion/shapes/project_hatch.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "conversion/number_text.h"
#include "conversion/shapes/record_edit.h"

namespace vantrel {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;

// The image of an arc of the unit circle under a linear map, as an elliptic edge stores it.
struct EllipticEdge {
  double major_x = 0, major_y = 0;  // the major axis, from the centre
  double ratio = 1;
  double start = 0, end = 360;  // as stored (degrees): for a clockwise edge, 360 - its angles
  bool counter_clockwise = true;
  double u1 = 0, u2 = 2 * kPi;  // the parameters it covers, u1 < u2, counter-clockwise
};

// A circular arc edge: centre, radius and angles (degrees, counter-clockwise from a1 to a2).
struct ArcPiece {
  double cx, cy, radius, a1, a2;
};

// An ellipse's angle (degrees, from its major axis, as a hatch's elliptic edge stores it) for
// its parameter |t| (radians), and back.
double AngleOf(double ratio, double t) { return std::atan2(ratio * std::sin(t), std::cos(t)); }
double ParameterOf(double ratio, double angle) {
  return std::atan2(std::sin(angle) / ratio, std::cos(angle));
}

// The edge that the map |n| (columns: where the unit circle's X and Y go) makes of the arc
// from parameter |t1| to |t2| (radians, t1 < t2, counter-clockwise), which a boundary runs
// |counter_clockwise| or not.
EllipticEdge EllipticImage(const std::array<double, 4>& n, double t1, double t2,
                           bool counter_clockwise) {
  // n = R(phi) * diag(sx, sy) * R(theta), sx >= |sy|: the circle's point at t lands at
  // cos(t + theta) * sx * R(phi) e1 + sin(t + theta) * sy * R(phi) e2.
  const double e = (n[0] + n[3]) / 2, f = (n[0] - n[3]) / 2;
  const double g = (n[2] + n[1]) / 2, h = (n[2] - n[1]) / 2;
  const double q = std::hypot(e, h), r = std::hypot(f, g);
  const double a1 = std::atan2(g, f), a2 = std::atan2(h, e);
  const double theta = (a2 - a1) / 2, phi = (a2 + a1) / 2;
  const double sx = q + r, sy = q - r;
  EllipticEdge edge;
  edge.major_x = sx * std::cos(phi);
  edge.major_y = sx * std::sin(phi);
  edge.ratio = std::abs(sy) / sx;
  const bool full = t2 - t1 >= 2 * kPi;
  // Seen from below (sy < 0), the parameter runs backwards: the same points from -end to -start.
  double u1 = sy >= 0 ? t1 + theta : -(t2 + theta);
  double u2 = sy >= 0 ? t2 + theta : -(t1 + theta);
  edge.counter_clockwise = sy >= 0 ? counter_clockwise : !counter_clockwise;
  double start = 0, end = 360;
  if (!full) {
    start = NormalDegrees(AngleOf(edge.ratio, u1) / kDegree);
    end = NormalDegrees(AngleOf(edge.ratio, u2) / kDegree);
    if (end <= start) end += 360;
  }
  edge.u1 = u1;
  edge.u2 = full ? u1 + 2 * kPi : u2;
  if (edge.u2 <= edge.u1) edge.u2 += 2 * kPi;
  if (edge.counter_clockwise) {
    edge.start = start;
    edge.end = end;
  } else {
    edge.start = 360 - end;
    edge.end = 360 - start;
  }
  return edge;
}

// Circular arcs within |tolerance| of the elliptic |edge| around (cx, cy): its parameter range
// cut into equal pieces, each the arc through the piece's ends and middle, as many as it takes
// (checked at seven points inside each piece against half the tolerance). Nothing when 4096
// pieces are not enough.
std::optional<std::vector<ArcPiece>> ArcsOf(double cx, double cy, const EllipticEdge& edge,
                                            double tolerance) {
  const double ax = edge.major_x, ay = edge.major_y, k = edge.ratio;
  auto at = [&](double t) {
    return std::array<double, 2>{cx + std::cos(t) * ax - std::sin(t) * k * ay,
                                 cy + std::cos(t) * ay + std::sin(t) * k * ax};
  };
  const double range = edge.u2 - edge.u1;
  std::vector<ArcPiece> arcs;
  for (int n = std::max(4, static_cast<int>(std::ceil(range / (kPi / 8)))); n <= 4096; n *= 2) {
    arcs.clear();
    bool close = true;
    for (int i = 0; i < n && close; ++i) {
      const double ta = edge.u1 + range * i / n, tb = edge.u1 + range * (i + 1) / n;
      const std::array<double, 2> a = at(ta), m = at((ta + tb) / 2), b = at(tb);
      // The circle through a, m and b.
      const double bx = m[0] - a[0], by = m[1] - a[1], qx = b[0] - a[0], qy = b[1] - a[1];
      const double d = 2 * (bx * qy - by * qx);
      if (d == 0) return std::nullopt;
      const double b2 = bx * bx + by * by, q2 = qx * qx + qy * qy;
      const double ox = a[0] + (qy * b2 - by * q2) / d, oy = a[1] + (bx * q2 - qx * b2) / d;
      const double radius = std::hypot(a[0] - ox, a[1] - oy);
      for (int j = 1; j < 8 && close; ++j) {
        const std::array<double, 2> p = at(ta + (tb - ta) * j / 8);
        close = std::abs(std::hypot(p[0] - ox, p[1] - oy) - radius) <= tolerance / 2;
      }
      const double a1 = NormalDegrees(std::atan2(a[1] - oy, a[0] - ox) / kDegree);
      double a2 = NormalDegrees(std::atan2(b[1] - oy, b[0] - ox) / kDegree);
      if (a2 <= a1) a2 += 360;
      arcs.push_back({ox, oy, radius, a1, a2});
    }
    if (close) return arcs;
  }
  return std::nullopt;
}

// Builds the projected record pair by pair.
class HatchProjector {
 public:
  HatchProjector(const Record& in, const Ocs& ocs, bool arcs_only)
      : in_(in), end_(DataEnd(in)), linear_(PlanLinear(ocs)), arcs_only_(arcs_only) {
    const std::size_t paths = FindCode(in, 91, 0, end_);
    const std::size_t at30 = FindCode(in, 30, 0, paths);
    const double elevation = at30 == paths ? 0 : ReadNumber(in[at30].value).value_or(0);
    map_ = PlanMapOf(ocs, elevation);
    out_.reserve(in.size() + 16);
  }

  // Whether the projected boundary has elliptic or spline edges.
  bool Curved() const { return curved_; }
  // Whether an elliptic edge could not be approximated by circular arcs.
  bool NoArcs() const { return no_arcs_; }
  // Whether elliptic edges were approximated by circular arcs.
  bool Approximated() const { return approximated_; }

  // The projected record, or nothing when the hatch cannot be read.
  std::optional<Record> Project() {
    while (i_ < end_ && in_[i_].code != 91) Copy();
    std::optional<std::int64_t> paths = Integer(91);
    if (!paths) return std::nullopt;
    Copy();
    for (std::int64_t p = 0; p < *paths; ++p) {
      if (!Path()) return std::nullopt;
    }
    if (!Tail()) return std::nullopt;
    while (i_ < in_.size()) Copy();
    return std::move(out_);
  }

 private:
  std::optional<std::int64_t> Integer(std::int32_t code) const {
    if (i_ >= end_ || in_[i_].code != code) return std::nullopt;
    return ReadInteger(in_[i_].value);
  }
  std::optional<double> Number(std::int32_t code) const {
    if (i_ >= end_ || in_[i_].code != code) return std::nullopt;
    std::optional<double> value = ReadNumber(in_[i_].value);
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
  }
  void Copy() { out_.push_back(in_[i_++]); }
  void CopyAs(const std::string& value) {
    Copy();
    if (TrimBlanks(out_.back().value) != value) out_.back().kept = value;
  }
  void CopyNumber(double value) {
    Copy();
    SetNumber(out_.back(), value);
  }
  void Add(std::int32_t code, const std::string& value) {
    RecordPair pair;
    pair.code = code;
    pair.code_line = CodeLineLike(in_[i_ > 0 ? i_ - 1 : 0].code_line, code);
    pair.value = value;
    out_.push_back(std::move(pair));
  }
  void AddNumber(std::int32_t code, double value) { Add(code, FormatNumber(value)); }

  // Reads the point (code, code + 10; a pattern line's 43 and 44, 45 and 46) at the cursor.
  std::optional<std::array<double, 2>> ReadPoint(std::int32_t code) {
    std::optional<double> x = Number(code);
    if (!x) return std::nullopt;
    ++i_;
    std::optional<double> y = Number(code == 43 || code == 45 ? code + 1 : code + 10);
    --i_;
    if (!y) return std::nullopt;
    return std::array<double, 2>{*x, *y};
  }
  // Copies the point at the cursor moved by the plan map (|point|) or its linear part.
  bool MovePoint(std::int32_t code, bool point = true) {
    std::optional<std::array<double, 2>> xy = ReadPoint(code);
    if (!xy) return false;
    const std::array<double, 2> moved =
        point ? map_.Apply((*xy)[0], (*xy)[1]) : linear_.ApplyLinear((*xy)[0], (*xy)[1]);
    CopyNumber(moved[0]);
    CopyNumber(moved[1]);
    return true;
  }

  bool Path() {
    std::optional<std::int64_t> flags = Integer(92);
    if (!flags) return false;
    if (*flags & 2) return PolylinePath(*flags);
    Copy();
    std::optional<std::int64_t> edges = Integer(93);
    if (!edges) return false;
    Copy();
    edge_count_at_ = out_.size() - 1;
    edge_count_ = *edges;
    for (std::int64_t e = 0; e < *edges; ++e) {
      if (!Edge(e + 1 == *edges)) return false;
    }
    if (edge_count_ != *edges) SetInteger(out_[edge_count_at_], edge_count_);
    return PathTail();
  }

  // The path's source objects: a count (97) and their handles (330).
  bool PathTail() {
    while (i_ < end_ && (in_[i_].code == 97 || in_[i_].code == 330)) Copy();
    return true;
  }

  bool Edge(bool last) {
    std::optional<std::int64_t> type = Integer(72);
    if (!type) return false;
    switch (*type) {
      case 1:
        Copy();
        return MovePoint(10) && MovePoint(11);
      case 2:
        return ArcEdge();
      case 3:
        return EllipseEdge();
      case 4:
        curved_ = true;
        Copy();
        return SplineEdge(last);
      default:
        return false;
    }
  }

  // Centre 10, radius 40, angles 50 and 51, counter-clockwise flag 73: an elliptic edge.
  bool ArcEdge() {
    const std::size_t type = i_;
    ++i_;
    std::optional<std::array<double, 2>> centre = ReadPoint(10);
    i_ += 2;
    std::optional<double> radius = Number(40);
    ++i_;
    std::optional<double> start = Number(50);
    ++i_;
    std::optional<double> end = Number(51);
    ++i_;
    std::optional<std::int64_t> ccw = Integer(73);
    i_ = type;
    if (!centre || !radius || !start || !end || !ccw || !(*radius > 0)) return false;
    // A clockwise edge stores 360 - its angles, from its end to its start.
    double from = *ccw ? *start : 360 - *end, to = *ccw ? *end : 360 - *start;
    if (to - from < 360) {
      from = NormalDegrees(from);
      to = NormalDegrees(to);
      if (to <= from) to += 360;
    }
    const EllipticEdge edge = EllipticImage(
        {linear_.xx * *radius, linear_.xy * *radius, linear_.yx * *radius, linear_.yy * *radius},
        from * kDegree, to * kDegree, *ccw != 0);
    const std::array<double, 2> moved = map_.Apply((*centre)[0], (*centre)[1]);
    if (arcs_only_) {
      i_ = type + 7;
      return AddArcs(moved, edge);
    }
    CopyAs("3");
    CopyNumber(moved[0]);
    CopyNumber(moved[1]);
    AddNumber(11, edge.major_x);
    AddNumber(21, edge.major_y);
    return Finish(edge);
  }

  // Circular arc edges in place of the elliptic |edge| around |centre|, in the order the
  // boundary runs; the path counts them. False when no arcs come close enough.
  bool AddArcs(const std::array<double, 2>& centre, const EllipticEdge& edge) {
    const double size = std::hypot(edge.major_x, edge.major_y);
    std::optional<std::vector<ArcPiece>> arcs = ArcsOf(centre[0], centre[1], edge, 1e-6 * size);
    if (!arcs) {
      no_arcs_ = true;
      return false;
    }
    approximated_ = true;
    edge_count_ += static_cast<std::int64_t>(arcs->size()) - 1;
    for (std::size_t n = 0; n < arcs->size(); ++n) {
      const ArcPiece& arc = (*arcs)[edge.counter_clockwise ? n : arcs->size() - 1 - n];
      Add(72, "2");
      AddNumber(10, arc.cx);
      AddNumber(20, arc.cy);
      AddNumber(40, arc.radius);
      // A clockwise edge stores 360 - its angles, from its end to its start.
      AddNumber(50, edge.counter_clockwise ? arc.a1 : 360 - arc.a2);
      AddNumber(51, edge.counter_clockwise ? arc.a2 : 360 - arc.a1);
      Add(73, edge.counter_clockwise ? "1" : "0");
    }
    return true;
  }

  // The ratio, angles and flag of an elliptic edge, from the cursor at its 40.
  bool Finish(const EllipticEdge& edge) {
    curved_ = true;
    CopyNumber(edge.ratio);
    CopyNumber(edge.start);
    CopyNumber(edge.end);
    CopyAs(edge.counter_clockwise ? "1" : "0");
    return true;
  }

  // Centre 10, major axis 11, ratio 40, angles 50 and 51, flag 73.
  bool EllipseEdge() {
    const std::size_t type = i_;
    ++i_;
    std::optional<std::array<double, 2>> centre = ReadPoint(10);
    i_ += 2;
    std::optional<std::array<double, 2>> major = ReadPoint(11);
    i_ += 2;
    std::optional<double> ratio = Number(40);
    ++i_;
    std::optional<double> start = Number(50);
    ++i_;
    std::optional<double> end = Number(51);
    ++i_;
    std::optional<std::int64_t> ccw = Integer(73);
    i_ = type;
    if (!centre || !major || !ratio || !start || !end || !ccw || !(*ratio > 0)) return false;
    double from = *ccw ? *start : 360 - *end, to = *ccw ? *end : 360 - *start;
    const bool full = to - from >= 360;
    double t1 = ParameterOf(*ratio, from * kDegree), t2 = ParameterOf(*ratio, to * kDegree);
    if (full) {
      t2 = t1 + 2 * kPi;
    } else if (t2 <= t1) {
      t2 += 2 * kPi;
    }
    // The unit circle's map: onto the major axis and the minor one (the major turned +90°).
    const double mx = (*major)[0], my = (*major)[1];
    const std::array<double, 2> x = linear_.ApplyLinear(mx, my);
    const std::array<double, 2> y = linear_.ApplyLinear(-my * *ratio, mx * *ratio);
    const EllipticEdge edge = EllipticImage({x[0], y[0], x[1], y[1]}, t1, t2, *ccw != 0);
    const std::array<double, 2> moved = map_.Apply((*centre)[0], (*centre)[1]);
    if (arcs_only_) {
      i_ = type + 9;
      return AddArcs(moved, edge);
    }
    Copy();
    CopyNumber(moved[0]);
    CopyNumber(moved[1]);
    CopyNumber(edge.major_x);
    CopyNumber(edge.major_y);
    return Finish(edge);
  }

  // Degree 94, rational 73, periodic 74, knots 95 and control points 96 counted, the knots
  // (40), the control points (10, with weights 42), then (R2010 and later) the fit points
  // counted (97) and given (11), and the tangents at the ends (12, 13).
  bool SplineEdge(bool last) {
    while (i_ < end_ &&
           (in_[i_].code == 94 || in_[i_].code == 73 || in_[i_].code == 74 || in_[i_].code == 95 ||
            in_[i_].code == 96 || in_[i_].code == 40 || in_[i_].code == 42)) {
      Copy();
    }
    while (i_ < end_) {
      const std::int32_t code = in_[i_].code;
      if (code == 10 || code == 11) {
        if (!MovePoint(code)) return false;
      } else if (code == 12 || code == 13) {
        if (!MovePoint(code, false)) return false;
      } else if (code == 40 || code == 42) {
        Copy();
      } else if (code == 97) {
        // The fit points' count while edges are still to come, or when fit points, tangents or
        // the path's own count follow; otherwise the path's count of source objects.
        const std::int32_t next = i_ + 1 < end_ ? in_[i_ + 1].code : 0;
        if (!(!last || (next >= 11 && next <= 13) || next == 97)) return true;
        Copy();
        last = true;  // a second 97 is the path's
        if (next == 97) return true;
      } else {
        return true;
      }
    }
    return true;
  }

  // Flags 92, bulges 72, closed 73, vertices 93 counted, then 10 (and bulge 42) for each.
  bool PolylinePath(std::int64_t flags) {
    const std::size_t start = i_;
    ++i_;
    bool closed = false;
    while (i_ < end_ && (in_[i_].code == 72 || in_[i_].code == 73)) {
      if (in_[i_].code == 73) closed = ReadInteger(in_[i_].value).value_or(0) != 0;
      ++i_;
    }
    std::optional<std::int64_t> count = Integer(93);
    if (!count || *count < 0) return false;
    ++i_;
    struct Vertex {
      double x, y, bulge;
    };
    std::vector<Vertex> vertices;
    bool bulged = false;
    for (std::int64_t v = 0; v < *count; ++v) {
      std::optional<std::array<double, 2>> xy = ReadPoint(10);
      if (!xy) return false;
      i_ += 2;
      double bulge = 0;
      if (std::optional<double> b = Number(42)) {
        bulge = *b;
        ++i_;
      }
      bulged = bulged || bulge != 0;
      vertices.push_back({(*xy)[0], (*xy)[1], bulge});
    }
    if (!bulged) {
      // Straight segments only: the vertices move, the path stays as it is.
      i_ = start;
      while (i_ < end_ && in_[i_].code != 10) Copy();
      for (std::int64_t v = 0; v < *count; ++v) {
        MovePoint(10);
        if (i_ < end_ && in_[i_].code == 42) Copy();
      }
      return PathTail();
    }
    // A path of edges: each segment a line or, where it bulges, an elliptic arc.
    const std::size_t after = i_;
    i_ = start;
    CopyAs(std::to_string(flags & ~std::int64_t{2}));
    const std::size_t segments = closed ? vertices.size() : vertices.size() - 1;
    Add(93, std::to_string(segments));
    edge_count_at_ = out_.size() - 1;
    edge_count_ = static_cast<std::int64_t>(segments);
    for (std::size_t s = 0; s < segments; ++s) {
      const Vertex& a = vertices[s];
      const Vertex& b = vertices[(s + 1) % vertices.size()];
      const std::array<double, 2> pa = map_.Apply(a.x, a.y), pb = map_.Apply(b.x, b.y);
      if (a.bulge == 0) {
        Add(72, "1");
        AddNumber(10, pa[0]);
        AddNumber(20, pa[1]);
        AddNumber(11, pb[0]);
        AddNumber(21, pb[1]);
        continue;
      }
      // The bulge is the tangent of a quarter of the arc's angle, counter-clockwise when > 0.
      const double dx = b.x - a.x, dy = b.y - a.y, k = (1 - a.bulge * a.bulge) / (4 * a.bulge);
      const double cx = (a.x + b.x) / 2 - dy * k, cy = (a.y + b.y) / 2 + dx * k;
      const double radius = std::hypot(a.x - cx, a.y - cy);
      const double sweep = 4 * std::atan(a.bulge);
      const double from = std::atan2(a.y - cy, a.x - cx);
      const double t1 = sweep > 0 ? from : from + sweep, t2 = sweep > 0 ? from + sweep : from;
      const EllipticEdge edge = EllipticImage(
          {linear_.xx * radius, linear_.xy * radius, linear_.yx * radius, linear_.yy * radius}, t1,
          t2, sweep > 0);
      const std::array<double, 2> centre = map_.Apply(cx, cy);
      if (arcs_only_) {
        if (!AddArcs(centre, edge)) return false;
        continue;
      }
      curved_ = true;
      Add(72, "3");
      AddNumber(10, centre[0]);
      AddNumber(20, centre[1]);
      AddNumber(11, edge.major_x);
      AddNumber(21, edge.major_y);
      AddNumber(40, edge.ratio);
      AddNumber(50, edge.start);
      AddNumber(51, edge.end);
      Add(73, edge.counter_clockwise ? "1" : "0");
    }
    out_[edge_count_at_].value = std::to_string(edge_count_);
    i_ = after;
    return PathTail();
  }

  // After the paths: the style, the pattern (angle 52, its lines from 78), the seed points
  // (from 98) and a gradient (its direction 460, radians).
  bool Tail() {
    std::optional<std::size_t> angle_at;
    while (i_ < end_) {
      const std::int32_t code = in_[i_].code;
      if (code == 52) {
        angle_at = out_.size();
        Copy();
      } else if (code == 78) {
        std::optional<std::int64_t> lines = Integer(78);
        if (!lines) return false;
        Copy();
        for (std::int64_t l = 0; l < *lines; ++l) {
          if (!PatternLine(l == 0 ? angle_at : std::nullopt)) return false;
        }
      } else if (code == 98) {
        std::optional<std::int64_t> seeds = Integer(98);
        if (!seeds) return false;
        Copy();
        for (std::int64_t s = 0; s < *seeds; ++s) {
          if (!MovePoint(10)) return false;
        }
      } else if (code == 460) {
        std::optional<double> angle = Number(460);
        if (!angle) return false;
        const std::array<double, 2> turned =
            linear_.ApplyLinear(std::cos(*angle), std::sin(*angle));
        CopyNumber(std::atan2(turned[1], turned[0]));
      } else {
        Copy();
      }
    }
    return true;
  }

  // Angle 53, base point 43/44, offset 45/46, dashes counted (79) and given (49). The first
  // line's turn turns the pattern's angle (the pair of out_ at |angle_at|) with it.
  bool PatternLine(std::optional<std::size_t> angle_at) {
    std::optional<double> angle = Number(53);
    if (!angle) return false;
    const std::array<double, 2> along =
        linear_.ApplyLinear(std::cos(*angle * kDegree), std::sin(*angle * kDegree));
    const double new_angle = NormalDegrees(std::atan2(along[1], along[0]) / kDegree);
    const double stretch = std::hypot(along[0], along[1]);
    CopyNumber(new_angle);
    if (angle_at) {
      RecordPair& pattern = out_[*angle_at];
      if (std::optional<double> old = ReadNumber(pattern.value)) {
        SetNumber(pattern, NormalDegrees(*old + new_angle - *angle));
      }
    }
    if (!MovePoint(43) || !MovePoint(45, false)) return false;
    std::optional<std::int64_t> dashes = Integer(79);
    if (!dashes) return true;  // no dashes: a solid line
    Copy();
    for (std::int64_t d = 0; d < *dashes; ++d) {
      std::optional<double> dash = Number(49);
      if (!dash) return false;
      CopyNumber(*dash * stretch);
    }
    return true;
  }

  const Record& in_;
  const std::size_t end_;
  const PlanMap linear_;
  PlanMap map_;
  Record out_;
  const bool arcs_only_;
  std::size_t i_ = 0;
  bool curved_ = false;
  bool approximated_ = false;
  bool no_arcs_ = false;
  std::size_t edge_count_at_ = 0;  // the pair of out_ that counts the current path's edges
  std::int64_t edge_count_ = 0;
};

}  // namespace

Projection ProjectHatch(std::string_view /*type*/, Record& record, const Ocs& ocs,
                        const DrawingForms& forms) {
  if (PlanLinear(ocs).Determinant() == 0) {
    return {Projection::Result::kNotKept, {}, "drawn on edge: its plan view is a segment"};
  }
  HatchProjector projector(record, ocs, forms.arcs_only);
  std::optional<Record> projected = projector.Project();
  if (!projected) {
    return {Projection::Result::kNotKept,
            {},
            projector.NoArcs() ? "its elliptic edges cannot be made arcs"
                               : "its boundary cannot be read"};
  }
  // Asked for lines and arcs only, elliptic edges become arcs; a spline edge has no such form
  // here, and is left to the plain rule.
  if (forms.arcs_only && projector.Curved()) {
    return {Projection::Result::kNotKept, {}, "its boundary has spline edges"};
  }
  record = std::move(*projected);
  if (projector.Approximated()) return {Projection::Result::kApproximated, {}, {}};
  return {Projection::Result::kProjected, {}, {}};
}

ProjectFunction HatchProjectionFor(std::string_view type) {
  return type == "HATCH" ? &ProjectHatch : nullptr;
}

}  // namespace vantrel
