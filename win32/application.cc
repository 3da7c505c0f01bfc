#include "win32/application.h"

#include <shellapi.h>

#include <memory>
#include <new>

#include "conversion/errors.h"
#include "conversion/wide_text_win32.h"

namespace vantrel::win32 {

void RunMessageBox(HWND owner, const std::string& text, const std::string& caption,
                   unsigned flags) {
  if (!owner) owner = ::GetActiveWindow();
  // Without a window to own it, the box still blocks every window of the program.
  ::MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(),
                owner ? flags : flags | MB_TASKMODAL);
}

void ShowErrorDisplay(const std::exception_ptr& failure) {
  RunMessageBox(nullptr, FailureText(failure, FailureVoice::kWindow), kApplicationTitle,
                MB_ICONSTOP);
}

std::optional<std::string> DrawingOnCommandLine(const wchar_t* command_line) {
  int count = 0;
  struct LocalDeleter {
    void operator()(LPWSTR* block) const { ::LocalFree(block); }
  };
  // The system's own rules for quotes and backslashes, as every program's C runtime reads them.
  const std::unique_ptr<LPWSTR, LocalDeleter> arguments(::CommandLineToArgvW(command_line, &count));
  if (!arguments || count < 2) return std::nullopt;
  return Utf8FromWide(arguments.get()[1]);
}

void RunMessageLoop(HWND dialog_window) {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (dialog_window && ::IsDialogMessageW(dialog_window, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace vantrel::win32
