// Writing the output: a new file that appears under its name only once it is complete, and
// never in place of an existing entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "conversion/files/output.h"

namespace vantrel {

/// Until Commit, the content lives in an unnamed or hidden temporary file in the target's
/// folder; destroying an uncommitted writer removes it.
class NewFileWriter final : public Output {
 public:
  /// Prepares the file. Throws EFCreateError when the name is taken or the folder cannot hold
  /// a new file.
  explicit NewFileWriter(std::string file_name);
  ~NewFileWriter();
  NewFileWriter(const NewFileWriter&) = delete;
  NewFileWriter& operator=(const NewFileWriter&) = delete;

  /// Appends |size| bytes. Throws EWriteError when the write fails or falls short.
  void Write(const char* data, std::size_t size) override;

  /// Gives the file its name. Throws EFCreateError when an entry of that name has appeared
  /// meanwhile, or the name cannot be made, and EWriteError when closing the file fails; the
  /// content is then discarded.
  void Commit();

 private:
  class EarlySync;  // where the system has one, moves written data to the disk while we write
  class Staging;    // where the system has them, whole aligned blocks written past its cache
  void Discard() noexcept;
  // Where the system writes past its cache (POSIX): the writes through its cache, and the
  // staged blocks' write, which falls back on the cache where the file system refuses.
  void WriteDirectWhereTaken();
  void WriteThrough(const char* data, std::size_t size);
  void WriteStaged();

  std::string file_name_;
  std::string temp_name_;       // empty for an unnamed (O_TMPFILE) file
  std::intptr_t handle_ = -1;   // a file descriptor, or a Windows HANDLE
  std::uint64_t unsynced_ = 0;  // bytes written since the last early sync was asked for
  std::unique_ptr<EarlySync> early_sync_;
  std::unique_ptr<Staging> staging_;  // while writes bypass the system's cache
};

}  // namespace vantrel
