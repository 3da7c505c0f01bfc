// The failures of a conversion. Each carries the exact text the user sees; the class tree lets a
// caller catch a whole family (every stream failure, say) as one.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace vantrel {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

class EStreamError : public Exception {
  using Exception::Exception;
};
class EFilerError : public EStreamError {
  using EStreamError::EStreamError;
};

/// Thrown when an input file cannot be opened: "Cannot open file <name>".
class EFOpenError : public EStreamError {
 public:
  explicit EFOpenError(std::string_view file_name);
};

/// Thrown when an output file cannot be created: "Cannot create file <name>".
class EFCreateError : public EStreamError {
 public:
  explicit EFCreateError(std::string_view file_name);
};

/// Thrown when a write to the output falls short: "Stream write error".
class EWriteError : public EFilerError {
 public:
  EWriteError();
};

/// Thrown when reading the input fails ("Stream read error"), when the input changes while it
/// is being converted, and when a binary DXF file is damaged.
class EReadError : public EFilerError {
 public:
  EReadError();
  /// "File <name> changed while it was being collapsed"
  static EReadError Changed(std::string_view file_name);
  /// "Damaged binary DXF file <name> at byte <offset>"
  static EReadError DamagedBinaryDxf(std::string_view file_name, std::uint64_t offset);

 private:
  explicit EReadError(std::string message) : EFilerError(std::move(message)) {}
};

/// Thrown for a line position outside the list: "List index out of bounds (<index>)".
class EStringListError : public Exception {
 public:
  explicit EStringListError(std::int64_t index);
};

class EHeapException : public Exception {
  using Exception::Exception;
};

/// Thrown when memory runs out: "Out of memory".
class EOutOfMemory : public EHeapException {
 public:
  EOutOfMemory();
};

/// Returns the text an error box shows for a failure's message: a full stop is appended when the
/// text is not empty and its last byte (unsigned) sorts after '.'.
std::string ErrorDisplayText(std::string_view message);

/// Runs |work| and turns std::bad_alloc escaping from it into EOutOfMemory.
template <typename Work>
decltype(auto) TranslateOutOfMemory(Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

}  // namespace vantrel
