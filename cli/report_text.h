// The collapse report as dxfcollapse shows it: a short text for standard error and a JSON
// document that lists everything.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/shapes/collapse_report.h"

namespace vantrel::cli {

/// One drawing the tool worked on, for the JSON report.
struct DrawingReport {
  std::string input;
  std::string output;
  int exit_status = 0;
  bool collapsed = false;  // |report| holds what the collapse did
  CollapseReport report;
};

/// The report's lines for standard error, each without "dxfcollapse: " and without a line
/// break; at most |listed| entities are named, with a count of the rest.
std::vector<std::string> ReportLines(const std::string& input, const CollapseReport& report,
                                     std::size_t listed);

/// Writes the JSON document for every drawing, with every entity listed, through |write| in
/// pieces of some 64 KiB.
void WriteReportJson(const std::vector<DrawingReport>& drawings,
                     const std::function<void(std::string_view)>& write);

}  // namespace vantrel::cli
