// What a collapse does beyond the plain rule, for the command-line tool.
#pragma once

namespace vantrel {

class CollapseReport;

struct ShapeOptions {
  /// Rewrite entities drawn with extrusion 0,0,-1 so that they keep their plan view.
  bool keep_shapes = false;
  /// Filled with what the collapse changed; nullptr for the plain collapse, which gathers nothing.
  CollapseReport* report = nullptr;

  bool Active() const { return keep_shapes || report != nullptr; }
};

}  // namespace vantrel
