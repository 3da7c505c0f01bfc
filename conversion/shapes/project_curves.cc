#include "conversion/shapes/project_curves.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/number_text.h"

namespace vantrel {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
// AutoCAD refuses an ELLIPSE whose minor axis is shorter than this part of its major axis.
constexpr double kMinEllipseRatio = 1e-6;

struct P2 {
  double x = 0, y = 0;
};
P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.y + b.y}; }
P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }
P2 operator*(double s, P2 a) { return {s * a.x, s * a.y}; }
double DotOf(P2 a, P2 b) { return a.x * b.x + a.y * b.y; }
double CrossOf(P2 a, P2 b) { return a.x * b.y - a.y * b.x; }
double LengthOf(P2 a) { return std::hypot(a.x, a.y); }
P2 ToP2(std::array<double, 2> a) { return {a[0], a[1]}; }

// An elliptic arc seen from above: the points c + cos(t) p + sin(t) q for t running from t0 to
// t1, either way round.
struct Conic {
  P2 c, p, q;
  double t0 = 0, t1 = kTwoPi;

  P2 At(double t) const { return c + std::cos(t) * p + std::sin(t) * q; }
  bool Full() const { return std::abs(t1 - t0) >= kTwoPi; }
};

// One piece of a curve seen from above: a straight segment, or an elliptic arc from |start| to
// |end|; with a polyline's widths at its ends.
struct Piece {
  P2 start, end;
  std::optional<Conic> arc;
  double start_width = 0, end_width = 0;
};

Piece PointPiece(P2 at) {
  Piece piece;
  piece.start = piece.end = at;
  return piece;
}

// A curve seen from above, as its pieces one after the other.
struct Curve {
  std::vector<Piece> pieces;
  bool closed = false;
};

// The arc of the circle |center|, |radius| of a plane from |from| to |to| (radians, either way
// round), seen from above through |map|: its points are the unit circle's mapped by the linear
// part scaled by the radius.
Conic ConicOf(const PlanMap& map, P2 center, double radius, double from, double to) {
  return {ToP2(map.Apply(center.x, center.y)), radius * ToP2(map.ApplyLinear(1, 0)),
          radius * ToP2(map.ApplyLinear(0, 1)), from, to};
}

// ---------------------------------------------------------------------------------------------
// The record.

// A record of |record| (an entity, a VERTEX, the SEQEND) as the range of its pairs.
struct Span {
  std::size_t begin = 0, end = 0;
};

std::vector<Span> SpansOf(const Record& record) {
  std::vector<Span> spans;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (record[i].code == 0 || spans.empty()) spans.push_back({i, i});
    spans.back().end = i + 1;
  }
  return spans;
}

// Where a record's own data ends: at its extended data.
std::size_t DataEnd(const Record& record, Span span) {
  for (std::size_t i = span.begin + 1; i < span.end; ++i) {
    if (record[i].code >= 1000) return i;
  }
  return span.end;
}

std::optional<std::size_t> IndexOf(const Record& record, Span span, std::int32_t code) {
  const std::size_t end = DataEnd(record, span);
  for (std::size_t i = span.begin + 1; i < end; ++i) {
    if (record[i].code == code) return i;
  }
  return std::nullopt;
}

// The number of the first pair of |code| of the span; |fallback| when there is none; nothing
// when it is no finite number.
std::optional<double> NumberOf(const Record& record, Span span, std::int32_t code,
                               std::optional<double> fallback = std::nullopt) {
  std::optional<std::size_t> at = IndexOf(record, span, code);
  if (!at) return fallback;
  std::optional<double> value = ReadNumber(record[*at].value);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

bool HasSubclasses(const Record& record) {
  return std::any_of(record.begin(), record.end(),
                     [](const RecordPair& pair) { return pair.code == 100; });
}

// Whether a pair belongs to the entity's kind, where the others (handle, owner, layer, colour,
// linetype, its scale, reactors, ...) belong to every entity.
bool IsOwnPair(const RecordPair& pair) {
  const std::int32_t code = pair.code;
  if (code == 100) return TrimBlanks(pair.value) != "AcDbEntity";
  return (code >= 10 && code <= 59 && code != 48) || code == 66 || (code >= 70 && code <= 79) ||
         code == 90 || code == 91 || code == 210 || code == 220 || code == 230;
}

struct NewPair {
  std::int32_t code;
  std::string value;
  std::optional<double> number = std::nullopt;  // in place of |value|: see NumberPair
};

std::string Number(double value) { return FormatNumber(value == 0 ? 0.0 : value); }

// A new pair whose value is |value|: its text, or where the writer takes numbers (|numbers|),
// the number alone.
NewPair NumberPair(std::int32_t code, double value, bool numbers) {
  if (numbers && std::isfinite(value)) return {code, std::string(), value == 0 ? 0.0 : value};
  return {code, Number(value)};
}

// Makes |made| a new pair, its group code line padded as |like|'s is ("  0", as AutoCAD writes
// them, or "0").
void MakePairIn(RecordPair& made, const RecordPair& like, NewPair pair) {
  made.code = pair.code;
  char digits[16];
  const std::size_t size = static_cast<std::size_t>(
      std::to_chars(digits, digits + sizeof digits, pair.code).ptr - digits);
  if (!like.code_line.empty() && like.code_line.front() == ' ' && size < like.code_line.size()) {
    made.code_line.assign(like.code_line.size() - size, ' ');
  }
  made.code_line.append(digits, size);
  made.value = std::move(pair.value);
  made.number = pair.number;
}

RecordPair MakePair(const RecordPair& like, NewPair pair) {
  RecordPair made;
  MakePairIn(made, like, std::move(pair));
  return made;
}

// The record's first record (its entity, without a POLYLINE's vertices) made one of |type|
// whose own pairs are |own|: the pairs every entity has, and its extended data, stay as they
// are, where they are; |own| takes the place of the entity's own pairs.
Record Rebuilt(const Record& record, std::string_view type, std::vector<NewPair> own) {
  const Span head = SpansOf(record).front();
  const std::size_t data_end = DataEnd(record, head);
  Record rebuilt;
  rebuilt.reserve(head.end - head.begin + own.size());
  rebuilt.push_back(record[head.begin]);
  if (TrimBlanks(record[head.begin].value) != type) rebuilt.back().kept = std::string(type);
  bool placed = false;
  auto place = [&] {
    for (NewPair& pair : own)
      MakePairIn(rebuilt.emplace_back(), record[head.begin], std::move(pair));
    placed = true;
  };
  for (std::size_t i = head.begin + 1; i < head.end; ++i) {
    if (i < data_end && IsOwnPair(record[i])) {
      if (!placed) place();
      continue;
    }
    if (i == data_end && !placed) place();
    rebuilt.push_back(record[i]);
  }
  if (!placed) place();
  return rebuilt;
}

void AddPoint(std::vector<NewPair>& pairs, std::int32_t code, P2 point, bool numbers = false) {
  pairs.push_back(NumberPair(code, point.x, numbers));
  pairs.push_back(NumberPair(code + 10, point.y, numbers));
  pairs.push_back({code + 20, "0.0"});
}

void AddUpExtrusion(std::vector<NewPair>& pairs) {
  pairs.push_back({210, "0.0"});
  pairs.push_back({220, "0.0"});
  pairs.push_back({230, "1.0"});
}

// ---------------------------------------------------------------------------------------------
// The forms.

// |angle| in [0, 2 pi).
double Normalized(double angle) {
  double turned = std::fmod(angle, kTwoPi);
  if (turned < 0) turned += kTwoPi;
  return turned >= kTwoPi ? 0 : turned;
}

// The ELLIPSE that is |conic| (t0 < t1), or nothing when its minor axis is too short for one.
// Its axes are the longest and shortest of the conjugate half-diameters p cos s + q sin s: the
// longest is at 2 s = atan2(2 p.q, |p|^2 - |q|^2), and the other one turned by 90 degrees. When
// p, q turn clockwise the parameter runs the other way.
std::optional<std::vector<NewPair>> EllipseOf(const Conic& conic, bool subclasses, bool numbers) {
  const double s = 0.5 * std::atan2(2 * DotOf(conic.p, conic.q),
                                    DotOf(conic.p, conic.p) - DotOf(conic.q, conic.q));
  const P2 major = std::cos(s) * conic.p + std::sin(s) * conic.q;
  const P2 minor = std::cos(s) * conic.q - std::sin(s) * conic.p;
  const double major_length = LengthOf(major);
  if (!(major_length > 0)) return std::nullopt;
  const double ratio = std::min(1.0, LengthOf(minor) / major_length);
  if (!(ratio >= kMinEllipseRatio)) return std::nullopt;
  double start = 0, end = kTwoPi;
  if (!conic.Full()) {
    const bool turns_left = CrossOf(conic.p, conic.q) > 0;
    start = Normalized(turns_left ? conic.t0 - s : s - conic.t1);
    end = Normalized(turns_left ? conic.t1 - s : s - conic.t0);
  }
  std::vector<NewPair> pairs;
  if (subclasses) pairs.push_back({100, "AcDbEllipse"});
  AddPoint(pairs, 10, conic.c, numbers);
  AddPoint(pairs, 11, major, numbers);
  AddUpExtrusion(pairs);
  pairs.push_back(NumberPair(40, ratio, numbers));
  pairs.push_back(NumberPair(41, start, numbers));
  pairs.push_back(NumberPair(42, end, numbers));
  return pairs;
}

// The rational SPLINE of degree 2 that is |curve|: each segment a Bezier piece of three control
// points on its line, each elliptic arc one piece per quarter turn at most. An arc of a circle
// from a to b is the rational Bezier of the points u(a), u(m) / cos(h), u(b) with weights 1,
// cos(h), 1 (m the middle, h half the sweep); an affine map takes the points and keeps the
// weights. The pieces meet at double knots.
std::vector<NewPair> SplineOf(const Curve& curve, bool subclasses, bool numbers) {
  std::vector<P2> points = {curve.pieces.front().start};
  std::vector<double> weights = {1};
  for (const Piece& piece : curve.pieces) {
    if (!piece.arc) {
      points.push_back(0.5 * (piece.start + piece.end));
      weights.push_back(1);
      points.push_back(piece.end);
      weights.push_back(1);
      continue;
    }
    const Conic& arc = *piece.arc;
    const int count = std::max(
        1, static_cast<int>(std::ceil(std::abs(arc.t1 - arc.t0) / (kPi / 2) * (1 - 1e-12))));
    const double step = (arc.t1 - arc.t0) / count;
    for (int i = 0; i < count; ++i) {
      const double a = arc.t0 + i * step;
      const double w = std::cos(step / 2);
      const double m = a + step / 2;
      points.push_back(arc.c + (std::cos(m) / w) * arc.p + (std::sin(m) / w) * arc.q);
      weights.push_back(w);
      points.push_back(i + 1 == count ? piece.end : arc.At(a + step));
      weights.push_back(1);
    }
  }
  if (curve.closed) points.back() = points.front();
  const std::size_t spans = (points.size() - 1) / 2;
  std::vector<NewPair> pairs;
  pairs.reserve(12 + 2 * (spans + 1) + 4 * points.size());
  if (subclasses) pairs.push_back({100, "AcDbSpline"});
  AddUpExtrusion(pairs);
  pairs.push_back({70, std::to_string(8 | 4 | (curve.closed ? 1 : 0))});  // planar, rational
  pairs.push_back({71, "2"});
  pairs.push_back({72, std::to_string(points.size() + 3)});
  pairs.push_back({73, std::to_string(points.size())});
  pairs.push_back({74, "0"});
  pairs.push_back({42, "1e-10"});
  pairs.push_back({43, "1e-10"});
  pairs.push_back({40, "0"});
  for (std::size_t i = 0; i <= spans; ++i) {
    const std::string knot = std::to_string(i);
    pairs.push_back({40, knot});
    pairs.push_back({40, knot});
  }
  pairs.push_back({40, std::to_string(spans)});
  for (double weight : weights) pairs.push_back(NumberPair(41, weight, numbers));
  for (P2 point : points) AddPoint(pairs, 10, point, numbers);
  return pairs;
}

// A vertex of a polyline of arcs: where it is, the bulge of the segment from it, and the widths
// at the segment's ends.
struct Vertex {
  P2 at;
  double bulge = 0;
  double start_width = 0, end_width = 0;
};

// The bulge of the arc from |from| through |middle| to |to|: tan of a quarter of its sweep,
// positive counter-clockwise. The angle at |middle| is pi minus half the sweep.
double BulgeThrough(P2 from, P2 middle, P2 to) {
  const P2 a = from - middle;
  const P2 b = to - middle;
  const double cross = CrossOf(a, b);
  if (cross == 0) return 0;
  return -(LengthOf(a) * LengthOf(b) + DotOf(a, b)) / cross;
}

// The circle through three points, or nothing when they lie on a line, or nearly.
struct Circle {
  P2 center;
  double radius = 0;
};
std::optional<Circle> CircleThrough(P2 from, P2 middle, P2 to) {
  const P2 a = middle - from;
  const P2 b = to - from;
  const double d = 2 * CrossOf(a, b);
  const double bb = DotOf(b, b);
  if (std::abs(d) <= 1e-14 * bb) return std::nullopt;
  const double aa = DotOf(a, a);
  const P2 center = from + P2{(b.y * aa - a.y * bb) / d, (a.x * bb - b.x * aa) / d};
  return Circle{center, LengthOf(from - center)};
}

// How far |point| lies from |circle|, or from the chord from |from| to |to| without one.
double OffArc(const std::optional<Circle>& circle, P2 from, P2 to, P2 point) {
  if (circle) return std::abs(LengthOf(point - circle->center) - circle->radius);
  const P2 b = to - from;
  const double along = std::clamp(DotOf(point - from, b) / DotOf(b, b), 0.0, 1.0);
  return LengthOf(point - (from + along * b));
}

// Appends arcs through points of |arc| from t (at |from|) to u (at |to|), a vertex for each
// without the end, each within |tolerance| of it: an arc through the ends and the middle,
// halved until it fits. The curve leaves such an arc most between the points it passes through:
// it is held against it at six points, an eighth of the way apart.
void AppendArcs(const Conic& arc, double t, double u, P2 from, P2 to, double tolerance, int depth,
                std::vector<Vertex>& vertices) {
  const double half = 0.5 * (t + u);
  const P2 middle = arc.At(half);
  const std::optional<Circle> circle = CircleThrough(from, middle, to);
  bool fits = true;
  for (int i = 1; i < 8 && fits; ++i) {
    if (i == 4) continue;
    fits = OffArc(circle, from, to, arc.At(t + (u - t) * i / 8)) <= tolerance / 4;
  }
  if (!fits && depth < 40) {
    AppendArcs(arc, t, half, from, middle, tolerance, depth + 1, vertices);
    AppendArcs(arc, half, u, middle, to, tolerance, depth + 1, vertices);
    return;
  }
  vertices.push_back({from, BulgeThrough(from, middle, to)});
}

// The size of a curve seen from above: the diagonal of the box around points along it, a little
// less than its own, which makes the arcs' tolerance no larger than its share of the true size.
double SizeOf(const Curve& curve) {
  double low_x = curve.pieces.front().start.x, high_x = low_x;
  double low_y = curve.pieces.front().start.y, high_y = low_y;
  auto take = [&](P2 point) {
    low_x = std::min(low_x, point.x), high_x = std::max(high_x, point.x);
    low_y = std::min(low_y, point.y), high_y = std::max(high_y, point.y);
  };
  for (const Piece& piece : curve.pieces) {
    take(piece.end);
    if (!piece.arc) continue;
    for (int i = 1; i < 64; ++i)
      take(piece.arc->At(piece.arc->t0 + (piece.arc->t1 - piece.arc->t0) * i / 64));
  }
  return std::hypot(high_x - low_x, high_y - low_y);
}

// |curve| as the vertices of a polyline of arcs, within kArcTolerance of its size. The closing
// vertex of a closed curve is left out.
std::vector<Vertex> ArcVerticesOf(const Curve& curve) {
  const double tolerance = kArcTolerance * SizeOf(curve);
  std::vector<Vertex> vertices;
  for (const Piece& piece : curve.pieces) {
    if (!piece.arc) {
      vertices.push_back({piece.start, 0, piece.start_width, piece.end_width});
      continue;
    }
    const Conic& arc = *piece.arc;
    const int count = std::max(
        1, static_cast<int>(std::ceil(std::abs(arc.t1 - arc.t0) / (kPi / 4) * (1 - 1e-12))));
    const std::size_t first = vertices.size();
    for (int i = 0; i < count; ++i) {
      const double t = arc.t0 + (arc.t1 - arc.t0) * i / count;
      const double u = arc.t0 + (arc.t1 - arc.t0) * (i + 1) / count;
      AppendArcs(arc, t, u, arc.At(t), arc.At(u), tolerance, 0, vertices);
    }
    vertices[first].at = piece.start;
    // Widths change along the arc as its parameter does.
    const std::size_t made = vertices.size() - first;
    for (std::size_t i = 0; i < made; ++i) {
      const double from = static_cast<double>(i) / static_cast<double>(made);
      const double to = static_cast<double>(i + 1) / static_cast<double>(made);
      vertices[first + i].start_width =
          piece.start_width + (piece.end_width - piece.start_width) * from;
      vertices[first + i].end_width =
          piece.start_width + (piece.end_width - piece.start_width) * to;
    }
  }
  if (!curve.closed) vertices.push_back({curve.pieces.back().end});
  return vertices;
}

bool HasWidths(const std::vector<Vertex>& vertices) {
  return std::any_of(vertices.begin(), vertices.end(), [](const Vertex& vertex) {
    return vertex.start_width != 0 || vertex.end_width != 0;
  });
}

// An LWPOLYLINE's own pairs for |vertices|.
std::vector<NewPair> LwPolylineOf(const std::vector<Vertex>& vertices, bool closed,
                                  bool subclasses) {
  std::vector<NewPair> pairs;
  if (subclasses) pairs.push_back({100, "AcDbPolyline"});
  pairs.push_back({90, std::to_string(vertices.size())});
  pairs.push_back({70, closed ? "1" : "0"});
  pairs.push_back({43, "0.0"});
  const bool widths = HasWidths(vertices);
  for (const Vertex& vertex : vertices) {
    pairs.push_back({10, Number(vertex.at.x)});
    pairs.push_back({20, Number(vertex.at.y)});
    if (widths) {
      pairs.push_back({40, Number(vertex.start_width)});
      pairs.push_back({41, Number(vertex.end_width)});
    }
    if (vertex.bulge != 0) pairs.push_back({42, Number(vertex.bulge)});
  }
  AddUpExtrusion(pairs);
  return pairs;
}

// A two-dimensional POLYLINE of |vertices|, with its VERTEX records and SEQEND, which take the
// polyline's layer. The new records have no handles of their own: a reader gives them some.
Record PolylineOf(const Record& record, const std::vector<Vertex>& vertices, bool closed) {
  const bool subclasses = HasSubclasses(record);
  const bool widths = HasWidths(vertices);
  std::vector<NewPair> own;
  if (subclasses) own.push_back({100, "AcDb2dPolyline"});
  own.push_back({66, "1"});
  AddPoint(own, 10, {});
  own.push_back({70, closed ? "1" : "0"});
  AddUpExtrusion(own);
  Record polyline = Rebuilt(record, "POLYLINE", std::move(own));
  polyline.reserve(polyline.size() + 12 * (vertices.size() + 1));
  const RecordPair& like = record.front();
  const Span head = SpansOf(record).front();
  std::optional<std::size_t> layer = IndexOf(record, head, 8);
  auto start = [&](std::string_view type) {
    polyline.push_back(MakePair(like, {0, std::string(type)}));
    if (subclasses) polyline.push_back(MakePair(like, {100, "AcDbEntity"}));
    polyline.push_back(layer ? record[*layer] : MakePair(like, {8, "0"}));
    polyline.back().kept.reset();
  };
  for (const Vertex& vertex : vertices) {
    start("VERTEX");
    std::vector<NewPair> pairs;
    if (subclasses) {
      pairs.push_back({100, "AcDbVertex"});
      pairs.push_back({100, "AcDb2dVertex"});
    }
    AddPoint(pairs, 10, vertex.at);
    if (widths) {
      pairs.push_back({40, Number(vertex.start_width)});
      pairs.push_back({41, Number(vertex.end_width)});
    }
    if (vertex.bulge != 0) pairs.push_back({42, Number(vertex.bulge)});
    pairs.push_back({70, "0"});
    for (NewPair& pair : pairs) polyline.push_back(MakePair(like, std::move(pair)));
  }
  start("SEQEND");
  return polyline;
}

// The segment that a curve of a plane standing on edge is seen as: the LINE from its least to
// its greatest reach along |direction|.
std::vector<NewPair> SegmentOf(const Curve& curve, P2 direction, bool subclasses) {
  const P2 base = curve.pieces.front().start;
  double low = 0, high = 0;
  auto take = [&](P2 point) {
    const double along = DotOf(point - base, direction);
    low = std::min(low, along);
    high = std::max(high, along);
  };
  for (const Piece& piece : curve.pieces) {
    take(piece.end);
    if (!piece.arc) continue;
    // Along the line the arc reaches c.d + R cos(t - phi): its extremes at phi + k pi.
    const Conic& arc = *piece.arc;
    const double phi = std::atan2(DotOf(arc.q, direction), DotOf(arc.p, direction));
    const double from = std::min(arc.t0, arc.t1), to = std::max(arc.t0, arc.t1);
    for (double t = phi + kPi * std::ceil((from - phi) / kPi); t <= to; t += kPi) take(arc.At(t));
  }
  std::vector<NewPair> pairs;
  if (subclasses) pairs.push_back({100, "AcDbLine"});
  AddPoint(pairs, 10, base + low * direction);
  AddPoint(pairs, 11, base + high * direction);
  return pairs;
}

// The direction of a plane standing on edge seen from above: where the longer of its axes goes.
P2 EdgeDirection(P2 x_axis, P2 y_axis) {
  const P2 longer = LengthOf(x_axis) >= LengthOf(y_axis) ? x_axis : y_axis;
  return (1 / LengthOf(longer)) * longer;
}

Projection Became(std::string_view from, std::string_view to, Projection::Result result) {
  Projection projection;
  projection.result = result;
  if (from != to) projection.to_type = std::string(to);
  return projection;
}

Projection NotKept(std::string reason) {
  Projection projection;
  projection.reason = std::move(reason);
  return projection;
}

// Writes |curve|, whose pieces may hold elliptic arcs, in the form the drawing allows: an
// ELLIPSE when it is one elliptic arc, a SPLINE otherwise, arcs where asked.
Projection WriteCurve(std::string_view type, Record& record, const Curve& curve,
                      const DrawingForms& forms) {
  const bool subclasses = HasSubclasses(record);
  if (forms.r12 || forms.arcs_only) {
    const std::vector<Vertex> vertices = ArcVerticesOf(curve);
    if (forms.r12) {
      record = PolylineOf(record, vertices, curve.closed);
      return Became(type, "POLYLINE", Projection::Result::kApproximated);
    }
    record = Rebuilt(record, "LWPOLYLINE", LwPolylineOf(vertices, curve.closed, subclasses));
    return Became(type, "LWPOLYLINE", Projection::Result::kApproximated);
  }
  if (curve.pieces.size() == 1 && curve.pieces.front().arc) {
    Conic conic = *curve.pieces.front().arc;
    if (conic.t1 < conic.t0) std::swap(conic.t0, conic.t1);
    if (std::optional<std::vector<NewPair>> ellipse = EllipseOf(conic, subclasses, forms.numbers)) {
      record = Rebuilt(record, "ELLIPSE", std::move(*ellipse));
      return Became(type, "ELLIPSE", Projection::Result::kProjected);
    }
  }
  record = Rebuilt(record, "SPLINE", SplineOf(curve, subclasses, forms.numbers));
  return Became(type, "SPLINE", Projection::Result::kProjected);
}

Projection WriteSegment(std::string_view type, Record& record, const Curve& curve, P2 direction) {
  record = Rebuilt(record, "LINE", SegmentOf(curve, direction, HasSubclasses(record)));
  return Became(type, "LINE", Projection::Result::kProjected);
}

// ---------------------------------------------------------------------------------------------
// The kinds.

Projection ProjectCircle(std::string_view type, Record& record, const Ocs& ocs,
                         const DrawingForms& forms) {
  const Span head = SpansOf(record).front();
  const std::optional<double> x = NumberOf(record, head, 10), y = NumberOf(record, head, 20),
                              z = NumberOf(record, head, 30, 0.0),
                              radius = NumberOf(record, head, 40);
  if (!x || !y || !z || !radius || !(*radius > 0)) return NotKept("no centre or radius");
  double from = 0, to = kTwoPi;
  if (type == "ARC") {
    const std::optional<double> start = NumberOf(record, head, 50),
                                end = NumberOf(record, head, 51);
    if (!start || !end) return NotKept("no start or end angle");
    from = Normalized(*start * kPi / 180);
    to = Normalized(*end * kPi / 180);
    if (to <= from) to += kTwoPi;
  }
  const PlanMap map = PlanMapOf(ocs, *z);
  const Conic conic = ConicOf(map, {*x, *y}, *radius, from, to);
  const Curve curve = {{{conic.At(from), conic.At(to), conic}}, type == "CIRCLE"};
  if (ocs.z.z == 0) return WriteSegment(type, record, curve, EdgeDirection(conic.p, conic.q));
  return WriteCurve(type, record, curve, forms);
}

// An ELLIPSE's points are the world's: c + cos(t) m + sin(t) n, with n its ratio times the
// extrusion crossed with m; seen from above, the same without their Z.
Projection ProjectEllipse(std::string_view type, Record& record, const Ocs& ocs,
                          const DrawingForms& forms) {
  const Span head = SpansOf(record).front();
  std::optional<double> values[9];
  const std::int32_t codes[9] = {10, 20, 30, 11, 21, 31, 40, 41, 42};
  const double fallbacks[9] = {0, 0, 0, 0, 0, 0, 1, 0, kTwoPi};
  for (int i = 0; i < 9; ++i) {
    values[i] = NumberOf(
        record, head, codes[i],
        i == 0 || i == 1 || i == 3 || i == 4 ? std::nullopt : std::optional<double>(fallbacks[i]));
    if (!values[i]) return NotKept("no centre or axis");
  }
  const Vec3 major = {*values[3], *values[4], *values[5]};
  const Vec3 minor_direction = Cross(ocs.z, major);
  const double ratio = *values[6];
  Conic conic;
  conic.c = {*values[0], *values[1]};
  conic.p = {major.x, major.y};
  conic.q = {ratio * minor_direction.x, ratio * minor_direction.y};
  conic.t0 = *values[7];
  conic.t1 = *values[8];
  if (std::abs(conic.t1 - conic.t0 - kTwoPi) > 1e-12) {
    conic.t0 = Normalized(conic.t0);
    conic.t1 = Normalized(conic.t1);
    if (conic.t1 <= conic.t0) conic.t1 += kTwoPi;
  } else {
    conic.t1 = conic.t0 + kTwoPi;
  }
  const Curve curve = {{{conic.At(conic.t0), conic.At(conic.t1), conic}}, conic.Full()};
  if (ocs.z.z == 0) return WriteSegment(type, record, curve, EdgeDirection(conic.p, conic.q));
  return WriteCurve(type, record, curve, forms);
}

// A SOLID's or TRACE's corners are points of its plane at the elevation of the first one; seen
// from above they are the corners of the same quadrilateral.
Projection ProjectCorners(std::string_view type, Record& record, const Ocs& ocs,
                          const DrawingForms&) {
  const Span head = SpansOf(record).front();
  const std::optional<double> z = NumberOf(record, head, 30, 0.0);
  if (!z) return NotKept("no elevation");
  const PlanMap map = PlanMapOf(ocs, *z);
  std::vector<std::pair<std::size_t, std::string>> kept;
  Curve curve;
  for (std::int32_t code = 10; code <= 13; ++code) {
    std::optional<std::size_t> x_at = IndexOf(record, head, code);
    std::optional<std::size_t> y_at = IndexOf(record, head, code + 10);
    if (!x_at && !y_at && code == 13) break;  // three corners: the fourth is the third
    if (!x_at || !y_at) return NotKept("a corner is missing");
    const std::optional<double> x = ReadNumber(record[*x_at].value);
    const std::optional<double> y = ReadNumber(record[*y_at].value);
    if (!x || !y) return NotKept("a corner is no number");
    const P2 corner = ToP2(map.Apply(*x, *y));
    kept.emplace_back(*x_at, Number(corner.x));
    kept.emplace_back(*y_at, Number(corner.y));
    if (!curve.pieces.empty()) curve.pieces.back().end = corner;
    curve.pieces.push_back(PointPiece(corner));
  }
  if (ocs.z.z == 0) {
    return WriteSegment(type, record, curve,
                        EdgeDirection(ToP2(map.ApplyLinear(1, 0)), ToP2(map.ApplyLinear(0, 1))));
  }
  for (auto& [at, value] : kept) record[at].kept = std::move(value);
  return Became(type, type, Projection::Result::kProjected);
}

// A polyline's vertex as read: where it is in its plane, its bulge and widths.
struct PlaneVertex {
  double x = 0, y = 0, bulge = 0, start_width = 0, end_width = 0;
  std::size_t x_at = 0, y_at = 0;  // its pairs
  std::optional<std::size_t> start_width_at, end_width_at;
};

// The polyline of |vertices| seen from above through |map|. A straight segment's width keeps
// the band's width across it: across a projected segment the band is as wide as its area over
// its length, the width times |det| over the length the segment's direction takes. A bulge
// makes an arc of the circle through the segment's ends whose sweep is 4 atan(bulge).
Curve CurveOf(const std::vector<PlaneVertex>& vertices, bool closed, const PlanMap& map) {
  Curve curve;
  curve.closed = closed;
  const std::size_t count = closed ? vertices.size() : vertices.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const PlaneVertex& from = vertices[i];
    const PlaneVertex& to = vertices[(i + 1) % vertices.size()];
    Piece piece;
    piece.start = ToP2(map.Apply(from.x, from.y));
    piece.end = ToP2(map.Apply(to.x, to.y));
    const P2 chord = {to.x - from.x, to.y - from.y};
    const double length = LengthOf(chord);
    double scale = 1;
    if (from.bulge != 0 && length > 0) {
      const P2 middle = {0.5 * (from.x + to.x), 0.5 * (from.y + to.y)};
      const double b = from.bulge;
      const P2 center = middle + ((1 - b * b) / (4 * b)) * P2{-chord.y, chord.x};
      const double radius = length * (1 + b * b) / (4 * std::abs(b));
      const double start = std::atan2(from.y - center.y, from.x - center.x);
      piece.arc = ConicOf(map, center, radius, start, start + 4 * std::atan(b));
    } else if (length > 0) {
      const double across = LengthOf(ToP2(map.ApplyLinear(chord.x / length, chord.y / length)));
      scale = across > 0 ? std::abs(map.Determinant()) / across : 0;
    }
    piece.start_width = from.start_width * scale;
    piece.end_width = from.end_width * scale;
    curve.pieces.push_back(piece);
  }
  return curve;
}

// Writes a projected polyline: in place when all its segments stay straight, else as a curve.
// |vertices| holds where the vertices' pairs are; |frame|, points of its plane that are not
// drawn (a fitted polyline's frame), projected with them in place: a spline fitted to a
// projected frame is the projected spline.
Projection WritePolyline(std::string_view type, Record& record, const Ocs& ocs,
                         const std::vector<PlaneVertex>& vertices, bool closed, const PlanMap& map,
                         const DrawingForms& forms, std::optional<std::size_t> constant_width_at,
                         const std::vector<PlaneVertex>& frame = {}) {
  if (vertices.empty()) return NotKept("no vertices");
  Curve curve = CurveOf(vertices, closed, map);
  if (curve.pieces.empty()) {  // one vertex: a point
    curve.pieces.push_back(PointPiece(ToP2(map.Apply(vertices[0].x, vertices[0].y))));
  }
  if (ocs.z.z == 0) {
    return WriteSegment(type, record, curve,
                        EdgeDirection(ToP2(map.ApplyLinear(1, 0)), ToP2(map.ApplyLinear(0, 1))));
  }
  const bool straight = std::none_of(curve.pieces.begin(), curve.pieces.end(),
                                     [](const Piece& piece) { return piece.arc.has_value(); });
  const bool wide = std::any_of(curve.pieces.begin(), curve.pieces.end(), [](const Piece& p) {
    return p.start_width != 0 || p.end_width != 0;
  });
  if (!straight) {
    // A SPLINE has no width: a wide polyline keeps its widths as a polyline of arcs.
    DrawingForms arcs = forms;
    if (wide) arcs.arcs_only = true;
    return WriteCurve(type, record, curve, arcs);
  }
  // Straight: the same vertices, projected, with the widths of the band across each segment.
  Record projected = record;
  for (const std::vector<PlaneVertex>* points : {&vertices, &frame}) {
    for (const PlaneVertex& point : *points) {
      const P2 at = ToP2(map.Apply(point.x, point.y));
      projected[point.x_at].kept = Number(at.x);
      projected[point.y_at].kept = Number(at.y);
    }
  }
  if (wide) {
    if (constant_width_at) projected[*constant_width_at].kept = "0.0";
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const PlaneVertex& vertex = vertices[i];
      const bool has_piece = i < curve.pieces.size();
      if (!vertex.start_width_at || !vertex.end_width_at) {
        // Widths given for the whole polyline: each vertex needs its own, which a polyline
        // written anew has.
        const std::vector<Vertex> made = ArcVerticesOf(curve);
        if (type == "LWPOLYLINE") {
          record = Rebuilt(record, type, LwPolylineOf(made, closed, HasSubclasses(record)));
        } else {
          record = PolylineOf(record, made, closed);
        }
        return Became(type, type, Projection::Result::kProjected);
      }
      projected[*vertex.start_width_at].kept = Number(has_piece ? curve.pieces[i].start_width : 0);
      projected[*vertex.end_width_at].kept = Number(has_piece ? curve.pieces[i].end_width : 0);
    }
  }
  record = std::move(projected);
  return Became(type, type, Projection::Result::kProjected);
}

Projection ProjectLwPolyline(std::string_view type, Record& record, const Ocs& ocs,
                             const DrawingForms& forms) {
  const Span head = SpansOf(record).front();
  const std::optional<double> elevation = NumberOf(record, head, 38, 0.0);
  const std::optional<double> flags = NumberOf(record, head, 70, 0.0);
  const std::optional<double> constant = NumberOf(record, head, 43, 0.0);
  if (!elevation || !flags || !constant) return NotKept("no number where one is needed");
  std::vector<PlaneVertex> vertices;
  const std::size_t end = DataEnd(record, head);
  for (std::size_t i = head.begin + 1; i < end; ++i) {
    const std::int32_t code = record[i].code;
    if (code != 10 && vertices.empty()) continue;
    const std::optional<double> value = ReadNumber(record[i].value);
    if (code == 10) {
      if (!value) return NotKept("a vertex is no number");
      vertices.push_back({*value, 0, 0, *constant, *constant, i, 0, {}, {}});
      continue;
    }
    PlaneVertex& vertex = vertices.back();
    if (code == 20 || code == 40 || code == 41 || code == 42) {
      if (!value) return NotKept("a vertex is no number");
    }
    if (code == 20) vertex.y = *value, vertex.y_at = i;
    if (code == 40) vertex.start_width = *value, vertex.start_width_at = i;
    if (code == 41) vertex.end_width = *value, vertex.end_width_at = i;
    if (code == 42) vertex.bulge = *value;
  }
  for (const PlaneVertex& vertex : vertices) {
    if (vertex.y_at == 0) return NotKept("a vertex without its Y");
  }
  const bool closed = static_cast<std::int64_t>(*flags) & 1;
  return WritePolyline(type, record, ocs, vertices, closed, PlanMapOf(ocs, *elevation), forms,
                       IndexOf(record, head, 43));
}

// A two-dimensional POLYLINE: its vertices follow it, each a VERTEX record of its own, in its
// plane at the elevation of its own point (30). A fitted polyline's frame (vertices flagged 16)
// is not drawn.
Projection ProjectPolyline(std::string_view type, Record& record, const Ocs& ocs,
                           const DrawingForms& forms) {
  const std::vector<Span> spans = SpansOf(record);
  const Span head = spans.front();
  const std::optional<double> elevation = NumberOf(record, head, 30, 0.0);
  const std::optional<double> flags = NumberOf(record, head, 70, 0.0);
  const std::optional<double> start_width = NumberOf(record, head, 40, 0.0);
  const std::optional<double> end_width = NumberOf(record, head, 41, 0.0);
  if (!elevation || !flags || !start_width || !end_width) {
    return NotKept("no number where one is needed");
  }
  if (static_cast<std::int64_t>(*flags) & (8 | 16 | 64)) return NotKept("not two-dimensional");
  std::vector<PlaneVertex> vertices, frame;
  for (std::size_t s = 1; s < spans.size(); ++s) {
    const Span span = spans[s];
    if (TrimBlanks(record[span.begin].value) != "VERTEX") continue;
    const std::optional<double> vertex_flags = NumberOf(record, span, 70, 0.0);
    if (!vertex_flags) return NotKept("a vertex is no number");
    PlaneVertex vertex;
    std::optional<std::size_t> x_at = IndexOf(record, span, 10), y_at = IndexOf(record, span, 20);
    if (!x_at || !y_at) return NotKept("a vertex without its point");
    vertex.x_at = *x_at;
    vertex.y_at = *y_at;
    vertex.start_width_at = IndexOf(record, span, 40);
    vertex.end_width_at = IndexOf(record, span, 41);
    const std::optional<double> x = ReadNumber(record[*x_at].value),
                                y = ReadNumber(record[*y_at].value),
                                bulge = NumberOf(record, span, 42, 0.0),
                                start = NumberOf(record, span, 40, *start_width),
                                end = NumberOf(record, span, 41, *end_width);
    if (!x || !y || !bulge || !start || !end) return NotKept("a vertex is no number");
    vertex.x = *x, vertex.y = *y, vertex.bulge = *bulge;
    vertex.start_width = *start, vertex.end_width = *end;
    (static_cast<std::int64_t>(*vertex_flags) & 16 ? frame : vertices).push_back(vertex);
  }
  const bool closed = static_cast<std::int64_t>(*flags) & 1;
  return WritePolyline(type, record, ocs, vertices, closed, PlanMapOf(ocs, *elevation), forms,
                       std::nullopt, frame);
}

}  // namespace

ProjectFunction CurveProjectionFor(std::string_view type) {
  if (type == "CIRCLE" || type == "ARC") return ProjectCircle;
  if (type == "ELLIPSE") return ProjectEllipse;
  if (type == "SOLID" || type == "TRACE") return ProjectCorners;
  if (type == "LWPOLYLINE") return ProjectLwPolyline;
  if (type == "POLYLINE") return ProjectPolyline;
  return nullptr;
}

}  // namespace vantrel
