#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "conversion/errors.h"
#include "conversion/files/new_file.h"

namespace vantrel {
namespace {

std::string FolderOf(const std::string& file_name) {
  std::size_t slash = file_name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file_name.substr(0, slash);
}

mode_t CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// Writes past the system's cache go in blocks of this size, aligned as such writes must be. They
// save the copy into the cache, which takes the writing thread longer than the disk takes the
// data; the disk takes large blocks fastest.
constexpr std::size_t kStagingBytes = std::size_t{4} << 20;
constexpr std::size_t kStagingAlignment = 4096;

// How much is written between two early syncs. Each sync has a fixed cost (a journal commit and
// a flush of the disk's cache) besides its share of the data.
constexpr std::uint64_t kEarlySyncBytes = std::uint64_t{64} << 20;

}  // namespace

// A thread that syncs the file whenever asked, while the writer goes on writing, so that the
// data the disk takes meanwhile is no longer waiting when Commit syncs. A failed early sync is
// kept for Commit to report: the system reports a write-back error to each open file only once.
class NewFileWriter::EarlySync {
 public:
  explicit EarlySync(int fd) : fd_(fd), thread_([this] { Serve(); }) {}
  ~EarlySync() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  EarlySync(const EarlySync&) = delete;
  EarlySync& operator=(const EarlySync&) = delete;

  // Asks for a sync of everything written so far; returns at once.
  void Ask() {
    {
      std::lock_guard lock(mutex_);
      asked_ = true;
    }
    wake_.notify_one();
  }

  // Waits for the sync under way, if any, and returns the error of the first that failed, or 0.
  int Finish() {
    std::unique_lock lock(mutex_);
    asked_ = false;
    idle_.wait(lock, [this] { return !syncing_; });
    return error_;
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return asked_ || stopping_; });
      if (stopping_) return;
      asked_ = false;
      syncing_ = true;
      lock.unlock();
      int result;
      do {
        result = ::fdatasync(fd_);
      } while (result != 0 && errno == EINTR);
      const int error = result != 0 ? errno : 0;
      lock.lock();
      syncing_ = false;
      if (error_ == 0) error_ = error;
      idle_.notify_all();
    }
  }

  const int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool asked_ = false;
  bool syncing_ = false;
  bool stopping_ = false;
  int error_ = 0;
  std::thread thread_;  // last: it starts once the rest is ready
};

// A block of memory aligned for writes past the system's cache, gathering the output.
class NewFileWriter::Staging {
 public:
  Staging() : data_(static_cast<char*>(std::aligned_alloc(kStagingAlignment, kStagingBytes))) {
    if (!data_) throw std::bad_alloc();
  }
  char* data() { return data_.get(); }
  std::size_t size = 0;

 private:
  struct Free {
    void operator()(char* data) const { std::free(data); }
  };
  std::unique_ptr<char, Free> data_;
};

NewFileWriter::NewFileWriter(std::string file_name) : file_name_(std::move(file_name)) {
  struct stat st;
  // Any entry counts as taken here, a dangling symbolic link included: the new file must never
  // be written through a link or over anything.
  if (file_name_.empty()) throw EFCreateError(file_name_, ENOENT);
  if (::lstat(file_name_.c_str(), &st) == 0) throw EFCreateError(file_name_, EEXIST);
  std::string folder = FolderOf(file_name_);
  handle_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (handle_ >= 0) {
    WriteDirectWhereTaken();
    return;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    throw EFCreateError(file_name_, errno);
  }

  // The folder's file system has no unnamed files: use a hidden one and rename it at the end.
  std::string temp = (folder == "/" ? "" : folder) + "/.vantrel-XXXXXX";
  handle_ = ::mkostemp(temp.data(), O_CLOEXEC);
  if (handle_ < 0) throw EFCreateError(file_name_, errno);
  temp_name_ = std::move(temp);
  if (::fchmod(Fd(handle_), 0666 & ~CurrentUmask()) != 0) {
    int error = errno;
    Discard();
    throw EFCreateError(file_name_, error);
  }
  WriteDirectWhereTaken();
}

void NewFileWriter::WriteDirectWhereTaken() {
  const int flags = ::fcntl(Fd(handle_), F_GETFL);
  if (flags < 0 || ::fcntl(Fd(handle_), F_SETFL, flags | O_DIRECT) != 0) return;
  try {
    staging_ = std::make_unique<Staging>();
  } catch (const std::bad_alloc&) {
    ::fcntl(Fd(handle_), F_SETFL, flags);
  }
}

NewFileWriter::~NewFileWriter() { Discard(); }

void NewFileWriter::Discard() noexcept {
  early_sync_.reset();  // before the file it syncs is closed
  if (handle_ >= 0) ::close(Fd(handle_));
  handle_ = -1;
  if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
  temp_name_.clear();
}

void NewFileWriter::Write(const char* data, std::size_t size) {
  if (!staging_) return WriteThrough(data, size);
  while (size > 0) {
    const std::size_t part = std::min(size, kStagingBytes - staging_->size);
    std::memcpy(staging_->data() + staging_->size, data, part);
    staging_->size += part;
    data += part;
    size -= part;
    if (staging_->size == kStagingBytes) WriteStaged();
  }
}

void NewFileWriter::WriteStaged() {
  const std::size_t size = staging_->size;
  ssize_t put = -1;
  // Only a whole block goes past the cache: the file's last bytes do not fill one.
  if (size == kStagingBytes) {
    do {
      put = ::write(Fd(handle_), staging_->data(), size);
    } while (put < 0 && errno == EINTR);
    if (put == static_cast<ssize_t>(size)) {
      staging_->size = 0;
      return;
    }
  }
  // The file system refused such a write or took only part of it, or this is the file's end:
  // the rest goes through the cache from here on, whose writes and final sync report what is
  // really wrong.
  const int flags = ::fcntl(Fd(handle_), F_GETFL);
  if (flags < 0 || ::fcntl(Fd(handle_), F_SETFL, flags & ~O_DIRECT) != 0) {
    throw EWriteError(file_name_, errno);
  }
  const std::size_t done = put > 0 ? static_cast<std::size_t>(put) : 0;
  const std::unique_ptr<Staging> staging = std::move(staging_);
  WriteThrough(staging->data() + done, size - done);
}

void NewFileWriter::WriteThrough(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(Fd(handle_), data, std::min<std::size_t>(size, std::size_t{1} << 30));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw EWriteError(file_name_, errno);
    if (put == 0) throw EWriteError(file_name_, 0);
    data += put;
    size -= static_cast<std::size_t>(put);
    unsynced_ += static_cast<std::uint64_t>(put);
  }
  if (unsynced_ >= kEarlySyncBytes) {
    unsynced_ = 0;
    if (!early_sync_) {
      try {
        early_sync_ = std::make_unique<EarlySync>(Fd(handle_));
      } catch (const std::system_error&) {
        return;  // no thread to spare: Commit's sync does all the work
      }
    }
    early_sync_->Ask();
  }
}

void NewFileWriter::Commit() {
  if (staging_) WriteStaged();
  // The data reaches the disk before the name does: after a power cut the name never stands for
  // an empty or partial file.
  if (early_sync_) {
    const int error = early_sync_->Finish();
    early_sync_.reset();
    if (error != 0) throw EWriteError(file_name_, error);
  }
  while (::fdatasync(Fd(handle_)) != 0) {
    if (errno != EINTR) throw EWriteError(file_name_, errno);
  }
  if (temp_name_.empty()) {
    // An unnamed file gets its name through its descriptor; linking never replaces an entry.
    std::string self = "/proc/self/fd/" + std::to_string(Fd(handle_));
    bool linked = ::linkat(Fd(handle_), "", AT_FDCWD, file_name_.c_str(), AT_EMPTY_PATH) == 0 ||
                  (errno != EEXIST && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file_name_.c_str(),
                                               AT_SYMLINK_FOLLOW) == 0);
    if (!linked) throw EFCreateError(file_name_, errno);
  } else {
    bool renamed = ::renameat2(AT_FDCWD, temp_name_.c_str(), AT_FDCWD, file_name_.c_str(),
                               RENAME_NOREPLACE) == 0;
    if (!renamed && errno == EINVAL) {
      // No atomic rename on this file system: a hard link also refuses an existing name.
      renamed = ::link(temp_name_.c_str(), file_name_.c_str()) == 0;
      if (renamed) ::unlink(temp_name_.c_str());
    }
    if (!renamed) throw EFCreateError(file_name_, errno);
    temp_name_.clear();
  }
  int fd = Fd(handle_);
  handle_ = -1;
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(file_name_.c_str());
    throw EWriteError(file_name_, error);
  }
}

}  // namespace vantrel
