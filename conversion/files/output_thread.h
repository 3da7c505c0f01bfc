// An Output that writes on a thread of its own: the caller's Write copies the bytes and returns,
// so that the scan of a drawing goes on while the system copies the last blocks into the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/files/output.h"
#include "conversion/work_thread.h"

namespace vantrel {

/// A save's threads (this and the record stage's) are for drawings of this size and larger; on
/// a smaller one a thread's start costs more than it saves.
inline constexpr std::uint64_t kThreadedSaveBytes = std::uint64_t{1} << 20;

class OutputThread final : public Output {
 public:
  /// Writes to |out| on a new thread. Throws std::system_error when the system gives no thread.
  /// Destroyed unfinished, it drops what it has not written.
  explicit OutputThread(Output& out);

  /// Copies |size| bytes for the thread to write; waits while it is several blocks behind.
  /// Rethrows what |out| threw on the thread, once the thread met it.
  void Write(const char* data, std::size_t size) override;
  /// The same, keeping |block| for the thread to write instead of a copy.
  void WriteBlock(std::unique_ptr<char[]>& block, std::size_t size, std::size_t capacity) override;
  /// Waits until everything is written and ends the thread; rethrows what |out| threw.
  void Finish();

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
  };

  // Hands |block| to the thread, and gives a written one of at least |capacity| bytes back (a
  // new one when none is free).
  Block HandOver(Block block, std::size_t capacity);

  Output& out_;
  Block block_;               // being filled by Write
  WorkThread<Block> thread_;  // last: it starts once the rest is ready, and stops first
};

}  // namespace vantrel
