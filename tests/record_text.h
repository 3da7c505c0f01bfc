// A drawing's text split into the records that the shape keeping sees (the pairs from one group
// code 0 up to the next), and the rows of a fixture's table of expected plan views, for testing
// the projections of entities drawn in tilted planes on real drawings.
#pragma once

#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/number_text.h"
#include "conversion/shapes/plane.h"
#include "conversion/shapes/record.h"

namespace vantrel::testing {

/// The records of an ASCII drawing, each from its group code 0.
inline std::vector<Record> SplitRecords(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  std::vector<Record> records;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    RecordPair pair;
    pair.code = std::atoi(lines[i].c_str());
    pair.code_line = lines[i];
    pair.value = lines[i + 1];
    if (pair.code == 0 || records.empty()) records.emplace_back();
    records.back().push_back(std::move(pair));
  }
  return records;
}

/// The record whose handle (group code 5) is |handle|.
inline const Record& RecordWithHandle(const std::vector<Record>& records, std::string_view handle) {
  for (const Record& record : records) {
    if (record.size() > 1 && record[1].code == 5 && TrimBlanks(record[1].value) == handle) {
      return record;
    }
  }
  throw std::runtime_error("no record with handle " + std::string(handle));
}

/// The value that goes out for the first pair with |code| in [begin, end) of |record|, read
/// as a number; nothing when there is none.
inline std::optional<double> OutputNumber(const Record& record, std::int32_t code,
                                          std::size_t begin = 0,
                                          std::size_t end = static_cast<std::size_t>(-1)) {
  for (std::size_t i = begin; i < end && i < record.size(); ++i) {
    if (record[i].code == code) return ReadNumber(record[i].Output());
  }
  return std::nullopt;
}

/// The extrusion of |record| (0,0,1 when it has none).
inline Vec3 ExtrusionOf(const Record& record) {
  return {OutputNumber(record, 210).value_or(0), OutputNumber(record, 220).value_or(0),
          OutputNumber(record, 230).value_or(1)};
}

/// The pairs of |record| as they go out, "code line|value", but for those whose code is in
/// |leave_out|: what a projection must leave as it was.
inline std::vector<std::string> Lines(const Record& record,
                                      const std::set<std::int32_t>& leave_out = {}) {
  std::vector<std::string> lines;
  for (const RecordPair& pair : record) {
    if (!leave_out.count(pair.code)) {
      lines.push_back(pair.code_line + "|" + std::string(pair.Output()));
    }
  }
  return lines;
}

/// One row of a fixture's table of plan views: the drawing, the entity's handle, what must
/// become of it, and numbers (NaN where the table has "-").
struct PlanRow {
  std::string file, handle, outcome;
  std::vector<double> numbers;
};

inline std::vector<PlanRow> ReadPlanRows(const std::string& text) {
  std::vector<PlanRow> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    if (fields.size() < 3) throw std::runtime_error("short row: " + line);
    PlanRow row{fields[0], fields[1], fields[2], {}};
    for (std::size_t i = 3; i < fields.size(); ++i) {
      row.numbers.push_back(fields[i] == "-" ? std::nan("") : std::stod(fields[i]));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vantrel::testing
