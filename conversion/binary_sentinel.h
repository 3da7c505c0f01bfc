// How a binary DXF file starts, which the file layer and the binary reader both look for.
#pragma once

#include <string_view>

namespace vantrel {

/// The first 22 bytes of every binary DXF file.
inline constexpr std::string_view kBinaryDxfSentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

/// True when |bytes| (a file's first bytes) start with the sentinel.
inline bool StartsWithBinaryDxfSentinel(std::string_view bytes) {
  return bytes.starts_with(kBinaryDxfSentinel);
}

}  // namespace vantrel
