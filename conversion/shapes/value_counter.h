// Counting, for the report, the values that the plain save rewrites outside the records that a
// record stage saves (those it counts itself).
#pragma once

#include <cstdint>
#include <optional>

#include "conversion/shapes/collapse_report.h"
#include "conversion/value_rule.h"

namespace vantrel {

class ValueCounter final : public PairObserver {
 public:
  explicit ValueCounter(CollapseReport& report) : report_(report) {}

  Interest InterestIn(std::int32_t code) const override {
    return ValueGroupOf(code) ? Interest::kCount : Interest::kNone;
  }
  void Counted(std::int32_t code, std::int64_t rewritten, std::int64_t changed) override {
    if (std::optional<ValueGroup> group = ValueGroupOf(code)) {
      report_[*group].rewritten += rewritten;
      report_[*group].changed += changed;
    }
  }

 private:
  CollapseReport& report_;
};

}  // namespace vantrel
