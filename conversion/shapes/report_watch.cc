#include "conversion/shapes/report_watch.h"

#include <algorithm>

#include "conversion/group_code.h"

#include "conversion/number_text.h"

namespace vantrel {
namespace {

// The line of |bytes| that starts at |start|, without its break.
std::string_view FirstLine(const char* start, const char* end) {
  const char* stop = std::find_if(start, end, [](char c) { return c == '\r' || c == '\n'; });
  return std::string_view(start, static_cast<std::size_t>(stop - start));
}

}  // namespace

PairObserver::Interest ReportWatch::InterestIn(std::int32_t code) const {
  if (code == 0) return Interest::kRecordStarts;
  if (code == 2 || code == 210 || code == 220 || code == 230) return Interest::kShow;
  return ValueGroupOf(code) ? Interest::kCount : Interest::kNone;
}

void ReportWatch::Counted(std::int32_t code, std::int64_t rewritten, std::int64_t changed) {
  if (std::optional<ValueGroup> group = ValueGroupOf(code)) {
    report_[*group].rewritten += rewritten;
    report_[*group].changed += changed;
  }
}

void ReportWatch::BeginRun(const char* run, std::size_t size) {
  run_ = run;
  run_size_ = size;
  follow_from_ = run;
}

void ReportWatch::EndRun(const Record& record) {
  if (wanted_ != Wanted::kNothing) Follow(follow_from_, run_ + run_size_);
  if (record.start) {
    type_record_ = record.number;
    type_line_ = FirstLine(record.start, run_ + run_size_);
  }
  if (record.number != carried_record_) {
    carried_record_ = record.number;
    carried_.clear();
    carried_whole_ = record.start != nullptr;  // else its type came in pieces
  }
  // Only records where entities stand may need their text.
  if (drawn_ && carried_whole_) {
    const char* from = record.start ? record.start : run_;
    auto size = static_cast<std::size_t>(run_ + run_size_ - from);
    if (carried_.size() + size > kMaxCarried) {
      size = kMaxCarried - carried_.size();
      carried_whole_ = false;
    }
    carried_.append(from, size);
  }
  run_ = nullptr;
  run_size_ = 0;
}

std::string_view ReportWatch::TypeOf(const Record& record) const {
  if (record.start) return TrimBlanks(FirstLine(record.start, run_ + run_size_));
  return record.number == type_record_ ? TrimBlanks(type_line_) : std::string_view();
}

void ReportWatch::Pair(std::int32_t code, std::string_view value, std::optional<std::string_view>,
                       const Record& record) {
  if (code == 2) {
    if (section_record_ != record.number && TypeOf(record) == "SECTION") {
      section_record_ = record.number;
      section_.assign(TrimBlanks(value));
      drawn_ = section_ == "ENTITIES" || section_ == "BLOCKS";
    }
    return;
  }
  // An extrusion value that the rule changes: the record lies off the plane.
  if (drawn_) Extrusion(static_cast<std::size_t>(code / 10 - 21), value, record);
}

void ReportWatch::Extrusion(std::size_t axis, std::string_view value, const Record& record) {
  const bool in_run = run_ && value.data() >= run_ && value.data() < run_ + run_size_;
  if (record.number != entry_record_) {
    // What came before this record may hold the point the last entry waits for.
    if (wanted_ != Wanted::kNothing && in_run) Follow(follow_from_, value.data());
    wanted_ = Wanted::kNothing;
    entry_record_ = record.number;
    report_.Add(OffPlaneEntity());
    axes_ = {};
    seen_axes_ = {};
    if (report_.entities.size() < report_.list_at_most) {
      // Listed: its text up to here holds what the report reads before the extrusion.
      if (record.start && in_run) {
        entry_text_.assign(record.start, value.data());
      } else {
        entry_text_ = record.number == carried_record_ ? carried_ : std::string();
        if (in_run && carried_whole_) entry_text_.append(run_, value.data());
      }
      entry_head_ = ReadRecordHead(entry_text_);
    } else {
      // Only counted: its kind, and whether it keeps its plan view, need its type alone.
      entry_head_ = RecordHead();
      entry_text_ = TypeOf(record);
      if (entry_text_.empty() && record.number == carried_record_) {
        entry_text_ = FirstLine(carried_.data(), carried_.data() + carried_.size());
      }
      entry_head_.type = TrimBlanks(entry_text_);
    }
    if (entry_head_.type.empty() && record.number == type_record_) {
      entry_head_.type = TrimBlanks(type_line_);
    }
  }
  // The first value of each axis counts.
  if (seen_axes_[axis]) return;
  seen_axes_[axis] = true;
  axes_[axis].assign(value);
  for (std::size_t i = 0; i < 3; ++i) {
    entry_head_.extrusion[i] =
        seen_axes_[i] ? std::optional<std::string_view>(axes_[i]) : std::nullopt;
  }
  if (std::optional<OffPlaneEntity> entity = OffPlaneEntityOf(entry_head_)) {
    report_.Last() = std::move(*entity);
  }
  // The point comes later in the text; it is followed from the line after this value on.
  const OffPlaneEntity& entry = report_.Last();
  wanted_ = Wanted::kNothing;
  if (in_run && entry.kind == OffPlaneEntity::Kind::kMirrored && !entry.moves) {
    if (entry.type == "HATCH") wanted_ = Wanted::kHatchPoint;
    if (IsMirroredPlanarPolyline(entry)) wanted_ = Wanted::kVertexPoint;
  }
  if (wanted_ != Wanted::kNothing) {
    const char* end = run_ + run_size_;
    const char* after = value.data() + value.size();
    if (after < end && *after == '\r') ++after;
    if (after < end && *after == '\n') ++after;
    follow_from_ = after;
    code_next_ = true;
    in_paths_ = false;
    records_ = 0;
    partial_.clear();
  }
}

void ReportWatch::Follow(const char* from, const char* to) {
  while (from < to && wanted_ != Wanted::kNothing) {
    const char* stop = std::find_if(from, to, [](char c) { return c == '\r' || c == '\n'; });
    // Only a line's start matters: a group code or a number.
    constexpr std::size_t kKept = 64;
    partial_.append(from, std::min(static_cast<std::size_t>(stop - from),
                                   kKept - std::min(kKept, partial_.size())));
    if (stop == to) break;  // the line goes on in the next run
    from = stop + 1 + (*stop == '\r' && stop + 1 < to && stop[1] == '\n');
    FollowLine(partial_);
    partial_.clear();
  }
  follow_from_ = to;
}

void ReportWatch::FollowLine(std::string_view line) {
  const bool code_line = code_next_;
  code_next_ = !code_next_;
  if (code_line) {
    code_ = ReadGroupCode(line);
    if (code_ == 0 && (wanted_ == Wanted::kHatchPoint || ++records_ > 1)) {
      wanted_ = Wanted::kNothing;  // the record ended without the point
    }
    return;
  }
  if (code_ == 0) {
    if (TrimBlanks(line) != "VERTEX") wanted_ = Wanted::kNothing;
  } else if (code_ == 92) {
    in_paths_ = true;
  } else if (code_ == 10 && (wanted_ == Wanted::kVertexPoint ? records_ == 1 : in_paths_)) {
    report_.Last().moves = PlainRuleMoves(line);
    wanted_ = Wanted::kNothing;
  }
}

}  // namespace vantrel
