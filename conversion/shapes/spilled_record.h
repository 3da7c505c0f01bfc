// A record too large to hold in memory while the save waits for its end, kept in a scratch file
// instead: its pairs one after another as they came, read back a block of pairs at a time. Read
// in order, as a record's rewrites read it, it costs one read of each block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/files/scratch_file.h"
#include "conversion/shapes/record.h"

namespace vantrel {

/// A pair read back: views of texts that the pair keeps alive itself.
struct SpilledPair : PairView {
  std::shared_ptr<const std::string> texts;
};

class SpilledRecord {
 public:
  static constexpr std::size_t kPairsPerBlock = 4096;

  /// A record spilled to a new scratch file, read back |pairs_per_block| pairs at a time;
  /// nullptr when the system gives no scratch file.
  static std::unique_ptr<SpilledRecord> Create(std::size_t pairs_per_block = kPairsPerBlock);
  SpilledRecord(std::unique_ptr<ScratchFile> file, std::size_t pairs_per_block)
      : file_(std::move(file)), pairs_per_block_(pairs_per_block) {}

  /// Appends a copy of |pair| (its kept value left out); its rule's result must live as long as
  /// the program. Throws EWriteError.
  void Append(const PairView& pair);
  std::size_t size() const { return count_; }
  /// The pair at |index|. Throws EWriteError and EReadError.
  SpilledPair operator[](std::size_t index) const;

 private:
  struct Block {
    std::size_t number = SIZE_MAX;
    std::shared_ptr<const std::string> bytes;
    std::vector<std::size_t> starts;  // where each pair's head lies in |bytes|
  };
  const Block& Load(std::size_t number) const;

  std::unique_ptr<ScratchFile> file_;
  std::size_t pairs_per_block_;
  std::size_t count_ = 0;
  std::vector<std::uint64_t> block_starts_;  // where each block begins in the file
  mutable std::string pending_;              // appended, not yet in the file
  mutable Block blocks_[2];                  // the two read last
  mutable std::size_t last_used_ = 0;        // of the two
};

}  // namespace vantrel
