// What a collapse does beyond the plain rule, for the command-line tool.
#pragma once

namespace vantrel {

class CollapseReport;

struct ShapeOptions {
  /// Rewrite entities drawn with extrusion 0,0,-1 so that they keep their plan view, and project
  /// those drawn in tilted planes onto the plan.
  bool keep_shapes = false;
  /// Filled with what the collapse changed; nullptr for the plain collapse, which gathers nothing.
  CollapseReport* report = nullptr;
  /// Projected curves become lines, arcs and polylines of arcs only, whatever the drawing's
  /// version allows, for programs that read nothing else.
  bool arcs_only = false;

  bool Active() const { return keep_shapes || report != nullptr; }
};

}  // namespace vantrel
