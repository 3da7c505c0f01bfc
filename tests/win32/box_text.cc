// Prints the text of a message box that another process shows, as the user reads it, so that a
// test can compare it.
//
//   box_text CAPTION
//
// Finds a message box (a dialog of the system's class "#32770") captioned CAPTION, waiting up to
// 10 seconds for it, and prints the text of its message in UTF-8 on standard output. Exits 1
// when no such box appears.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The message box's control that holds its text.
constexpr int kMessageTextId = 0xFFFF;

std::wstring WideFromUtf8(const char* text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
  wide.resize(wide.size() - 1);  // the terminating zero
  return wide;
}

std::string Utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: box_text CAPTION\n");
    return 2;
  }
  const std::wstring caption = WideFromUtf8(argv[1]);
  HWND box = nullptr;
  for (int tries = 0; tries < 100 && !box; ++tries) {
    box = ::FindWindowW(L"#32770", caption.c_str());
    if (!box) ::Sleep(100);
  }
  if (!box) {
    std::fprintf(stderr, "box_text: no message box \"%s\"\n", argv[1]);
    return 1;
  }
  HWND message = ::GetDlgItem(box, kMessageTextId);
  const int length = message ? ::GetWindowTextLengthW(message) : 0;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  if (message) ::GetWindowTextW(message, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  const std::string utf8 = Utf8FromWide(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  return 0;
}
