/*
 * Loading walks the whole drawing once, counts its pairs and notes a walk start at regular pair
 * intervals. Line uses those starts to reach one pair without walking from the beginning, while
 * Save streams the file through two blocks and patches doubles in place, so the output is as long
 * as the input. Both take their replacement values from NumberRule. The file is read anew each
 * time instead of being held in memory, so content that no longer fits the first walk is reported
 * as EReadError::Changed.
 */
#include "conversion/binary_drawing.h"

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <span>

#include "conversion/errors.h"
#include "conversion/group_code.h"
#include "conversion/line_reader.h"
#include "conversion/new_file.h"

namespace vantrel {
namespace {

// The number that |rule| gives the value of a pair with |code|, when it gives one that reads as
// a number. Group codes index a small table, so the rule runs once per code.
class NumberRule {
 public:
  explicit NumberRule(ValueRule rule) : rule_(rule) {}

  // A null rule replaces nothing. Codes outside 0 to 1071 have no slot in the table and are
  // computed anew on each call.
  std::optional<double> For(std::int32_t code) {
    if (!rule_) return std::nullopt;
    if (code < 0 || code >= static_cast<std::int32_t>(known_.size())) return Compute(code);
    auto slot = static_cast<std::size_t>(code);
    // Kept apart from values_ because "no number" is an answer to remember too: an empty value
    // alone could not tell it from a code not yet asked for.
    if (!known_[slot]) {
      values_[slot] = Compute(code);
      known_[slot] = true;
    }
    return values_[slot];
  }

 private:
  std::optional<double> Compute(std::int32_t code) const {
    std::optional<std::string_view> text = rule_(code);
    if (!text) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be a number: "0.0" gives 0, while "0.0 mm" leaves |end| short of the
    // text's end and gives nothing.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
  }

  ValueRule rule_;
  std::array<bool, 1072> known_{};
  std::array<std::optional<double>, 1072> values_{};
};

}  // namespace

BinaryDrawing::BinaryDrawing(InputFile& file) {
  BinaryDxfWalker walker(file.name());
  const std::size_t block_size = ReadBlockSizeFor(file.size());
  auto block = std::make_unique_for_overwrite<char[]>(block_size);
  std::uint64_t offset = 0;
  while (!walker.done()) {
    std::size_t got = file.ReadAt(offset, block.get(), block_size);
    if (got == 0) break;
    walker.Feed(block.get(), got, [&](const BinaryPair& pair) {
      // Entry n of starts_ belongs to pair n * kPairsPerStart, which lets Line find its start by
      // division.
      if (pair.index % kPairsPerStart == 0) {
        starts_.push_back(BinaryWalkStart{pair.offset, pair.index, walker.width()});
      }
    });
    offset += got;
  }
  walker.Finish();
  pairs_ = walker.pairs();
}

std::string BinaryDrawing::Line(InputFile& file, std::int64_t index, ValueRule rule) const {
  const std::int64_t wanted = index / 2;
  const BinaryWalkStart start = starts_[static_cast<std::size_t>(wanted / kPairsPerStart)];
  BinaryDxfWalker walker(file.name(), start);
  std::optional<BinaryPair> found;
  auto block = std::make_unique_for_overwrite<char[]>(std::size_t{64} << 10);
  std::uint64_t offset = start.pair == 0 ? 0 : start.offset;  // the first walks the sentinel
  while (!found && !walker.done()) {
    std::size_t got = file.ReadAt(offset, block.get(), std::size_t{64} << 10);
    if (got == 0) break;
    walker.Feed(block.get(), got, [&](const BinaryPair& pair) {
      if (pair.index == wanted) found = pair;
    });
    offset += got;
  }
  if (!found) throw EReadError::Changed(file.name());
  if (index % 2 == 0) return std::to_string(found->code);

  if (std::optional<double> value = NumberRule(rule).For(found->code);
      value && found->kind == BinaryValueKind::kDouble) {
    // The replacement takes the stored form first, so its text is made the same way as that of a
    // double read from the file.
    char bytes[8];
    binary_dxf_internal::WriteDoubleInBlock(*value, 0, 0, std::span<char>(bytes, 8));
    return BinaryValueText(found->kind, std::string_view(bytes, 8));
  }
  // Leaves out a chunk's length byte and a string's closing zero: a chunk of three bytes at 100
  // ends at 104 and yields 101 to 103.
  std::uint64_t from = found->value_offset + (found->kind == BinaryValueKind::kChunk);
  std::uint64_t to = found->end - (found->kind == BinaryValueKind::kString);
  std::string bytes(static_cast<std::size_t>(to - from), '\0');
  if (file.ReadAt(from, bytes.data(), bytes.size()) != bytes.size()) {
    throw EReadError::Changed(file.name());
  }
  return BinaryValueText(found->kind, bytes);
}

// Each block goes out only after the next one has been walked: a value that ends in the next
// block may begin in this one.
void BinaryDrawing::Save(InputFile& file, BlockWriter& out, ValueRule rule) const {
  NumberRule numbers(rule);
  BinaryDxfWalker walker(file.name());
  const std::size_t block_size = ReadBlockSizeFor(file.size());  // 64 bytes at least
  auto held = std::make_unique_for_overwrite<char[]>(block_size);
  auto current = std::make_unique_for_overwrite<char[]>(block_size);
  std::size_t held_size = 0;
  std::uint64_t held_offset = 0;
  std::uint64_t offset = 0;
  for (;;) {
    // Runs to the end of the file, not to walker.done(), so that bytes after the last pair are
    // copied as well.
    std::size_t got = file.ReadAt(offset, current.get(), block_size);
    if (got == 0) break;
    try {
      walker.Feed(current.get(), got, [&](const BinaryPair& pair) {
        if (pair.kind != BinaryValueKind::kDouble) return;
        if (std::optional<double> value = numbers.For(pair.code)) {
          // With 64-byte blocks, a double at 60 is reported while the block at 64 is walked: its
          // first four bytes go into |held|, the other four into |current|.
          if (pair.value_offset < offset) {  // it begins in the block before
            binary_dxf_internal::WriteDoubleInBlock(*value, pair.value_offset, held_offset,
                                                    std::span<char>(held.get(), held_size));
          }
          binary_dxf_internal::WriteDoubleInBlock(*value, pair.value_offset, offset,
                                                  std::span<char>(current.get(), got));
        }
      });
    } catch (const EReadError&) {
      throw EReadError::Changed(file.name());  // it was whole when loaded
    }
    // In the first round held_size is 0 and nothing goes out.
    out.Append(held.get(), held_size);
    std::swap(held, current);
    held_size = got;
    held_offset = offset;
    offset += got;
  }
  out.Append(held.get(), held_size);
  try {
    walker.Finish();
  } catch (const EReadError&) {
    throw EReadError::Changed(file.name());
  }
  // This check comes after the last block has gone to |out|, so a throw here can leave a
  // full-length output behind.
  if (walker.pairs() != pairs_) throw EReadError::Changed(file.name());
}

}  // namespace vantrel
