#include "conversion/shapes/stage_thread.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "conversion/shapes/packed_pair.h"

namespace vantrel {
namespace {

// A batch goes to the thread once it holds this much; a few wait at most, so that the save runs
// ahead of the stage by a MiB or so and memory stays small.
constexpr std::size_t kBatchBytes = std::size_t{256} << 10;
constexpr std::size_t kBatchItems = std::size_t{1} << 14;
constexpr std::size_t kWaitingBatches = 2;
// Batches written wait for the file this long: it takes the output in large blocks, and the stage
// goes on meanwhile.
constexpr std::size_t kWritingBatches = 8;
// The stage's output for a batch goes to the file once it holds this much, so that a record of
// any size takes little memory on its way out.
constexpr std::size_t kStagedBytes = std::size_t{1} << 20;
// The save's own output is gathered in blocks this small, so that the long spans of the input
// that it writes as they are go into the batch without a copy in between.
constexpr std::size_t kFrontBlockBytes = std::size_t{64} << 10;

}  // namespace

std::unique_ptr<StageThread::Batch> StageThread::NewBatch() {
  auto batch = std::make_unique<Batch>();
  // Room for a full batch and the save's last block: most batches never grow.
  batch->bytes.reserve(kBatchBytes + kFrontBlockBytes);
  return batch;
}

void StageThread::AddStaged(const char* data, std::size_t size) {
  // A long run of held lines comes at once: it goes on a piece at a time.
  for (;;) {
    std::string& staged = taking_->staged;
    const std::size_t part = std::min(size, kStagedBytes - std::min(kStagedBytes, staged.size()));
    staged.append(data, part);
    data += part;
    size -= part;
    if (staged.size() >= kStagedBytes) SendStaged();
    if (size == 0) return;
  }
}

StageThread::StageThread(BlockWriter& out, Output* file, Threading threading)
    : out_(out),
      file_(file),
      front_(front_output_, kFrontBlockBytes),
      stage_out_(staged_output_, kFrontBlockBytes) {
  if (threading == Threading::kNone || std::thread::hardware_concurrency() < 2) return;
  try {
    if (file_) {
      writing_.emplace([this](std::unique_ptr<Batch>& batch) { WriteOut(*batch); },
                       kWritingBatches);
    }
  } catch (const std::system_error&) {
    // No writing thread to be had: the stage's thread writes.
  }
  try {
    // The thread takes no batch before Start.
    thread_.emplace([this](std::unique_ptr<Batch>& batch) { Do(batch); }, kWaitingBatches);
  } catch (const std::system_error&) {
    writing_.reset();
    return;  // no thread to be had: everything goes straight on
  }
  batch_ = NewBatch();
  threaded_ = true;
}

void StageThread::Start(RecordSaver& stage) { stage_ = &stage; }

void StageThread::TakeLine(std::string_view line) {
  if (!threaded_) return stage_->TakeLine(line);
  BeforeStageItem();
  Batch& batch = *batch_;
  if (batch.items.empty() || batch.items.back().kind != Kind::kLines) {
    batch.items.push_back({Kind::kLines, 0});
  }
  batch.items.back().size += line.size() + 2;
  batch.bytes.append(line);
  batch.bytes.append("\r\n", 2);
  if (batch.bytes.size() >= kBatchBytes) HandOver(false);
}

void StageThread::TakeLines(std::string_view lines) {
  if (!threaded_) return stage_->TakeLines(lines);
  BeforeStageItem();
  Add(Kind::kLines, lines.data(), lines.size());
}

void StageThread::TakePiece(const LinePiece& piece) {
  if (!threaded_) return stage_->TakePiece(piece);
  BeforeStageItem();
  Add(piece.ends_line ? Kind::kLastPiece : Kind::kPiece, piece.data, piece.size);
}

void StageThread::Add(const PairView& pair) {
  if (!threaded_) return stage_->Add(pair);
  BeforeStageItem();
  std::string& bytes = batch_->bytes;
  const std::size_t at = bytes.size();
  AppendPacked(bytes, pair);
  batch_->items.push_back({Kind::kPair, bytes.size() - at});
  if (bytes.size() >= kBatchBytes || batch_->items.size() >= kBatchItems) HandOver(false);
}

bool StageThread::LetGo(std::string_view type) {
  if (!threaded_) return stage_->LetGo(type);
  if (stage_->MayKeep(type)) return false;
  BeforeStageItem();
  Add(Kind::kLetGo, type.data(), type.size());
  return true;
}

void StageThread::OffPlaneOutside() {
  if (!threaded_) return stage_->OffPlaneOutside();
  // The stage hears of it before the next item it takes, in the same place among the records
  // it sees: once, however many there were.
  off_plane_ = true;
}

void StageThread::BeforeStageItem() {
  front_.Flush();
  if (off_plane_) {
    Add(Kind::kOffPlane, nullptr, 0);
    off_plane_ = false;
  }
}

void StageThread::EndStage() {
  stage_ended_ = true;
  if (!threaded_) return stage_->Finish();
  BeforeStageItem();
  Add(Kind::kEndStage, nullptr, 0);
}

void StageThread::Add(Kind kind, const char* data, std::size_t size) {
  Batch& batch = *batch_;
  if ((kind == Kind::kBytes || kind == Kind::kLines) && !batch.items.empty() &&
      batch.items.back().kind == kind) {
    batch.items.back().size += size;
  } else {
    batch.items.push_back({kind, size});
  }
  if (size > 0) batch.bytes.append(data, size);
  if (batch.bytes.size() >= kBatchBytes || batch.items.size() >= kBatchItems) HandOver(false);
}

void StageThread::HandOver(bool last) {
  std::optional<std::unique_ptr<Batch>> done = thread_->HandOver(std::move(batch_), last);
  // A batch comes back once the stage took it and, with a writing thread, once it is written:
  // there may be none yet.
  batch_ = done && *done ? std::move(*done) : NewBatch();
}

void StageThread::Finish() {
  if (!threaded_) {
    if (!stage_ended_) stage_->Finish();
    stage_ended_ = true;
    return;
  }
  if (!stage_ended_) EndStage();
  front_.Flush();
  HandOver(true);
  thread_->Finish();
  if (writing_) {
    writing_->HandOver(std::make_unique<Batch>(), true);
    writing_->Finish();
  }
}

void StageThread::Do(std::unique_ptr<Batch>& taken) {
  Batch& batch = *taken;
  taking_ = &batch;
  staged_from_ = 0;
  const char* const bytes = batch.bytes.data();
  const char* at = bytes;
  for (const Item& item : batch.items) {
    switch (item.kind) {
      case Kind::kBytes:
        if (writing_) {
          EndStagedPiece();
          batch.pieces.push_back({false, static_cast<std::size_t>(at - bytes), item.size});
        } else {
          out_.Append(at, item.size);
        }
        break;
      case Kind::kLines:
        stage_->TakeLines(std::string_view(at, item.size));
        break;
      case Kind::kPiece:
      case Kind::kLastPiece:
        stage_->TakePiece(LinePiece{0, at, item.size, 0, item.kind == Kind::kLastPiece});
        break;
      case Kind::kPair:
        stage_->Add(UnpackedAt(at));
        break;
      case Kind::kLetGo:
        if (!stage_->LetGo(std::string_view(at, item.size)))
          throw std::logic_error("StageThread: the stage kept a record");
        break;
      case Kind::kOffPlane:
        stage_->OffPlaneOutside();
        break;
      case Kind::kEndStage:
        stage_->Finish();
        break;
    }
    at += item.size;
  }
  if (!writing_) {
    batch.bytes.clear();
    batch.items.clear();
    return;
  }
  EndStagedPiece();
  taking_ = nullptr;
  std::optional<std::unique_ptr<Batch>> written = writing_->HandOver(std::move(taken), false);
  if (written) taken = std::move(*written);
}

void StageThread::EndStagedPiece() {
  stage_out_.Flush();
  CloseStagedPiece();
}

void StageThread::CloseStagedPiece() {
  Batch& batch = *taking_;
  if (batch.staged.size() > staged_from_) {
    batch.pieces.push_back({true, staged_from_, batch.staged.size() - staged_from_});
    staged_from_ = batch.staged.size();
  }
}

void StageThread::SendStaged() {
  Batch& batch = *taking_;
  CloseStagedPiece();
  // The output so far goes in a batch of its own, with copies of the save's bytes in it.
  auto sent = std::make_unique<Batch>();
  sent->staged = std::move(batch.staged);
  sent->pieces = std::move(batch.pieces);
  for (Piece& piece : sent->pieces) {
    if (piece.staged) continue;
    const std::size_t at = sent->bytes.size();
    sent->bytes.append(batch.bytes, piece.at, piece.size);
    piece.at = at;
  }
  batch.staged.clear();
  batch.pieces.clear();
  staged_from_ = 0;
  writing_->HandOver(std::move(sent), false);
}

void StageThread::WriteOut(Batch& batch) {
  for (const Piece& piece : batch.pieces) {
    file_->Write((piece.staged ? batch.staged.data() : batch.bytes.data()) + piece.at, piece.size);
  }
  batch.bytes.clear();
  batch.items.clear();
  batch.staged.clear();
  batch.pieces.clear();
}

}  // namespace vantrel
