#include "conversion/shapes/entity_facts.h"

#include <cmath>

#include "conversion/group_code.h"
#include "conversion/shapes/mirror_table.h"
#include "conversion/shapes/number_text.h"

namespace vantrel {
namespace {

// How far a point with X |x| in a mirrored entity's own system moves under the plain rule: from
// world X -x to x.
std::optional<double> Moves(std::string_view x) {
  std::optional<double> number = ReadNumber(x);
  if (!number) return std::nullopt;
  return 2 * std::fabs(*number);
}

const RecordPair* First(const Record& record, std::int32_t code) {
  for (const RecordPair& pair : record) {
    if (pair.code == code && &pair != &record.front()) return &pair;
  }
  return nullptr;
}

}  // namespace

std::optional<OffPlaneEntity> OffPlaneEntityOf(const Record& record) {
  if (record.empty()) return std::nullopt;
  // The first value of each axis counts; a value that is no number makes the direction
  // unknown, which counts as tilted.
  std::array<double, 3> extrusion{0, 0, 1};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (const RecordPair* pair = First(record, static_cast<std::int32_t>(210 + 10 * axis))) {
      extrusion[axis] = ReadNumber(pair->value).value_or(NAN);
    }
  }
  if (extrusion == std::array<double, 3>{0, 0, 1}) return std::nullopt;

  OffPlaneEntity entity;
  entity.type = TrimBlanks(record.front().value);
  if (const RecordPair* handle = First(record, 5)) entity.handle = TrimBlanks(handle->value);
  if (const RecordPair* layer = First(record, 8)) entity.layer = TrimBlanks(layer->value);
  entity.extrusion = extrusion;
  const bool mirrored = extrusion == std::array<double, 3>{0, 0, -1};
  entity.kind = mirrored ? OffPlaneEntity::Kind::kMirrored : OffPlaneEntity::Kind::kTilted;
  Keeping keeping = KeepingFor(entity.type);
  const bool polyline = entity.type == "POLYLINE";
  if (polyline) {
    const RecordPair* flags = First(record, 70);
    if (!IsPlanarPolyline(flags ? static_cast<int>(ReadNumber(flags->value).value_or(0)) : 0)) {
      keeping = Keeping::kWorld;
    }
  }
  entity.kept = keeping == Keeping::kWorld;
  // A POLYLINE's own point is a placeholder: its first vertex stands for it. A HATCH's first
  // point is its elevation: its first boundary point stands for it.
  if (mirrored && keeping != Keeping::kWorld && HasOwnCoordinates(entity.type) && !polyline) {
    bool in_paths = entity.type != "HATCH";
    for (const RecordPair& pair : record) {
      if (pair.code == 92) in_paths = true;
      if (pair.code == 10 && in_paths) {
        entity.moves = Moves(pair.value);
        break;
      }
    }
  }
  return entity;
}

bool IsMirroredPlanarPolyline(const Record& record, const OffPlaneEntity& entity) {
  return entity.kind == OffPlaneEntity::Kind::kMirrored && !entity.kept && !record.empty() &&
         TrimBlanks(record.front().value) == "POLYLINE";
}

std::optional<double> VertexMoves(const Record& record) {
  const RecordPair* x = First(record, 10);
  return x ? Moves(x->value) : std::nullopt;
}

void CountRewritten(CollapseReport& report, std::int32_t code, std::string_view value,
                    double ruled_value) {
  if (std::optional<ValueGroup> group = ValueGroupOf(code)) {
    ValueCounts& counts = report[*group];
    ++counts.rewritten;
    counts.changed += !ReadsAs(value, ruled_value);
  }
}

Record ReadRecordHead(std::string_view bytes) {
  Record record;
  // The next line of |bytes|, without its break (CR LF, LF or CR).
  auto next_line = [&bytes]() {
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    std::string_view line = bytes.substr(0, end);
    bool crlf = end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n';
    bytes.remove_prefix(std::min(bytes.size(), end + (crlf ? 2 : 1)));
    return line;
  };
  record.push_back(RecordPair{0, "0", std::string(next_line()), std::nullopt, std::nullopt});
  const std::string_view type = TrimBlanks(record.front().value);
  const bool hatch = type == "HATCH";
  const bool polyline = type == "POLYLINE";
  bool handle = false, layer = false, flags = false, point = false, in_paths = !hatch;
  while (!bytes.empty() && !(handle && layer && (polyline ? flags : point))) {
    std::string_view code_line = next_line();
    if (bytes.empty()) break;  // a group code without its value
    std::string_view value = next_line();
    std::int32_t code = ReadGroupCode(code_line);
    bool* seen = code == 5 ? &handle : code == 8 ? &layer : code == 70 ? &flags : nullptr;
    if (code == 92) in_paths = true;
    if (code == 10 && in_paths) seen = &point;
    if (!seen || *seen) continue;
    *seen = true;
    record.push_back(
        RecordPair{code, std::string(code_line), std::string(value), std::nullopt, std::nullopt});
  }
  return record;
}

}  // namespace vantrel
