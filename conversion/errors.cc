/*
 * Builds the failures' texts where they are thrown and turns a caught failure back into text for
 * its audience. Each constructor or factory fills two accounts: the full message, which the error
 * box shows, and the file, problem and system code, which the command line joins. FailureText
 * takes the failure as an exception_ptr and picks one of two helpers; each rethrows it so that its
 * catch clauses sort it by type.
 */
#include "conversion/errors.h"

#include <new>

namespace vantrel {

EFOpenError::EFOpenError(std::string_view file_name, int system_error)
    : EFOpenError(file_name, "cannot open", system_error) {}

EFOpenError::EFOpenError(std::string_view file_name, std::string problem, int system_error)
    : EStreamError("Cannot open file " + std::string(file_name), std::string(file_name),
                   std::move(problem), system_error) {}

EFOpenError EFOpenError::NoWriter(std::string_view file_name) {
  // The code 0 keeps CommandLineText from adding a system reason after the problem.
  return EFOpenError(file_name, "cannot open: no program is writing to this FIFO", 0);
}

EFCreateError::EFCreateError(std::string_view file_name, int system_error)
    : EStreamError("Cannot create file " + std::string(file_name), std::string(file_name),
                   "cannot create", system_error) {}

EWriteError::EWriteError() : EFilerError("Stream write error") {}

EWriteError::EWriteError(std::string_view file_name, int system_error)
    : EFilerError("Stream write error", std::string(file_name), "write error", system_error) {}

EReadError::EReadError() : EFilerError("Stream read error") {}

EReadError::EReadError(std::string_view file_name, int system_error)
    : EFilerError("Stream read error", std::string(file_name), "read error", system_error) {}

EReadError EReadError::Changed(std::string_view file_name) {
  return EReadError("File " + std::string(file_name) + " changed while it was being collapsed",
                    file_name, "changed while it was being collapsed");
}

EReadError EReadError::DamagedBinaryDxf(std::string_view file_name, std::uint64_t offset) {
  return EReadError(
      "Damaged binary DXF file " + std::string(file_name) + " at byte " + std::to_string(offset),
      file_name, "damaged binary DXF file at byte " + std::to_string(offset));
}

EStringListError::EStringListError(std::int64_t index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

// "Out of memory" fits the small-string buffer, so raising it needs no heap.
EOutOfMemory::EOutOfMemory() : EHeapException("Out of memory") {}

std::string ErrorDisplayText(std::string_view message) {
  std::string text(message);
  // "Cannot open file a.dxf" ends in 'f' and gains a stop; "List index out of bounds (7)" stays,
  // since ')' sorts before '.'.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

namespace {

std::string WindowText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Exception& exception) {
    return ErrorDisplayText(exception.Message());
  } catch (const std::bad_alloc&) {
    // A plain std::bad_alloc borrows EOutOfMemory's message, so both show "Out of memory.". This
    // clause must precede std::exception, its base, or what() would be shown instead.
    return ErrorDisplayText(EOutOfMemory().Message());
  } catch (const std::exception& exception) {
    return ErrorDisplayText(exception.what());
  } catch (...) {
    return {};
  }
}

std::string CommandLineText(const std::exception_ptr& failure, std::string_view file_name) {
  std::string file(file_name);
  std::string problem;
  int system_error = 0;
  try {
    // EStringListError derives from Exception, so it has to be caught first. It carries no file
    // name, which leaves the caller's |file_name| in the text.
    std::rethrow_exception(failure);
  } catch (const EStringListError&) {
    // The Collapse command reads past the last line only for a group code left without its
    // value line at the end of the drawing.
    problem = "ends with a group code that has no value line";
  } catch (const Exception& exception) {
    // The failure's own file wins over the caller's: an EFCreateError for out.dxf names out.dxf
    // even when |file_name| is the input.
    if (!exception.FileName().empty()) file = exception.FileName();
    // Failures built from a message alone, such as EOutOfMemory, have no problem text and show
    // their message.
    problem = exception.Problem().empty() ? exception.Message() : exception.Problem();
    system_error = exception.SystemError();
  } catch (const std::bad_alloc&) {
    problem = "out of memory";
  } catch (const std::exception& exception) {
    problem = exception.what();
  } catch (...) {
    problem = "unknown failure";
  }
  std::string text = file + ": " + problem;
  if (system_error != 0) text += ": " + SystemErrorText(system_error);
  return text;
}

}  // namespace

std::string FailureText(const std::exception_ptr& failure, FailureVoice voice,
                        std::string_view file_name) {
  return voice == FailureVoice::kWindow ? WindowText(failure) : CommandLineText(failure, file_name);
}

}  // namespace vantrel
