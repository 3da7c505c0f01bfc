// The in-memory form of a DXF file: its lines, in file order.
//
// The list keeps the file open and reads its lines from there: loading counts the lines and
// notes where every 4096th one starts, Get reads a line from the nearest such start, and saving
// reads the file a second time in large blocks, writing it out with the replacements spliced
// in. Memory therefore stays small whatever the file's size: replaced lines (Put) are held
// apart, and a rule for whole classes of lines (ReplaceValues) is applied as the lines are read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/files/input_file.h"
#include "conversion/shapes/shape_options.h"
#include "conversion/value_rule.h"

namespace vantrel {

class BinaryDrawing;
class BlockWriter;
class Output;
class TextLines;

class LineList {
 public:
  LineList();
  ~LineList();
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

  /// Replaces the content with the lines of the named file. CR LF, a lone CR and a lone LF each
  /// end a line; a zero byte ends the text. A binary DXF file gives two lines for each of its
  /// group code / value pairs (see BinaryDrawing). The file stays open until the list is loaded
  /// again or destroyed. Throws EFOpenError when the file cannot be opened (the list then keeps its
  /// content), EReadError when reading fails, and EOutOfMemory.
  void LoadFromFile(const std::string& file_name);

  /// Replaces the content with the lines of |text|, split as LoadFromFile splits a file.
  void LoadFromText(std::string_view text);

  /// Returns the number of lines.
  std::int64_t Count() const { return count_; }

  /// Returns a copy of line |index|. Throws EStringListError unless 0 <= index < Count(), and
  /// EReadError when the file cannot be read or has changed.
  std::string Get(std::int64_t index) const;

  /// Replaces line |index| with |text|. Throws EStringListError unless 0 <= index < Count(),
  /// before changing anything. The lines of a binary drawing cannot be replaced one by one
  /// (std::logic_error).
  void Put(std::int64_t index, std::string_view text);

  /// Replaces the value line of every pair (the line after each even position) whose group
  /// code, read with ReadGroupCode, |rule| gives a text for: as if each such pair were visited
  /// in order and its value line Put.
  void ReplaceValues(ValueRule rule);

  /// Writes every line followed by CR LF to a new file of the given name, which appears only
  /// when complete. Throws EFCreateError when the name exists or cannot be created, EWriteError
  /// when a write fails, EReadError when the input cannot be read again or has changed since it
  /// was loaded; nothing is left on disk then. |options| add the report and the shape keeping
  /// (shapes/record_saver.h).
  void SaveToFile(const std::string& file_name, const ShapeOptions& options = {}) const;

  /// Writes what SaveToFile would write to |out| instead, failing as SaveToFile does where the
  /// input is concerned (EReadError) and with what |out| throws. What was written before a
  /// failure stays written.
  void SaveTo(Output& out, const ShapeOptions& options = {}) const;

 private:
  void Load(std::unique_ptr<InputFile> file);
  [[noreturn]] static void ThrowIndexError(std::int64_t index);
  std::string FileLine(std::int64_t index) const;
  std::optional<std::string_view> RuleFor(std::string_view code_line) const;
  // How a save with a record stage finds the records to hand it: from loading's notes, or by
  // handing it every record.
  enum class SaveWay { kNoted, kWhole };
  void Save(Output& out, const ShapeOptions& options, SaveWay way) const;
  void WriteText(BlockWriter& out, Output& file, const ShapeOptions& options, SaveWay way) const;

  std::unique_ptr<InputFile> file_;
  std::unique_ptr<TextLines> text_;
  std::unique_ptr<BinaryDrawing> binary_;
  std::int64_t count_ = 0;

  // Lines given by Put, by position. Once a rule is set, every pair of which either line was
  // Put holds the rule's result here too, so the rule itself only ever reads the file's lines.
  std::map<std::int64_t, std::string> puts_;
  ValueRule rule_ = nullptr;
};

}  // namespace vantrel
