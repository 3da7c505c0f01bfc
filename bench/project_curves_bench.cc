// project_curves_bench DRAWING [ROUNDS]: the cost of projecting each tilted curve, corner shape
// and polyline of an ASCII drawing's ENTITIES section, per entity and per kind: each record is
// projected ROUNDS times (default 20000) from a copy, and the cost of the copy alone is taken
// off. Prints one line per kind and forms: "CIRCLE -> ELLIPSE: 12 entities, 850 ns each".
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/collapse_table.h"
#include "conversion/number_text.h"
#include "conversion/shapes/plane.h"
#include "conversion/shapes/project_curves.h"

namespace {

using vantrel::Record;

// The records of the ENTITIES section, a POLYLINE with its vertices and SEQEND.
std::vector<Record> EntitiesOf(const std::string& text) {
  // Pairs gather in the last record, and a pair of code 0 opens the next one. Outside the ENTITIES
  // section records are opened too but stay empty, until the sweep at the end drops them.
  std::vector<Record> records;
  std::istringstream in(text);
  std::string code_line, value;
  bool inside = false, polyline = false;
  while (std::getline(in, code_line) && std::getline(in, value)) {
    if (!code_line.empty() && code_line.back() == '\r') code_line.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    vantrel::RecordPair pair;
    // A code line that is no integer becomes -1, which none of the tests below match.
    pair.code = static_cast<std::int32_t>(vantrel::ReadInteger(code_line).value_or(-1));
    pair.code_line = code_line;
    pair.value = value;
    pair.ruled = vantrel::ReplacementFor(pair.code);
    const std::string_view type = vantrel::TrimBlanks(value);
    // The name of a section counts only directly after (0, SECTION), when that record holds one
    // pair. A code 2 pair later in an entity, such as the block name of an INSERT, therefore stays
    // with its entity. The SECTION record is dropped once its name has been read.
    if (pair.code == 2 && !records.empty() && records.back().size() == 1 &&
        vantrel::TrimBlanks(records.back().front().value) == "SECTION") {
      inside = type == "ENTITIES";
      records.pop_back();
      continue;
    }
    if (pair.code == 0) {
      if (type == "ENDSEC") inside = false;
      // VERTEX and SEQEND extend the open POLYLINE record, so POLYLINE, VERTEX, VERTEX, SEQEND
      // give one record. The next record of another type ends the joining.
      const bool joins = polyline && (type == "VERTEX" || type == "SEQEND");
      if (!joins) records.emplace_back();
      if (!joins) polyline = type == "POLYLINE";
      if (type == "SECTION") {
        records.back().push_back(pair);
        continue;
      }
    }
    if (inside && !records.empty()) records.back().push_back(std::move(pair));
  }
  std::erase_if(records, [](const Record& record) {
    return record.empty() || vantrel::TrimBlanks(record.front().value) == "ENDSEC" ||
           vantrel::TrimBlanks(record.front().value) == "SECTION";
  });
  return records;
}

// Components that are missing or unreadable keep the default (0, 0, 1); where a code repeats, its
// last pair counts.
vantrel::Vec3 ExtrusionOf(const Record& record) {
  vantrel::Vec3 extrusion = {0, 0, 1};
  for (const vantrel::RecordPair& pair : record) {
    if (pair.code == 210) extrusion.x = vantrel::ReadNumber(pair.value).value_or(0);
    if (pair.code == 220) extrusion.y = vantrel::ReadNumber(pair.value).value_or(0);
    if (pair.code == 230) extrusion.z = vantrel::ReadNumber(pair.value).value_or(1);
  }
  return extrusion;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: project_curves_bench DRAWING [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 20000;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<Record> entities = EntitiesOf(text);
  const vantrel::DrawingForms forms_of[] = {{}, {.r12 = false, .arcs_only = true}};
  for (const vantrel::DrawingForms& forms : forms_of) {
    struct Cost {
      int entities = 0;
      double ns = 0;
    };
    std::map<std::string, Cost> costs;
    for (const Record& entity : entities) {
      // front() needs a record with at least one pair, which EntitiesOf ensures by erasing the
      // empty ones.
      const std::string type(vantrel::TrimBlanks(entity.front().value));
      const vantrel::ProjectFunction project = vantrel::CurveProjectionFor(type);
      const std::optional<vantrel::Ocs> ocs = vantrel::OcsOf(ExtrusionOf(entity));
      if (!project || !ocs) continue;
      using Clock = std::chrono::steady_clock;
      // Both loops add to the sum and it is tested after the timing, so the compiler has a use for
      // the copies.
      std::size_t sink = 0;
      const auto copies_start = Clock::now();
      for (int i = 0; i < rounds; ++i) {
        Record copy = entity;
        sink += copy.size();
      }
      const auto copies_end = Clock::now();
      std::string became;
      for (int i = 0; i < rounds; ++i) {
        // A fresh copy lets every round start from the same pairs, whatever the projection did to
        // the last one.
        Record copy = entity;
        const vantrel::Projection projection = project(type, copy, *ocs, forms);
        sink += copy.size();
        if (i == 0) became = projection.to_type.empty() ? type : projection.to_type;
      }
      const auto end = Clock::now();
      // The second loop's time less the first's, per round: 21 ms with projection and 4 ms for
      // copies alone leave 17 ms, which over 20000 rounds is 850 ns.
      const double ns =
          std::chrono::duration<double, std::nano>((end - copies_end) - (copies_end - copies_start))
              .count() /
          rounds;
      // The pair count is part of the key, so entities of one type but different lengths get
      // separate lines.
      Cost& cost = costs[type + " -> " + became + " (" + std::to_string(entity.size()) + " pairs)"];
      ++cost.entities;
      cost.ns += ns;
      if (sink == 0) std::printf("-");
    }
    std::printf("%s\n", forms.arcs_only ? "arcs only:" : "default forms:");
    for (const auto& [kind, cost] : costs) {
      // An entry exists only once an entity was added to it, so the divisor is at least 1.
      std::printf("  %s: %d entities, %.0f ns each\n", kind.c_str(), cost.entities,
                  cost.ns / cost.entities);
    }
  }
  return 0;
}
