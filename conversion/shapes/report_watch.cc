#include "conversion/shapes/report_watch.h"

#include "conversion/shapes/entity_facts.h"
#include "conversion/shapes/number_text.h"

namespace vantrel {
namespace {}  // namespace

bool ReportWatch::Wants(std::int32_t code) const {
  return code == 0 || code == 2 || ValueGroupOf(code).has_value();
}

double ReportWatch::ValueOf(std::string_view ruled) {
  if (ruled.data() == last_ruled_) return last_value_;
  last_ruled_ = ruled.data();
  for (const auto& [text, value] : ruled_values_) {
    if (text == ruled.data()) return last_value_ = value;
  }
  ruled_values_.emplace_back(ruled.data(), ReadNumber(ruled).value_or(0));
  return last_value_ = ruled_values_.back().second;
}

void ReportWatch::Same(std::int32_t code, std::int64_t count) {
  if (std::optional<ValueGroup> group = ValueGroupOf(code)) report_[*group].rewritten += count;
}

void ReportWatch::BeginRun(const char* run, std::size_t size) {
  run_ = run;
  run_size_ = size;
}

void ReportWatch::EndRun() {
  // Only records where entities stand may need their text.
  if (drawn_ && carried_whole_) {
    const char* from = start_ ? start_ : run_;
    auto size = static_cast<std::size_t>(run_ + run_size_ - from);
    if (start_) carried_.clear();
    if (carried_.size() + size > kMaxCarried) {
      size = kMaxCarried - carried_.size();
      carried_whole_ = false;
    }
    carried_.append(from, size);
  }
  start_ = nullptr;
  run_ = nullptr;
  run_size_ = 0;
}

void ReportWatch::Pair(std::int32_t code, std::string_view value,
                       std::optional<std::string_view> ruled) {
  if (ruled) {
    // A value that is already the rule's text did not change; neither did one that reads as it.
    const bool changed = value != *ruled && !ReadsAs(value, ValueOf(*ruled));
    if (std::optional<ValueGroup> group = ValueGroupOf(code)) {
      ++report_[*group].rewritten;
      report_[*group].changed += changed;
    }
    if (code >= 210) {
      // The first value of each axis counts.
      auto axis = static_cast<std::size_t>(code / 10 - 21);
      if (!seen_axis_[axis]) {
        seen_axis_[axis] = true;
        if (changed) {
          off_plane_ = true;
          axis_[axis].assign(value);
        }
      }
    }
  }
  if (code == 0) {
    const bool in_run = run_ && value.data() >= run_ && value.data() < run_ + run_size_;
    EndRecord(in_run ? value.data() : nullptr);
    // The type is read again from the record's text when needed; only one that came in pieces is
    // kept apart.
    std::string_view type = TrimBlanks(value);
    type_.assign(in_run ? std::string_view() : type);
    vertex_ = type == "VERTEX";
    section_start_ = type == "SECTION";
    if (section_start_ || type == "ENDSEC") {
      section_.clear();
      drawn_ = false;
    }
    if (off_plane_) {
      for (std::string& axis : axis_) axis.clear();
    }
    off_plane_ = false;
    seen_axis_ = {};
    carried_.clear();
    carried_whole_ = in_run;  // a type line that came in pieces is not in the run
    start_ = in_run ? value.data() : nullptr;
  } else if (code == 2 && section_start_ && section_.empty()) {
    section_.assign(TrimBlanks(value));
    drawn_ = section_ == "ENTITIES" || section_ == "BLOCKS";
  }
}

void ReportWatch::EndRecord(const char* end) {
  const bool first_vertex = polyline_ && vertex_;
  if (!drawn_ || !(off_plane_ || first_vertex)) {
    if (polyline_ && !first_vertex) polyline_.reset();
    return;
  }
  // The record's text runs up to the group code line of the next record's 0, which the parse
  // leaves out as a code without its value.
  std::string_view text = carried_;
  if (end && start_) {
    text = std::string_view(start_, static_cast<std::size_t>(end - start_));
  } else if (end && run_ && carried_whole_) {
    carried_.append(run_, end);
    text = carried_;
  }
  RecordHead head = ReadRecordHead(text);
  if (!type_.empty()) head.type = type_;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    if (!axis_[axis].empty()) head.extrusion[axis] = axis_[axis];
  }
  if (first_vertex) {
    report_.entities[*polyline_].moves = VertexMoves(head);
    polyline_.reset();
    return;
  }
  polyline_.reset();
  if (std::optional<OffPlaneEntity> entity = OffPlaneEntityOf(head)) {
    report_.entities.push_back(std::move(*entity));
    if (IsMirroredPlanarPolyline(report_.entities.back())) {
      polyline_ = report_.entities.size() - 1;
    }
  }
}

void ReportWatch::Finish() { EndRecord(nullptr); }

}  // namespace vantrel
