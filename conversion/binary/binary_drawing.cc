#include "conversion/binary/binary_drawing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

#include "conversion/binary/binary_count.h"
#include "conversion/errors.h"
#include "conversion/files/output.h"
#include "conversion/group_code.h"
#include "conversion/number_text.h"
#include "conversion/read_progress.h"
#include "conversion/shapes/record_saver.h"
#include "conversion/shapes/stage_thread.h"
#include "conversion/text/line_reader.h"

namespace vantrel {
namespace {

// A save's walk over a file that was whole when it was loaded: any damage it meets, and any
// other number of pairs, means that the file changed since.
class Rewalk {
 public:
  Rewalk(const InputFile& file, std::int64_t pairs)
      : name_(file.name()), walker_(file.name()), pairs_(pairs) {}

  template <typename OnPair>
  void Feed(const char* data, std::size_t size, OnPair&& on_pair) {
    ChangedIfDamaged([&] { walker_.Feed(data, size, on_pair); });
  }

  void Finish() const {
    ChangedIfDamaged([&] { walker_.Finish(); });
    if (walker_.pairs() != pairs_) throw EReadError::Changed(name_);
  }

  BinaryCodeWidth width() const { return walker_.width(); }

 private:
  template <typename Work>
  void ChangedIfDamaged(Work&& work) const {
    try {
      work();
    } catch (const EReadError&) {
      throw EReadError::Changed(name_);
    }
  }

  std::string name_;
  BinaryDxfWalker walker_;
  std::int64_t pairs_;
};

// The codes of the doubles that the collapse replaces: those whose values the count notes.
std::vector<std::int32_t> CollapsedCodes() {
  std::vector<std::int32_t> codes;
  for (std::int32_t code = 0; code <= kLastTabledCode; ++code) {
    if (BinaryValueKindOf(code) == BinaryValueKind::kDouble && BinaryCollapseValue(code)) {
      codes.push_back(code);
    }
  }
  return codes;
}

}  // namespace

// The number that |rule| gives the value of a pair with |code|, when it gives one that reads as
// a number. The rule runs once for each code of the kind table, up front, so that a save asks a
// table for each pair.
class BinaryDrawing::NumberRule {
 public:
  explicit NumberRule(ValueRule rule) : rule_(rule) {
    if (!rule_) return;
    for (std::size_t code = 0; code < values_.size(); ++code) {
      values_[code] = Compute(static_cast<std::int32_t>(code));
    }
  }

  std::optional<double> For(std::int32_t code) const {
    if (code >= 0 && code < static_cast<std::int32_t>(values_.size())) {
      return values_[static_cast<std::size_t>(code)];
    }
    return Compute(code);
  }

 private:
  std::optional<double> Compute(std::int32_t code) const {
    if (!rule_) return std::nullopt;
    std::optional<std::string_view> text = rule_(code);
    if (!text) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
  }

  ValueRule rule_;
  std::array<std::optional<double>, kLastTabledCode + 1> values_{};
};

namespace {

// Appends |value| as |size| little-endian bytes.
void AppendLittleEndian(std::string& bytes, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

// |text| (an ASCII file's form of a value) in the binary form of |kind|.
std::string EncodeValue(BinaryValueKind kind, std::string_view text) {
  std::string bytes;
  auto integer = [text]() {
    std::optional<std::int64_t> value = ReadInteger(text);
    if (!value) throw std::logic_error("binary drawing: no integer to write: " + std::string(text));
    return static_cast<std::uint64_t>(*value);
  };
  switch (kind) {
    case BinaryValueKind::kDouble: {
      std::optional<double> value = ReadNumber(text);
      if (!value)
        throw std::logic_error("binary drawing: no number to write: " + std::string(text));
      AppendLittleEndian(bytes, std::bit_cast<std::uint64_t>(*value), 8);
      break;
    }
    case BinaryValueKind::kInt16:
    case BinaryValueKind::kInt32:
    case BinaryValueKind::kInt64:
    case BinaryValueKind::kByte:
      AppendLittleEndian(bytes, integer(), kFixedValueSize[static_cast<std::size_t>(kind)]);
      break;
    case BinaryValueKind::kChunk:
    case BinaryValueKind::kString:
      // Neither the rule nor the shape keeping writes these; a string goes out as its bytes.
      if (kind == BinaryValueKind::kChunk) {
        throw std::logic_error("binary drawing: a chunk is never rewritten");
      }
      bytes.append(text);
      bytes += '\0';
      break;
  }
  return bytes;
}

// Writes pairs in a binary drawing's form: a pair as read goes out as its bytes; one with a new
// value keeps its group code's bytes and gets the value encoded anew; an added pair is written
// whole in the file's form of group codes.
class BinaryPairWriter : public PairWriter {
 public:
  explicit BinaryPairWriter(BlockWriter& out) : out_(out) {}

  void SetWidth(BinaryCodeWidth width) { width_ = width; }

  using PairWriter::Write;
  void Write(const PairView& pair) override {
    if (!pair.kept && !pair.ruled && !pair.raw.empty()) {
      out_.Append(pair.raw.data(), pair.raw.size());
      return;
    }
    std::string bytes;
    if (!pair.raw.empty()) {
      const bool escaped = width_ == BinaryCodeWidth::kOneByte &&
                           static_cast<unsigned char>(pair.raw.front()) == 255;
      bytes = std::string(pair.raw.substr(0, width_ == BinaryCodeWidth::kTwoBytes ? 2
                                             : escaped                            ? 3
                                                                                  : 1));
    } else if (width_ == BinaryCodeWidth::kTwoBytes) {
      AppendLittleEndian(bytes, static_cast<std::uint16_t>(pair.code), 2);
    } else if (pair.code >= 0 && pair.code < 255) {
      AppendLittleEndian(bytes, static_cast<std::uint64_t>(pair.code), 1);
    } else {
      bytes += static_cast<char>(255);
      AppendLittleEndian(bytes, static_cast<std::uint16_t>(pair.code), 2);
    }
    const BinaryValueKind kind = BinaryValueKindOf(pair.code);
    // New numbers are given only for the codes of doubles.
    if (pair.number && !pair.kept && kind == BinaryValueKind::kDouble) {
      AppendLittleEndian(bytes, std::bit_cast<std::uint64_t>(*pair.number), 8);
    } else {
      bytes += EncodeValue(kind, pair.Output());
    }
    out_.Append(bytes.data(), bytes.size());
  }

  void WriteLastCodeLine(std::string_view) override {}  // a binary drawing's pairs are whole

 private:
  BlockWriter& out_;
  BinaryCodeWidth width_ = BinaryCodeWidth::kUnknown;
};

}  // namespace

BinaryDrawing::BinaryDrawing(InputFile& file)
    : BinaryDrawing(CountBinaryPairs(file, CollapsedCodes())) {}

BinaryDrawing::BinaryDrawing(BinaryCount&& count)
    : pairs_(count.pairs),
      width_(count.width),
      starts_(std::move(count.starts)),
      notes_(std::move(count.notes)),
      noted_(std::move(count.noted)),
      noted_kept_(count.noted_kept) {}

std::string BinaryDrawing::Line(InputFile& file, std::int64_t index, ValueRule rule) const {
  const std::int64_t wanted = index / 2;
  const BinaryWalkStart start = *std::prev(std::upper_bound(
      starts_.begin(), starts_.end(), wanted,
      [](std::int64_t pair, const BinaryWalkStart& start) { return pair < start.pair; }));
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
    char bytes[8];
    WriteDoubleInBlock(*value, 0, 0, std::span<char>(bytes, 8));
    return BinaryValueText(found->kind, std::string_view(bytes, 8));
  }
  std::uint64_t from = found->value_offset + (found->kind == BinaryValueKind::kChunk);
  std::uint64_t to = found->end - (found->kind == BinaryValueKind::kString);
  std::string bytes(static_cast<std::size_t>(to - from), '\0');
  if (file.ReadAt(from, bytes.data(), bytes.size()) != bytes.size()) {
    throw EReadError::Changed(file.name());
  }
  return BinaryValueText(found->kind, bytes);
}

bool BinaryDrawing::NotesServe(const NumberRule& numbers) const {
  if (!notes_.kept()) return false;
  for (std::int32_t code = 0; code <= kLastTabledCode; ++code) {
    if (BinaryValueKindOf(code) == BinaryValueKind::kDouble && numbers.For(code) &&
        !notes_.Which(code)) {
      return false;  // the rule replaces values that were not noted
    }
  }
  return true;
}

// Copies a drawing's bytes, range by range, with the values that the notes name written as the
// rule replaces them, and counted for a report. A range skipped (written by the record stage)
// passes its notes by.
class BinaryDrawing::NotedCopy {
 public:
  NotedCopy(InputFile& file, BlockWriter& out, const BinaryDrawing& drawing,
            const NumberRule& numbers, CollapseReport* report, RecordStage* stage = nullptr)
      : file_(file),
        out_(out),
        numbers_(numbers),
        report_(report),
        stage_(stage),
        two_byte_codes_(drawing.width_ == BinaryCodeWidth::kTwoBytes),
        block_size_(ReadBlockSizeFor(file.size())),
        block_(std::make_unique_for_overwrite<char[]>(block_size_)),
        notes_(drawing.notes_),
        note_(notes_.Next()) {}

  /// Copies the bytes from where the copy stands up to |to|, a pair's start or the file's end.
  void CopyTo(std::uint64_t to) {
    while (offset_ < to) {
      const std::size_t got = file_.ReadAt(
          offset_, block_.get(),
          static_cast<std::size_t>(std::min<std::uint64_t>(block_size_, to - offset_)));
      if (got == 0) throw EReadError::Changed(file_.name());
      Block(std::span<char>(block_.get(), got));
      ReadProgress::Report(offset_, file_.size());
    }
  }

  /// Copies |bytes|, the file's bytes from where the copy stands.
  void Take(std::span<char> bytes) {
    if (!bytes.empty()) Block(bytes);
  }

  /// The bytes up to |to| went out otherwise.
  void SkipTo(std::uint64_t to) {
    if (carried_) throw EReadError::Changed(file_.name());
    while (note_ && note_->offset < to) note_ = notes_.Next();
    offset_ = to;
    before_ = {};
  }

  /// Checks that every note was met.
  void Finish() const {
    if (note_ || carried_ || offset_ != file_.size()) throw EReadError::Changed(file_.name());
  }

 private:
  void Block(std::span<char> bytes) {
    const std::uint64_t offset = offset_;
    const std::uint64_t end = offset + bytes.size();
    if (carried_) WriteDoubleInBlock(carried_->second, carried_->first, offset, bytes);
    carried_.reset();
    auto byte_at = [&](std::uint64_t at) -> std::int32_t {
      return static_cast<std::uint8_t>(at >= offset ? bytes[at - offset]
                                                    : before_[at + 2 - offset]);
    };
    for (; note_ && note_->offset < end; note_ = notes_.Next()) {
      // The pair's group code, read as the file wrote it (two bytes; or one byte, where 255
      // escapes to two that follow), must still be the one noted. A code that goes on into the
      // next block is read there, with the bytes of this one that |before_| keeps.
      const std::uint64_t at = note_->offset;
      if (at + 2 < offset) throw EReadError::Changed(file_.name());
      std::int32_t code = byte_at(at);
      const std::uint64_t value_at = at + (two_byte_codes_ ? 2 : code == 255 ? 3 : 1);
      if (value_at > end) break;
      if (value_at - at > 1) code = byte_at(value_at - 2) | byte_at(value_at - 1) << 8;
      if (code != note_->code) throw EReadError::Changed(file_.name());
      if (std::optional<double> value = numbers_.For(note_->code)) {
        if (report_) Count(note_->code, value_at, offset, bytes, *value);
        WriteDoubleInBlock(*value, value_at, offset, bytes);
        if (value_at + 8 > end) carried_.emplace(value_at, *value);
      }
    }
    const std::size_t got = bytes.size();
    before_ = {got >= 2 ? bytes[got - 2] : before_[1], bytes[got - 1]};
    out_.Append(bytes.data(), got);
    offset_ = end;
  }

  // Counts the value at |value_at| that the rule makes |value|, read before it is written.
  void Count(std::int32_t code, std::uint64_t value_at, std::uint64_t offset,
             std::span<const char> bytes, double value) {
    std::array<char, 8> old{};
    if (value_at + 8 <= offset + bytes.size()) {
      std::memcpy(old.data(), bytes.data() + (value_at - offset), 8);
    } else if (file_.ReadAt(value_at, old.data(), 8) != 8) {
      throw EReadError::Changed(file_.name());
    }
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      bits |= std::uint64_t{static_cast<std::uint8_t>(old[i])} << (8 * i);
    }
    if (std::optional<ValueGroup> group = ValueGroupOf(code)) {
      ValueCounts& counts = (*report_)[*group];
      ++counts.rewritten;
      const bool changed = !(std::bit_cast<double>(bits) == value);
      counts.changed += changed;
      if (changed && stage_ && code >= 30 && code <= 38) stage_->OffPlaneOutside();
    }
  }

  InputFile& file_;
  BlockWriter& out_;
  const NumberRule& numbers_;
  CollapseReport* report_;
  RecordStage* stage_;  // told of Z values off the plane
  const bool two_byte_codes_;
  const std::size_t block_size_;
  std::unique_ptr<char[]> block_;
  ValueNotes::Reader notes_;
  std::optional<ValueNotes::Reader::Note> note_;
  std::uint64_t offset_ = 0;
  // A value that goes on into the next block, and the last two bytes of the block before.
  std::optional<std::pair<std::uint64_t, double>> carried_;
  std::array<char, 2> before_{};
};

// Without notes, each block goes out only after the next one has been walked: a value that ends
// in the next block may begin in this one.
void BinaryDrawing::Save(InputFile& file, BlockWriter& out, ValueRule rule) const {
  NumberRule numbers(rule);
  if (NotesServe(numbers)) {
    NotedCopy copy(file, out, *this, numbers, nullptr);
    copy.CopyTo(file.size());
    return copy.Finish();
  }

  Rewalk walker(file, pairs_);
  const std::size_t block_size = ReadBlockSizeFor(file.size());  // 64 bytes at least
  auto held = std::make_unique_for_overwrite<char[]>(block_size);
  auto current = std::make_unique_for_overwrite<char[]>(block_size);
  std::size_t held_size = 0;
  std::uint64_t held_offset = 0;
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t got = file.ReadAt(offset, current.get(), block_size);
    if (got == 0) break;
    walker.Feed(current.get(), got, [&](const BinaryPair& pair) {
      if (pair.kind != BinaryValueKind::kDouble) return;
      if (std::optional<double> value = numbers.For(pair.code)) {
        if (pair.value_offset < offset) {  // it begins in the block before
          WriteDoubleInBlock(*value, pair.value_offset, held_offset,
                             std::span<char>(held.get(), held_size));
        }
        WriteDoubleInBlock(*value, pair.value_offset, offset, std::span<char>(current.get(), got));
      }
    });
    out.Append(held.get(), held_size);
    std::swap(held, current);
    held_size = got;
    held_offset = offset;
    offset += got;
    ReadProgress::Report(offset, file.size());
  }
  out.Append(held.get(), held_size);
  walker.Finish();
}

namespace {

// Where the texts of a pair handed to the record stage are made, kept from pair to pair.
struct PairTexts {
  char code_line[12];
  std::string value;
};

// |pair| as the record stage takes it, its bytes found by at(file offset): views of those bytes
// and of |texts|, valid until the next pair.
template <typename At>
PairView PairViewOf(const BinaryPair& pair, At&& at, ValueRule rule, PairTexts& texts) {
  PairView view;
  view.code = pair.code;
  const char* code_end =
      std::to_chars(texts.code_line, texts.code_line + sizeof texts.code_line, pair.code).ptr;
  view.code_line = std::string_view(texts.code_line, code_end);
  const char* from = at(pair.value_offset + (pair.kind == BinaryValueKind::kChunk));
  const char* to = at(pair.end - (pair.kind == BinaryValueKind::kString));
  view.value = BinaryValueText(pair.kind, std::string_view(from, to), texts.value);
  if (rule && pair.kind == BinaryValueKind::kDouble) view.ruled = rule(pair.code);
  view.raw = std::string_view(at(pair.offset), at(pair.end));
  return view;
}

}  // namespace

void BinaryDrawing::SaveStaged(InputFile& file, BlockWriter& out, ValueRule rule,
                               const ShapeOptions& options) const {
  NumberRule numbers(rule);
  if (!noted_kept_ || !NotesServe(numbers)) return SaveRecords(file, out, rule, options);
  static const std::map<std::int64_t, std::string> kNoPuts;
  // With a second processor, the stage rewrites records on a thread of its own while the save
  // walks on; the save writes what it copies to stage.writer(). The stage's thread writes the
  // output itself: here the save's thread is the slower one, and batches that went on to a
  // writing thread made its run about a tenth longer.
  StageThread stage(out, nullptr, StageThread::ThreadingFor(file.size()));
  BinaryPairWriter writer(stage.stage_writer());
  writer.SetWidth(width_);
  RecordSaver saver(writer, kNoPuts, rule, options);
  stage.Start(saver);
  PairTexts texts;
  // The stage learns of Z values off the plane from the counts, which it needs even without a
  // report. They are added to the report once the stage, which counts into it, is done.
  CollapseReport counts;
  NotedCopy copy(file, stage.writer(), *this, numbers, &counts, &stage);
  // The file is read once, in blocks. The bytes outside the noted records are copied; from a
  // noted record's start the stage takes the pairs, walked a small piece at a time, until it
  // lets go at the start of a record that no note names, or at the EOF pair.
  constexpr std::size_t kPiece = 512;
  const std::size_t block_size = ReadBlockSizeFor(file.size());
  auto block = std::make_unique_for_overwrite<char[]>(block_size);
  std::uint64_t block_offset = 0;
  std::size_t got = 0;
  std::size_t at = 0;  // in the block: where copying or walking goes on
  auto next = noted_.begin();
  std::optional<BinaryDxfWalker> walker;  // while the stage takes the pairs
  std::int64_t hold_through = 0;
  std::string kept;  // the bytes from |kept_offset| on that no pair has taken yet
  std::uint64_t kept_offset = 0;
  for (;;) {
    if (at == got) {
      block_offset += got;
      got = file.ReadAt(block_offset, block.get(), block_size);
      at = 0;
      if (got == 0) break;
      ReadProgress::Report(block_offset + got, file.size());
    }
    if (!walker) {
      // A walk of the first pair starts with the sentinel.
      const std::uint64_t start = next == noted_.end() ? std::numeric_limits<std::uint64_t>::max()
                                  : next->pair == 0    ? 0
                                                       : next->offset;
      const auto upto = static_cast<std::size_t>(
          std::min<std::uint64_t>(got, std::max(start, block_offset + at) - block_offset));
      copy.Take(std::span<char>(block.get() + at, upto - at));
      at = upto;
      if (at == got) continue;
      walker.emplace(file.name(), BinaryWalkStart{next->offset, next->pair, width_});
      walker->SkipVersionCheck();
      walker->WalkPairByPair();
      hold_through = next->through;
      ++next;
      kept.clear();
      kept_offset = start;
    }
    const std::size_t piece = std::min(kPiece, got - at);
    kept.append(block.get() + at, piece);
    std::uint64_t taken = kept_offset;
    std::optional<std::uint64_t> resume;  // where copying goes on
    try {
      walker->Feed(block.get() + at, piece, [&](const BinaryPair& pair) {
        if (resume) return;
        auto byte_at = [&](std::uint64_t file_offset) {
          return kept.data() + static_cast<std::size_t>(file_offset - kept_offset);
        };
        if (pair.index == 0) {
          stage.writer().Append(kept.data(), static_cast<std::size_t>(pair.offset));
        }
        const PairView view = PairViewOf(pair, byte_at, rule, texts);
        stage.Add(view);
        taken = pair.end;
        if (pair.code != 0) return;
        bool named = false;
        for (; next != noted_.end() && next->pair <= pair.index; ++next) {
          named = named || next->pair == pair.index;
          hold_through = std::max(hold_through, next->through);
        }
        if (!named && pair.index > hold_through && stage.LetGo(TrimBlanks(view.value))) {
          resume = pair.end;
        }
      });
    } catch (const EReadError&) {
      throw EReadError::Changed(file.name());
    }
    at += piece;
    if (!resume && walker->done()) {
      // The stage took the drawing to its EOF pair.
      stage.EndStage();
      resume = walker->eof_end();
    }
    if (resume) {
      walker.reset();
      copy.SkipTo(*resume);
      if (*resume < block_offset) throw EReadError::Changed(file.name());
      at = static_cast<std::size_t>(*resume - block_offset);
      continue;
    }
    kept.erase(0, static_cast<std::size_t>(taken - kept_offset));
    kept_offset = taken;
  }
  if (walker) throw EReadError::Changed(file.name());  // the file ended inside a pair
  copy.Finish();
  stage.Finish();
  if (options.report) options.report->AddCounts(counts);
}

void BinaryDrawing::SaveRecords(InputFile& file, BlockWriter& out, ValueRule rule,
                                const ShapeOptions& options) const {
  static const std::map<std::int64_t, std::string> kNoPuts;
  BinaryPairWriter writer(out);
  RecordSaver saver(writer, kNoPuts, rule, options);
  PairTexts texts;
  Rewalk walker(file, pairs_);
  const std::size_t block_size = ReadBlockSizeFor(file.size());
  auto block = std::make_unique_for_overwrite<char[]>(block_size);
  // The bytes from |kept_offset| on that no pair has taken yet: the sentinel, the start of a
  // pair that goes on in the next block, and at the end what follows the EOF pair.
  std::string kept;
  std::uint64_t kept_offset = 0;
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t got = file.ReadAt(offset, block.get(), block_size);
    if (got == 0) break;
    kept.append(block.get(), got);
    std::uint64_t taken = kept_offset;  // the end of the last pair found
    walker.Feed(block.get(), got, [&](const BinaryPair& pair) {
      if (pair.index == 0) out.Append(kept.data(), static_cast<std::size_t>(pair.offset));
      writer.SetWidth(walker.width());
      auto at = [&](std::uint64_t file_offset) {
        return kept.data() + static_cast<std::size_t>(file_offset - kept_offset);
      };
      saver.Add(PairViewOf(pair, at, rule, texts));
      taken = pair.end;
    });
    kept.erase(0, static_cast<std::size_t>(taken - kept_offset));
    kept_offset = taken;
    offset += got;
    ReadProgress::Report(offset, file.size());
  }
  walker.Finish();
  saver.Finish();
  out.Append(kept.data(), kept.size());
}

}  // namespace vantrel
