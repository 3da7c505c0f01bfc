#include "conversion/shapes/record_saver.h"

#include <cstring>
#include <utility>

#include "conversion/files/output.h"
#include "conversion/group_code.h"
#include "conversion/number_text.h"
#include "conversion/shapes/entity_facts.h"
#include "conversion/shapes/mirror_table.h"
#include "conversion/text/line_scanner.h"

namespace vantrel {
namespace {

// Records larger than this are not held in memory: a drawing may hold a hatch or polyline of any
// size, memory may not. Those that the table's rewrites may keep go on in a scratch file; the
// others are written as they come, under the plain rule. With the new values of its pairs and the
// rest of the program, a held record stays within 64 MiB.
constexpr std::size_t kMaxHeldBytes = std::size_t{48} << 20;
// A record is rewritten as a Record (by additions, or by a projection that may change its type)
// only up to this size: a Record takes several strings a pair.
constexpr std::size_t kMaxRecordBytes = std::size_t{48} << 20;

// The group codes that the report reads of a record (entity_facts.h).
bool IsFact(std::int32_t code) {
  switch (code) {
    case 5:
    case 8:
    case 10:
    case 70:
    case 92:
    case 210:
    case 220:
    case 230:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TextPairWriter::Write(const PairView& pair) {
  out_.AppendLine(pair.code_line);
  if (pair.number && !pair.kept) {
    char text[kNumberTextBytes];
    out_.AppendLine(std::string_view(text, FormatNumber(*pair.number, text)));
    return;
  }
  out_.AppendLine(pair.Output());
}

void TextPairWriter::Write(const HeldRecord& record) {
  record.ForEachRun([this](std::string_view lines) { out_.Append(lines.data(), lines.size()); },
                    [this](const PairView& pair) { Write(pair); });
}

void TextPairWriter::WriteLastCodeLine(std::string_view code_line) { out_.AppendLine(code_line); }

RecordSaver::RecordSaver(PairWriter& out, const std::map<std::int64_t, std::string>& puts,
                         ValueRule rule, const ShapeOptions& options)
    : out_(out),
      keep_shapes_(options.keep_shapes),
      next_put_(puts.begin()),
      puts_end_(puts.end()),
      rule_(rule),
      report_(options.report ? *options.report : own_report_) {
  report_.keep_shapes = keep_shapes_;
  // A drawing that does not say its version is read as R12, the oldest that has a header.
  forms_.r12 = true;
  forms_.arcs_only = options.arcs_only;
  forms_.numbers = true;
}

void RecordSaver::Add(const PairView& pair) {
  code_ = pair.code;
  Pair(pair);
}

void RecordSaver::TakeLine(std::string_view line) { Line(line); }

void RecordSaver::TakeLines(std::string_view lines) {
  const char* const data = lines.data();
  const std::size_t size = lines.size();
  std::size_t start = 0;
  // A pair's group code line, while its value line, in |lines| too, is still to come.
  std::string_view code_line;
  // The pairs made from the lines differ in these fields only.
  PairView pair;
  bool have_code = false;
  // Each line ends with CR LF: the line whose LF is at |lf|.
  auto take = [&](std::size_t lf) {
    const std::string_view line(data + start, lf - 1 - start);
    start = lf + 1;
    if (have_code) {
      // A whole pair: made straight from its lines.
      // Short code lines far enough from the span's end are looked up.
      if (code_line.size() <= ShortLineCache<Code>::kLongest &&
          code_line.data() + 8 <= data + size) {
        const Code& code =
            code_lines_.Lookup(code_line.data(), code_line.size(), [this](std::string_view text) {
              Code made;
              made.code = ReadGroupCode(text);
              if (rule_) made.ruled = rule_(made.code);
              return made;
            });
        pair.code = code_ = code.code;
        pair.ruled = code.ruled;
      } else {
        pair.code = code_ = ReadGroupCode(code_line);
        if (rule_) pair.ruled = rule_(code_);
      }
      pair.code_line = code_line;
      pair.value = line;
      Pair(pair, true);
      line_ += 2;
      have_code = false;
    } else if (line_ % 2 == 0 && next_put_ == puts_end_) {
      code_line = line;
      have_code = true;
    } else {
      Line(line);
    }
  };
  // The LFs of whole 64-byte blocks at once, then those of the rest.
  std::size_t block = 0;
  bool prev_cr = false;
  for (; size - block >= 64; block += 64) {
    for (std::uint64_t lfs = ScanBlock(data + block, prev_cr).lf; lfs != 0; lfs &= lfs - 1) {
      take(block + static_cast<std::size_t>(__builtin_ctzll(lfs)));
    }
  }
  for (std::size_t from = block; from < size;) {
    const void* lf = std::memchr(data + from, '\n', size - from);
    if (lf == nullptr) break;
    take(static_cast<std::size_t>(static_cast<const char*>(lf) - data));
    from = start;
  }
  if (have_code) Line(code_line);
}

void RecordSaver::TakePiece(const LinePiece& piece) {
  long_line_.append(piece.data, piece.size);
  if (!piece.ends_line) return;
  Line(long_line_);
  long_line_.clear();
}

void RecordSaver::OffPlaneOutside() {
  if (section_ == Section::kBlocks) blocks_off_plane_ = true;
}

bool RecordSaver::MayKeep(std::string_view type) const {
  return type == "VERTEX" || type == "SEQEND" || type == "SECTION";
}

bool RecordSaver::LetGo(std::string_view) {
  // The vertices of a mirrored two-dimensional POLYLINE are in its own coordinate system, those
  // of a tilted one are projected with it, and a section's name comes after its start.
  if (MayKeep(type_) && ((polyline_ && type_ == "VERTEX") || sequence_ || type_ == "SECTION")) {
    return false;
  }
  WriteHeld();
  polyline_ = false;
  streaming_ = false;
  facts_.Clear();
  return true;
}

void RecordSaver::Line(std::string_view text) {
  if (next_put_ != puts_end_ && next_put_->first == line_) {
    text = next_put_->second;
    pair_put_ = true;
    ++next_put_;
  }
  if (line_ % 2 == 0) {
    code_line_.assign(text);
    code_ = ReadGroupCode(text);
  } else {
    PairView pair;
    pair.code = code_;
    pair.code_line = code_line_;
    pair.value = text;
    // A pair with a line given by Put holds its rule's result among the Puts.
    if (!pair_put_ && rule_) pair.ruled = rule_(code_);
    Pair(pair);
    pair_put_ = false;
  }
  ++line_;
}

void RecordSaver::Pair(const PairView& pair, bool lines) {
  if (pair.ruled) {
    // The rule gives a few texts that live as long as the program: each is read once.
    if (pair.ruled->data() != ruled_text_) {
      ruled_text_ = pair.ruled->data();
      ruled_value_ = ReadNumber(*pair.ruled).value_or(0);
    }
    CountRewritten(report_, pair.code, pair.value, ruled_value_);
    if (pair.code >= 30 && pair.code <= 38 && section_ == Section::kBlocks &&
        !ReadsAs(pair.value, 0.0)) {
      blocks_off_plane_ = true;
    }
  }
  if (pair.code == 0) {
    EndRecord();
    type_.assign(TrimBlanks(pair.value));
    if (sequence_ && type_ != "VERTEX" && type_ != "SEQEND") BreakSequence();
    if (type_ == "SECTION" || type_ == "ENDSEC") section_ = Section::kNone;
    holding_ = section_ == Section::kEntities || section_ == Section::kBlocks;
    overflowed_ = false;
    // What no rewrite can change is not held: its pairs go out as they come, and the report
    // reads the facts kept of them.
    streaming_ = holding_ && !(keep_shapes_ && (KeepingFor(type_) == Keeping::kRewrite ||
                                                ProjectionFor(type_) != nullptr ||
                                                ((polyline_ || sequence_) && type_ == "VERTEX") ||
                                                (sequence_ && type_ == "SEQEND")));
    facts_.Clear();
    fact_x_ = false;
    if (holding_) facts_.Append(pair);
  } else if (pair.code == 2 && section_ == Section::kNone && type_ == "SECTION") {
    const std::string_view name = TrimBlanks(pair.value);
    section_ = name == "HEADER"     ? Section::kHeader
               : name == "BLOCKS"   ? Section::kBlocks
               : name == "ENTITIES" ? Section::kEntities
                                    : Section::kOther;
  } else if (section_ == Section::kHeader) {
    if (pair.code == 9) {
      version_next_ = TrimBlanks(pair.value) == "$ACADVER";
    } else if (version_next_ && pair.code == 1) {
      // Versions are named AC1009 (R11 and R12), AC1012 (R13), ...: they sort as they came.
      forms_.r12 = TrimBlanks(pair.value) <= std::string_view("AC1009");
      version_next_ = false;
    }
  }
  if (!holding_) {
    out_.Write(pair);
    return;
  }
  if (IsFact(pair.code)) KeepFact(pair);
  if (overflowed_ || streaming_) {
    out_.Write(pair);
  } else if (spilled_) {
    spilled_->Append(pair);
  } else {
    if (lines) {
      held_.AppendLines(pair);
    } else {
      held_.Append(pair);
    }
    if (held_.bytes() > kMaxHeldBytes) Overflow();
  }
}

void RecordSaver::Overflow() {
  // A record that the table's rewrites may keep, one value at a time, goes on in a scratch file,
  // where the system gives one.
  if (keep_shapes_ && !sequence_ && KeepingFor(type_) == Keeping::kRewrite &&
      !MirrorMayAddPairs(type_)) {
    spilled_ = SpilledRecord::Create();
    if (spilled_) {
      held_.ForEach([this](const PairView& pair) { spilled_->Append(pair); });
      held_.Clear();
      return;
    }
  }
  // Too large to hold: it goes out under the plain rule, and cannot keep its shape.
  if (sequence_) {
    // The vertices held with a tilted POLYLINE: the rest of them go out as they come.
    report_.Last().reason = report_.Text("too large to hold");
    sequence_ = false;
  }
  WriteHeld();
  overflowed_ = true;
}

void RecordSaver::KeepFact(const PairView& pair) {
  // Of the points, only the first (after a HATCH's first path starts) counts.
  if (pair.code == 10 && fact_x_) return;
  fact_x_ = pair.code == 10 || (fact_x_ && pair.code != 92);
  facts_.Append(pair);
}

void RecordSaver::EndRecord() {
  if (sequence_) {
    // A tilted POLYLINE's vertices and SEQEND are held with it, and projected with it once its
    // SEQEND ends.
    if (type_ == "SEQEND") EndSequence();
    return;
  }
  const HeldRecord& record = facts_;
  if (record.empty()) return;
  if (polyline_ && type_ == "VERTEX") {
    OffPlaneEntity& polyline = report_.Last();
    // The POLYLINE's own point is a placeholder: its first vertex tells how far it moves.
    if (!polyline.moves) {
      if (std::optional<std::string_view> x = HeadOf(record).point) {
        polyline.moves = PlainRuleMoves(*x);
      }
    }
    if (keep_shapes_ && polyline.kept) {
      polyline.kept = !overflowed_ && KeepHeldVertex();
      if (overflowed_) polyline.reason = report_.Text("too large to hold");
    }
  } else {
    polyline_ = false;
    if (std::optional<OffPlaneEntity> entity = OffPlaneEntityOf(HeadOf(record))) {
      if (entity->kind == OffPlaneEntity::Kind::kTilted && section_ == Section::kBlocks) {
        blocks_off_plane_ = true;
      }
      const bool planar_polyline = IsMirroredPlanarPolyline(*entity);
      if (keep_shapes_ && entity->kind == OffPlaneEntity::Kind::kMirrored && !entity->kept &&
          KeepingFor(type_) == Keeping::kRewrite) {
        if (spilled_) {
          entity->kept = KeepSpilledMirrored();
        } else if (overflowed_ ||
                   (MirrorMayAddPairs(type_) && held_.record_bytes() > kMaxRecordBytes)) {
          entity->reason = report_.Text("too large to hold");
        } else {
          entity->kept = KeepHeldMirrored();
        }
      } else if (keep_shapes_ && !entity->kept && ProjectionFor(type_) != nullptr) {
        if (overflowed_ || spilled_) {
          entity->reason = report_.Text("too large to hold");
        } else if (type_ == "POLYLINE") {
          // A tilted one is projected with its vertices; a mirrored one keeps its shape in the
          // table's rewrites, vertex by vertex.
          if (entity->kind == OffPlaneEntity::Kind::kTilted &&
              IsPlanarPolyline(
                  static_cast<int>(ReadNumber(HeadOf(facts_).flags.value_or("0")).value_or(0)))) {
            report_.Add(std::move(*entity));
            sequence_ = true;
            return;
          }
        } else {
          Project(*entity);
        }
      }
      report_.Add(std::move(*entity));
      polyline_ = planar_polyline;
    }
  }
  WriteHeld();
}

bool RecordSaver::KeepHeldMirrored() {
  if (!MirrorMayAddPairs(type_)) {
    std::vector<KeptValue> kept;
    if (!KeepMirroredValues(type_, held_, kept)) return false;
    held_.Keep(std::move(kept));
    return true;
  }
  Record record = held_.ToRecord();
  if (!KeepMirrored(type_, record)) return false;
  WriteInstead(record);
  return true;
}

bool RecordSaver::KeepSpilledMirrored() {
  const SpilledRecord& record = *spilled_;
  // Once to learn that every value can be rewritten, once more to write them as they are made.
  if (!KeepMirroredValues(type_, record, [](std::size_t, std::string) {})) return false;
  std::size_t next = 0;
  KeepMirroredValues(type_, record, [&](std::size_t index, std::string value) {
    for (; next < index; ++next) out_.Write(record[next]);
    SpilledPair pair = record[index];
    pair.kept = value;
    out_.Write(pair);
    ++next;
  });
  for (; next < record.size(); ++next) out_.Write(record[next]);
  spilled_.reset();
  return true;
}

bool RecordSaver::KeepHeldVertex() {
  std::vector<KeptValue> kept;
  if (!KeepMirroredVertex(held_, kept)) return false;
  held_.Keep(std::move(kept));
  return true;
}

void RecordSaver::Project(OffPlaneEntity& entity) {
  if (type_ == "INSERT" && blocks_off_plane_) {
    // Points of the block above or below its plane would land elsewhere seen from above.
    entity.reason = report_.Text("the drawing's blocks hold points off their plane");
    return;
  }
  const ProjectFunction project = ProjectionFor(type_);
  const std::optional<Ocs> ocs =
      OcsOf({entity.extrusion[0], entity.extrusion[1], entity.extrusion[2]});
  if (!ocs) {
    entity.reason = report_.Text("extrusion without a direction");
    return;
  }
  if (held_.record_bytes() > kMaxRecordBytes) {
    entity.reason = report_.Text("too large to hold");
    return;
  }
  Record record = held_.ToRecord();
  const Projection projection = project(type_, record, *ocs, forms_);
  if (projection.result != Projection::Result::kNotKept) WriteInstead(record);
  entity.kept = projection.result != Projection::Result::kNotKept;
  entity.projected = entity.kept;
  entity.approximated = projection.result == Projection::Result::kApproximated;
  entity.became = report_.Text(projection.to_type);
  entity.reason = report_.Text(projection.reason);
}

void RecordSaver::EndSequence() {
  sequence_ = false;
  // The POLYLINE's type, for its projection and its report.
  const std::string type = std::exchange(type_, "POLYLINE");
  Project(report_.Last());
  type_ = type;
  WriteHeld();
}

void RecordSaver::BreakSequence() {
  // A tilted POLYLINE whose vertices end without a SEQEND: it goes out as it was held.
  sequence_ = false;
  report_.Last().reason = report_.Text("no SEQEND after its vertices");
  WriteHeld();
}

void RecordSaver::WriteInstead(const Record& record) {
  for (const RecordPair& pair : record) out_.Write(pair);
  held_.Clear();
}

void RecordSaver::WriteHeld() {
  if (spilled_) {
    for (std::size_t i = 0; i < spilled_->size(); ++i) out_.Write((*spilled_)[i]);
    spilled_.reset();
  }
  out_.Write(held_);
  held_.Clear();
}

void RecordSaver::Finish() {
  if (sequence_ && type_ != "SEQEND") BreakSequence();
  EndRecord();
  report_.Settle();
  if (line_ % 2 == 1) out_.WriteLastCodeLine(code_line_);  // a code without its value
}

}  // namespace vantrel
