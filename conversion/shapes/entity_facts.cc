#include "conversion/shapes/entity_facts.h"

#include <algorithm>
#include <cmath>

#include "conversion/group_code.h"
#include "conversion/number_text.h"
#include "conversion/shapes/mirror_table.h"
#include "conversion/shapes/plane.h"

namespace vantrel {
namespace {

// Notes |code| and |value| in |head|. Returns true once the head has all it needs but the
// extrusion.
bool Note(RecordHead& head, std::int32_t code, std::string_view value, bool& in_paths) {
  std::optional<std::string_view>* field = nullptr;
  switch (code) {
    case 5:
      field = &head.handle;
      break;
    case 8:
      field = &head.layer;
      break;
    case 70:
      field = &head.flags;
      break;
    case 10:
      if (in_paths) field = &head.point;
      break;
    case 92:
      in_paths = true;
      break;
    case 210:
    case 220:
    case 230:
      field = &head.extrusion[static_cast<std::size_t>(code / 10 - 21)];
      break;
    default:
      break;
  }
  if (field && !*field) *field = value;
  return head.handle && head.layer && (head.type == "POLYLINE" ? head.flags : head.point);
}

template <typename Pairs>
RecordHead HeadOfPairs(const Pairs& record) {
  RecordHead head;
  if (record.empty()) return head;
  head.type = TrimBlanks(record[0].value);
  bool in_paths = head.type != "HATCH";
  for (std::size_t i = 1; i < record.size(); ++i) {
    const auto& pair = record[i];
    Note(head, pair.code, pair.value, in_paths);
  }
  return head;
}

}  // namespace

RecordHead HeadOf(const Record& record) { return HeadOfPairs(record); }

RecordHead HeadOf(const HeldRecord& record) { return HeadOfPairs(record); }

RecordHead ReadRecordHead(std::string_view bytes) {
  // The next line of |bytes|, without its break (CR LF, LF or CR).
  auto next_line = [&bytes]() {
    // Lines are short: a plain loop beats a library search here.
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    std::string_view line = bytes.substr(0, end);
    bool crlf = end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n';
    bytes.remove_prefix(std::min(bytes.size(), end + (crlf ? 2 : 1)));
    return line;
  };
  RecordHead head;
  head.type = TrimBlanks(next_line());
  bool in_paths = head.type != "HATCH";
  while (!bytes.empty()) {
    std::string_view code_line = next_line();
    if (bytes.empty()) break;  // a group code without its value
    std::string_view value = next_line();
    if (Note(head, ReadGroupCode(code_line), value, in_paths)) break;
  }
  return head;
}

std::optional<OffPlaneEntity> OffPlaneEntityOf(const RecordHead& head) {
  // A value that is no number makes the direction unknown, which counts as tilted.
  std::array<double, 3> extrusion{0, 0, 1};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (head.extrusion[axis]) extrusion[axis] = ReadNumber(*head.extrusion[axis]).value_or(NAN);
  }
  // The plane is told by the direction alone, whatever its length (0,0,-2 is mirrored, as
  // 0,0,-0.99999999999 is): the entity's own system is built from the direction made a unit
  // vector. A direction of no length, or one that is no number, counts as tilted.
  const std::optional<Lie> lie = LieOf({extrusion[0], extrusion[1], extrusion[2]});
  if (lie == Lie::kFlat) return std::nullopt;

  OffPlaneEntity entity;
  entity.type = head.type;
  if (head.handle) entity.handle = TrimBlanks(*head.handle);
  if (head.layer) entity.layer = TrimBlanks(*head.layer);
  entity.extrusion = extrusion;
  const bool mirrored = lie == Lie::kMirrored;
  entity.kind = mirrored ? OffPlaneEntity::Kind::kMirrored : OffPlaneEntity::Kind::kTilted;
  Keeping keeping = KeepingFor(entity.type);
  const bool polyline = entity.type == "POLYLINE";
  if (polyline &&
      !IsPlanarPolyline(head.flags ? static_cast<int>(ReadNumber(*head.flags).value_or(0)) : 0)) {
    keeping = Keeping::kWorld;
  }
  entity.kept = keeping == Keeping::kWorld;
  // A POLYLINE's own point is a placeholder at its elevation, which no mirror moves.
  if (mirrored && keeping != Keeping::kWorld && HasOwnCoordinates(entity.type) && !polyline &&
      head.point) {
    entity.moves = PlainRuleMoves(*head.point);
  }
  return entity;
}

std::optional<double> PlainRuleMoves(std::string_view x) {
  std::optional<double> number = ReadNumber(x);
  if (!number) return std::nullopt;
  return 2 * std::fabs(*number);
}

bool IsMirroredPlanarPolyline(const OffPlaneEntity& entity) {
  return entity.kind == OffPlaneEntity::Kind::kMirrored && !entity.kept &&
         entity.type == "POLYLINE";
}

void CountRewritten(CollapseReport& report, std::int32_t code, std::string_view value,
                    double ruled_value) {
  if (std::optional<ValueGroup> group = ValueGroupOf(code)) {
    ValueCounts& counts = report[*group];
    ++counts.rewritten;
    counts.changed += !ReadsAs(value, ruled_value);
  }
}

}  // namespace vantrel
