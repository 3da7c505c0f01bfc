#include "conversion/binary/binary_count.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

#include "conversion/errors.h"
#include "conversion/read_progress.h"
#include "conversion/text/line_reader.h"

namespace vantrel {
namespace {

constexpr std::uint64_t kMeetWithin = std::uint64_t{64} << 10;

// What a walk notes of the pairs it takes.
class Tally {
 public:
  Tally(std::span<const std::int32_t> codes, std::uint64_t size, std::size_t budget)
      : notes(codes, size, budget), noted_budget_(budget) {
    noted_.fill(kNotNoted);
    for (std::int32_t code : codes) {
      if (code >= 0 && code <= kLastTabledCode) {
        noted_[static_cast<std::size_t>(code)] = notes.Which(code).value_or(kNotNoted);
      }
    }
  }

  // Takes |pair|, found in the |block| of bytes that starts at file offset |block_offset|.
  void Take(const BinaryPair& pair, BinaryCodeWidth width, std::span<const char> block,
            std::uint64_t block_offset) {
    if (pair.index % kPairsPerStart == 0) starts.push_back({pair.offset, pair.index, width});
    if (pair.kind == BinaryValueKind::kDouble) {  // its code is in the kind table
      const std::uint8_t which = noted_[static_cast<std::size_t>(pair.code)];
      if (which != kNotNoted) notes.Add(pair.offset, which);
      if (pair.code == 210 || pair.code == 220 || pair.code == 230) {
        // A value that began in an earlier block is noted unread.
        double value = pair.code == 230 ? 0 : 1;
        if (pair.value_offset >= block_offset) {
          std::uint64_t bits = 0;
          for (std::size_t i = 0; i < 8; ++i) {
            bits |= std::uint64_t{static_cast<std::uint8_t>(
                        block[static_cast<std::size_t>(pair.value_offset - block_offset) + i])}
                    << (8 * i);
          }
          value = std::bit_cast<double>(bits);
        }
        if (!(value == (pair.code == 230 ? 1.0 : 0.0))) NoteRecord(pair.index);
      }
    } else if (pair.code == 0) {
      record_offset = pair.offset;
      record_pair = pair.index;
      // A section's start or end; a type that began in an earlier block may be one.
      if (pair.value_offset < block_offset) return NoteRecord(pair.index);
      const auto from = static_cast<std::size_t>(pair.value_offset - block_offset);
      std::string_view type(block.data() + from,
                            static_cast<std::size_t>(pair.end - 1 - pair.value_offset));
      while (!type.empty() && static_cast<unsigned char>(type.front()) <= ' ') {
        type.remove_prefix(1);
      }
      if (type.starts_with("SECTION") || type.starts_with("ENDSEC")) NoteRecord(pair.index);
    }
  }

  // Notes the current record, which the save must hand its record stage through pair |through|.
  void NoteRecord(std::int64_t through) {
    if (!noted_kept) return;
    if (!noted.empty() && noted.back().pair == record_pair) {
      noted.back().through = through;
      return;
    }
    if ((noted.size() + 1) * sizeof(NotedBinaryRecord) > noted_budget_) {
      noted_kept = false;
      noted = {};
      return;
    }
    noted.push_back({record_offset, record_pair, through});
  }

  std::vector<BinaryWalkStart> starts;
  ValueNotes notes;
  std::vector<NotedBinaryRecord> noted;
  bool noted_kept = true;
  // The last record start taken: at first the file's first pair, or for a walk from inside the
  // file where it starts, which stands for whatever record is there.
  std::uint64_t record_offset = kBinaryDxfSentinel.size();
  std::int64_t record_pair = 0;

 private:
  static constexpr std::uint8_t kNotNoted = 0xff;
  std::array<std::uint8_t, kLastTabledCode + 1> noted_;
  std::size_t noted_budget_;
};

// The walk of the second half, on a thread of its own, from a guessed pair start |from|. It
// numbers its pairs from 0 and keeps the starts of those in its first kMeetWithin bytes, for
// the first half's walk to meet.
class SecondHalf {
 public:
  SecondHalf(InputFile& file, std::uint64_t from, std::span<const std::int32_t> codes,
             bool gives_up)
      : file_(file),
        from_(from),
        gives_up_(gives_up),
        tally_(codes, file.size() - from, ValueNotes::BudgetFor(file.size()) / 2),
        thread_([this](std::stop_token stop) { Walk(stop); }) {}

  /// The number this walk gave the pair it found at |offset|, if it found one there; waits
  /// until the walk is past its first kMeetWithin bytes.
  std::optional<std::int64_t> PairAt(std::uint64_t offset) {
    first_told_.wait();
    auto found = std::lower_bound(first_.begin(), first_.end(), offset);
    if (found == first_.end() || *found != offset) return std::nullopt;
    return found - first_.begin();
  }

  /// Stops the walk early: the first half's walk did not meet it.
  void Abandon() { thread_.request_stop(); }

  /// Waits for the walk's end. Throws the EReadError it met: what the file holds, or a read
  /// that failed. False when it failed for want of memory or the like, which says nothing of
  /// the file.
  bool Finish() {
    thread_.join();
    if (error_) std::rethrow_exception(error_);
    return !failed_;
  }

  std::int64_t pairs() const { return pairs_; }
  Tally& tally() { return tally_; }
  /// The bytes this walk has read so far, for the progress that the first walk reports.
  std::uint64_t walked() const { return walked_.load(std::memory_order_relaxed); }

 private:
  void Walk(std::stop_token stop);

  InputFile& file_;
  const std::uint64_t from_;
  const bool gives_up_;  // runs out of memory once it has told the first walk its pair starts
  Tally tally_;
  std::vector<std::uint64_t> first_;  // written only until first_told_
  std::promise<void> first_promise_;
  std::future<void> first_told_ = first_promise_.get_future();
  std::int64_t pairs_ = 0;
  std::atomic<std::uint64_t> walked_ = 0;
  std::exception_ptr error_;  // an EReadError
  bool failed_ = false;       // another failure
  std::jthread thread_;       // last: it starts once the rest is ready, and stops and joins first
};

void SecondHalf::Walk(std::stop_token stop) {
  bool told = false;
  auto tell = [&] {
    if (!told) first_promise_.set_value();
    told = true;
  };
  try {
    BinaryDxfWalker walker(file_.name(), BinaryWalkStart{from_, 0, BinaryCodeWidth::kTwoBytes});
    walker.SkipVersionCheck();  // met only where the first half's walk has checked it
    const std::size_t block_size = ReadBlockSizeFor(file_.size());
    auto block = std::make_unique_for_overwrite<char[]>(block_size);
    std::uint64_t offset = from_;
    while (!walker.done() && !stop.stop_requested()) {
      const std::size_t got = file_.ReadAt(offset, block.get(), block_size);
      if (got == 0) break;
      walker.Feed(block.get(), got, [&](const BinaryPair& pair) {
        if (!told && pair.offset < from_ + kMeetWithin) first_.push_back(pair.offset);
        tally_.Take(pair, BinaryCodeWidth::kTwoBytes, std::span<const char>(block.get(), got),
                    offset);
      });
      offset += got;
      walked_.store(offset - from_, std::memory_order_relaxed);
      if (offset >= from_ + kMeetWithin) {
        tell();
        if (gives_up_) throw std::bad_alloc();
      }
    }
    if (!stop.stop_requested()) walker.Finish();
    pairs_ = walker.pairs();
  } catch (const EReadError&) {
    error_ = std::current_exception();
  } catch (...) {
    failed_ = true;
  }
  tell();
}

// True when the file's first pair has a two-byte group code (bytes 00 00 after the sentinel).
bool HasTwoByteCodes(InputFile& file) {
  char code[2] = {1, 1};
  return file.ReadAt(kBinaryDxfSentinel.size(), code, 2) == 2 && code[0] == 0 && code[1] == 0;
}

}  // namespace

BinaryCount CountBinaryPairs(InputFile& file, std::span<const std::int32_t> noted_codes,
                             std::uint64_t halves_from, SecondWalk second_walk) {
  const std::uint64_t size = file.size();
  const std::uint64_t half = size / 2;
  std::optional<SecondHalf> second;
  if (size >= halves_from && HasTwoByteCodes(file)) {
    try {
      if (second_walk == SecondWalk::kNoThread) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      second.emplace(file, half, noted_codes, second_walk == SecondWalk::kGivesUp);
    } catch (const std::system_error&) {
      second.reset();  // no thread to be had: one walk does it all
    }
  }

  Tally tally(noted_codes, size, ValueNotes::BudgetFor(size));
  BinaryDxfWalker walker(file.name());
  const std::size_t block_size = ReadBlockSizeFor(size);
  auto block = std::make_unique_for_overwrite<char[]>(block_size);
  bool looking = second.has_value();
  std::optional<BinaryPair> met;  // the first pair both walks found
  std::int64_t met_there = 0;     // its number in the second walk
  std::uint64_t reported = 0;     // the bytes of both walks that the progress has reported
  auto walk_from = [&](std::uint64_t offset) {
    while (!walker.done() && !met) {
      const std::size_t got = file.ReadAt(offset, block.get(), block_size);
      if (got == 0) break;
      walker.Feed(block.get(), got, [&](const BinaryPair& pair) {
        if (met) return;
        if (looking && pair.offset >= half) {
          if (pair.offset >= half + kMeetWithin) {
            looking = false;
            second->Abandon();
          } else if (std::optional<std::int64_t> there = second->PairAt(pair.offset);
                     there && walker.version_checked()) {
            met = pair;
            met_there = *there;
            return;
          }
        }
        tally.Take(pair, walker.width(), std::span<const char>(block.get(), got), offset);
      });
      offset += got;
      // While the second walk runs, the progress is both walks' bytes together; a first walk
      // that goes on alone where the second gave out reports nothing new until it is past them.
      reported = std::max(reported, looking ? std::min(size, offset + second->walked()) : offset);
      ReadProgress::Report(reported, size);
    }
  };
  walk_from(0);
  if (met && second->Finish()) {
    ReadProgress::Report(size, size);  // the second walk has read the rest
    // From the pair they share, the second walk's findings are the file's.
    Tally& there = second->tally();
    const std::int64_t shift = met->index - met_there;
    for (const BinaryWalkStart& start : there.starts) {
      if (start.pair >= met_there) {
        tally.starts.push_back({start.offset, start.pair + shift, start.width});
      }
    }
    tally.notes.AddFrom(there.notes, met->offset);
    // Its records from the pair they share; the one that began before that pair began where
    // this walk saw it begin.
    tally.noted_kept = tally.noted_kept && there.noted_kept;
    for (const NotedBinaryRecord& record : there.noted) {
      if (!tally.noted_kept) break;
      if (record.through < met_there) continue;
      if (record.pair >= met_there) {  // else the record that the shared pair lies in
        tally.record_offset = record.offset;
        tally.record_pair = record.pair + shift;
      }
      tally.NoteRecord(record.through + shift);
    }
    if (!tally.noted_kept) tally.noted = {};
    return {second->pairs() + shift, BinaryCodeWidth::kTwoBytes, std::move(tally.starts),
            std::move(tally.notes),  std::move(tally.noted),     tally.noted_kept};
  }
  if (met) {
    // The second walk gave out: this one goes on alone from the pair they share.
    walker = BinaryDxfWalker(file.name(), {met->offset, met->index, BinaryCodeWidth::kTwoBytes});
    walker.SkipVersionCheck();  // this walk has made it
    const std::uint64_t offset = met->offset;
    met.reset();
    looking = false;
    walk_from(offset);
  }
  walker.Finish();
  return {walker.pairs(),         walker.width(),         std::move(tally.starts),
          std::move(tally.notes), std::move(tally.noted), tally.noted_kept};
}

}  // namespace vantrel
