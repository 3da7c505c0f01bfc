// Writing a drawing record by record, for shape keeping: the collapse rule as the plain save
// applies it, the rewrites that keep mirrored entities' shapes (mirror_table.h), and the report.
// Records where entities stand are held until they end, since whether an entity is mirrored
// shows only at its extrusion, which comes after its coordinates; in a scratch file when they
// are too large for memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/shapes/collapse_report.h"
#include "conversion/shapes/held_record.h"
#include "conversion/shapes/projection.h"
#include "conversion/shapes/record.h"
#include "conversion/shapes/shape_options.h"
#include "conversion/shapes/spilled_record.h"
#include "conversion/text/line_reader.h"
#include "conversion/text/short_line_cache.h"
#include "conversion/text/text_saver.h"
#include "conversion/value_rule.h"

namespace vantrel {

class BlockWriter;

/// Where a RecordSaver's pairs go, in the drawing's own form.
class PairWriter {
 public:
  virtual ~PairWriter() = default;
  /// Writes |pair| with its value line as PairView::Output gives it, or its number, where it
  /// has one and no kept value, as the drawing's form writes numbers.
  virtual void Write(const PairView& pair) = 0;
  void Write(const RecordPair& pair) { Write(pair.View()); }
  /// Writes the pairs of |record| as they go out.
  virtual void Write(const HeldRecord& record) {
    record.ForEach([this](const PairView& pair) { Write(pair); });
  }
  /// Writes a text's last line, a group code without its value line.
  virtual void WriteLastCodeLine(std::string_view code_line) = 0;
};

/// Writes pairs as text: every line followed by CR LF.
class TextPairWriter : public PairWriter {
 public:
  explicit TextPairWriter(BlockWriter& out) : out_(out) {}
  using PairWriter::Write;
  void Write(const PairView& pair) override;
  /// The pairs that go out as they came go out as held, in runs.
  void Write(const HeldRecord& record) override;
  void WriteLastCodeLine(std::string_view code_line) override;

 private:
  BlockWriter& out_;
};

/// Takes a drawing's pairs in order, record by record: counts what the rule rewrites, holds the
/// records where entities stand until they end, reports those off the plane and, when shapes
/// are kept, rewrites the mirrored ones; then writes them. As a text save's record stage it
/// splits the lines handed to it into pairs itself: lines given by Put go out as they were put.
/// Handed only some records, it counts and reports only those.
class RecordSaver : public RecordStage {
 public:
  RecordSaver(PairWriter& out, const std::map<std::int64_t, std::string>& puts, ValueRule rule,
              const ShapeOptions& options);

  void TakeLine(std::string_view line) override;
  void TakeLines(std::string_view lines) override;
  void TakePiece(const LinePiece& piece) override;
  /// Lets go as the record's type, which it read itself, allows.
  bool LetGo(std::string_view type) override;
  bool MayKeep(std::string_view type) const override;
  void OffPlaneOutside() override;
  /// Takes the next pair of a drawing that is not split into lines here (a binary one), its
  /// |ruled| value already set.
  void Add(const PairView& pair);
  /// Ends the last record, and writes what is still held.
  void Finish();

  std::int64_t lines() const { return line_; }

 private:
  void Line(std::string_view text);
  // |lines|: its group code line and value line follow each other, each followed by CR LF.
  void Pair(const PairView& pair, bool lines = false);
  void EndRecord();
  void KeepFact(const PairView& pair);
  void Overflow();
  bool KeepHeldMirrored();
  bool KeepSpilledMirrored();
  bool KeepHeldVertex();
  void Project(OffPlaneEntity& entity);
  void EndSequence();
  void BreakSequence();
  // Writes |record| in place of the held one, which it was made from.
  void WriteInstead(const Record& record);
  void WriteHeld();

  // What a short group-code line reads as, and the rule's text for it.
  struct Code {
    std::int32_t code = 0;
    std::optional<std::string_view> ruled;
  };

  PairWriter& out_;
  bool keep_shapes_;
  DrawingForms forms_;         // what the drawing's version allows projected entities to become
  bool version_next_ = false;  // the header's next value is the drawing's version
  std::map<std::int64_t, std::string>::const_iterator next_put_;
  std::map<std::int64_t, std::string>::const_iterator puts_end_;
  ValueRule rule_;
  ShortLineCache<Code> code_lines_;  // the group-code lines met so far
  CollapseReport own_report_;
  CollapseReport& report_;
  const char* ruled_text_ = nullptr;  // the rule's text read last, and what it reads as
  double ruled_value_ = 0;

  std::int64_t line_ = 0;
  std::string long_line_;  // the pieces so far of a line longer than the reader's buffer
  bool pair_put_ = false;  // the current pair has a line given by Put
  std::string code_line_;  // of the current pair, until its value comes
  std::int32_t code_ = 0;  // of the current pair

  enum class Section { kNone, kHeader, kBlocks, kEntities, kOther };
  Section section_ = Section::kNone;
  std::string type_;         // of the current record
  bool holding_ = false;     // the current record is held: it stands where entities do
  bool overflowed_ = false;  // it was too large to hold, and went out under the plain rule
  bool streaming_ = false;   // nothing can change it: it goes out as it comes
  HeldRecord held_;
  std::unique_ptr<SpilledRecord> spilled_;  // the current record, when it outgrew held_
  HeldRecord facts_;                        // of the current record: the pairs the report reads
  bool fact_x_ = false;                     // facts_ holds a point since the last path began
  // The report's last entry is a mirrored two-dimensional POLYLINE, whose vertices follow.
  bool polyline_ = false;
  // The report's last entry is a tilted two-dimensional POLYLINE, held with its vertices until
  // its SEQEND ends, to be projected as one.
  bool sequence_ = false;
  // Some block holds a point off its own plane (a Z value, an elevation, a tilted entity), which a
  // tilted block reference would show in its plan view: no such reference can be projected.
  bool blocks_off_plane_ = false;
};

}  // namespace vantrel
