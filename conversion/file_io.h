// The only place where the program reads or writes the contents of a file.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "conversion/pod_array.h"

namespace vantrel {

/// Number of zero bytes that follow the text of a FileText, so that scanners may read whole
/// blocks past its end.
inline constexpr std::size_t kTextPadding = 64;

struct FileText {
  PodArray<char> bytes;  // size() == text size + kTextPadding; the padding is zero
  std::size_t size = 0;
};

/// Reads the whole named file: up to the size it has when opened, or to its end if it shrinks
/// meanwhile. Throws EFOpenError when the file cannot be opened (missing, a folder, no
/// permission) and EReadError when a read fails.
FileText ReadWholeFile(const std::string& file_name);

/// Writes a new file that appears under its name only once it is complete, and never replaces an
/// existing entry. Until Commit, the content lives in an unnamed or hidden temporary file in the
/// target's folder; destroying an uncommitted writer removes it.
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
  /// meanwhile, or the name cannot be made; the content is then discarded.
  void Commit();

 private:
  void Discard() noexcept;

  std::string file_name_;
  std::string temp_name_;  // empty for an unnamed (O_TMPFILE) file
  int fd_ = -1;
};

/// Collects output into large blocks for a NewFileWriter.
class BlockWriter {
 public:
  /// Collects into blocks of at most 512 KiB, or of |expected_size| bytes when that is less.
  BlockWriter(NewFileWriter& file, std::size_t expected_size);
  void Append(const char* data, std::size_t size) {
    if (size <= block_.size() - used_) {
      std::memcpy(block_.data() + used_, data, size);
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
  PodArray<char> block_;
  std::size_t used_ = 0;
};

}  // namespace vantrel
