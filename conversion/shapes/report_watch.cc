#include "conversion/shapes/report_watch.h"

#include <algorithm>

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
}

void ReportWatch::EndRun(const Record& record) {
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
  if (record.number != entry_record_) {
    entry_record_ = record.number;
    report_.Add(OffPlaneEntity());
    axes_ = {};
    seen_axes_ = {};
    const bool in_run = run_ && value.data() >= run_ && value.data() < run_ + run_size_;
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
}

}  // namespace vantrel
