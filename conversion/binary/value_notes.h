// Where the values lie that a collapse replaces in a binary drawing, noted while the drawing is
// counted, so that the save can write them without walking the file's pairs again.
//
// A note is the file offset of the value's pair (its group code's first byte), as the distance
// from the previous note's, and which of a few noted group codes it has, packed into one
// variable-length number: two bytes for most values. The save reads the group code there as the
// file wrote it, which tells it where the value starts. The notes stay within a budget that grows
// with the file by 1 % of its size; a drawing that would need more keeps none, and its save walks
// the pairs instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

class ValueNotes {
 public:
  /// Notes for the values of |codes| (at most kMostCodes of them) in |size| bytes of a file,
  /// within |budget| bytes of notes.
  ValueNotes(std::span<const std::int32_t> codes, std::uint64_t size, std::size_t budget);

  static constexpr std::size_t kMostCodes = 16;

  /// The budget of the notes of a whole file of |file_size| bytes: 32 MiB and 1 % of the file.
  static std::size_t BudgetFor(std::uint64_t file_size);

  /// The place in the code list of |code|, when it is one of the noted codes.
  std::optional<std::uint8_t> Which(std::int32_t code) const;

  /// Notes a value of the |which|th code whose pair starts at |offset|, after every earlier
  /// note's. Once the budget is spent, or memory runs short, the notes are dropped, and kept()
  /// is false.
  void Add(std::uint64_t offset, std::uint8_t which);

  /// Adds other's notes of the pairs at |from| and after, which lie after all of these.
  void AddFrom(const ValueNotes& other, std::uint64_t from);

  bool kept() const { return kept_; }
  std::span<const std::int32_t> codes() const { return codes_; }
  std::size_t bytes() const { return bytes_.size(); }

  /// Reads the notes in order.
  class Reader {
   public:
    explicit Reader(const ValueNotes& notes) : notes_(notes) {}
    /// The next note, if any: its offset and its code.
    struct Note {
      std::uint64_t offset;
      std::int32_t code;
    };
    std::optional<Note> Next();

   private:
    const ValueNotes& notes_;
    std::size_t at_ = 0;
    std::uint64_t offset_ = 0;
  };

 private:
  void Drop();  // keeps no notes from now on

  std::vector<std::int32_t> codes_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t last_ = 0;
  std::size_t budget_;
  bool kept_ = true;
};

}  // namespace vantrel
