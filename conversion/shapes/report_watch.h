// The collapse report for a plain collapse: watches the plain save without changing what it
// writes, at little cost to it. The save counts the values the rule rewrites and notes where
// records start; the watch sees only section names and the extrusion values the rule changes,
// keeps the text of the current record as it goes by, and reads that text only for a record
// that turns out to lie off the drawing's plane.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "conversion/shapes/collapse_report.h"
#include "conversion/shapes/entity_facts.h"
#include "conversion/value_rule.h"

namespace vantrel {

class ReportWatch : public PairObserver {
 public:
  explicit ReportWatch(CollapseReport& report) : report_(report) {}

  Interest InterestIn(std::int32_t code) const override;
  void Pair(std::int32_t code, std::string_view value, std::optional<std::string_view> ruled,
            const Record& record) override;
  void Counted(std::int32_t code, std::int64_t rewritten, std::int64_t changed) override;
  void BeginRun(const char* run, std::size_t size) override;
  void EndRun(const Record& record) override;
  /// Settles the report once the save has ended.
  void Finish() { report_.Settle(); }

 private:
  std::string_view TypeOf(const Record& record) const;
  void Extrusion(std::size_t axis, std::string_view value, const Record& record);
  void Follow(const char* from, const char* to);
  void FollowLine(std::string_view line);

  CollapseReport& report_;
  std::string section_;
  std::int64_t section_record_ = 0;  // the SECTION record whose name section_ is
  bool drawn_ = false;               // the section is ENTITIES or BLOCKS, where entities stand

  // The bytes being saved, and the current record's text from its type on as far as earlier
  // runs had it (kept only where entities stand).
  static constexpr std::size_t kMaxCarried = std::size_t{64} << 10;
  const char* run_ = nullptr;
  std::size_t run_size_ = 0;
  std::int64_t carried_record_ = -1;
  std::string carried_;
  bool carried_whole_ = true;  // nothing of it was left out
  std::int64_t type_record_ = -1;
  std::string type_line_;  // the first line of that record's text

  // The record off the plane being reported: its text up to its first extrusion value that the
  // rule changed, what was read of it, and the extrusion values met.
  std::int64_t entry_record_ = 0;
  std::string entry_text_;
  RecordHead entry_head_;
  std::array<std::string, 3> axes_;
  std::array<bool, 3> seen_axes_{};

  // The point that tells how far the last entry moves, where it comes after the extrusion: a
  // mirrored HATCH's first boundary point (the first 10 after a 92), or a mirrored POLYLINE's
  // first VERTEX's. The text after the extrusion is followed line by line until it comes.
  enum class Wanted { kNothing, kHatchPoint, kVertexPoint };
  Wanted wanted_ = Wanted::kNothing;
  const char* follow_from_ = nullptr;  // where following goes on in the current run
  bool code_next_ = true;              // the next line is a group-code line
  std::int32_t code_ = 0;              // the group code of the coming value line
  bool in_paths_ = false;              // a HATCH's boundary paths have begun
  int records_ = 0;                    // records begun since the POLYLINE
  std::string partial_;                // the start of a line that goes on in the next run
};

}  // namespace vantrel
