// Writing a drawing record by record: the collapse rule as the plain save applies it, and on top
// of it the report of what changed and, when asked, the rewrites that keep mirrored entities'
// shapes (mirror_table.h). Entities are held whole only while shapes are kept, since whether an
// entity is mirrored shows only at its extrusion, which comes after its coordinates.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "conversion/line_list.h"
#include "conversion/line_reader.h"
#include "conversion/shapes/collapse_report.h"
#include "conversion/shapes/record.h"
#include "conversion/shapes/shape_options.h"

namespace vantrel {

class BlockWriter;

/// A visitor for ReadRuns that writes every line followed by CR LF: lines given by Put as they
/// were put, the rule's value lines, and the shape keeping's rewrites.
class RecordSaver {
 public:
  RecordSaver(BlockWriter& out, const std::map<std::int64_t, std::string>& puts, ValueRule rule,
              const ShapeOptions& options);

  bool Run(const char* run, std::size_t size, std::uint64_t offset);
  bool Piece(const LinePiece& piece);
  /// Writes what is still held, after the last line.
  void Finish();

  std::int64_t lines() const { return line_; }

 private:
  // What a record's pairs have shown so far.
  struct RecordFacts {
    std::string type;
    std::string handle;
    std::string layer;
    std::array<std::optional<double>, 3> extrusion;
    std::optional<double> first_x;  // its first point's X (a HATCH's first boundary point's)
    int flags = 0;                  // group 70
    bool seen_flags = false;
    bool seen_path = false;  // a HATCH's boundary paths have begun
    bool drawn = false;      // it stands where entities do: in the ENTITIES or BLOCKS section
    bool held = false;       // its pairs are held until it ends
    bool whole = false;      // every pair of it was held
  };
  enum class SectionState { kOutside, kStarting, kInside };

  void Line(std::string_view text);
  void Pair(std::string_view value);
  void StartRecord(std::string_view type);
  void EndRecord();
  void Note(std::int32_t code, std::string_view value);
  void Write(const RecordPair& pair);
  void WriteHeld();

  BlockWriter& out_;
  std::map<std::int64_t, std::string>::const_iterator next_put_;
  std::map<std::int64_t, std::string>::const_iterator puts_end_;
  ValueRule rule_;
  bool keep_shapes_;
  CollapseReport own_report_;
  CollapseReport& report_;

  std::int64_t line_ = 0;
  std::string long_line_;  // the pieces so far of a line longer than the reader's buffer
  bool pair_put_ = false;  // the current pair has a line given by Put
  RecordPair pair_;        // the current pair: its group code line until the value comes

  std::string section_;
  SectionState section_state_ = SectionState::kOutside;
  RecordFacts facts_;
  Record held_;
  std::size_t held_bytes_ = 0;
  // The report's entry for the two-dimensional POLYLINE whose vertices follow, if mirrored.
  std::optional<std::size_t> mirrored_polyline_;
  bool polyline_first_vertex_ = false;
};

}  // namespace vantrel
