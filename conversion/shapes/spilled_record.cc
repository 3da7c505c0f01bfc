/*
 * Packs appended pairs end to end into a pending buffer that spills to the scratch file, and
 * remembers only where each block of pairs begins. Reading by index loads the whole block into one
 * of two cached slots and unpacks the pair from there. Appending and reading may alternate, since
 * a read first writes out what is pending.
 */
#include "conversion/shapes/spilled_record.h"

#include "conversion/shapes/packed_pair.h"

namespace vantrel {
namespace {

// What is appended gathers in memory up to this much before it goes to the file.
constexpr std::size_t kPendingBytes = std::size_t{1} << 20;

}  // namespace

std::unique_ptr<SpilledRecord> SpilledRecord::Create(std::size_t pairs_per_block) {
  std::unique_ptr<ScratchFile> file = ScratchFile::Create();
  if (!file) return nullptr;
  return std::make_unique<SpilledRecord>(std::move(file), pairs_per_block);
}

void SpilledRecord::Append(const PairView& pair) {
  // The offset counts pending bytes too, so it stays right once they reach the file.
  if (count_ % pairs_per_block_ == 0) block_starts_.push_back(file_->size() + pending_.size());
  // A block read before, while it was the last, lacks this pair.
  for (Block& block : blocks_) {
    if (block.number == block_starts_.size() - 1) block.number = SIZE_MAX;
  }
  AppendPacked(pending_, pair);
  ++count_;
  if (pending_.size() >= kPendingBytes) {
    file_->Append(pending_.data(), pending_.size());
    pending_.clear();
  }
}

const SpilledRecord::Block& SpilledRecord::Load(std::size_t number) const {
  for (std::size_t slot = 0; slot < 2; ++slot) {
    if (blocks_[slot].number != number) continue;
    last_used_ = slot;
    return blocks_[slot];
  }
  if (!pending_.empty()) {
    file_->Append(pending_.data(), pending_.size());
    pending_.clear();
  }
  const std::uint64_t begin = block_starts_[number];
  // The last block has no successor, so it ends at the file's end, which is complete only after
  // the flush above.
  const std::uint64_t end =
      number + 1 < block_starts_.size() ? block_starts_[number + 1] : file_->size();
  // A fresh buffer each time, because pairs handed out earlier may still share the old one.
  auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(end - begin), '\0');
  file_->ReadAt(begin, bytes->data(), bytes->size());

  last_used_ = 1 - last_used_;
  Block& block = blocks_[last_used_];
  block.number = number;
  block.starts.clear();
  // Packed sizes vary, so each head must be read to find the next.
  for (std::size_t at = 0; at < bytes->size();
       at += PackedHeadAt(bytes->data() + at).PackedSize()) {
    block.starts.push_back(at);
  }
  block.bytes = std::move(bytes);
  return block;
}

SpilledPair SpilledRecord::operator[](std::size_t index) const {
  // With 4096 pairs per block, index 5000 is entry 904 of block 1.
  const Block& block = Load(index / pairs_per_block_);
  SpilledPair pair;
  static_cast<PairView&>(pair) =
      UnpackedAt(block.bytes->data() + block.starts[index % pairs_per_block_]);
  pair.texts = block.bytes;
  return pair;
}

}  // namespace vantrel
