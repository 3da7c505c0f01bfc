// Where a save writes: an Output, which is a new file (new_file.h) or, where the bytes are
// wanted rather than a file, memory; and the BlockWriter that collects the savers' many small
// pieces into large writes to it.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/small_copy.h"

namespace vantrel {

class Output {
 public:
  /// Appends |size| bytes. Throws EWriteError when they cannot be written.
  virtual void Write(const char* data, std::size_t size) = 0;
  /// Appends the first |size| bytes of |block|, a buffer of |capacity| bytes. An Output that
  /// writes later may keep the buffer instead of a copy, and put another buffer of at least
  /// |capacity| bytes in its place.
  virtual void WriteBlock(std::unique_ptr<char[]>& block, std::size_t size,
                          std::size_t /*capacity*/) {
    Write(block.get(), size);
  }
  /// Whether Restart may be called.
  virtual bool CanRestart() const { return false; }
  /// Drops everything written so far.
  virtual void Restart() {}

 protected:
  Output() = default;
  ~Output() = default;
  Output(const Output&) = default;
  Output& operator=(const Output&) = default;
};

/// Output kept in a string.
class MemoryOutput final : public Output {
 public:
  void Write(const char* data, std::size_t size) override { bytes_.append(data, size); }
  bool CanRestart() const override { return true; }
  void Restart() override { bytes_.clear(); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

/// Collects output into large blocks for an Output.
class BlockWriter {
 public:
  /// Collects into blocks of 512 KiB, or of |expected_size| bytes when that is less.
  BlockWriter(Output& out, std::size_t expected_size);
  void Append(const char* data, std::size_t size) {
    if (size <= capacity_ - used_) {
      CopyBytes(block_.get() + used_, data, size);
      used_ += size;
    } else {
      AppendSlow(data, size);
    }
  }
  /// Appends |line| and CR LF.
  void AppendLine(std::string_view line) {
    if (line.size() + 2 <= capacity_ - used_) {
      char* at = block_.get() + used_;
      CopyBytes(at, line.data(), line.size());
      at[line.size()] = '\r';
      at[line.size() + 1] = '\n';
      used_ += line.size() + 2;
    } else {
      Append(line.data(), line.size());
      Append("\r\n", 2);
    }
  }
  /// Writes what is still held. Throws EWriteError.
  void Flush() {
    if (used_ != 0) WriteHeld();
  }

 private:
  // Small enough to stay in the processor's cache between our copy into it and the kernel's
  // copy out of it: saving a 1 GiB drawing took 0.41 s with 512 KiB blocks, 1.3 s with 4 MiB.
  static constexpr std::size_t kBlockSize = std::size_t{512} << 10;
  void AppendSlow(const char* data, std::size_t size);
  void WriteHeld();

  Output& out_;
  std::size_t capacity_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

}  // namespace vantrel
