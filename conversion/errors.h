// The failures of a conversion. Each carries the exact text the desktop program shows and, for
// the command-line tool, the file it concerns, a short account of what went wrong and the
// system's error code; the class tree lets a caller catch a whole family (every stream failure,
// say) as one.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace vantrel {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  /// |problem| says what went wrong with |file_name| in the tool's words ("cannot open");
  /// |system_error| is the system's error code behind it, 0 when there is none.
  Exception(std::string message, std::string file_name, std::string problem, int system_error)
      : message_(std::move(message)),
        file_name_(std::move(file_name)),
        problem_(std::move(problem)),
        system_error_(system_error) {}
  const char* what() const noexcept override { return message_.c_str(); }
  /// The fixed text the desktop program shows.
  const std::string& Message() const noexcept { return message_; }
  /// The file the failure concerns; empty when the failure does not know it.
  const std::string& FileName() const noexcept { return file_name_; }
  /// What went wrong, in a few lower-case words; empty when the message says it best.
  const std::string& Problem() const noexcept { return problem_; }
  /// The system's error code (errno; a Windows error code there), 0 when there is none.
  int SystemError() const noexcept { return system_error_; }

 private:
  std::string message_;
  std::string file_name_;
  std::string problem_;
  int system_error_ = 0;
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EFilerError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

/// Thrown when an input file cannot be opened: "Cannot open file <name>".
class EFOpenError : public EStreamError {
 public:
  explicit EFOpenError(std::string_view file_name, int system_error = 0);
  /// A FIFO that no program writes to.
  static EFOpenError NoWriter(std::string_view file_name);

 private:
  EFOpenError(std::string_view file_name, std::string problem, int system_error);
};

/// Thrown when an output file cannot be created: "Cannot create file <name>".
class EFCreateError : public EStreamError {
 public:
  explicit EFCreateError(std::string_view file_name, int system_error = 0);
};

/// Thrown when a write to the output falls short, or its data cannot be made durable:
/// "Stream write error".
class EWriteError : public EFilerError {
 public:
  EWriteError();
  EWriteError(std::string_view file_name, int system_error);
};

/// Thrown when reading the input fails ("Stream read error"), when the input changes while it
/// is being converted, and when a binary DXF file is damaged.
class EReadError : public EFilerError {
 public:
  EReadError();
  EReadError(std::string_view file_name, int system_error);
  /// "File <name> changed while it was being collapsed"
  static EReadError Changed(std::string_view file_name);
  /// "Damaged binary DXF file <name> at byte <offset>"
  static EReadError DamagedBinaryDxf(std::string_view file_name, std::uint64_t offset);

 private:
  EReadError(std::string message, std::string_view file_name, std::string problem)
      : EFilerError(std::move(message), std::string(file_name), std::move(problem), 0) {}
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

/// Returns the system's text for an error code from SystemError() ("No space left on device").
std::string SystemErrorText(int system_error);

/// Who a failure's text is for.
enum class FailureVoice {
  kWindow,       // the desktop program's error box: the fixed message, with ErrorDisplayText's rule
  kCommandLine,  // a tool: "<file>: <problem>[: <system's reason>]"
};

/// Returns the text that shows the failure |failure| of a Collapse command: an Exception, a
/// std::bad_alloc (shown as EOutOfMemory), another std::exception or anything else. For the
/// command line, |file_name| is named when the failure itself names no file (the input is the
/// usual choice).
std::string FailureText(const std::exception_ptr& failure, FailureVoice voice,
                        std::string_view file_name = {});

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
