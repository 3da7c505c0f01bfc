// The drawing being converted, as a file open for reading. It stays open from the load to the
// end of the save: the file is read twice (once to count its lines, once to write the collapsed
// copy), and CheckUnchanged makes sure both reads saw the same file. A drawing given as bytes
// (WithContents) is read from memory in the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel {

class InputFile {
  struct Unopened {};  // an input that WithContents fills

 public:
  explicit InputFile(Unopened) {}
  /// Opens |file_name| for reading; the name is used as given. Throws EFOpenError when it cannot
  /// be opened (missing, a folder, no permission, held open for writing elsewhere), and when it
  /// is a FIFO that no program opens for writing within two seconds. A pipe or device, which
  /// cannot be read twice, is first copied into an unnamed temporary file, up to its end or its
  /// first zero byte (which ends a drawing's text) unless it starts as binary DXF; EReadError
  /// when that copy fails. The failures carry the system's error code.
  explicit InputFile(std::string file_name);
  /// An input that holds a copy of |contents| in memory, called |name| in messages. Nothing
  /// else can change it, so CheckUnchanged always passes.
  static std::unique_ptr<InputFile> WithContents(std::string name, std::string_view contents);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& name() const { return name_; }

  /// The file's size when it was opened.
  std::uint64_t size() const { return opened_.size; }

  /// Reads up to |size| bytes from |offset| into |data| and returns how many were read: fewer
  /// only where the file ends. Throws EReadError when the read fails.
  std::size_t ReadAt(std::uint64_t offset, char* data, std::size_t size);

  /// Throws EReadError ("File <name> changed while it was being collapsed") when the file no
  /// longer has the size and modification time it had when opened, or when its name now
  /// denotes another file.
  void CheckUnchanged() const;

 private:
  // What identifies the file's state: which file it is, its size and its last change.
  struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp StampOfHandle() const;
  // ReadAt and CheckUnchanged for an input opened as a file: one of each per platform.
  std::size_t ReadFromHandle(std::uint64_t offset, char* data, std::size_t size);
  void CheckHandleUnchanged() const;

  std::string name_;
  std::intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
  bool spooled_ = false;       // handle_ is a temporary copy of a pipe or device
  Stamp opened_;
  bool in_memory_ = false;  // made by WithContents: the bytes are contents_, there is no handle
  std::string contents_;
};

}  // namespace vantrel
