#include "conversion/text/stage_thread.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "conversion/group_code.h"
#include "conversion/number_text.h"

namespace vantrel {
namespace {

// A batch goes to the thread once it holds this much; a few wait at most, so that the save's
// scan runs ahead of the stage by a few MiB and memory stays small.
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::size_t kBatchItems = std::size_t{1} << 16;
constexpr std::size_t kWaitingBatches = 4;
// The save's own output is gathered in blocks this small, so that the long spans of the input
// that it writes as they are go into the batch without a copy in between.
constexpr std::size_t kFrontBlockBytes = std::size_t{64} << 10;
// A record's type is a short word: more of a long type line is not needed to tell it.
constexpr std::size_t kTypeBytes = 64;

}  // namespace

void StageThread::FrontOutput::Write(const char* data, std::size_t size) {
  owner_.Add(Kind::kBytes, data, size);
}

StageThread::StageThread(RecordStage& stage, BlockWriter& out)
    : stage_(stage),
      out_(out),
      front_(front_output_, kFrontBlockBytes),
      batch_(std::make_unique<Batch>()),
      thread_([this] { Run(); }) {}

StageThread::~StageThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool StageThread::TakeLine(std::string_view line) {
  front_.Flush();
  Batch& batch = *batch_;
  if (batch.items.empty() || batch.items.back().kind != Kind::kLines) {
    batch.items.push_back({Kind::kLines, 0});
  }
  batch.items.back().size += line.size() + 1;
  batch.bytes.append(line);
  batch.bytes.push_back('\n');
  if (batch.bytes.size() >= kBatchBytes) HandOver(false);
  Follow(line, true);
  return ++line_ % 2 == 0 && code_ == 0;
}

bool StageThread::TakePiece(const LinePiece& piece) {
  front_.Flush();
  Add(piece.ends_line ? Kind::kLastPiece : Kind::kPiece, piece.data, piece.size);
  Follow(std::string_view(piece.data, piece.size), piece.ends_line);
  if (!piece.ends_line) return false;
  return ++line_ % 2 == 0 && code_ == 0;
}

void StageThread::Follow(std::string_view text, bool whole_line) {
  if (line_ % 2 == 0) {
    if (code_text_.empty() && whole_line) {
      code_ = ReadGroupCode(text);
      return;
    }
    code_text_.append(text);
    if (whole_line) {
      code_ = ReadGroupCode(code_text_);
      code_text_.clear();
    }
  } else if (code_ == 0) {
    if (type_text_.empty() && whole_line) {
      type_.assign(TrimBlanks(text));
      return;
    }
    type_text_.append(text.substr(0, kTypeBytes - std::min(kTypeBytes, type_text_.size())));
    if (whole_line) {
      // Cut short, a long type may read as one the stage keeps: then it is kept, which is safe.
      type_.assign(TrimBlanks(type_text_));
      type_text_.clear();
    }
  }
}

bool StageThread::LetGo() {
  if (stage_.MayKeep(type_)) return false;
  front_.Flush();
  Add(Kind::kLetGo, nullptr, 0);
  return true;
}

void StageThread::OffPlaneOutside() {
  front_.Flush();
  Add(Kind::kOffPlane, nullptr, 0);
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
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return error_ || done_ || full_.size() < kWaitingBatches; });
  if (error_) std::rethrow_exception(error_);
  if (done_) throw std::logic_error("StageThread: a batch after the last");
  full_.push_back(std::move(batch_));
  last_handed_ = last;
  if (!free_.empty()) {
    batch_ = std::move(free_.back());
    free_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
  if (!batch_) batch_ = std::make_unique<Batch>();
}

void StageThread::Finish() {
  front_.Flush();
  HandOver(true);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return done_; });
  if (error_) std::rethrow_exception(error_);
}

void StageThread::Run() {
  try {
    for (;;) {
      std::unique_ptr<Batch> batch;
      bool last = false;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || !full_.empty(); });
        if (stop_) break;
        batch = std::move(full_.front());
        full_.pop_front();
        last = full_.empty() && last_handed_;
      }
      changed_.notify_all();
      Do(*batch);
      if (last) break;
      batch->bytes.clear();
      batch->items.clear();
      std::lock_guard lock(mutex_);
      free_.push_back(std::move(batch));
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    error_ = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
}

void StageThread::Do(const Batch& batch) {
  const char* at = batch.bytes.data();
  for (const Item& item : batch.items) {
    switch (item.kind) {
      case Kind::kBytes:
        out_.Append(at, item.size);
        break;
      case Kind::kLines:
        for (const char *line = at, *end = at + item.size; line < end;) {
          const char* line_end = static_cast<const char*>(
              std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
          stage_.TakeLine(std::string_view(line, static_cast<std::size_t>(line_end - line)));
          line = line_end + 1;
        }
        break;
      case Kind::kPiece:
      case Kind::kLastPiece:
        stage_.TakePiece(LinePiece{0, at, item.size, 0, item.kind == Kind::kLastPiece});
        break;
      case Kind::kLetGo:
        if (!stage_.LetGo()) throw std::logic_error("StageThread: the stage kept a record");
        break;
      case Kind::kOffPlane:
        stage_.OffPlaneOutside();
        break;
    }
    at += item.size;
  }
}

}  // namespace vantrel
