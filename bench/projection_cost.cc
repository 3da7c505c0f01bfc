// projection_cost DRAWING [ROUNDS]: how long projecting one tilted entity takes. Every record of
// the ASCII drawing whose type has a projection (texts, shapes, block references, hatches) and
// whose extrusion is tilted is projected ROUNDS times (default 20000), each time on a fresh copy
// of its pairs as the save holds them; the copy alone is timed too. Prints, per type, the
// records, and the nanoseconds per entity of copy and projection and of the copy alone.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/number_text.h"
#include "conversion/shapes/project_hatch.h"
#include "conversion/shapes/project_insert.h"
#include "conversion/shapes/project_text.h"

namespace {

using vantrel::Record;

std::vector<Record> Records(const std::string& text) {
  std::vector<Record> records;
  std::istringstream in(text);
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!code.empty() && code.back() == '\r') code.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    vantrel::RecordPair pair;
    pair.code = std::atoi(code.c_str());
    pair.code_line = code;
    pair.value = value;
    if (pair.code == 0 || records.empty()) records.emplace_back();
    records.back().push_back(std::move(pair));
  }
  return records;
}

vantrel::ProjectFunction ProjectionOf(std::string_view type) {
  if (auto f = vantrel::TextProjectionFor(type)) return f;
  if (auto f = vantrel::InsertProjectionFor(type)) return f;
  return vantrel::HatchProjectionFor(type);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: projection_cost DRAWING [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20000;
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  struct Entity {
    Record record;
    vantrel::Ocs ocs;
    vantrel::ProjectFunction project;
  };
  std::map<std::string, std::vector<Entity>> by_type;
  for (Record& record : Records(text.str())) {
    const std::string type(vantrel::TrimBlanks(record[0].value));
    vantrel::ProjectFunction project = ProjectionOf(type);
    if (!project) continue;
    vantrel::Vec3 extrusion{0, 0, 1};
    for (const auto& pair : record) {
      if (pair.code == 210) extrusion.x = vantrel::ReadNumber(pair.value).value_or(0);
      if (pair.code == 220) extrusion.y = vantrel::ReadNumber(pair.value).value_or(0);
      if (pair.code == 230) extrusion.z = vantrel::ReadNumber(pair.value).value_or(1);
    }
    if (vantrel::LieOf(extrusion) != vantrel::Lie::kTilted) continue;
    by_type[type].push_back({std::move(record), *vantrel::OcsOf(extrusion), project});
  }
  using Clock = std::chrono::steady_clock;
  std::printf("%-8s %8s %14s %10s\n", "type", "records", "project ns", "copy ns");
  for (const auto& [type, entities] : by_type) {
    std::size_t kept = 0;
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
      for (const Entity& entity : entities) {
        Record copy = entity.record;
        kept += entity.project(type, copy, entity.ocs, {}).result !=
                vantrel::Projection::Result::kNotKept;
      }
    }
    const auto middle = Clock::now();
    std::size_t pairs = 0;
    for (int r = 0; r < rounds; ++r) {
      for (const Entity& entity : entities) {
        Record copy = entity.record;
        pairs += copy.size();
      }
    }
    const auto end = Clock::now();
    const double count = static_cast<double>(rounds) * static_cast<double>(entities.size());
    std::printf("%-8s %8zu %14.0f %10.0f   (%zu kept, %zu pairs copied)\n", type.c_str(),
                entities.size(),
                std::chrono::duration<double, std::nano>(middle - start).count() / count,
                std::chrono::duration<double, std::nano>(end - middle).count() / count,
                kept / static_cast<std::size_t>(rounds), pairs / static_cast<std::size_t>(rounds));
  }
  return 0;
}
