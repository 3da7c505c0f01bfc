#include "conversion/shapes/record_saver.h"

#include <cmath>

#include "conversion/group_code.h"
#include "conversion/new_file.h"
#include "conversion/shapes/mirror_table.h"
#include "conversion/shapes/number_text.h"

namespace vantrel {
namespace {

// Entities larger than this are written as they come, under the plain rule: a drawing may hold a
// hatch or polyline of any size, memory may not.
constexpr std::size_t kMaxHeldBytes = std::size_t{64} << 20;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

bool InDrawing(std::string_view section) { return section == "ENTITIES" || section == "BLOCKS"; }

}  // namespace

RecordSaver::RecordSaver(BlockWriter& out, const std::map<std::int64_t, std::string>& puts,
                         ValueRule rule, const ShapeOptions& options)
    : out_(out),
      next_put_(puts.begin()),
      puts_end_(puts.end()),
      rule_(rule),
      keep_shapes_(options.keep_shapes),
      report_(options.report ? *options.report : own_report_) {
  report_.keep_shapes = keep_shapes_;
}

bool RecordSaver::Run(const char* run, std::size_t size, std::uint64_t) {
  ForEachLine(run, size, [&](std::size_t start, std::size_t end, std::size_t) {
    Line(std::string_view(run + start, end - start));
    return true;
  });
  return true;
}

bool RecordSaver::Piece(const LinePiece& piece) {
  long_line_.append(piece.data, piece.size);
  if (piece.ends_line) {
    Line(long_line_);
    long_line_.clear();
  }
  return true;
}

void RecordSaver::Line(std::string_view text) {
  if (next_put_ != puts_end_ && next_put_->first == line_) {
    text = next_put_->second;
    pair_put_ = true;
    ++next_put_;
  }
  if (line_ % 2 == 0) {
    pair_.code_line.assign(text);
    pair_.code = ReadGroupCode(text);
  } else {
    Pair(text);
    pair_put_ = false;
  }
  ++line_;
}

void RecordSaver::Pair(std::string_view value) {
  pair_.value.assign(value);
  // A pair with a line given by Put holds its rule's result among the Puts.
  pair_.ruled = pair_put_ || !rule_ ? std::nullopt : rule_(pair_.code);
  pair_.kept.reset();
  if (pair_.ruled) {
    if (std::optional<ValueGroup> group = ValueGroupOf(pair_.code)) {
      ValueCounts& counts = report_[*group];
      ++counts.rewritten;
      counts.changed += !ReadsAs(value, ReadNumber(*pair_.ruled).value_or(0));
    }
  }
  if (pair_.code == 0) {
    EndRecord();
    StartRecord(Trim(value));
  }
  Note(pair_.code, value);
  if (!facts_.held) {
    Write(pair_);
    return;
  }
  held_bytes_ += pair_.code_line.size() + pair_.value.size() + 2 * sizeof(RecordPair);
  held_.push_back(pair_);
  if (held_bytes_ > kMaxHeldBytes) {
    WriteHeld();
    facts_.held = false;
    facts_.whole = false;
  }
}

void RecordSaver::StartRecord(std::string_view type) {
  if (type == "SECTION" || type == "ENDSEC") section_.clear();
  facts_ = RecordFacts{};
  facts_.type.assign(type);
  facts_.drawn = InDrawing(section_);
  // Only what the shape keeping may rewrite waits for its end.
  facts_.held = keep_shapes_ && facts_.drawn &&
                (KeepingFor(type) == Keeping::kRewrite || (type == "VERTEX" && mirrored_polyline_));
  facts_.whole = facts_.held;
}

void RecordSaver::Note(std::int32_t code, std::string_view value) {
  switch (code) {
    case 2:
      if (facts_.type == "SECTION" && section_.empty()) section_.assign(Trim(value));
      break;
    case 5:
      if (facts_.handle.empty()) facts_.handle.assign(Trim(value));
      break;
    case 8:
      if (facts_.layer.empty()) facts_.layer.assign(Trim(value));
      break;
    case 10:
      if (!facts_.first_x && (facts_.type != "HATCH" || facts_.seen_path)) {
        facts_.first_x = ReadNumber(value);
      }
      break;
    case 70:
      if (!facts_.seen_flags) {
        facts_.flags = static_cast<int>(ReadNumber(value).value_or(0));
        facts_.seen_flags = true;
      }
      break;
    case 92:
      facts_.seen_path = true;
      break;
    case 210:
    case 220:
    case 230: {
      auto& axis = facts_.extrusion[static_cast<std::size_t>(code / 10 - 21)];
      // A value that is no number makes the direction unknown, which counts as tilted.
      if (!axis) axis = ReadNumber(value).value_or(std::nan(""));
      break;
    }
    default:
      break;
  }
}

void RecordSaver::EndRecord() {
  if (facts_.type == "VERTEX" && mirrored_polyline_) {
    OffPlaneEntity& polyline = report_.entities[*mirrored_polyline_];
    if (polyline_first_vertex_ && facts_.first_x) polyline.moves = 2 * std::fabs(*facts_.first_x);
    polyline_first_vertex_ = false;
    if (keep_shapes_ && polyline.kept) polyline.kept = facts_.whole && KeepMirroredVertex(held_);
  } else if (facts_.type != "VERTEX") {
    mirrored_polyline_.reset();
  }

  std::array<double, 3> extrusion = {facts_.extrusion[0].value_or(0),
                                     facts_.extrusion[1].value_or(0),
                                     facts_.extrusion[2].value_or(1)};
  if (facts_.drawn && extrusion != std::array<double, 3>{0, 0, 1}) {
    OffPlaneEntity entity;
    entity.type = facts_.type;
    entity.handle = facts_.handle;
    entity.layer = facts_.layer;
    entity.extrusion = extrusion;
    const bool mirrored = extrusion == std::array<double, 3>{0, 0, -1};
    entity.kind = mirrored ? OffPlaneEntity::Kind::kMirrored : OffPlaneEntity::Kind::kTilted;
    Keeping keeping = KeepingFor(facts_.type);
    const bool polyline = facts_.type == "POLYLINE";
    if (polyline && !IsPlanarPolyline(facts_.flags)) keeping = Keeping::kWorld;
    if (mirrored) {
      // A POLYLINE's own point is a placeholder; its first vertex stands for it.
      if (keeping != Keeping::kWorld && HasOwnCoordinates(facts_.type) && !polyline &&
          facts_.first_x) {
        entity.moves = 2 * std::fabs(*facts_.first_x);
      }
      if (keeping == Keeping::kWorld) {
        entity.kept = true;
      } else if (keep_shapes_ && keeping == Keeping::kRewrite) {
        entity.kept = facts_.whole && KeepMirrored(facts_.type, held_);
      }
    }
    report_.entities.push_back(std::move(entity));
    if (polyline && mirrored && keeping == Keeping::kRewrite) {
      mirrored_polyline_ = report_.entities.size() - 1;
      polyline_first_vertex_ = true;
    }
  }
  WriteHeld();
}

void RecordSaver::Write(const RecordPair& pair) {
  out_.Append(pair.code_line.data(), pair.code_line.size());
  out_.Append("\r\n", 2);
  std::string_view value = pair.Output();
  out_.Append(value.data(), value.size());
  out_.Append("\r\n", 2);
}

void RecordSaver::WriteHeld() {
  for (const RecordPair& pair : held_) Write(pair);
  held_.clear();
  held_bytes_ = 0;
}

void RecordSaver::Finish() {
  EndRecord();
  if (line_ % 2 == 1) {
    // A group code line without its value line ends the drawing.
    out_.Append(pair_.code_line.data(), pair_.code_line.size());
    out_.Append("\r\n", 2);
  }
}

}  // namespace vantrel
