// A record stage run on a thread of its own, so that the save's scan of the drawing goes on while
// the stage rewrites records. The save's own output and the lines it hands the stage travel
// together, in their order, in large batches to the thread, which hands the lines to the stage
// and writes the save's bytes where the stage writes its own: the output is what the save and
// the stage would have written on one thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "conversion/files/output.h"
#include "conversion/text/text_saver.h"

namespace vantrel {

class StageThread final : public RecordStage {
 public:
  /// Runs |stage|, which writes to |out|, on a new thread; the save writes to writer(), and its
  /// bytes reach |out| in their order among the stage's. Throws std::system_error when the
  /// system gives no thread.
  StageThread(RecordStage& stage, BlockWriter& out);
  /// Stops the thread, dropping what it has not done (after Finish: nothing).
  ~StageThread() override;
  StageThread(const StageThread&) = delete;
  StageThread& operator=(const StageThread&) = delete;

  /// Where the save writes its own output.
  BlockWriter& writer() { return front_; }

  bool TakeLine(std::string_view line) override;
  bool TakePiece(const LinePiece& piece) override;
  /// Lets go at once where the stage lets go of every record of the current record's type;
  /// otherwise keeps the record.
  bool LetGo() override;
  bool MayKeep(std::string_view type) const override { return stage_.MayKeep(type); }
  void OffPlaneOutside() override;

  /// Waits until the thread has handed the stage and written everything, and ends it. Rethrows
  /// what the stage or |out| threw on the thread; that is also rethrown by the next call after
  /// the thread met it.
  void Finish();

 private:
  // What the save hands over, in order; each item's bytes follow the previous item's. Lines
  // for the stage go one after another, each followed by LF, which no line holds.
  enum class Kind : std::uint8_t { kBytes, kLines, kPiece, kLastPiece, kLetGo, kOffPlane };
  struct Item {
    Kind kind;
    std::size_t size;
  };
  struct Batch {
    std::string bytes;
    std::vector<Item> items;
  };

  // The save's own output, gathered into the batch.
  class FrontOutput final : public Output {
   public:
    explicit FrontOutput(StageThread& owner) : owner_(owner) {}
    void Write(const char* data, std::size_t size) override;

   private:
    StageThread& owner_;
  };

  void Add(Kind kind, const char* data, std::size_t size);
  // Hands the current batch to the thread when it is full, or when |last|.
  void HandOver(bool last);
  // Line by line, the group code of the current pair and the type of the current record.
  void Follow(std::string_view text, bool whole_line);
  void Run();
  void Do(const Batch& batch);

  RecordStage& stage_;
  BlockWriter& out_;
  FrontOutput front_output_{*this};
  BlockWriter front_;

  std::unique_ptr<Batch> batch_;  // being filled by the save
  std::int64_t line_ = 0;         // lines handed to the stage
  std::int32_t code_ = -1;        // of the current pair
  std::string type_;              // of the current record
  std::string code_text_;         // the pieces of a long group code line so far
  std::string type_text_;         // the start of a long record type line so far

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Batch>> full_;   // for the thread, in order
  std::vector<std::unique_ptr<Batch>> free_;  // done with, to be filled again
  bool last_handed_ = false;                  // no batch follows those in full_
  bool stop_ = false;                         // the thread drops what it has not done
  bool done_ = false;                         // the thread has ended
  std::exception_ptr error_;                  // what the thread threw
  std::thread thread_;                        // last: it starts once the rest is ready
};

}  // namespace vantrel
