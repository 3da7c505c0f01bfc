/*
 * Projections find pairs by group code, read them as numbers or points, and write results into
 * each pair's kept text. The value as read stays unchanged, so reading a pair again after a write
 * still gives the original number. Indexes stay good only until SetOrAdd inserts a pair, which
 * shifts those after it.
 */
#include "conversion/shapes/record_edit.h"

#include <cmath>

#include "conversion/number_text.h"

namespace vantrel {

std::size_t FindCode(const Record& record, std::int32_t code, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end && i < record.size(); ++i) {
    if (record[i].code == code) return i;
  }
  // This may lie past the record's last pair, so callers compare with end before indexing.
  return end;
}

std::optional<double> NumberOr(const Record& record, std::int32_t code, double fallback,
                               std::size_t begin, std::size_t end) {
  const std::size_t at = FindCode(record, code, begin, end);
  if (at == end) return fallback;
  return ReadNumber(record[at].value);
}

std::optional<RecordPoint> PointAt(const Record& record, std::size_t x) {
  if (x + 1 >= record.size() || record[x + 1].code != record[x].code + 10) return std::nullopt;
  RecordPoint point{x, x + 1};
  std::optional<double> vx = ReadNumber(record[x].value);
  std::optional<double> vy = ReadNumber(record[x + 1].value);
  if (!vx || !vy || !std::isfinite(*vx) || !std::isfinite(*vy)) return std::nullopt;
  point.vx = *vx;
  point.vy = *vy;
  // For an X of code 10, only a 30 right after the 20 counts as Z.
  if (x + 2 < record.size() && record[x + 2].code == record[x].code + 20) {
    std::optional<double> vz = ReadNumber(record[x + 2].value);
    if (!vz || !std::isfinite(*vz)) return std::nullopt;
    point.vz = *vz;
  }
  return point;
}

void MovePoint(Record& record, const RecordPoint& point, const PlanMap& map) {
  const std::array<double, 2> moved = map.Apply(point.vx, point.vy);
  SetNumber(record[point.x], moved[0]);
  SetNumber(record[point.y], moved[1]);
}

void SetNumber(RecordPair& pair, double value) {
  std::optional<double> old = ReadNumber(pair.value);
  // A text such as "1.50" stays as written when the value is 1.5, but an earlier kept text must be
  // replaced, since Output prefers it.
  if (old && *old == value && !pair.kept) return;
  pair.kept = FormatNumber(value);
}

void SetInteger(RecordPair& pair, std::int64_t value) {
  std::optional<std::int64_t> old = ReadInteger(pair.value);
  if (old && *old == value && !pair.kept) return;
  std::size_t start = 0;
  while (start < pair.value.size() && static_cast<unsigned char>(pair.value[start]) <= 32) {
    ++start;
  }
  pair.kept = pair.value.substr(0, start) + std::to_string(value);
}

std::string CodeLineLike(const std::string& like, std::int32_t code) {
  std::string text = std::to_string(code);
  // Like " 10", code 8 becomes "  8", while 210 already fills the width and gets no padding.
  if (!like.empty() && like.front() == ' ' && text.size() < like.size()) {
    text.insert(0, like.size() - text.size(), ' ');
  }
  return text;
}

bool SetOrAdd(Record& record, std::int32_t code, const std::string& value, bool is_fallback,
              std::initializer_list<std::int32_t> anchors, std::size_t begin, std::size_t& end) {
  const std::size_t at = FindCode(record, code, begin, end);
  if (at != end) {
    if (TrimBlanks(record[at].value) != value) record[at].kept = value;
    return true;
  }
  // An absent group already means its default, so leaving it out succeeds.
  if (is_fallback) return true;
  // Anchors are tried in the order given, not in the order they stand in the record.
  for (std::int32_t anchor : anchors) {
    const std::size_t after = FindCode(record, anchor, begin, end);
    if (after == end) continue;
    RecordPair added;
    added.code = code;
    added.code_line = CodeLineLike(record[after].code_line, code);
    added.value = value;
    record.insert(record.begin() + static_cast<std::ptrdiff_t>(after + 1), std::move(added));
    // The caller's range grows with the insertion, so its last pair stays inside.
    ++end;
    return true;
  }
  return false;
}

bool SetOrAddNumber(Record& record, std::int32_t code, double value, double fallback,
                    std::initializer_list<std::int32_t> anchors, std::size_t begin,
                    std::size_t& end) {
  const std::size_t at = FindCode(record, code, begin, end);
  if (at != end) {
    SetNumber(record[at], value);
    return true;
  }
  return SetOrAdd(record, code, FormatNumber(value), value == fallback, anchors, begin, end);
}

std::size_t DataEnd(const Record& record) {
  for (std::size_t i = 1; i < record.size(); ++i) {
    if (record[i].code == 1001) return i;
  }
  return record.size();
}

PlanMap PlanLinear(const Ocs& ocs) { return PlanMapOf(ocs, 0); }

double NormalDegrees(double degrees) {
  double normal = std::fmod(degrees, 360.0);
  if (normal < 0) normal += 360;
  // fmod keeps the sign, so -90 becomes 270 above; a tiny negative such as -1e-20 rounds to
  // exactly 360 there and must wrap to 0.
  if (normal >= 360) normal -= 360;
  return normal;
}

}  // namespace vantrel
