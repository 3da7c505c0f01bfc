#include "conversion/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "conversion/errors.h"

namespace vantrel {
namespace {

class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads until |size| bytes are in or the file ends; returns the number read.
std::size_t ReadFully(int fd, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // Linux moves at most about 2 GiB per call; ask for less so large files take a few calls.
    std::size_t chunk = std::min<std::size_t>(size - done, std::size_t{1} << 30);
    ssize_t got = ::read(fd, data + done, chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EReadError();
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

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

}  // namespace

FileText ReadWholeFile(const std::string& file_name) {
  // Non-blocking, so that naming a FIFO without a writer cannot hang the open.
  ScopedFd fd(::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) throw EFOpenError(file_name);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) throw EFOpenError(file_name);
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw EReadError();

  FileText text;
  if (S_ISREG(st.st_mode)) {
    std::size_t measured = static_cast<std::size_t>(st.st_size);
    text.bytes.resize(measured + kTextPadding);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    text.size = ReadFully(fd.get(), text.bytes.data(), measured);
  } else {
    // A pipe or device has no size to measure: read until it ends.
    std::size_t capacity = std::size_t{1} << 16;
    for (;;) {
      text.bytes.resize(capacity + kTextPadding);
      std::size_t got = ReadFully(fd.get(), text.bytes.data() + text.size, capacity - text.size);
      text.size += got;
      if (text.size < capacity) break;
      capacity *= 2;
    }
  }
  std::memset(text.bytes.data() + text.size, 0, kTextPadding);
  return text;
}

NewFileWriter::NewFileWriter(std::string file_name) : file_name_(std::move(file_name)) {
  struct stat st;
  // Any entry counts as taken here, a dangling symbolic link included: the new file must never
  // be written through a link or over anything.
  if (file_name_.empty() || ::lstat(file_name_.c_str(), &st) == 0) throw EFCreateError(file_name_);
  std::string folder = FolderOf(file_name_);
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) return;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw EFCreateError(file_name_);

  // The folder's file system has no unnamed files: use a hidden one and rename it at the end.
  std::string temp = (folder == "/" ? "" : folder) + "/.vantrel-XXXXXX";
  fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) throw EFCreateError(file_name_);
  temp_name_ = std::move(temp);
  if (::fchmod(fd_, 0666 & ~CurrentUmask()) != 0) {
    Discard();
    throw EFCreateError(file_name_);
  }
}

NewFileWriter::~NewFileWriter() { Discard(); }

void NewFileWriter::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
  temp_name_.clear();
}

void NewFileWriter::Write(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd_, data, std::min<std::size_t>(size, std::size_t{1} << 30));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw EWriteError();
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void NewFileWriter::Commit() {
  if (temp_name_.empty()) {
    // An unnamed file gets its name through its descriptor; linking never replaces an entry.
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    bool linked = ::linkat(fd_, "", AT_FDCWD, file_name_.c_str(), AT_EMPTY_PATH) == 0 ||
                  (errno != EEXIST && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file_name_.c_str(),
                                               AT_SYMLINK_FOLLOW) == 0);
    if (!linked) throw EFCreateError(file_name_);
  } else {
    bool renamed = ::renameat2(AT_FDCWD, temp_name_.c_str(), AT_FDCWD, file_name_.c_str(),
                               RENAME_NOREPLACE) == 0;
    if (!renamed && errno == EINVAL) {
      // No atomic rename on this file system: a hard link also refuses an existing name.
      renamed = ::link(temp_name_.c_str(), file_name_.c_str()) == 0;
      if (renamed) ::unlink(temp_name_.c_str());
    }
    if (!renamed) throw EFCreateError(file_name_);
    temp_name_.clear();
  }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    ::unlink(file_name_.c_str());
    throw EWriteError();
  }
}

BlockWriter::BlockWriter(NewFileWriter& file, std::size_t expected_size) : file_(file) {
  block_.resize(std::max<std::size_t>(std::min(kBlockSize, expected_size), 64));
}

void BlockWriter::AppendSlow(const char* data, std::size_t size) {
  Flush();
  if (size >= block_.size() / 2) {
    file_.Write(data, size);
  } else {
    std::memcpy(block_.data(), data, size);
    used_ = size;
  }
}

void BlockWriter::Flush() {
  if (used_ == 0) return;
  file_.Write(block_.data(), used_);
  used_ = 0;
}

}  // namespace vantrel
