#include "conversion/text/text_saver.h"

#include <limits>
#include <stdexcept>
#include <vector>

#include "conversion/group_code.h"
#include "conversion/number_text.h"
#include "conversion/text/line_reader.h"
#include "conversion/text/line_scanner.h"
#include "conversion/text/short_line_cache.h"

namespace vantrel {
namespace {

// What the save does with the value line of a pair.
struct RuleResult {
  std::optional<std::string_view> text;  // the rule's new value line
  double text_value = 0;                 // what it reads as
  std::int32_t code = 0;                 // the pair's group code, when observed
  PairObserver::Interest interest = PairObserver::Interest::kNone;
  // With a record stage, outside the records handed to it: an extrusion value, which must read
  // as the plane's (0, 0, 1), and a record's type, which must not start or end a section.
  bool extrusion = false;
  bool record_type = false;
  // For the observer: the values the rule rewrote, and of those the ones that changed.
  std::int64_t rewritten = 0;
  std::int64_t changed = 0;
};

// What the rule and the observer make of group-code lines, as small numbers: 0 for "nothing to
// do", then one number for each distinct result met so far.
class RuleResults {
 public:
  RuleResults(ValueRule rule, PairObserver* observer, bool staged)
      : rule_(rule), observer_(observer), staged_(staged) {
    results_.emplace_back();
  }

  std::uint32_t For(std::string_view code_line) { return ForCode(ReadGroupCode(code_line)); }

  std::uint32_t ForCode(std::int32_t code) {
    RuleResult result;
    if (rule_) result.text = rule_(code);
    if (observer_) result.interest = observer_->InterestIn(code);
    result.extrusion = staged_ && (code == 210 || code == 220 || code == 230);
    result.record_type = staged_ && code == 0;
    if (!result.text && result.interest == PairObserver::Interest::kNone && !result.extrusion &&
        !result.record_type) {
      return 0;
    }
    if (result.interest != PairObserver::Interest::kNone || result.extrusion) result.code = code;
    if (result.text) result.text_value = ReadNumber(*result.text).value_or(0);
    for (std::uint32_t i = 1; i < results_.size(); ++i) {
      const RuleResult& known = results_[i];
      if (known.interest == result.interest && known.code == result.code &&
          known.extrusion == result.extrusion && known.record_type == result.record_type &&
          known.text.has_value() == result.text.has_value() &&
          (!known.text || (known.text->data() == result.text->data() &&
                           known.text->size() == result.text->size()))) {
        return i;
      }
    }
    results_.push_back(result);
    return static_cast<std::uint32_t>(results_.size() - 1);
  }

  const RuleResult& operator[](std::uint32_t result) const { return results_[result]; }
  RuleResult& operator[](std::uint32_t result) { return results_[result]; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(results_.size()); }

 private:
  ValueRule rule_;
  PairObserver* observer_;
  bool staged_;
  std::vector<RuleResult> results_;
};

// Remembers what the rule makes of the short group-code lines met so far.
class RuleCache {
 public:
  explicit RuleCache(RuleResults& results) : results_(results) {}

  // |line| may be read up to 8 bytes from its start whatever its size.
  std::uint32_t Lookup(const char* line, std::size_t size) {
    if (size > ShortLineCache<std::uint32_t>::kLongest) [[unlikely]] {
      return results_.For(std::string_view(line, size));
    }
    return lines_.Lookup(line, size,
                         [this](std::string_view code_line) { return results_.For(code_line); });
  }

 private:
  RuleResults& results_;
  ShortLineCache<std::uint32_t> lines_;
};

// Writes the lines handed to it, each followed by CR LF, with replaced lines swapped in: lines
// given by Put, and the value lines that the rule replaces. Runs of lines that stay as they are
// and already end with CR LF go out as one span of the input. An observer, if any, counts the
// values it asks for.
class TextSaver {
 public:
  TextSaver(BlockWriter& out, const std::map<std::int64_t, std::string>& puts, ValueRule rule,
            PairObserver* observer, const std::vector<NotedRecord>* noted, RecordStage* stage)
      : out_(out),
        next_put_(puts.begin()),
        puts_end_(puts.end()),
        stage_(stage),
        results_(rule, observer, stage != nullptr),
        cache_(results_),
        observer_(observer),
        has_rule_(rule != nullptr || observer != nullptr || stage != nullptr) {
    if (stage_) {
      next_note_ = noted->begin();
      notes_end_ = noted->end();
    }
    NextPut();
    if (stage_) record_start_ = results_.ForCode(0);
  }

  bool Run(const char* run, std::size_t size, std::uint64_t) {
    WithBestScan([&](auto isa) { RunWith<decltype(isa)>(run, size); });
    return true;
  }

  // A piece of a line longer than the reader's buffer.
  bool Piece(const LinePiece& piece) {
    span_ = piece.data;
    if (stage_ && !in_line_ && !in_stage_ && line_ == next_put_line_) EnterStage(piece.data);
    if (in_stage_) {
      stage_->TakePiece(piece);
      span_ = nullptr;
      if ((line_ & 1) == 0) {
        if (!in_line_) long_code_ = GroupCodeReader();
        long_code_.Feed(std::string_view(piece.data, piece.size));
        if (piece.ends_line) pending_ = results_.ForCode(long_code_.Result());
      }
      in_line_ = !piece.ends_line;
      if (!in_line_) {
        ++line_;
        // A type this long is none the stage lets go at: it keeps the record.
        if ((line_ & 1) == 0 && pending_ == record_start_) AtRecordStart(line_ - 2, std::nullopt);
      }
      return true;
    }
    const bool put = line_ == next_put_line_;
    const bool code_line = (line_ & 1) == 0;
    if (code_line && !put && has_rule_) {
      if (!in_line_) long_code_ = GroupCodeReader();
      long_code_.Feed(std::string_view(piece.data, piece.size));
    }
    std::optional<std::string_view> replacement;
    if (put) {
      replacement = next_put_->second;
    } else if (!code_line && pending_) {
      const RuleResult& result = results_[pending_];
      replacement = result.text;
      // Too long to read as the plane's value, or to be told from a section's start.
      if (result.extrusion || result.record_type) throw UnnotedRecord();
      if (result.interest != PairObserver::Interest::kNone) {
        // What counting a value needs is its start: a number.
        std::size_t room = kObservedValueBytes - std::min(kObservedValueBytes, long_value_.size());
        long_value_.append(piece.data, std::min(piece.size, room));
        if (piece.ends_line) {
          Observe(pending_, long_value_.data(), long_value_.size());
          long_value_.clear();
        }
      }
    }
    const char* after = piece.data + piece.size + piece.break_size;
    if (replacement) {
      // The old line's bytes are dropped, piece by piece.
      span_ = after;
      if (piece.ends_line) {
        out_.Append(replacement->data(), replacement->size());
        out_.Append("\r\n", 2);
      }
    } else if (piece.ends_line && piece.break_size != 2) {
      EndWithCrLf(piece.data + piece.size, piece.break_size);
    }
    Flush(after);
    span_ = nullptr;
    in_line_ = !piece.ends_line;
    if (in_line_) return true;
    if (code_line) {
      // A pair with a Put holds its rule's result among the Puts.
      pending_ = put || !has_rule_ ? 0 : results_.ForCode(long_code_.Result());
    }
    if (put) {
      ++next_put_;
      NextPut();
    }
    ++line_;
    return true;
  }

  std::int64_t lines() const { return line_; }

  /// Tells the observer what the rule rewrote.
  void Finish() {
    for (std::uint32_t i = 0; i < results_.size(); ++i) {
      const RuleResult& result = results_[i];
      if (result.rewritten > 0) observer_->Counted(result.code, result.rewritten, result.changed);
    }
  }

 private:
  // Writes a run of whole lines, scanning it with |Isa|.
  template <typename Isa>
  [[gnu::always_inline]] bool RunWith(const char* run, std::size_t size) {
    span_ = run;
    const bool has_rule = has_rule_;
    std::size_t start = 0;
    bool prev_cr = false;
    for (std::size_t block = 0; block < size; block += 64) {
      BlockMasks masks = Isa::Scan(run + block, prev_cr);
      std::uint64_t ends = masks.ends;
      if (size - block < 64) ends &= (std::uint64_t{1} << (size - block)) - 1;
      // Most blocks hold nothing but lines that end with CR LF and no line given by Put: there
      // the work is one table lookup for each group-code line.
      std::uint64_t lf_after = masks.lf >> 1 | std::uint64_t{run[block + 64] == '\n'} << 63;
      const bool crlf = (ends & ~(masks.cr & lf_after)) == 0;
      if (crlf && in_stage_) {
        // The stage's lines go to it in one span: here the save only looks for the records'
        // starts.
        ends = StageLines(run, block, ends, start);
        if (ends == 0) continue;
      }
      auto lines = static_cast<std::uint64_t>(Isa::PopCount(ends));
      if (crlf && static_cast<std::uint64_t>(next_put_line_ - line_) >= lines && !in_stage_) {
        // Kept in locals, which the compiler can hold in registers: the output's bytes may
        // alias anything that lives in memory.
        std::int64_t line = line_;
        std::uint32_t pending = pending_;
        for (; ends; ends &= ends - 1) {
          std::size_t end = block + static_cast<std::size_t>(__builtin_ctzll(ends));
          if ((line & 1) == 0) {
            if (has_rule) pending = cache_.Lookup(run + start, end - start);
          } else if (pending) {
            if (pending == record_start_) {
              CheckNotSection(run + start, end - start);  // a record's type, with a stage
            } else {
              Value(run + start, end - start, 2, pending);
            }
          }
          ++line;
          start = end + 2;
        }
        line_ = line;
        pending_ = pending;
        continue;
      }
      for (; ends; ends &= ends - 1) {
        std::size_t end = block + static_cast<std::size_t>(__builtin_ctzll(ends));
        std::size_t break_size = run[end] == '\r' && run[end + 1] == '\n' ? 2 : 1;
        Line(run + start, end - start, break_size);
        start = end + break_size;
      }
    }
    if (start < size) Line(run + start, size - start, 0);  // the text's last line, unended
    if (in_stage_) {
      HandToStage(run + size);
    } else {
      Flush(run + size);
    }
    span_ = nullptr;
    return true;
  }

  // The lines of a block that all end with CR LF, from the one at |start| on, while the stage
  // takes them: |ends| holds where they end. Returns the ends of the lines that follow where the
  // stage let go, if it did, with |start| at the first of them.
  [[gnu::always_inline]] std::uint64_t StageLines(const char* run, std::size_t block,
                                                  std::uint64_t ends, std::size_t& start) {
    for (; ends; ends &= ends - 1) {
      const std::size_t end = block + static_cast<std::size_t>(__builtin_ctzll(ends));
      if ((line_ & 1) == 0) {
        pending_ = cache_.Lookup(run + start, end - start);
        ++line_;
      } else {
        ++line_;
        if (pending_ == record_start_) {
          AtStageRecordStart(run + start, end - start, run + end + 2);
          if (!in_stage_) {
            start = end + 2;
            return ends & (ends - 1);
          }
        }
      }
      start = end + 2;
    }
    return 0;
  }

  // One whole line of a run, in the general case.
  void Line(const char* line, std::size_t size, std::size_t break_size) {
    const bool put = line_ == next_put_line_;
    if (stage_ && (put || in_stage_)) {
      // With a stage there are no Puts: the line is a noted record's start, or in the stage.
      // Lines that end with CR LF go to it in spans; others one by one.
      if (!in_stage_) EnterStage(line);
      const char* after = line + size + break_size;
      if (break_size != 2) {
        HandToStage(line);
        stage_->TakeLine(std::string_view(line, size));
        span_ = after;
      }
      if ((line_ & 1) == 0) {
        pending_ = cache_.Lookup(line, size);
        ++line_;
      } else {
        ++line_;
        if (pending_ == record_start_) AtStageRecordStart(line, size, after);
      }
      return;
    }
    if (put) {
      Replace(line, size + break_size, next_put_->second);
      if ((line_ & 1) == 0) pending_ = 0;  // its pair holds its rule's result among the Puts
      ++next_put_;
      NextPut();
    } else if (line_ & 1) {
      if (pending_) {
        Value(line, size, break_size, pending_);
      } else if (break_size != 2) {
        EndWithCrLf(line + size, break_size);
      }
    } else {
      if (has_rule_) pending_ = cache_.Lookup(line, size);
      if (break_size != 2) EndWithCrLf(line + size, break_size);
    }
    ++line_;
  }

  // Counts, for the observer, the value line of |size| bytes at |line| whose group code line gave
  // |pending|.
  void Observe(std::uint32_t pending, const char* line, std::size_t size) {
    RuleResult& result = results_[pending];
    if (!result.text) return;
    ++result.rewritten;
    // A value that already is the rule's text did not change, nor did one that reads as it.
    const std::string_view value(line, size);
    const bool changed = !SameText(value, *result.text) && !ReadsAs(value, result.text_value);
    result.changed += changed;
    if (changed && stage_ && result.code >= 30 && result.code <= 38) stage_->OffPlaneOutside();
  }

  // Whether two short texts are the same, without a library call.
  static bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  // Hands the lines from |from| on, the start of a noted record, to the stage.
  void EnterStage(const char* from) {
    Flush(from);
    span_ = from;
    in_stage_ = true;
    hold_through_ = next_note_->through;
    ++next_note_;
    NextPut();
  }

  // Hands the stage the lines before |upto|, which all end with CR LF.
  void HandToStage(const char* upto) {
    if (upto > span_) {
      stage_->TakeLines(std::string_view(span_, static_cast<std::size_t>(upto - span_)));
    }
    span_ = upto;
  }

  // The stage's line of |size| bytes at |line|, followed by |after|, was the type of a record.
  [[gnu::noinline]] void AtStageRecordStart(const char* line, std::size_t size, const char* after) {
    AtRecordStart(line_ - 2, TrimBlanks(std::string_view(line, size)), after);
  }

  // The record whose first line is |start| and whose type is |type| (nothing when too long to
  // tell), which ends at |after| in the block, starts in the stage: it goes on with that record
  // when a note names it or asks for more, or when it wants to.
  void AtRecordStart(std::int64_t start, std::optional<std::string_view> type,
                     const char* after = nullptr) {
    bool noted = false;
    for (; next_note_ != notes_end_ && next_note_->start <= start; ++next_note_) {
      noted = noted || next_note_->start == start;
      hold_through_ = std::max(hold_through_, next_note_->through);
    }
    if (noted || start <= hold_through_ || !type) return;
    if (after) HandToStage(after);
    if (stage_->LetGo(*type)) {
      in_stage_ = false;
      pending_ = 0;
      NextPut();
    }
  }

  // An extrusion value outside the stage must read as the plane's: else its record was missed.
  static void CheckNoted(const char* line, std::size_t size, const RuleResult& result) {
    std::string_view value(line, size);
    if (!ReadsAs(value, result.code == 230 ? 1.0 : 0.0)) throw UnnotedRecord();
  }

  // Records that start or end a section go to the stage, which follows the sections.
  static void CheckNotSection(const char* line, std::size_t size) {
    std::string_view type = TrimBlanks(std::string_view(line, size));
    if (type == "SECTION" || type == "ENDSEC") throw UnnotedRecord();
  }

  // A value line of |size| bytes at |line|, followed by a break of |break_size| bytes, whose
  // group code line gave |pending|.
  void Value(const char* line, std::size_t size, std::size_t break_size, std::uint32_t pending) {
    const RuleResult& result = results_[pending];
    if (result.extrusion) CheckNoted(line, size, result);
    if (result.record_type) CheckNotSection(line, size);
    if (result.interest != PairObserver::Interest::kNone) Observe(pending, line, size);
    if (result.text) {
      Replace(line, size + break_size, *result.text);
    } else if (break_size != 2) {
      EndWithCrLf(line + size, break_size);
    }
  }

  // Drops the |size| bytes of the line at |line| (its break included) for |text| and CR LF.
  void Replace(const char* line, std::size_t size, std::string_view text) {
    Flush(line);
    out_.Append(text.data(), text.size());
    out_.Append("\r\n", 2);
    span_ = line + size;
  }

  // Puts CR LF in place of the |break_size| bytes of a line break at |at|.
  void EndWithCrLf(const char* at, std::size_t break_size) {
    Flush(at);
    out_.Append("\r\n", 2);
    span_ = at + break_size;
  }

  void Flush(const char* upto) {
    if (upto > span_) out_.Append(span_, static_cast<std::size_t>(upto - span_));
  }

  // The next line that the general path must see: given by Put, or a noted record's start.
  void NextPut() {
    next_put_line_ =
        next_put_ == puts_end_ ? std::numeric_limits<std::int64_t>::max() : next_put_->first;
    if (stage_ && !in_stage_ && next_note_ != notes_end_) {
      next_put_line_ = std::min(next_put_line_, next_note_->start);
    }
  }

  BlockWriter& out_;
  std::map<std::int64_t, std::string>::const_iterator next_put_;
  std::map<std::int64_t, std::string>::const_iterator puts_end_;
  std::int64_t next_put_line_ = 0;
  RecordStage* stage_;
  std::vector<NotedRecord>::const_iterator next_note_;
  std::vector<NotedRecord>::const_iterator notes_end_;
  bool in_stage_ = false;          // the lines go to the stage
  std::int64_t hold_through_ = 0;  // the last line that the notes so far ask the stage to see
  static constexpr std::size_t kObservedValueBytes = 4096;
  RuleResults results_;
  RuleCache cache_;
  PairObserver* observer_;
  std::string long_value_;  // the start of a long value line the observer counts
  // The result of group code 0 with a stage, whose records' types are checked; none matches else.
  std::uint32_t record_start_ = std::numeric_limits<std::uint32_t>::max();
  bool has_rule_;  // group-code lines are looked up: there is a rule or an observer
  std::int64_t line_ = 0;
  bool in_line_ = false;       // earlier pieces of the current line were handed out
  std::uint32_t pending_ = 0;  // the rule's result for the coming value line
  GroupCodeReader long_code_;
  const char* span_ = nullptr;  // start of the bytes still to be copied as they are
};

}  // namespace

std::int64_t SaveText(InputFile& file, std::uint64_t size, BlockWriter& out,
                      const std::map<std::int64_t, std::string>& puts, ValueRule rule,
                      PairObserver* observer, const std::vector<NotedRecord>* noted,
                      RecordStage* stage) {
  if (stage && !puts.empty()) throw std::logic_error("SaveText: a record stage with Puts");
  TextSaver saver(out, puts, rule, observer, noted, stage);
  ReadRuns(file, 0, size, kReadBlockSize, saver);
  if (observer) saver.Finish();
  return saver.lines();
}

}  // namespace vantrel
