#include "conversion/shapes/projection.h"

namespace vantrel {

ProjectFunction ProjectionFor(std::string_view) { return nullptr; }

}  // namespace vantrel
