#include "conversion/binary/value_notes.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace vantrel {
namespace {

constexpr std::size_t kCodeBits = 4;  // room for kMostCodes
static_assert(ValueNotes::kMostCodes <= std::size_t{1} << kCodeBits);

constexpr std::uint64_t kFixedBudget = std::uint64_t{32} << 20;

}  // namespace

ValueNotes::ValueNotes(std::span<const std::int32_t> codes, std::uint64_t size, std::size_t budget)
    : codes_(codes.begin(), codes.end()), budget_(budget) {
  if (codes_.size() > kMostCodes) throw std::invalid_argument("ValueNotes: too many codes");
  // A note takes two bytes at least, and values lie ten bytes apart at least: the notes never
  // need more than a fifth of the bytes. The room is only reserved; pages count once written.
  // The notes only spare the save a walk: where memory is short, there are none.
  try {
    bytes_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(budget_, size / 4 + 16)));
  } catch (const std::bad_alloc&) {
    Drop();
  }
}

void ValueNotes::Drop() {
  kept_ = false;
  std::vector<std::uint8_t>().swap(bytes_);
}

std::size_t ValueNotes::BudgetFor(std::uint64_t file_size) {
  return static_cast<std::size_t>(kFixedBudget + file_size / 100);
}

std::optional<std::uint8_t> ValueNotes::Which(std::int32_t code) const {
  auto found = std::find(codes_.begin(), codes_.end(), code);
  if (found == codes_.end()) return std::nullopt;
  return static_cast<std::uint8_t>(found - codes_.begin());
}

void ValueNotes::Add(std::uint64_t offset, std::uint8_t which) {
  if (!kept_) return;
  std::uint64_t number = ((offset - last_) << kCodeBits) | which;
  last_ = offset;
  try {
    do {
      const auto low = static_cast<std::uint8_t>(number & 0x7f);
      number >>= 7;
      bytes_.push_back(number != 0 ? static_cast<std::uint8_t>(low | 0x80) : low);
    } while (number != 0);
  } catch (const std::bad_alloc&) {
    Drop();  // as when over the budget: the save walks the pairs instead
  }
  if (bytes_.size() > budget_) Drop();
}

void ValueNotes::AddFrom(const ValueNotes& other, std::uint64_t from) {
  if (!other.kept()) {  // those notes are incomplete, so these would be
    Drop();
    return;
  }
  Reader reader(other);
  while (std::optional<Reader::Note> note = reader.Next()) {
    if (note->offset < from) continue;
    std::optional<std::uint8_t> which = Which(note->code);
    if (!which) throw std::invalid_argument("ValueNotes: a code not noted here");
    Add(note->offset, *which);
  }
}

std::optional<ValueNotes::Reader::Note> ValueNotes::Reader::Next() {
  const std::vector<std::uint8_t>& bytes = notes_.bytes_;
  if (at_ >= bytes.size()) return std::nullopt;
  std::uint64_t number = 0;
  for (unsigned shift = 0;; shift += 7) {
    const std::uint8_t byte = bytes[at_++];
    number |= std::uint64_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) break;
  }
  offset_ += number >> kCodeBits;
  return Note{offset_, notes_.codes_[number & ((1u << kCodeBits) - 1)]};
}

}  // namespace vantrel
