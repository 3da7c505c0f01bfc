#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "conversion/binary_sentinel.h"
#include "conversion/errors.h"
#include "conversion/files/input_file.h"
#include "conversion/work_beat.h"

namespace vantrel {
namespace {

int OpenTemporaryFile() {
  const char* folder = std::getenv("TMPDIR");
  if (!folder || !*folder) folder = "/tmp";
  int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // No unnamed files there: a named one, removed at once.
  std::string name = std::string(folder) + "/vantrel-input-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// How long a FIFO may stay without a writer before the open gives up: enough for a program
// started beside this one (`producer > fifo & dxfcollapse fifo out.dxf`) to open its end.
constexpr int kWriterWaitMs = 2000;

// Writes to the temporary copy of |name|; a failure there is a failure to read |name|.
void WriteAll(int fd, const char* data, std::size_t size, const std::string& name) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw EReadError(name, put < 0 ? errno : 0);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// Copies what a pipe or device delivers into a temporary file, up to its end or, for a text,
// its first zero byte: nothing after that byte belongs to the drawing, and a device such as
// /dev/zero would otherwise never end. Binary DXF is copied whole. |first| holds bytes already
// taken from |source|.
int Spool(int source, const std::string& name, std::string_view first) {
  int fd = OpenTemporaryFile();
  if (fd < 0) throw EReadError(name, errno);
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
  std::size_t carried = first.size();
  std::memcpy(buffer.get(), first.data(), carried);
  std::string head;  // the first bytes, until they show whether the drawing is binary
  bool decided = false;
  bool binary = false;
  try {
    for (;;) {
      ssize_t got = ::read(source, buffer.get() + carried, kChunk - carried);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw EReadError(name, errno);
      auto size = carried + static_cast<std::size_t>(got);
      carried = 0;
      if (size == 0) break;
      if (!decided) {
        head.append(buffer.get(), std::min(size, kBinaryDxfSentinel.size() - head.size()));
        decided = head.size() == kBinaryDxfSentinel.size() || !kBinaryDxfSentinel.starts_with(head);
        binary = head == kBinaryDxfSentinel;
      }
      // Until the head has decided, every byte read matches the sentinel's, none of them zero.
      const void* nul = decided && !binary ? std::memchr(buffer.get(), 0, size) : nullptr;
      if (nul) size = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer.get());
      WriteAll(fd, buffer.get(), size, name);
      if (nul) break;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  return fd;
}

// Waits, on a FIFO opened without blocking, until a program has opened its other end; throws
// EFOpenError when none does in time. Data or an end-of-file from a writer that came and went
// also ends the wait. Returns what the wait had to read.
std::string AwaitWriter(int fifo, const std::string& name) {
  struct pollfd ready = {fifo, POLLIN, 0};
  int polled;
  do {
    polled = ::poll(&ready, 1, kWriterWaitMs);
  } while (polled < 0 && errno == EINTR);
  if (polled < 0) throw EFOpenError(name, errno);
  if (polled > 0) return {};
  // Nothing arrived: an empty FIFO says "try again" while a writer holds it open, and reports
  // its end when nobody does. A writer may have come just now, so a byte may be read.
  char probe;
  ssize_t got;
  do {
    got = ::read(fifo, &probe, 1);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
  if (got == 0) throw EFOpenError::NoWriter(name);
  if (got < 0) throw EFOpenError(name, errno);
  return std::string(1, probe);
}

}  // namespace

InputFile::InputFile(std::string file_name) : name_(std::move(file_name)) {
  // Non-blocking, so that naming a FIFO without a writer cannot hang the open.
  int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw EFOpenError(name_, errno);
  handle_ = fd;
  struct stat st;
  int stat_error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (stat_error != 0) {
    ::close(fd);
    throw EFOpenError(name_, stat_error);
  }
  std::string first;  // bytes the wait for a FIFO's writer took
  try {
    if (S_ISFIFO(st.st_mode)) first = AwaitWriter(fd, name_);
  } catch (...) {
    ::close(fd);
    throw;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    int error = errno;
    ::close(fd);
    throw EReadError(name_, error);
  }
  if (!S_ISREG(st.st_mode)) {
    int spool;
    try {
      spool = Spool(fd, name_, first);
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    handle_ = spool;
    spooled_ = true;
  }
  ::posix_fadvise(static_cast<int>(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
  opened_ = StampOfHandle();
}

std::unique_ptr<InputFile> InputFile::WithContents(std::string name, std::string_view contents) {
  auto file = std::make_unique<InputFile>(Unopened{});
  file->name_ = std::move(name);
  int fd = OpenTemporaryFile();
  if (fd < 0) throw EReadError(file->name_, errno);
  file->handle_ = fd;
  file->spooled_ = true;
  WriteAll(fd, contents.data(), contents.size(), file->name_);
  file->opened_ = file->StampOfHandle();
  return file;
}

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

InputFile::Stamp InputFile::StampOfHandle() const {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) throw EReadError(name_, errno);
  return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
               static_cast<std::uint64_t>(st.st_size),
               std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

std::size_t InputFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) {
  // Both readings of a drawing come here block by block: the thread's beat runs between them.
  WorkBeat::Beat();
  std::size_t done = 0;
  while (done < size) {
    // Linux moves at most about 2 GiB per call.
    std::size_t chunk = std::min<std::size_t>(size - done, std::size_t{1} << 30);
    ssize_t got =
        ::pread(static_cast<int>(handle_), data + done, chunk, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EReadError(name_, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void InputFile::CheckUnchanged() const {
  if (StampOfHandle() != opened_) throw EReadError::Changed(name_);
  if (spooled_) return;  // the copy is ours; the name stood for a pipe or device
  struct stat st;
  if (::stat(name_.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != opened_.device ||
      static_cast<std::uint64_t>(st.st_ino) != opened_.file) {
    throw EReadError::Changed(name_);
  }
}

}  // namespace vantrel
