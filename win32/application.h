// The program's shell on Windows: the application title, the message box, the message loop with
// its guard, and the error display.
#pragma once

#include <windows.h>

#include <exception>
#include <optional>
#include <string>

namespace vantrel::win32 {

/// The title of the application: its task-bar entry and the caption of every error box.
inline constexpr char kApplicationTitle[] = "Vantrel Program";

/// Shows the system's modal message box over |owner| (nullptr: the active window) with UTF-8
/// texts; returns once the user has closed it.
void RunMessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned flags);

/// The message text of a failure; "Out of memory" for exhausted memory, empty for a failure
/// without a text.

/// The error display: the failure's text with the full-stop rule, captioned with the
/// application title, stop icon, one OK button.
void ShowErrorDisplay(const std::exception_ptr& failure);

/// Returns the drawing that |command_line| names, the program's whole command line as the
/// system gives it (GetCommandLineW): its first argument after the program's name, as UTF-8,
/// or nothing when there is none. Any further arguments are ignored.
std::optional<std::string> DrawingOnCommandLine(const wchar_t* command_line);

/// Runs |handler| inside the guard that every dispatched message gets: a failure escaping it
/// cancels any mouse capture and goes to the error display; event handling then goes on.
template <typename Handler>
void RunGuarded(Handler&& handler) noexcept {
  std::exception_ptr failure;
  try {
    handler();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) return;
  if (::GetCapture()) ::ReleaseCapture();
  try {
    ShowErrorDisplay(failure);
  } catch (...) {
    // Memory ran out even for the box: nothing more can be shown.
  }
}

/// Takes and dispatches messages until a quit request arrives. Keyboard navigation between the
/// controls of |dialog_window| goes through the dialog manager (Tab, the arrow keys).
void RunMessageLoop(HWND dialog_window);

}  // namespace vantrel::win32
