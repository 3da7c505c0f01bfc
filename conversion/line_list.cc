#include "conversion/line_list.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "conversion/binary/binary_drawing.h"
#include "conversion/errors.h"
#include "conversion/files/new_file.h"
#include "conversion/files/output.h"
#include "conversion/files/output_thread.h"
#include "conversion/group_code.h"
#include "conversion/shapes/record_saver.h"
#include "conversion/shapes/stage_thread.h"
#include "conversion/shapes/value_counter.h"
#include "conversion/text/line_reader.h"
#include "conversion/text/text_lines.h"
#include "conversion/text/text_saver.h"

namespace vantrel {

LineList::LineList() = default;
LineList::~LineList() = default;

void LineList::LoadFromFile(const std::string& file_name) {
  TranslateOutOfMemory([&] { Load(std::make_unique<InputFile>(file_name)); });
}

void LineList::LoadFromText(std::string_view text) {
  TranslateOutOfMemory([&] { Load(InputFile::WithContents("", text)); });
}

void LineList::Load(std::unique_ptr<InputFile> file) {
  char head[kBinaryDxfSentinel.size()];
  std::size_t got = file->ReadAt(0, head, sizeof head);
  std::unique_ptr<TextLines> text;
  std::unique_ptr<BinaryDrawing> binary;
  if (StartsWithBinaryDxfSentinel(std::string_view(head, got))) {
    binary = std::make_unique<BinaryDrawing>(*file);
  } else {
    text = std::make_unique<TextLines>(MeasureText(*file));
  }
  file->CheckUnchanged();
  count_ = binary ? binary->count() : text->count();
  file_ = std::move(file);
  text_ = std::move(text);
  binary_ = std::move(binary);
  puts_.clear();
  rule_ = nullptr;
}

void LineList::ThrowIndexError(std::int64_t index) { throw EStringListError(index); }

std::string LineList::FileLine(std::int64_t index) const { return text_->Line(*file_, index); }

std::optional<std::string_view> LineList::RuleFor(std::string_view code_line) const {
  return rule_(ReadGroupCode(code_line));
}

std::string LineList::Get(std::int64_t index) const {
  if (index < 0 || index >= count_) ThrowIndexError(index);
  return TranslateOutOfMemory([&] {
    if (binary_) {
      file_->CheckUnchanged();
      return binary_->Line(*file_, index, rule_);
    }
    if (auto put = puts_.find(index); put != puts_.end()) return put->second;
    if (rule_ && index % 2 == 1 && !puts_.contains(index - 1)) {
      if (auto ruled = RuleFor(FileLine(index - 1))) return std::string(*ruled);
    }
    return FileLine(index);
  });
}

void LineList::Put(std::int64_t index, std::string_view text) {
  if (index < 0 || index >= count_) ThrowIndexError(index);
  if (binary_) throw std::logic_error("LineList::Put: a binary drawing's lines stay as they are");
  TranslateOutOfMemory([&] {
    // Replacing a group-code line that the rule has read from the file: the pair keeps what the
    // rule gave its value line.
    bool code_line = index % 2 == 0;
    if (rule_ && code_line && index + 1 < count_ && !puts_.contains(index) &&
        !puts_.contains(index + 1)) {
      if (auto ruled = RuleFor(FileLine(index))) puts_[index + 1] = std::string(*ruled);
    }
    puts_[index] = std::string(text);
  });
}

void LineList::ReplaceValues(ValueRule rule) {
  if (rule_ && rule_ != rule) throw std::logic_error("LineList: a second, different value rule");
  TranslateOutOfMemory([&] {
    rule_ = rule;
    // Pairs without a Put are ruled as the file's lines are read; those with one, here.
    std::vector<std::int64_t> pairs;
    for (const auto& [index, text] : puts_) {
      if (pairs.empty() || pairs.back() != (index & ~std::int64_t{1})) {
        pairs.push_back(index & ~std::int64_t{1});
      }
    }
    for (std::int64_t pair : pairs) {
      if (pair + 1 >= count_) continue;
      auto code = puts_.find(pair);
      std::optional<std::string_view> ruled =
          code != puts_.end() ? RuleFor(code->second) : RuleFor(FileLine(pair));
      if (ruled) puts_[pair + 1] = std::string(*ruled);
    }
  });
}

namespace {

// Runs |save| with loading's notes; when they missed a record, forgets what that gathered for
// the report and runs it again with every record handed to the record stage.
template <typename Save>
void SaveNotedOrWhole(const ShapeOptions& options, Save&& save) {
  const std::optional<CollapseReport> fresh =
      options.report ? std::optional<CollapseReport>(*options.report) : std::nullopt;
  try {
    save(true);
  } catch (const UnnotedRecord&) {
    if (options.report) *options.report = *fresh;
    save(false);
  }
}

}  // namespace

void LineList::SaveToFile(const std::string& file_name, const ShapeOptions& options) const {
  TranslateOutOfMemory([&] {
    SaveNotedOrWhole(options, [&](bool noted) {
      // A failed try's file is discarded with its writer.
      NewFileWriter file(file_name);
      Save(file, options, noted ? SaveWay::kNoted : SaveWay::kWhole);
      file.Commit();
    });
  });
}

void LineList::SaveTo(Output& out, const ShapeOptions& options) const {
  TranslateOutOfMemory([&] {
    if (!out.CanRestart()) return Save(out, options, SaveWay::kWhole);
    SaveNotedOrWhole(options, [&](bool noted) {
      if (!noted) out.Restart();
      Save(out, options, noted ? SaveWay::kNoted : SaveWay::kWhole);
    });
  });
}

void LineList::Save(Output& output, const ShapeOptions& options, SaveWay way) const {
  // With a second processor, the system copies the output into the file on a thread of its own
  // while the save goes on.
  std::optional<OutputThread> thread;
  if (file_ && file_->size() >= kThreadedSaveBytes && std::thread::hardware_concurrency() > 1) {
    try {
      thread.emplace(output);
    } catch (const std::system_error&) {
      // No thread to be had: the save writes itself.
    }
  }
  // Replaced lines are short: the output is about as long as the input with CR LF line ends.
  BlockWriter out(
      thread ? static_cast<Output&>(*thread) : output,
      file_ ? static_cast<std::size_t>(file_->size()) + 2 * static_cast<std::size_t>(count_) : 0);
  if (binary_) {
    file_->CheckUnchanged();
    if (options.Active() && way == SaveWay::kNoted) {
      binary_->SaveStaged(*file_, out, rule_, options);
    } else if (options.Active()) {
      binary_->SaveRecords(*file_, out, rule_, options);
    } else {
      binary_->Save(*file_, out, rule_);
    }
    file_->CheckUnchanged();
  } else if (file_) {
    WriteText(out, output, options, way);
  }
  out.Flush();
  if (thread) thread->Finish();
}

// Reads the input a second time and checks that it is the text that was loaded.
void LineList::WriteText(BlockWriter& out, Output& file, const ShapeOptions& options,
                         SaveWay way) const {
  file_->CheckUnchanged();
  std::int64_t lines = 0;
  if (!options.Active()) {
    lines = SaveText(*file_, text_->size(), out, puts_, rule_, nullptr);
  } else {
    // The plain save writes, and hands the records that need more to the record stage: the
    // noted ones, or all of them where there are no notes to trust (lines given by Put change
    // what loading saw; too many records to note within the notes' budget).
    static const std::map<std::int64_t, std::string> kNoPuts;
    static const std::vector<NotedRecord> kEveryRecord{
        {0, std::numeric_limits<std::int64_t>::max()}};
    const bool whole = way == SaveWay::kWhole || !puts_.empty() || !text_->noted_kept();
    // With a second processor, the stage rewrites records on a thread of its own while the save
    // scans on.
    StageThread stage(out, &file, StageThread::ThreadingFor(text_->size()));
    TextPairWriter writer(stage.stage_writer());
    RecordSaver saver(writer, whole ? puts_ : kNoPuts, rule_, options);
    stage.Start(saver);
    // The stage learns of Z values off the plane from the counts, which it needs even without a
    // report. They are added to the report once the stage, which counts into it, is done.
    CollapseReport counts;
    std::optional<ValueCounter> counter;
    if (!whole) counter.emplace(counts);
    lines =
        SaveText(*file_, text_->size(), stage.writer(), kNoPuts, rule_,
                 counter ? &*counter : nullptr, whole ? &kEveryRecord : &text_->noted(), &stage);
    stage.Finish();
    if (options.report) options.report->AddCounts(counts);
  }
  if (lines != count_) throw EReadError::Changed(file_->name());
  file_->CheckUnchanged();
}
}  // namespace vantrel
