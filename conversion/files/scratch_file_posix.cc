/*
 * Keeps the data behind one descriptor, which Create opens and the destructor closes. Append
 * writes at size_ and ReadAt reads at the caller's offset, both by position, so reads can come
 * between appends without moving where the next one lands. Both loop until the full count is
 * moved, since one call may move less.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "conversion/errors.h"
#include "conversion/files/scratch_file.h"

namespace vantrel {
namespace {

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

}  // namespace

std::unique_ptr<ScratchFile> ScratchFile::Create() {
  const std::string folder = TemporaryFolder();
  // Unnamed from the start where the file system allows; otherwise named for an instant, by a
  // name no other file has, and unlinked at once.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // mkostemp overwrites the X's in place, so name then holds the real path that unlink needs.
    std::string name = folder + "/vantrel-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    ::unlink(name.c_str());
  }
  return std::make_unique<ScratchFile>(Key{}, fd, folder);
}

ScratchFile::~ScratchFile() { ::close(Fd(handle_)); }

void ScratchFile::Append(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::pwrite(Fd(handle_), data, size, static_cast<off_t>(size_));
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so ENOSPC stands in; parts written before a failure
    // stay counted in size_.
    if (written <= 0) throw EWriteError(folder_, written < 0 ? errno : ENOSPC);
    data += written;
    size -= static_cast<std::size_t>(written);
    size_ += static_cast<std::uint64_t>(written);
  }
}

void ScratchFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) const {
  while (size > 0) {
    const ssize_t read = ::pread(Fd(handle_), data, size, static_cast<off_t>(offset));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) throw EReadError(folder_, read < 0 ? errno : EIO);
    data += read;
    size -= static_cast<std::size_t>(read);
    offset += static_cast<std::uint64_t>(read);
  }
}

}  // namespace vantrel
