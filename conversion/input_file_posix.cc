#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "conversion/errors.h"
#include "conversion/input_file.h"

namespace vantrel {
namespace {

// The first 22 bytes of every binary DXF file: a pipe that starts with them is copied whole,
// zero bytes and all.
constexpr std::string_view kBinarySentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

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

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw EReadError();
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// Copies what a pipe or device delivers into a temporary file, up to its end or, for a text,
// its first zero byte: nothing after that byte belongs to the drawing, and a device such as
// /dev/zero would otherwise never end. Binary DXF is copied whole.
int Spool(int source) {
  int fd = OpenTemporaryFile();
  if (fd < 0) throw EReadError();
  auto buffer = std::make_unique_for_overwrite<char[]>(std::size_t{1} << 16);
  std::string head;  // the first bytes, until they show whether the drawing is binary
  bool decided = false;
  bool binary = false;
  try {
    for (;;) {
      ssize_t got = ::read(source, buffer.get(), std::size_t{1} << 16);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw EReadError();
      if (got == 0) break;
      auto size = static_cast<std::size_t>(got);
      if (!decided) {
        head.append(buffer.get(), std::min(size, kBinarySentinel.size() - head.size()));
        decided = head.size() == kBinarySentinel.size() || !kBinarySentinel.starts_with(head);
        binary = head == kBinarySentinel;
      }
      // Until the head has decided, every byte read matches the sentinel's, none of them zero.
      const void* nul = decided && !binary ? std::memchr(buffer.get(), 0, size) : nullptr;
      if (nul) size = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer.get());
      WriteAll(fd, buffer.get(), size);
      if (nul) break;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  return fd;
}

}  // namespace

InputFile::InputFile(std::string file_name) : name_(std::move(file_name)) {
  // Non-blocking, so that naming a FIFO without a writer cannot hang the open.
  int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw EFOpenError(name_);
  handle_ = fd;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw EFOpenError(name_);
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    throw EReadError();
  }
  if (!S_ISREG(st.st_mode)) {
    int spool;
    try {
      spool = Spool(fd);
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
  std::unique_ptr<InputFile> file(new InputFile());
  file->name_ = std::move(name);
  int fd = OpenTemporaryFile();
  if (fd < 0) throw EReadError();
  file->handle_ = fd;
  file->spooled_ = true;
  WriteAll(fd, contents.data(), contents.size());
  file->opened_ = file->StampOfHandle();
  return file;
}

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

InputFile::Stamp InputFile::StampOfHandle() const {
  struct stat st;
  if (::fstat(static_cast<int>(handle_), &st) != 0) throw EReadError();
  return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
               static_cast<std::uint64_t>(st.st_size),
               std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

std::size_t InputFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // Linux moves at most about 2 GiB per call.
    std::size_t chunk = std::min<std::size_t>(size - done, std::size_t{1} << 30);
    ssize_t got =
        ::pread(static_cast<int>(handle_), data + done, chunk, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EReadError();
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
