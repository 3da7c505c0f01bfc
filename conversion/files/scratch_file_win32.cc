// On Windows: a file made by GetTempFileNameW in the user's temporary folder, opened unshared,
// kept in memory where the system can, and deleted by the system when its handle closes.
#include <windows.h>

#include <algorithm>
#include <string>

#include "conversion/errors.h"
#include "conversion/files/scratch_file.h"
#include "conversion/wide_text_win32.h"

namespace vantrel {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Splits the offset into 32-bit halves: 5 GiB gives Offset 0x40000000 and OffsetHigh 1. The handle
// is opened without FILE_FLAG_OVERLAPPED, so this only sets the position and the calls still wait
// for the transfer.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

std::unique_ptr<ScratchFile> ScratchFile::Create() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  // A result above MAX_PATH is the buffer size a longer path would need; folder then holds no
  // path.
  if (length == 0 || length > MAX_PATH) return nullptr;
  wchar_t name[MAX_PATH + 1];
  if (::GetTempFileNameW(folder, L"vtl", 0, name) == 0) return nullptr;
  // GetTempFileNameW, given 0, has already created the file to reserve its name. Hence
  // CREATE_ALWAYS here, and the delete when this open fails.
  const HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ::DeleteFileW(name);
    return nullptr;
  }
  return std::make_unique<ScratchFile>(Key{}, reinterpret_cast<std::intptr_t>(file),
                                       Utf8FromWide(folder));
}

ScratchFile::~ScratchFile() { ::CloseHandle(AsHandle(handle_)); }

void ScratchFile::Append(const char* data, std::size_t size) {
  while (size > 0) {
    // One call takes a 32-bit count. The 1 GiB cap keeps the cast exact: 4 GiB uncapped would turn
    // into 0.
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
    OVERLAPPED at = At(size_);
    DWORD written = 0;
    if (!::WriteFile(AsHandle(handle_), data, part, &written, &at) || written == 0) {
      const DWORD error = ::GetLastError();
      // size_ has advanced by the parts written before the failure, so it still matches the file's
      // content.
      throw EWriteError(folder_, static_cast<int>(error ? error : ERROR_DISK_FULL));
    }
    data += written;
    size -= written;
    size_ += written;
  }
}

void ScratchFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) const {
  while (size > 0) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
    OVERLAPPED at = At(offset);
    DWORD read = 0;
    if (!::ReadFile(AsHandle(handle_), data, part, &read, &at) || read == 0) {
      const DWORD error = ::GetLastError();
      // A read that ends early without an error code is reported as the end of the file.
      throw EReadError(folder_, static_cast<int>(error ? error : ERROR_HANDLE_EOF));
    }
    data += read;
    size -= read;
    offset += read;
  }
}

}  // namespace vantrel
