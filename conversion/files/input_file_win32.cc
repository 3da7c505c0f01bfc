// The input on Windows: opened for reading with others allowed to read only, and held so until
// the conversion ends.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "conversion/binary_sentinel.h"
#include "conversion/errors.h"
#include "conversion/files/input_file.h"
#include "conversion/wide_text_win32.h"
#include "conversion/work_beat.h"

namespace vantrel {
namespace {

// Serves an input by offset, through one handle that is either the named disk file or a temporary
// file. A disk file is read in place; a pipe or device is first spooled, because ReadAt asks for
// arbitrary offsets, and WithContents fills a temporary file from memory. A stamp is taken once
// the content is in place, and CheckUnchanged later compares the open file with it.
HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// Copies what a pipe or device delivers into a temporary file that goes away when closed, up to
// the end or, unless the data starts as binary DXF, its first zero byte. Returns the copy's
// handle.
// A new temporary file, open for reading and writing, that goes away when closed.
HANDLE CreateTemporaryFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  // With 0 as its number, GetTempFileNameW picks an unused name and creates an empty file there,
  // which the CREATE_ALWAYS below then opens over.
  if (!::GetTempPathW(MAX_PATH + 1, folder) || !::GetTempFileNameW(folder, L"vtl", 0, name)) {
    throw EReadError();
  }
  HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // Delete-on-close takes effect only through an opened handle, so after a failed open the empty
  // file must be deleted by name.
  if (file == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(name);
    throw EReadError();
  }
  return file;
}

void WriteAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    // WriteFile counts in 32 bits, so larger sizes go in steps: 3 GiB takes three writes of 1 GiB.
    // A short write counts as a failure.
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, data, ask, &written, nullptr) || written != ask) throw EReadError();
    data += written;
    size -= written;
  }
}

HANDLE SpoolToTemporaryFile(HANDLE source) {
  HANDLE copy = CreateTemporaryFile();
  try {
    std::string head;  // the first bytes, until binary or not is known
    bool text = false;
    bool binary = false;
    char block[64 * 1024];
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(source, block, sizeof block, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        // A pipe whose writing end has been closed reports its end as an error, not as zero bytes
        // read.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
        throw EReadError();
      }
      if (got == 0) break;
      DWORD keep = got;
      if (!binary && !text) {
        head.append(block, std::min<std::size_t>(got, kBinaryDxfSentinel.size() - head.size()));
        // A pipe may deliver less than the sentinel at once, so the choice waits until head is
        // full or already differs. When a block settles on text, the zero search below still
        // covers that same block.
        if (head.size() == kBinaryDxfSentinel.size() || !kBinaryDxfSentinel.starts_with(head)) {
          binary = head == kBinaryDxfSentinel;
          text = !binary;
        }
      }
      bool ended = false;
      if (text) {
        if (const void* zero = std::memchr(block, 0, got)) {
          // A zero at index 100 of a block keeps the 100 bytes before it and drops the zero and
          // what follows.
          keep = static_cast<DWORD>(static_cast<const char*>(zero) - block);
          ended = true;
        }
      }
      WriteAll(copy, block, keep);
      if (ended) break;
    }
  } catch (...) {
    ::CloseHandle(copy);
    throw;
  }
  return copy;
}

}  // namespace

InputFile::InputFile(std::string file_name) : name_(std::move(file_name)) {
  HANDLE file = ::CreateFileW(WideFromUtf8(name_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EFOpenError(name_, static_cast<int>(::GetLastError()));
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    try {
      HANDLE copy = SpoolToTemporaryFile(file);
      ::CloseHandle(file);
      // From here on the copy stands for the input, and the source is already closed.
      file = copy;
      spooled_ = true;
    } catch (...) {
      ::CloseHandle(file);
      throw;
    }
  }
  handle_ = FromHandle(file);
  // The destructor does not run when a constructor throws, so the handle must be closed here.
  try {
    opened_ = StampOfHandle();
  } catch (...) {
    ::CloseHandle(file);
    throw;
  }
}

std::unique_ptr<InputFile> InputFile::WithContents(std::string name, std::string_view contents) {
  auto file = std::make_unique<InputFile>(Unopened{});
  file->name_ = std::move(name);
  file->handle_ = FromHandle(CreateTemporaryFile());
  file->spooled_ = true;
  // If this throws, destroying file closes the handle, and the temporary file goes with it.
  WriteAll(AsHandle(file->handle_), contents.data(), contents.size());
  // Stamped only after the write, which changes the size; an earlier stamp would make
  // CheckUnchanged report a change.
  file->opened_ = file->StampOfHandle();
  return file;
}

InputFile::~InputFile() {
  // INVALID_HANDLE_VALUE is -1 as an integer: there is nothing to close.
  if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
}

std::size_t InputFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) {
  // Both readings of a drawing come here block by block: the thread's beat runs between them.
  WorkBeat::Beat();
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    // The offset travels in two 32-bit halves: 5 GiB gives OffsetHigh 1 and Offset 1073741824.
    // Each read names its own position, so it does not matter where spooling left the file
    // pointer.
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_), data + done, ask, &got, &at)) {
      // Reading at or past the end is not a failure: the caller gets the count so far, which is
      // below size only when the file ended.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      throw EReadError();
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

InputFile::Stamp InputFile::StampOfHandle() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(AsHandle(handle_), &info)) throw EReadError();
  Stamp stamp;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // FILETIME counts 100-nanosecond steps.
  const std::uint64_t ticks = (std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                              info.ftLastWriteTime.dwLowDateTime;
  stamp.modified_ns = static_cast<std::int64_t>(ticks) * 100;
  return stamp;
}

void InputFile::CheckUnchanged() const {
  if (StampOfHandle() != opened_) throw EReadError::Changed(name_);
  // A spooled input has no disk file under its name to compare with, so the stamp alone decides.
  if (spooled_) return;
  // The name must still lead to the file that is open.
  HANDLE again = ::CreateFileW(WideFromUtf8(name_).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (again == INVALID_HANDLE_VALUE) throw EReadError::Changed(name_);
  BY_HANDLE_FILE_INFORMATION info;
  // Volume and file index together identify a file, so another file put under the same name is
  // noticed even if its size and time match.
  const bool same =
      ::GetFileInformationByHandle(again, &info) && info.dwVolumeSerialNumber == opened_.device &&
      ((std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow) == opened_.file;
  ::CloseHandle(again);
  if (!same) throw EReadError::Changed(name_);
}

}  // namespace vantrel
