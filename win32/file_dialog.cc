/*
 * Runs the system's open or save dialog with the settings a FileDialog holds. Execute converts the
 * UTF-8 settings to UTF-16 locals that outlive the modal call, lets SystemFlags translate the
 * options, and stores the chosen name back as UTF-8. While the dialog starts, the system calls
 * PlacementHook, which moves it into place.
 */
#include "win32/file_dialog.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "conversion/wide_text_win32.h"

namespace vantrel::win32 {
namespace {

// Longest name the dialog returns, in UTF-16 units.
constexpr std::size_t kNameCapacity = 32768;

// Places the dialog centred across the monitor that holds its owner, with a third of the spare
// height above it and two thirds below.
UINT_PTR CALLBACK PlacementHook(HWND hook_dialog, UINT message, WPARAM, LPARAM lparam) {
  if (message != WM_NOTIFY) return 0;
  const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lparam);
  // By this notification the system has finished arranging the controls, so the size measured
  // below is the final one.
  if (notify->hdr.code != CDN_INITDONE) return 0;
  // An Explorer-style dialog gives the hook a child window; the dialog to move is its parent.
  HWND dialog = ::GetParent(hook_dialog);
  HWND owner = ::GetWindow(dialog, GW_OWNER);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  RECT own{};
  if (!::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTOPRIMARY),
                         &monitor) ||
      !::GetWindowRect(dialog, &own)) {
    return 0;
  }
  const RECT& area = monitor.rcWork;
  const LONG width = own.right - own.left;
  const LONG height = own.bottom - own.top;
  const LONG left = area.left + std::max<LONG>(0, (area.right - area.left - width) / 2);
  // With 400 pixels of spare height, 133 go above. A dialog taller than the work area starts at
  // its top edge, keeping the title bar visible.
  const LONG top = area.top + std::max<LONG>(0, (area.bottom - area.top - height) / 3);
  ::SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

}  // namespace

DWORD FileDialog::SystemFlags(unsigned options) {
  // Without OFN_ENABLEHOOK the system ignores lpfnHook. A hooked dialog is resizable only when
  // OFN_ENABLESIZING is set too.
  DWORD flags = OFN_EXPLORER | OFN_ENABLEHOOK;
  if (options & ofOverwritePrompt) flags |= OFN_OVERWRITEPROMPT;
  if (options & ofHideReadOnly) flags |= OFN_HIDEREADONLY;
  if (options & ofFileMustExist) flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (options & ofEnableSizing) flags |= OFN_ENABLESIZING;
  return flags;
}

bool FileDialog::Execute(HWND owner) {
  // The filter: '|' becomes the zero that separates its parts, and two zeros end it.
  std::wstring filter = WideFromUtf8(filter_);
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  filter.append(2, L'\0');
  const std::wstring title = WideFromUtf8(title_);
  const std::wstring initial_dir = WideFromUtf8(initial_dir_);
  std::wstring default_ext = WideFromUtf8(default_ext_);
  // The system inserts the dot itself, so ".dxf" is passed as "dxf".
  if (!default_ext.empty() && default_ext.front() == L'.') default_ext.erase(0, 1);

  std::vector<wchar_t> name(kNameCapacity, L'\0');
  const std::wstring remembered = WideFromUtf8(file_name_);
  // Copying at most 32767 units leaves the final zero in place as terminator.
  std::copy_n(remembered.begin(), std::min(remembered.size(), kNameCapacity - 1), name.begin());

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrInitialDir = initial_dir.empty() ? nullptr : initial_dir.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  dialog.lpstrDefExt = default_ext.empty() ? nullptr : default_ext.c_str();
  dialog.Flags = SystemFlags(options_);
  dialog.lpfnHook = PlacementHook;

  const BOOL chosen =
      kind_ == Kind::kOpen ? ::GetOpenFileNameW(&dialog) : ::GetSaveFileNameW(&dialog);
  // Cancel and failure both end here, with file_name_ untouched because the dialog writes only to
  // the local buffer.
  if (!chosen) return false;
  file_name_ = Utf8FromWide(name.data());
  return true;
}

}  // namespace vantrel::win32
