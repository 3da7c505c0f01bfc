// Saving an ASCII drawing: the text read a second time in large blocks and written with every line
// ending in CR LF, the lines given by Put and the value lines that the rule replaces swapped in.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "conversion/files/input_file.h"
#include "conversion/files/output.h"
#include "conversion/value_rule.h"

namespace vantrel {

/// Writes the first |size| bytes of |file| to |out| as lines, each followed by CR LF: the lines
/// of |puts| (by position) in place of the file's, and the value line of every other pair whose
/// group code |rule| (if any) gives a text for replaced by that text. Runs of lines that stay as
/// they are and already end with CR LF go out as one span of the input. |observer|, if any, is
/// shown the pairs it asks for and told the counts at the end. Returns the number of lines
/// written, for the caller to hold against the number it counted. Throws EReadError and what
/// |out| throws.
std::int64_t SaveText(InputFile& file, std::uint64_t size, BlockWriter& out,
                      const std::map<std::int64_t, std::string>& puts, ValueRule rule,
                      PairObserver* observer);

}  // namespace vantrel
