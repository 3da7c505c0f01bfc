#include "conversion/shapes/mirror_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "conversion/number_text.h"

namespace vantrel {
namespace {

// How one value is rewritten.
enum class Rewrite {
  kNegate,            // an X coordinate, a bulge, an X scale: -x (only the sign character changes)
  kMirror,            // a direction in degrees: 180 - a
  kTurn,              // a hatch arc edge's stored angle: 180 + a (see HatchRewrite)
  kMirrorRadians,     // a direction in radians: pi - a
  kSwapMirrored,      // an arc's start or end angle: 180 - the other one
  kSwapParameters,    // an ellipse's start or end parameter: 2 pi - the other one
  kToggleUpsideDown,  // text generation flags: the "upside down" bit (4) toggled
  kToggleFlag,        // a hatch edge's counter-clockwise flag: 0 and 1 swapped
  kPatternAngle,      // a hatch pattern's angle: turned as its first line (53) turns
};

struct CodeRewrite {
  std::int32_t code;
  Rewrite how;
  std::int32_t other = 0;  // for the swaps: the code of the other end
};

// A group the mirror needs that a writer may leave out at its default; it goes after the first
// of the anchors that the record has.
struct Addition {
  std::int32_t code;
  std::string_view value;
  std::int32_t anchors[2];
};

struct EntityShape {
  std::string_view type;
  Keeping keeping;
  bool own_coordinates;  // its first point (10) is in its own system
  std::span<const CodeRewrite> rewrites;
  std::span<const Addition> additions;
};

// Text turns to 180 - r and its "upside down" bit flips: a mirror is a reflection, and 180 - r
// alone would stand the text on its head on the other side of its baseline. (Turning it by -r
// with the "backward" bit flipped is the same reflection for left-aligned text, but aligned and
// fitted text runs from its first point to its second whatever its rotation, and would then read
// from the wrong end.)
constexpr CodeRewrite kTextRewrites[] = {{10, Rewrite::kNegate},
                                         {11, Rewrite::kNegate},
                                         {50, Rewrite::kMirror},
                                         {71, Rewrite::kToggleUpsideDown}};
constexpr Addition kTextAdditions[] = {{71, "4", {40, 10}}, {50, "180.0", {1, 40}}};
constexpr CodeRewrite kCircleRewrites[] = {{10, Rewrite::kNegate}};
constexpr CodeRewrite kArcRewrites[] = {
    {10, Rewrite::kNegate}, {50, Rewrite::kSwapMirrored, 51}, {51, Rewrite::kSwapMirrored, 50}};
constexpr CodeRewrite kPolylineRewrites[] = {{10, Rewrite::kNegate}, {42, Rewrite::kNegate}};
constexpr CodeRewrite kVertexRewrites[] = {
    {10, Rewrite::kNegate}, {42, Rewrite::kNegate}, {50, Rewrite::kMirror}};
// A block reference mirrored is its block with X scale -sx turned by -r; columns of a MINSERT
// run the other way.
constexpr CodeRewrite kInsertRewrites[] = {
    {10, Rewrite::kNegate}, {41, Rewrite::kNegate}, {50, Rewrite::kNegate}, {44, Rewrite::kNegate}};
constexpr Addition kInsertScale[] = {{41, "-1.0", {30, 20}}};
constexpr CodeRewrite kShapeRewrites[] = {
    {10, Rewrite::kNegate}, {41, Rewrite::kNegate}, {50, Rewrite::kNegate}};
constexpr Addition kShapeScale[] = {{41, "-1.0", {40, 10}}};
constexpr CodeRewrite kCornerRewrites[] = {
    {10, Rewrite::kNegate}, {11, Rewrite::kNegate}, {12, Rewrite::kNegate}, {13, Rewrite::kNegate}};
// Centre and major axis are the world's; the sweep runs around the extrusion.
constexpr CodeRewrite kEllipseRewrites[] = {{41, Rewrite::kSwapParameters, 42},
                                            {42, Rewrite::kSwapParameters, 41}};

// Every entity type the shape keeping knows. HATCH and POLYLINE have rewrites of their own below.
const EntityShape kShapes[] = {
    {"ARC", Keeping::kRewrite, true, kArcRewrites, {}},
    {"ATTDEF", Keeping::kRewrite, true, kTextRewrites, kTextAdditions},
    {"ATTRIB", Keeping::kRewrite, true, kTextRewrites, kTextAdditions},
    {"CIRCLE", Keeping::kRewrite, true, kCircleRewrites, {}},
    {"ELLIPSE", Keeping::kRewrite, false, kEllipseRewrites, {}},
    {"HATCH", Keeping::kRewrite, true, {}, {}},
    {"INSERT", Keeping::kRewrite, true, kInsertRewrites, kInsertScale},
    {"LWPOLYLINE", Keeping::kRewrite, true, kPolylineRewrites, {}},
    {"POLYLINE", Keeping::kRewrite, true, {}, {}},  // its vertices carry the coordinates
    {"SHAPE", Keeping::kRewrite, true, kShapeRewrites, kShapeScale},
    {"SOLID", Keeping::kRewrite, true, kCornerRewrites, {}},
    {"TEXT", Keeping::kRewrite, true, kTextRewrites, kTextAdditions},
    {"TRACE", Keeping::kRewrite, true, kCornerRewrites, {}},
    // Coordinates in the world's system.
    {"3DFACE", Keeping::kWorld, false, {}, {}},
    {"3DSOLID", Keeping::kWorld, false, {}, {}},
    {"BODY", Keeping::kWorld, false, {}, {}},
    {"HELIX", Keeping::kWorld, false, {}, {}},
    {"IMAGE", Keeping::kWorld, false, {}, {}},
    {"LEADER", Keeping::kWorld, false, {}, {}},
    {"LINE", Keeping::kWorld, false, {}, {}},
    {"MLINE", Keeping::kWorld, false, {}, {}},
    {"POINT", Keeping::kWorld, false, {}, {}},
    {"RAY", Keeping::kWorld, false, {}, {}},
    {"REGION", Keeping::kWorld, false, {}, {}},
    {"SPLINE", Keeping::kWorld, false, {}, {}},
    {"WIPEOUT", Keeping::kWorld, false, {}, {}},
    {"XLINE", Keeping::kWorld, false, {}, {}},
    // A mirrored MTEXT or TOLERANCE reads backwards, which neither can show; a dimension is
    // drawn by a block of its own.
    {"ARC_DIMENSION", Keeping::kCannot, false, {}, {}},
    {"DIMENSION", Keeping::kCannot, false, {}, {}},
    {"LARGE_RADIAL_DIMENSION", Keeping::kCannot, false, {}, {}},
    {"MTEXT", Keeping::kCannot, false, {}, {}},
    {"TOLERANCE", Keeping::kCannot, false, {}, {}},
};

const EntityShape* ShapeOf(std::string_view type) {
  if (type.empty()) return nullptr;
  for (const EntityShape& shape : kShapes) {
    // The size and the first letter tell most types apart without a call to compare them.
    if (shape.type.size() == type.size() && shape.type.front() == type.front() &&
        shape.type == type) {
      return &shape;
    }
  }
  return nullptr;
}

// |text| with its integer replaced by |value|, blanks before it kept.
std::string WithInteger(std::string_view text, std::int64_t value) {
  std::size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32) ++start;
  return std::string(text.substr(0, start)) + std::to_string(value);
}

// The position of the first pair of |record| with group code |code|, or its size when none has.
// |record| is a Record or a HeldRecord: anything whose pairs, by position, have a code, a value
// and the rule's result.
template <typename Pairs>
std::size_t Find(const Pairs& record, std::int32_t code) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (record[i].code == code) return i;
  }
  return record.size();
}

// The new value for |pair| by |how|, or nothing when it cannot be made.
template <typename Pairs, typename Pair>
std::optional<std::string> Rewritten(const Pairs& record, const Pair& pair, Rewrite how,
                                     std::int32_t other_code) {
  switch (how) {
    case Rewrite::kNegate:
      return Negated(pair.value);
    case Rewrite::kMirror:
      return Shifted(pair.value, 180, -1);
    case Rewrite::kTurn:
      return Shifted(pair.value, 180, 1);
    case Rewrite::kMirrorRadians: {
      std::optional<double> angle = ReadNumber(pair.value);
      if (!angle) return std::nullopt;
      return FormatNumber(std::numbers::pi - *angle);
    }
    case Rewrite::kSwapMirrored:
    case Rewrite::kSwapParameters: {
      const std::size_t other = Find(record, other_code);
      if (other == record.size()) return std::nullopt;
      const auto& other_pair = record[other];
      if (how == Rewrite::kSwapMirrored) return Shifted(other_pair.value, 180, -1);
      std::optional<double> parameter = ReadNumber(other_pair.value);
      if (!parameter) return std::nullopt;
      return FormatNumber(2 * std::numbers::pi - *parameter);
    }
    case Rewrite::kPatternAngle: {
      // A program may draw the pattern anew from its name turned by this angle: it must turn
      // the pattern's first line where the mirror takes it, from a to 180 - a.
      const std::size_t line = Find(record, 53);
      if (line == record.size()) return std::string(pair.value);  // no lines: nothing to agree with
      std::optional<double> angle = ReadNumber(pair.value);
      std::optional<double> first = ReadNumber(record[line].value);
      if (!angle || !first) return std::nullopt;
      double turned = std::fmod(*angle + 180 - 2 * *first, 360.0);
      if (turned < 0) turned += 360;
      return FormatNumber(turned);
    }
    case Rewrite::kToggleUpsideDown:
    case Rewrite::kToggleFlag: {
      std::optional<std::int64_t> flags = ReadInteger(pair.value);
      if (!flags) return std::nullopt;
      return WithInteger(pair.value, how == Rewrite::kToggleUpsideDown ? *flags ^ 4
                                     : *flags                          ? 0
                                                                       : 1);
    }
  }
  return std::nullopt;
}

// A group code line for |code| in the style of |like|: right-aligned to its width when it is
// padded with blanks (" 10"), as AutoCAD writes them.
std::string CodeLineLike(const std::string& like, std::int32_t code) {
  std::string text = std::to_string(code);
  if (!like.empty() && like.front() == ' ' && text.size() < like.size()) {
    text.insert(0, like.size() - text.size(), ' ');
  }
  return text;
}

// A keep for RewriteRecord that gathers the new values in |kept|.
auto KeepIn(std::vector<KeptValue>& kept) {
  return [&kept](std::size_t index, std::string value) {
    kept.push_back({index, std::move(value)});
  };
}

// Hands keep(index, value), in order, each pair of |record| the new value that
// rewrite_for(record, index) names for it (nullptr: none). Returns false when one of them cannot
// be made, after handing those before it.
template <typename Pairs, typename RewriteFor, typename Keep>
bool RewriteRecord(const Pairs& record, RewriteFor&& rewrite_for, Keep&& keep) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    const auto& pair = record[i];
    const CodeRewrite* rewrite = rewrite_for(record, i);
    if (!rewrite || pair.ruled) continue;
    std::optional<std::string> value = Rewritten(record, pair, rewrite->how, rewrite->other);
    if (!value) return false;
    keep(i, std::move(*value));
  }
  return true;
}

// The same, giving |record|'s pairs their new values; it changes nothing when it fails.
template <typename RewriteFor>
bool RewriteRecord(Record& record, RewriteFor&& rewrite_for) {
  std::vector<KeptValue> kept;
  if (!RewriteRecord(std::as_const(record), rewrite_for, KeepIn(kept))) return false;
  for (KeptValue& value : kept) record[value.index].kept = std::move(value.value);
  return true;
}

// Where the codes of a text stop meaning the text's: at an attribute's own subclass, where
// R2018 and later write its type as 71 (the text's generation flags come before it, in
// AcDbText); the whole record when it has no such subclass.
template <typename Pairs>
std::size_t TextPartEnd(const Pairs& record) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    const auto& pair = record[i];  // a pair read back from a file holds its own texts
    if (pair.code != 100) continue;
    const std::string_view subclass = TrimBlanks(std::string_view(pair.value));
    if (subclass == "AcDbAttribute" || subclass == "AcDbAttributeDefinition") return i;
  }
  return record.size();
}

// What rewrites the pair at |i| of a record whose text's codes end at |text_end|, by |rewrites|.
template <typename Pairs>
const CodeRewrite* TableRewriteFor(const Pairs& all, std::size_t i, std::size_t text_end,
                                   std::span<const CodeRewrite> rewrites) {
  const std::int32_t code = all[i].code;
  if (code == 71 && i >= text_end) return nullptr;
  auto found = std::find_if(rewrites.begin(), rewrites.end(),
                            [code](const CodeRewrite& rewrite) { return rewrite.code == code; });
  return found == rewrites.end() ? nullptr : &*found;
}

template <typename Pairs, typename Keep>
bool RewriteValuesByTable(const Pairs& record, std::span<const CodeRewrite> rewrites, Keep&& keep) {
  // Only a text's rewrites name 71, and only they need to know where the text's part ends.
  const bool names_flags =
      std::any_of(rewrites.begin(), rewrites.end(),
                  [](const CodeRewrite& rewrite) { return rewrite.code == 71; });
  const std::size_t text_end = names_flags ? TextPartEnd(record) : record.size();
  return RewriteRecord(
      record,
      [&](const Pairs& all, std::size_t i) { return TableRewriteFor(all, i, text_end, rewrites); },
      keep);
}

bool RewriteByTable(Record& record, std::span<const CodeRewrite> rewrites,
                    std::span<const Addition> additions) {
  const std::size_t text_end = TextPartEnd(record);
  auto rewrite_for = [&](const Record& all, std::size_t i) {
    return TableRewriteFor(all, i, text_end, rewrites);
  };
  // RewriteRecord changes nothing when it fails; what is added may still fail after it.
  if (additions.empty()) return RewriteRecord(record, rewrite_for);
  Record rewritten_record = record;  // |record| changes only when all of it succeeds
  if (!RewriteRecord(rewritten_record, rewrite_for)) return false;
  for (const Addition& addition : additions) {
    // Added pairs go into the text's part, where their code means what it means for the text.
    const auto text_part_end =
        rewritten_record.begin() + static_cast<std::ptrdiff_t>(std::min(
                                       TextPartEnd(rewritten_record), rewritten_record.size()));
    auto in_text_part = [&](std::int32_t code) {
      return std::find_if(rewritten_record.begin(), text_part_end,
                          [code](const RecordPair& pair) { return pair.code == code; });
    };
    if (in_text_part(addition.code) != text_part_end) continue;
    auto at = text_part_end;
    for (std::int32_t anchor : addition.anchors) {
      at = in_text_part(anchor);
      if (at != text_part_end) break;
    }
    if (at == text_part_end) return false;  // nowhere to put it
    RecordPair added;
    added.code = addition.code;
    added.code_line = CodeLineLike(at->code_line, addition.code);
    added.value = std::string(addition.value);
    rewritten_record.insert(at + 1, std::move(added));
  }
  record = std::move(rewritten_record);
  return true;
}

// A HATCH: what its codes mean depends on where they stand. Its boundary paths hold polyline
// vertices (10, 20, bulge 42) or edges: lines (10, 11), arcs (centre 10, angles 50 and 51,
// counter-clockwise flag 73), elliptic arcs (centre 10, major axis 11, 50, 51, 73) and splines
// (control points 10, fit points 11, tangents 12 and 13). After the paths come the pattern's
// lines (angle 53, base point 43/44, offset 45/46) and the seed points (10, 20).
//
// A clockwise arc edge keeps its angles as 360 - a. Mirrored, a counter-clockwise edge from s
// to e runs clockwise from 180 - s to 180 - e, stored as 180 + s and 180 + e; a clockwise one
// turns counter-clockwise the same way. So both store 180 + a and swap the flag. An elliptic
// edge's angles are measured from its major axis, which the mirror takes along: they stay, and
// only the flag swaps.
template <typename Pairs, typename Keep>
bool RewriteHatch(const Pairs& record, Keep&& keep) {
  enum class Part { kHead, kPolyline, kEdges, kPathTail, kStyle, kPatternLines, kSeeds };
  static constexpr CodeRewrite kNegate10 = {10, Rewrite::kNegate};
  static constexpr CodeRewrite kNegate11 = {11, Rewrite::kNegate};
  static constexpr CodeRewrite kNegate12 = {12, Rewrite::kNegate};
  static constexpr CodeRewrite kNegate13 = {13, Rewrite::kNegate};
  static constexpr CodeRewrite kNegate42 = {42, Rewrite::kNegate};
  static constexpr CodeRewrite kNegate43 = {43, Rewrite::kNegate};
  static constexpr CodeRewrite kNegate45 = {45, Rewrite::kNegate};
  static constexpr CodeRewrite kTurn = {0, Rewrite::kTurn};
  static constexpr CodeRewrite kMirror = {0, Rewrite::kMirror};
  static constexpr CodeRewrite kMirrorRadians = {0, Rewrite::kMirrorRadians};
  static constexpr CodeRewrite kToggle = {0, Rewrite::kToggleFlag};
  static constexpr CodeRewrite kPatternAngle = {0, Rewrite::kPatternAngle};
  Part part = Part::kHead;
  int edge = 0;            // 1 line, 2 arc, 3 elliptic arc, 4 spline
  std::int64_t edges = 0;  // the edges of the current path still to begin (93 gives them)
  auto rewrite_for = [&](const Pairs& all, std::size_t i) -> const CodeRewrite* {
    const auto& pair = all[i];
    const std::int32_t code = pair.code;
    const bool in_paths = part == Part::kHead || part == Part::kPolyline || part == Part::kEdges ||
                          part == Part::kPathTail;
    if (code == 92 && in_paths) {
      part = ReadInteger(pair.value).value_or(0) & 2 ? Part::kPolyline : Part::kEdges;
      edge = 0;
      edges = 0;
      return nullptr;
    }
    if (code == 93 && part == Part::kEdges && edge == 0)
      edges = ReadInteger(pair.value).value_or(0);
    if (code == 97 && (part == Part::kPolyline || part == Part::kEdges)) {
      // In a spline edge, its count of fit points (written by R2010 and later even when it is
      // 0): certainly so while edges of the path are still to come, and in the last edge when
      // the fit points, the tangents or the path's own 97 follow. Otherwise the path's count of
      // source objects, after its last edge.
      const std::int32_t next = i + 1 < all.size() ? all[i + 1].code : 0;
      const bool fit_points = part == Part::kEdges && edge == 4 &&
                              (edges > 0 || (next >= 11 && next <= 13) || next == 97);
      if (!fit_points) part = Part::kPathTail;
      return nullptr;
    }
    if (code == 75 && in_paths) part = Part::kStyle;
    if (code == 78 && part == Part::kStyle) part = Part::kPatternLines;
    if (code == 98 && (part == Part::kStyle || part == Part::kPatternLines)) part = Part::kSeeds;
    switch (part) {
      case Part::kPolyline:
        return code == 10 ? &kNegate10 : code == 42 ? &kNegate42 : nullptr;
      case Part::kEdges:
        if (code == 72) {
          edge = static_cast<int>(ReadInteger(pair.value).value_or(0));
          --edges;
          return nullptr;
        }
        if (code == 10) return &kNegate10;
        if (code == 11 && edge != 2) return &kNegate11;
        if (edge == 2 && (code == 50 || code == 51)) return &kTurn;
        if ((edge == 2 || edge == 3) && code == 73) return &kToggle;
        if (edge == 4 && code == 12) return &kNegate12;
        if (edge == 4 && code == 13) return &kNegate13;
        return nullptr;
      case Part::kPatternLines:
        return code == 53 ? &kMirror : code == 43 ? &kNegate43 : code == 45 ? &kNegate45 : nullptr;
      case Part::kStyle:
      case Part::kSeeds:
        if (code == 460) return &kMirrorRadians;  // a gradient's direction
        if (part == Part::kStyle && code == 52) return &kPatternAngle;
        return part == Part::kSeeds && code == 10 ? &kNegate10 : nullptr;
      case Part::kHead:  // its point 10 is the elevation, with X and Y always 0
      case Part::kPathTail:
        return nullptr;
    }
    return nullptr;
  };
  return RewriteRecord(record, rewrite_for, keep);
}

template <typename Pairs, typename Keep>
bool KeepMirroredValuesBy(std::string_view type, const Pairs& record, Keep&& keep) {
  const EntityShape* shape = ShapeOf(type);
  if (!shape || shape->keeping == Keeping::kCannot || !shape->additions.empty()) return false;
  if (type == "HATCH") return RewriteHatch(record, keep);
  return RewriteValuesByTable(record, shape->rewrites, keep);
}

}  // namespace

Keeping KeepingFor(std::string_view type) {
  const EntityShape* shape = ShapeOf(type);
  return shape ? shape->keeping : Keeping::kCannot;
}

bool HasOwnCoordinates(std::string_view type) {
  const EntityShape* shape = ShapeOf(type);
  return shape && shape->own_coordinates;
}

bool KeepMirrored(std::string_view type, Record& record) {
  const EntityShape* shape = ShapeOf(type);
  if (!shape || shape->keeping == Keeping::kCannot) return false;
  if (type == "HATCH" || shape->additions.empty()) {
    std::vector<KeptValue> kept;
    if (!KeepMirroredValues(type, record, kept)) return false;
    for (KeptValue& value : kept) record[value.index].kept = std::move(value.value);
    return true;
  }
  // A multi-line attribute draws an MTEXT embedded in it (from 101 on), which would have to read
  // backwards: it cannot be kept, as a mirrored MTEXT cannot.
  if ((type == "ATTRIB" || type == "ATTDEF") && Find(record, 101) < record.size()) return false;
  return RewriteByTable(record, shape->rewrites, shape->additions);
}

bool MirrorMayAddPairs(std::string_view type) {
  const EntityShape* shape = ShapeOf(type);
  return shape && !shape->additions.empty();
}

template <typename Pairs>
bool KeepMirroredValues(std::string_view type, const Pairs& record, std::vector<KeptValue>& kept) {
  kept.clear();
  return KeepMirroredValuesBy(type, record, KeepIn(kept));
}

template bool KeepMirroredValues(std::string_view, const Record&, std::vector<KeptValue>&);
template bool KeepMirroredValues(std::string_view, const HeldRecord&, std::vector<KeptValue>&);

bool KeepMirroredValues(std::string_view type, const SpilledRecord& record,
                        const std::function<void(std::size_t, std::string)>& keep) {
  return KeepMirroredValuesBy(type, record, keep);
}

bool KeepMirroredVertex(Record& record) { return RewriteByTable(record, kVertexRewrites, {}); }

bool KeepMirroredVertex(const HeldRecord& record, std::vector<KeptValue>& kept) {
  kept.clear();
  return RewriteValuesByTable(record, kVertexRewrites, KeepIn(kept));
}

bool IsPlanarPolyline(int flags) { return (flags & (8 | 16 | 64)) == 0; }

}  // namespace vantrel
