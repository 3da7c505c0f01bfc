// The collapse report for a plain collapse: watches the plain save's pairs without changing
// what it writes, and stays cheap on the way. It sees only group codes 0 and 2 (where records
// and sections start) and the values the rule rewrites that were not already its text (those it
// is only told the count of); it keeps the text of the current record as it goes by, and reads
// it only when the record turns out to lie off the drawing's plane.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "conversion/line_list.h"
#include "conversion/shapes/collapse_report.h"

namespace vantrel {

class ReportWatch : public PairObserver {
 public:
  explicit ReportWatch(CollapseReport& report) : report_(report) {}

  bool Wants(std::int32_t code) const override;
  void Pair(std::int32_t code, std::string_view value,
            std::optional<std::string_view> ruled) override;
  void Same(std::int32_t code, std::int64_t count) override;
  void BeginRun(const char* run, std::size_t size) override;
  void EndRun() override;
  /// Ends the last record.
  void Finish();

 private:
  void EndRecord(const char* end);
  double ValueOf(std::string_view ruled);

  CollapseReport& report_;
  std::vector<std::pair<const char*, double>> ruled_values_;  // the rule's texts, read
  const char* last_ruled_ = nullptr;
  double last_value_ = 0;

  std::string section_;
  std::string type_;                 // of the current record, when its line came in pieces
  bool vertex_ = false;              // the current record is a VERTEX
  bool section_start_ = false;       // the current record is a SECTION
  bool drawn_ = false;               // the current record stands in the ENTITIES or BLOCKS section
  bool off_plane_ = false;           // one of its extrusion values is not its default
  std::array<bool, 3> seen_axis_{};  // its extrusion values met so far
  std::array<std::string, 3> axis_;  // those that are not the default

  // The current record's text from its type on: the part in earlier runs, and where it starts
  // in the current run (nullptr when it started in an earlier one).
  static constexpr std::size_t kMaxCarried = std::size_t{64} << 10;
  std::string carried_;
  bool carried_whole_ = true;  // nothing of it was left out
  const char* run_ = nullptr;
  std::size_t run_size_ = 0;
  const char* start_ = nullptr;

  // The report's entry of the mirrored two-dimensional POLYLINE whose first VERTEX comes next.
  std::optional<std::size_t> polyline_;
};

}  // namespace vantrel
