#include "conversion/errors.h"

namespace vantrel {

EFOpenError::EFOpenError(std::string_view file_name)
    : EStreamError("Cannot open file " + std::string(file_name)) {}

EFCreateError::EFCreateError(std::string_view file_name)
    : EStreamError("Cannot create file " + std::string(file_name)) {}

EWriteError::EWriteError() : EFilerError("Stream write error") {}

EReadError::EReadError() : EFilerError("Stream read error") {}

EReadError EReadError::Changed(std::string_view file_name) {
  return EReadError("File " + std::string(file_name) + " changed while it was being collapsed");
}

EReadError EReadError::DamagedBinaryDxf(std::string_view file_name, std::uint64_t offset) {
  return EReadError("Damaged binary DXF file " + std::string(file_name) + " at byte " +
                    std::to_string(offset));
}

EStringListError::EStringListError(std::int64_t index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

// "Out of memory" fits the small-string buffer, so raising it needs no heap.
EOutOfMemory::EOutOfMemory() : EHeapException("Out of memory") {}

std::string ErrorDisplayText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace vantrel
