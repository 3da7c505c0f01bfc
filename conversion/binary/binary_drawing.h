// A binary DXF drawing as the line list sees it: each group code / value pair counts as two
// lines, the group code in decimal and the value as an ASCII file would write it. The drawing is
// read from its file like a text: once to count and check its pairs, again to save it. The count
// notes where the values lie that the collapse replaces (value_notes.h), so that the save of a
// collapse only copies the file and writes those values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/binary/binary_count.h"
#include "conversion/binary/binary_dxf.h"
#include "conversion/binary/value_notes.h"
#include "conversion/files/input_file.h"
#include "conversion/shapes/shape_options.h"
#include "conversion/value_rule.h"

namespace vantrel {

class BlockWriter;

class BinaryDrawing {
 public:
  /// Walks the whole file. Throws EReadError when it is damaged or cannot be read.
  explicit BinaryDrawing(InputFile& file);

  /// Twice the number of pairs, the EOF pair included.
  std::int64_t count() const { return 2 * pairs_; }

  /// Line |index| (0 <= index < count()) with the value of each double pair that |rule| (when
  /// set) replaces, read from |file|.
  std::string Line(InputFile& file, std::int64_t index, ValueRule rule) const;

  /// Writes the drawing with the value of every double pair that |rule| (when set) gives a
  /// number for replaced by that number: the same size, every other byte unchanged. Throws
  /// EReadError::Changed when the file no longer holds the pairs that were counted (by the
  /// size, the pairs walked or, for a save from the notes, the group code of each value
  /// written, read in the form the file wrote it).
  void Save(InputFile& file, BlockWriter& out, ValueRule rule) const;

  /// Writes the drawing as Save does, with the report and the shape keeping of |options|
  /// (shapes/record_saver.h): each pair goes out as its bytes unless the rule or the shape
  /// keeping gave it a new value, which is written in the pair's own kind; a pair the shape
  /// keeping adds is written in the file's group code form.
  void SaveRecords(InputFile& file, BlockWriter& out, ValueRule rule,
                   const ShapeOptions& options) const;

  /// Writes what SaveRecords writes, handing the record stage only the records that the count
  /// noted (BinaryCount::noted) and copying the rest as Save does; where the count kept no notes,
  /// it is SaveRecords.
  void SaveStaged(InputFile& file, BlockWriter& out, ValueRule rule,
                  const ShapeOptions& options) const;

 private:
  explicit BinaryDrawing(BinaryCount&& count);

  class NumberRule;
  class NotedCopy;
  // Whether the notes name every value that |numbers| replaces.
  bool NotesServe(const NumberRule& numbers) const;

  std::int64_t pairs_ = 0;
  BinaryCodeWidth width_ = BinaryCodeWidth::kUnknown;
  std::vector<BinaryWalkStart> starts_;  // the first pair's, then one every few thousand pairs
  ValueNotes notes_;
  std::vector<NotedBinaryRecord> noted_;
  bool noted_kept_ = false;
};

}  // namespace vantrel
