// Room on the disk for data too large to hold in memory while a save goes on: a file of the
// program's own in the system's folder for temporary files, which the system removes when it is
// closed. On POSIX it has no name (or one for an instant, readable by the user alone, where the
// file system cannot make a file without one); on Windows it is opened unshared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace vantrel {

class ScratchFile {
  struct Key {};  // only Create opens one

 public:
  /// A new, empty scratch file; nullptr when the system gives none (no temporary folder, no
  /// room for a file there), which the caller must do without.
  static std::unique_ptr<ScratchFile> Create();
  ScratchFile(Key, std::intptr_t handle, std::string folder)
      : handle_(handle), folder_(std::move(folder)) {}
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  /// Appends |size| bytes at the end. Throws EWriteError, naming the temporary folder, when the
  /// write fails or falls short.
  void Append(const char* data, std::size_t size);
  /// Reads |size| bytes from |offset|, all of them within what was appended. Throws EReadError
  /// when the read fails or falls short.
  void ReadAt(std::uint64_t offset, char* data, std::size_t size) const;
  std::uint64_t size() const { return size_; }

 private:
  std::intptr_t handle_;  // a file descriptor, or a Windows HANDLE
  std::string folder_;    // for the messages
  std::uint64_t size_ = 0;
};

}  // namespace vantrel
