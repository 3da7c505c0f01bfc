// The record stage of a save (a RecordSaver) run on a thread of its own where the machine has a
// second processor, so that the save's walk through the drawing goes on while the stage
// rewrites records. The save's own output and what it hands the stage (lines of a text, pairs of
// a binary drawing) travel together, in their order, in large batches to the thread, which hands
// them to the stage. Given the file, a third thread writes each batch's pieces (the save's bytes
// and the stage's output for the batch, kept with it) in their order straight from the batch to
// the file; else the stage's thread writes them where the stage writes. Either way the output is
// what the save and the stage would have written on one thread. Without a second processor, or
// when the system gives no thread, everything goes straight on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/files/output.h"
#include "conversion/files/output_thread.h"
#include "conversion/shapes/record.h"
#include "conversion/shapes/record_saver.h"
#include "conversion/text/text_saver.h"
#include "conversion/work_thread.h"

namespace vantrel {

class StageThread final : public RecordStage {
 public:
  enum class Threading {
    kIfSpare,  // a thread where there is a second processor
    kNone,     // straight on, on the caller's thread
  };

  /// kIfSpare for a drawing of |size| bytes large enough for threads (kThreadedSaveBytes).
  static Threading ThreadingFor(std::uint64_t size) {
    return size >= kThreadedSaveBytes ? Threading::kIfSpare : Threading::kNone;
  }

  /// The save and the stage write to |out|. With threads and a |file|, the Output beneath |out|,
  /// their output goes to |file| from a thread of its own instead; |out| must hold nothing yet,
  /// and nothing else may write to |file| until Finish. That spares the stage's thread a copy of
  /// the save's bytes, where the stage is the slower thread. The stage, given by Start, writes to
  /// stage_writer().
  StageThread(BlockWriter& out, Output* file, Threading threading = Threading::kIfSpare);
  /// Destroyed unfinished, it stops the threads, dropping what they have not done.
  ~StageThread() override = default;
  StageThread(const StageThread&) = delete;
  StageThread& operator=(const StageThread&) = delete;

  /// Where the stage writes.
  BlockWriter& stage_writer() { return writing_ ? stage_out_ : out_; }
  /// Runs |stage| from here on; nothing else may be called before.
  void Start(RecordSaver& stage);

  /// Where the save writes its own output.
  BlockWriter& writer() { return threaded_ ? front_ : out_; }
  bool threaded() const { return threaded_; }

  void TakeLine(std::string_view line) override;
  void TakeLines(std::string_view lines) override;
  void TakePiece(const LinePiece& piece) override;
  /// Hands the stage the next pair of a binary drawing (RecordSaver::Add).
  void Add(const PairView& pair);
  /// Lets go at once where the stage lets go of every record of type |type|; otherwise keeps
  /// the record.
  bool LetGo(std::string_view type) override;
  bool MayKeep(std::string_view type) const override { return stage_->MayKeep(type); }
  void OffPlaneOutside() override;

  /// Ends the stage (RecordSaver::Finish) after what it was handed so far; the save may write
  /// on.
  void EndStage();
  /// Waits until the threads have handed the stage and written everything, and ends them; ends
  /// the stage unless EndStage did. Rethrows what the stage or the file threw on a thread; that
  /// is also rethrown by the next call after a thread met it. The save writes nothing after.
  void Finish();

 private:
  // What the save hands over, in order; each item's bytes follow the previous item's. Lines
  // for the stage go one after another, each followed by CR LF, which no line holds; a pair
  // packed (packed_pair.h).
  enum class Kind : std::uint8_t {
    kBytes,
    kLines,
    kPiece,
    kLastPiece,
    kPair,
    kLetGo,
    kOffPlane,
    kEndStage,
  };
  struct Item {
    Kind kind;
    std::size_t size;
  };
  // A part of the output: bytes of the batch's own, or of the stage's output for it.
  struct Piece {
    bool staged;
    std::size_t at;
    std::size_t size;
  };
  struct Batch {
    std::string bytes;
    std::vector<Item> items;
    std::string staged;         // what the stage wrote while it took the batch
    std::vector<Piece> pieces;  // the output, in order
  };

  // An Output that hands what is written to it to one of the owner's functions.
  class OwnerOutput final : public Output {
   public:
    using Take = void (StageThread::*)(const char* data, std::size_t size);
    OwnerOutput(StageThread& owner, Take take) : owner_(owner), take_(take) {}
    void Write(const char* data, std::size_t size) override { (owner_.*take_)(data, size); }

   private:
    StageThread& owner_;
    Take take_;
  };
  // The save's own output, gathered into the batch.
  void AddBytes(const char* data, std::size_t size) { Add(Kind::kBytes, data, size); }
  // The stage's output, gathered into the batch it takes.
  void AddStaged(const char* data, std::size_t size);

  static std::unique_ptr<Batch> NewBatch();
  void Add(Kind kind, const char* data, std::size_t size);
  // Flushes the save's output into the batch, and tells the stage of what lay off the plane
  // outside its records, before an item for the stage.
  void BeforeStageItem();
  // Hands the current batch to the thread when it is full, or when |last|.
  void HandOver(bool last);
  // On the stage's thread: hands |batch|'s items to the stage, and the batch to the writing
  // thread, which gives back one it wrote, or nothing.
  void Do(std::unique_ptr<Batch>& batch);
  // Ends the piece of the stage's output that the current batch holds so far, with what the
  // stage's writer still holds (EndStagedPiece) or without (CloseStagedPiece, from the writer).
  void EndStagedPiece();
  void CloseStagedPiece();
  // Hands the writing thread the output of the current batch so far, when the stage wrote much.
  void SendStaged();
  // On the writing thread.
  void WriteOut(Batch& batch);

  RecordSaver* stage_ = nullptr;
  BlockWriter& out_;
  Output* file_;
  OwnerOutput front_output_{*this, &StageThread::AddBytes};
  BlockWriter front_;
  OwnerOutput staged_output_{*this, &StageThread::AddStaged};
  BlockWriter stage_out_;

  std::unique_ptr<Batch> batch_;  // being filled by the save
  Batch* taking_ = nullptr;       // being taken by the stage
  std::size_t staged_from_ = 0;   // where its current piece of the stage's output starts
  bool threaded_ = false;
  bool stage_ended_ = false;
  bool off_plane_ = false;  // OffPlaneOutside since the stage's last item

  // Last: the threads start once the rest is ready, and stop first; the stage's before the
  // writing one, to which it hands batches.
  std::optional<WorkThread<std::unique_ptr<Batch>>> writing_;
  std::optional<WorkThread<std::unique_ptr<Batch>>> thread_;
};

}  // namespace vantrel
