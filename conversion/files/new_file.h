// Writing the output: a new file that appears under its name only once it is complete, and
// never in place of an existing entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace vantrel {

/// Until Commit, the content lives in an unnamed or hidden temporary file in the target's
/// folder; destroying an uncommitted writer removes it.
class NewFileWriter {
 public:
  /// Prepares the file. Throws EFCreateError when the name is taken or the folder cannot hold
  /// a new file.
  explicit NewFileWriter(std::string file_name);
  ~NewFileWriter();
  NewFileWriter(const NewFileWriter&) = delete;
  NewFileWriter& operator=(const NewFileWriter&) = delete;

  /// Appends |size| bytes. Throws EWriteError when the write fails or falls short.
  void Write(const char* data, std::size_t size);

  /// Gives the file its name. Throws EFCreateError when an entry of that name has appeared
  /// meanwhile, or the name cannot be made, and EWriteError when closing the file fails; the
  /// content is then discarded.
  void Commit();

 private:
  class EarlySync;  // where the system has one, moves written data to the disk while we write
  void Discard() noexcept;

  std::string file_name_;
  std::string temp_name_;       // empty for an unnamed (O_TMPFILE) file
  std::intptr_t handle_ = -1;   // a file descriptor, or a Windows HANDLE
  std::uint64_t unsynced_ = 0;  // bytes written since the last early sync was asked for
  std::unique_ptr<EarlySync> early_sync_;
};

/// Collects output into large blocks for a NewFileWriter.
class BlockWriter {
 public:
  /// Collects into blocks of 512 KiB, or of |expected_size| bytes when that is less.
  BlockWriter(NewFileWriter& file, std::size_t expected_size);
  void Append(const char* data, std::size_t size) {
    if (size <= capacity_ - used_) {
      std::memcpy(block_.get() + used_, data, size);
      used_ += size;
    } else {
      AppendSlow(data, size);
    }
  }
  /// Writes what is still held. Throws EWriteError.
  void Flush();

 private:
  // Small enough to stay in the processor's cache between our copy into it and the kernel's
  // copy out of it: saving a 1 GiB drawing took 0.41 s with 512 KiB blocks, 1.3 s with 4 MiB.
  static constexpr std::size_t kBlockSize = std::size_t{512} << 10;
  void AppendSlow(const char* data, std::size_t size);

  NewFileWriter& file_;
  std::size_t capacity_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

}  // namespace vantrel
