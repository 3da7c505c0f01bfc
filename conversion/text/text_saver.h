// Saving an ASCII drawing: the text read a second time in large blocks and written with every line
// ending in CR LF, the lines given by Put and the value lines that the rule replaces swapped in.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/files/input_file.h"
#include "conversion/files/output.h"
#include "conversion/text/line_reader.h"
#include "conversion/value_rule.h"

namespace vantrel {

/// Takes over the saving of the records that loading noted (TextShape::noted): the save hands it
/// every line from a noted record's group code 0 on, and it writes them, until it lets go at the
/// start of a later record.
class RecordStage {
 public:
  virtual ~RecordStage() = default;
  /// Takes the next line, without its break.
  virtual void TakeLine(std::string_view line) = 0;
  /// Takes the next lines, |lines| holding them one after another, each ended by CR LF.
  virtual void TakeLines(std::string_view lines) = 0;
  /// Takes a piece of a line longer than the reader's buffer.
  virtual void TakePiece(const LinePiece& piece) = 0;
  /// Asked at the start of a record that no note names, once the stage has taken the record's
  /// group code and its type |type| (as the save read it): returns true when the stage has
  /// written all it holds and the save goes on without it, false when it wants that record too.
  virtual bool LetGo(std::string_view type) = 0;
  /// Whether LetGo, asked at the start of a record of |type|, may want that record: for every
  /// other type it lets go. Depends on nothing but |type|, so that any thread may ask.
  virtual bool MayKeep(std::string_view /*type*/) const { return true; }
  /// Told when a Z coordinate or an elevation that the save rewrote outside the stage's records
  /// did not read as 0 (when the save counts them for a report).
  virtual void OffPlaneOutside() {}
};

/// Thrown by a save with a record stage that meets, outside the records handed to the stage, an
/// extrusion that is not 0,0,1: loading missed a record (its group code written in an unusual
/// form), and the save must start again without notes.
class UnnotedRecord : public std::exception {
 public:
  const char* what() const noexcept override { return "a record off the plane was not noted"; }
};

/// Writes the first |size| bytes of |file| to |out| as lines, each followed by CR LF: the lines
/// of |puts| (by position) in place of the file's, and the value line of every other pair whose
/// group code |rule| (if any) gives a text for replaced by that text. Runs of lines that stay as
/// they are and already end with CR LF go out as one span of the input. |observer|, if any, is
/// told the counts of the values it asks for at the end. Returns the number of lines
/// written, for the caller to hold against the number it counted. Throws EReadError and what
/// |out| throws.
///
/// With a |stage| (and no |puts|), the records |noted| go to the stage instead, from their group
/// code 0 until the stage lets go; the stage writes them to |out|. Throws UnnotedRecord as said
/// there; the caller ends the stage after the save.
std::int64_t SaveText(InputFile& file, std::uint64_t size, BlockWriter& out,
                      const std::map<std::int64_t, std::string>& puts, ValueRule rule,
                      PairObserver* observer, const std::vector<NotedRecord>* noted = nullptr,
                      RecordStage* stage = nullptr);

}  // namespace vantrel
