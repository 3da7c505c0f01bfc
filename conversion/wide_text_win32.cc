/*
 * Each conversion calls the same system function twice: the first call, given no buffer, returns
 * the size needed, and the second fills a string of exactly that size.
 */
#include "conversion/wide_text_win32.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace vantrel {
namespace {

int Length(std::size_t size) {
  // The system calls take lengths as int. A larger size could come out negative in the cast, and
  // -1 would tell them to read on to a null character.
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long");
  return static_cast<int>(size);
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  // The system call fails on a length of 0, so empty text is answered before it.
  if (text.empty()) return {};
  const int size = Length(text.size());
  const int wide_size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wide_size);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = Length(text.size());
  const int narrow_size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(narrow_size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), narrow_size, nullptr,
                        nullptr);
  return narrow;
}

bool IsValidUtf8(std::string_view text) {
  return text.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               Length(text.size()), nullptr, 0) > 0;
}

}  // namespace vantrel
