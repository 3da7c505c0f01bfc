/*
 * Turns the counts and entity lists of collapse reports into two forms: lines of text for people
 * and a JSON document for programs. Both forms read the same table of value groups and the same
 * helpers for an entity's kind and outcome, so their wording stays in step. The text form returns
 * its lines to the caller, while the JSON form collects text in a buffer and hands it on in pieces
 * through a callback. Nothing here opens a file or keeps state between calls.
 */
#include "cli/report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "conversion/number_text.h"

namespace vantrel::cli {
namespace {

struct GroupName {
  ValueGroup group;
  const char* key;    // in JSON
  const char* codes;  // the group codes
  const char* text;   // in the text report
};

// The order here is the order of the groups in both reports. The keys and codes go into the JSON
// unescaped, so they must hold no quotes, backslashes or control characters.
constexpr GroupName kGroups[] = {
    {ValueGroup::kZ, "z", "30-37", "Z coordinates (30-37)"},
    {ValueGroup::kElevation, "elevation", "38", "elevations (38)"},
    {ValueGroup::kThickness, "thickness", "39", "thicknesses (39)"},
    {ValueGroup::kExtrusion, "extrusion", "210,220,230", "extrusions (210, 220, 230)"},
};

// A distance or direction for people: six significant digits.
std::string Short(double value) {
  // Room to spare: the longest finite result, such as -1.23457e-308, takes 13 characters and the
  // final zero. 0.70710678 comes out as 0.707107.
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// A number for JSON, which has no NaN: an unreadable direction is null.
std::string JsonNumber(double value) {
  // Infinities become null too, as JSON has no way to write them either.
  return std::isfinite(value) ? FormatNumber(value) : std::string("null");
}

const char* KindName(OffPlaneEntity::Kind kind) {
  return kind == OffPlaneEntity::Kind::kMirrored ? "mirrored" : "tilted";
}

// What became of an entity: "kept", "projected" (onto the plan, exactly), "approximated" (by
// arcs) or "not kept".
std::string Outcome(const OffPlaneEntity& entity) {
  // The order of the tests matters: an entity that was projected but not kept reads "not kept",
  // and the approximated flag counts only for one that was projected.
  if (!entity.kept) return "not kept";
  if (!entity.projected) return "kept";
  return entity.approximated ? "approximated" : "projected";
}

// With the plain rule, a mirrored LINE that is not kept gives, for instance, "LINE handle 2F layer
// 0: extrusion 0,0,-1, mirrored; moves 12.5 under the plain rule". An empty handle is left out,
// but an empty layer is named "(none)".
std::string EntityLine(const OffPlaneEntity& entity, const CollapseReport& report) {
  const bool keep_shapes = report.keep_shapes;
  std::string line = entity.type;
  if (!entity.handle.empty()) line += " handle " + entity.handle;
  line += " layer " + (entity.layer.empty() ? std::string("(none)") : entity.layer) +
          ": extrusion " + Short(entity.extrusion[0]) + "," + Short(entity.extrusion[1]) + "," +
          Short(entity.extrusion[2]) + ", " + KindName(entity.kind);
  // Under the plain rule an entity can still count as kept, and then its outcome is told instead
  // of a distance. One that is neither kept nor has a distance ends after its kind.
  if (keep_shapes || entity.kept) {
    line += "; " + Outcome(entity);
    if (entity.became)
      line += ": " + entity.type + " → " + std::string(report.TextOf(entity.became));
    if (entity.reason) line += ": " + std::string(report.TextOf(entity.reason));
  } else if (entity.moves) {
    line += "; moves " + Short(*entity.moves) + " under the plain rule";
  }
  return line;
}

// Appends |text| as a JSON string. Text that is not UTF-8 is taken as Latin-1, byte by byte.
void AppendJsonString(std::string& json, const std::string& text) {
  // Gives the length of the multi-byte sequence that starts at |i|, or 0 when the bytes there do
  // not form one.
  auto utf8_length = [&text](std::size_t i) -> std::size_t {
    auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    // Continuation bytes (0x80 to 0xBF) and 0xC0 and 0xC1 cannot start a sequence and give 0.
    // Bytes from 0xF5 up fall into the 3 of this chain, so the next line has to turn them away by
    // value.
    std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (c >= 0xF5 || length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
  };
  json += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    char escaped[8];
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else if (c < 0x80) {
      json += static_cast<char>(c);
    } else if (std::size_t length = utf8_length(i)) {
      json.append(text, i, length);
      // The loop's own step passes the last byte of the sequence.
      i += length - 1;
    } else {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    }
  }
  json += '"';
}

}  // namespace

// The heading is there even for an empty report, so a caller may take the first line without a
// check. |listed| limits the entities named, not those counted.
std::vector<std::string> ReportLines(const std::string& input, const CollapseReport& report,
                                     std::size_t listed) {
  std::vector<std::string> lines;
  lines.push_back(input + ": report" + (report.keep_shapes ? " (shapes kept)" : ""));
  for (const GroupName& group : kGroups) {
    const ValueCounts& counts = report[group.group];
    lines.push_back("  " + std::string(group.text) + ": " + std::to_string(counts.rewritten) +
                    " rewritten, " + std::to_string(counts.changed) + " changed");
  }
  const std::int64_t mirrored = report.Count(OffPlaneEntity::Kind::kMirrored);
  const std::int64_t tilted = report.Count(OffPlaneEntity::Kind::kTilted);
  std::string summary =
      "  entities with an extrusion other than 0,0,1: " + std::to_string(mirrored) + " mirrored, " +
      std::to_string(tilted) + " tilted";
  if (report.keep_shapes) summary += "; " + std::to_string(report.NotKept()) + " not kept";
  lines.push_back(summary);
  for (std::size_t i = 0; i < report.entities.size() && i < listed; ++i) {
    lines.push_back("    " + EntityLine(report.entities[i], report));
  }
  // The remainder is taken from the full count, since the report may hold fewer entities than it
  // counted. With 25 off the plane and 20 shown, the last line says "and 5 more".
  const auto shown = static_cast<std::int64_t>(std::min(report.entities.size(), listed));
  if (report.OffPlane() > shown) {
    lines.push_back("    and " + std::to_string(report.OffPlane() - shown) +
                    " more (--report=FILE lists them all)");
  }
  return lines;
}

// |write| gets the pieces in order and is called at least once; they make a whole document only
// when joined. An exception it throws passes to the caller and leaves the document cut short.
void WriteReportJson(const std::vector<DrawingReport>& drawings,
                     const std::function<void(std::string_view)>& write) {
  // Written a piece at a time: a drawing may have hundreds of thousands of entities to list.
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  std::string json = "{\n  \"drawings\": [";
  for (std::size_t d = 0; d < drawings.size(); ++d) {
    const DrawingReport& drawing = drawings[d];
    const CollapseReport& report = drawing.report;
    json += d == 0 ? "\n    {\n" : ",\n    {\n";
    json += "      \"input\": ";
    AppendJsonString(json, drawing.input);
    json += ",\n      \"output\": ";
    AppendJsonString(json, drawing.output);
    json += ",\n      \"exit_status\": " + std::to_string(drawing.exit_status);
    json += ",\n      \"collapsed\": " + std::string(drawing.collapsed ? "true" : "false");
    // A drawing that was not collapsed has no results to tell, so its object ends after the four
    // members above.
    if (drawing.collapsed) {
      json += ",\n      \"keep_shapes\": " + std::string(report.keep_shapes ? "true" : "false");
      json += ",\n      \"groups\": {";
      for (std::size_t g = 0; g < std::size(kGroups); ++g) {
        const ValueCounts& counts = report[kGroups[g].group];
        json += std::string(g == 0 ? "\n" : ",\n") + "        \"" + kGroups[g].key +
                "\": {\"codes\": \"" + kGroups[g].codes +
                "\", \"rewritten\": " + std::to_string(counts.rewritten) +
                ", \"changed\": " + std::to_string(counts.changed) + "}";
      }
      json +=
          "\n      },\n      \"mirrored\": " +
          std::to_string(report.Count(OffPlaneEntity::Kind::kMirrored)) +
          ",\n      \"tilted\": " + std::to_string(report.Count(OffPlaneEntity::Kind::kTilted)) +
          ",\n      \"not_kept\": " + std::to_string(report.NotKept()) + ",\n      \"entities\": [";
      for (std::size_t i = 0; i < report.entities.size(); ++i) {
        const OffPlaneEntity& entity = report.entities[i];
        json += i == 0 ? "\n        {\"type\": " : ",\n        {\"type\": ";
        AppendJsonString(json, entity.type);
        json += ", \"handle\": ";
        AppendJsonString(json, entity.handle);
        json += ", \"layer\": ";
        AppendJsonString(json, entity.layer);
        json += ", \"extrusion\": [" + JsonNumber(entity.extrusion[0]) + ", " +
                JsonNumber(entity.extrusion[1]) + ", " + JsonNumber(entity.extrusion[2]) +
                "], \"class\": \"" + KindName(entity.kind) + "\"";
        // A distance that is not known is left out rather than written as null, so readers must
        // expect the member to be missing.
        if (entity.moves) json += ", \"moves\": " + JsonNumber(*entity.moves);
        json += ", \"kept\": " + std::string(entity.kept ? "true" : "false");
        if (report.keep_shapes) json += ", \"outcome\": \"" + Outcome(entity) + "\"";
        if (entity.became) {
          json += ", \"became\": ";
          AppendJsonString(json, std::string(report.TextOf(entity.became)));
        }
        if (entity.reason) {
          json += ", \"reason\": ";
          AppendJsonString(json, std::string(report.TextOf(entity.reason)));
        }
        json += "}";
        // Tested after a whole entity, so a piece can run past 64 KiB by part of one. Commas
        // depend on the index and not on the buffer, so emptying it here does not disturb them.
        if (json.size() >= kPiece) {
          write(json);
          json.clear();
        }
      }
      json += report.entities.empty() ? "]" : "\n      ]";
    }
    json += "\n    }";
  }
  json += drawings.empty() ? "]\n}\n" : "\n  ]\n}\n";
  write(json);
}

}  // namespace vantrel::cli
