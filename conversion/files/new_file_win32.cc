// The output on Windows: written to a hidden temporary file in the output's folder, opened
// unshared, and given its name only once complete, by a rename that refuses an existing name.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <system_error>

#include "conversion/errors.h"
#include "conversion/files/new_file.h"
#include "conversion/wide_text_win32.h"
#include "conversion/work_beat.h"

namespace vantrel {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The folder part of a name under the system's rules, where '/' separates too.
std::wstring FolderOf(const std::wstring& name) {
  const std::size_t last = name.find_last_of(L"\\/:");
  return last == std::wstring::npos ? std::wstring() : name.substr(0, last + 1);
}

// Writes the file's data out to the disk, which takes as long as the disk needs for the whole
// drawing. Where the thread has a beat, the flush runs on a thread of its own meanwhile, so that
// the beat goes on; the calling thread keeps the file. Sets the system's error code on failure.
bool FlushToDisk(HANDLE file) {
  if (!WorkBeat::Active()) return ::FlushFileBuffers(file) != FALSE;
  std::future<DWORD> flushed;
  try {
    flushed = std::async(std::launch::async, [file] {
      return ::FlushFileBuffers(file) ? DWORD{ERROR_SUCCESS} : ::GetLastError();
    });
  } catch (const std::system_error&) {
    return ::FlushFileBuffers(file) != FALSE;  // no thread to be had: without the beat
  }
  while (flushed.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    WorkBeat::Beat();
  }
  const DWORD error = flushed.get();
  ::SetLastError(error);
  return error == ERROR_SUCCESS;
}

}  // namespace

class NewFileWriter::EarlySync {};  // Windows writes the file out at Commit only
class NewFileWriter::Staging {};    // nor does it write past its cache

NewFileWriter::NewFileWriter(std::string file_name) : file_name_(std::move(file_name)) {
  const std::wstring name = WideFromUtf8(file_name_);
  // Any entry of that name, a folder included, keeps its place.
  if (name.empty() || ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) {
    throw EFCreateError(file_name_, name.empty() ? ERROR_INVALID_NAME : ERROR_FILE_EXISTS);
  }
  const std::wstring folder = FolderOf(name);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[32];
    ::swprintf(suffix, 32, L"~vantrel-%08x.tmp", static_cast<unsigned>(random()));
    const std::wstring temp = folder + suffix;
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      temp_name_ = Utf8FromWide(temp);
      handle_ = reinterpret_cast<std::intptr_t>(file);
      return;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  throw EFCreateError(file_name_, static_cast<int>(::GetLastError()));
}

NewFileWriter::~NewFileWriter() { Discard(); }

void NewFileWriter::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (handle_ == -1 || !::WriteFile(AsHandle(handle_), data, ask, &written, nullptr) ||
        written != ask) {
      throw EWriteError(file_name_, static_cast<int>(::GetLastError()));
    }
    data += written;
    size -= written;
  }
}

void NewFileWriter::Commit() {
  HANDLE file = AsHandle(handle_);
  // The finished file is an ordinary one, not hidden.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!FlushToDisk(file) ||
      !::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) {
    Discard();
    throw EWriteError(file_name_, static_cast<int>(::GetLastError()));
  }
  ::CloseHandle(file);
  handle_ = -1;
  // Without MOVEFILE_REPLACE_EXISTING the rename fails when the name has been taken meanwhile.
  if (!::MoveFileExW(WideFromUtf8(temp_name_).c_str(), WideFromUtf8(file_name_).c_str(),
                     MOVEFILE_WRITE_THROUGH)) {
    Discard();
    throw EFCreateError(file_name_, static_cast<int>(::GetLastError()));
  }
  temp_name_.clear();
}

void NewFileWriter::Discard() noexcept {
  if (handle_ != -1) {
    ::CloseHandle(AsHandle(handle_));
    handle_ = -1;
  }
  if (!temp_name_.empty()) {
    ::DeleteFileW(WideFromUtf8(temp_name_).c_str());
    temp_name_.clear();
  }
}

}  // namespace vantrel
