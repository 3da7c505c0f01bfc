// Watches one run of the Collapse command in the window of another process, as the system's
// check for a hung window does: it keeps sending the window WM_NULL and times each answer.
//
//   window_probe TIMEOUT_SECONDS
//
// Finds the window "Vantrel Program", prints "watching" and, from then on, sends the window
// WM_NULL again and again, each time as soon as the last one was answered, until a run has come
// and gone: the status line holds another text than at the start and the "Collapse" button is
// enabled. Then it prints one line: how long the run was seen to last in milliseconds (from the
// first sign of it, the button disabled or the status line changed, to its end), the longest
// time the window took to answer, and how many answers came meanwhile. A window that answers
// nothing while it converts is seen only once the run is over: its run lasts 0 ms. Exits 1 when
// the window is not found or no run ends within TIMEOUT_SECONDS.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// The text of |window|, which may belong to another process: read without asking its thread.
std::wstring TextOf(HWND window) {
  wchar_t text[256] = L"";
  ::InternalGetWindowText(window, text, 256);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_probe TIMEOUT_SECONDS\n");
    return 2;
  }
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(std::atof(argv[1])));
  HWND window = nullptr;
  HWND collapse = nullptr;
  HWND status = nullptr;
  while (!status && Clock::now() < deadline) {
    window = ::FindWindowW(L"TCollapseForm", L"Vantrel Program");
    if (window) collapse = ::FindWindowExW(window, nullptr, L"Button", L"Collapse");
    // The labels are the window's first children, in the order Label1, Label2, Label3 (the
    // status line).
    HWND label = nullptr;
    for (int i = 0; i < 3 && window; ++i)
      label = ::FindWindowExW(window, label, L"Static", nullptr);
    if (collapse && label) status = label;
    if (!status) ::Sleep(10);
  }
  if (!status) {
    std::fprintf(stderr, "window_probe: no window \"Vantrel Program\" with its controls\n");
    return 1;
  }
  const std::wstring status_before = TextOf(status);
  std::printf("watching\n");
  std::fflush(stdout);

  std::optional<Clock::time_point> started;
  Clock::duration longest{};
  int answers = 0;
  while (Clock::now() < deadline) {
    // Neither reading asks the window's thread.
    const bool enabled = ::IsWindowEnabled(collapse) != FALSE;
    const bool changed = TextOf(status) != status_before;
    if (!started && (!enabled || changed)) started = Clock::now();
    if (started && enabled) {
      std::printf("%.1f %.1f %d\n", Milliseconds(Clock::now() - *started), Milliseconds(longest),
                  answers);
      return 0;
    }
    const Clock::time_point asked = Clock::now();
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result)) {
      std::fprintf(stderr, "window_probe: the window did not answer within 120 s\n");
      return 1;
    }
    longest = std::max(longest, Clock::now() - asked);
    if (started) ++answers;
  }
  std::fprintf(stderr, "window_probe: no run came and went in time\n");
  return 1;
}
