#include "win32/collapse_form.h"

#include <shellapi.h>

#include <climits>
#include <cwctype>
#include <optional>
#include <stdexcept>
#include <utility>

#include "conversion/collapse_command.h"
#include "conversion/files/file_names.h"
#include "conversion/wide_text_win32.h"
#include "conversion/work_beat.h"
#include "win32/application.h"

namespace vantrel::win32 {
namespace {

constexpr wchar_t kClassName[] = L"TCollapseForm";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL, which no button is

int ControlIdOf(layout::ControlId id) { return kFirstControlId + static_cast<int>(id); }

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hIcon = ::LoadIconW(instance, L"MAINICON");
  if (!window_class.hIcon) window_class.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  if (!::RegisterClassExW(&window_class) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error("Cannot register the window class");
  }
}

// The window's font for a screen of |pixels_per_inch|.
HFONT CreateWindowFont(int pixels_per_inch) {
  return ::CreateFontW(-layout::ScaledFontHeight(pixels_per_inch), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       WideFromUtf8(layout::kFontFace).c_str());
}

// The density of the screen that |window| is on, in pixels per inch: the screen's own for a
// program aware of each screen's density (Windows 10 1607 and later tell it), the desktop's
// otherwise.
int DensityOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window =
      reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void (*)()>(
          ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (window && get_dpi_for_window) {
    if (const UINT dpi = get_dpi_for_window(window)) return static_cast<int>(dpi);
  }
  int pixels_per_inch = layout::kDesignPixelsPerInch;
  if (HDC screen = ::GetDC(nullptr)) {
    pixels_per_inch = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
  }
  return pixels_per_inch;
}

// The size of |text| on one line in |font|.
SIZE TextSize(HFONT font, const std::wstring& text) {
  SIZE size{};
  if (HDC screen = ::GetDC(nullptr)) {
    HGDIOBJ old = ::SelectObject(screen, font);
    ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
  }
  return size;
}

// Runs a function when the scope that holds it ends, however it ends.
template <typename Function>
class AtScopeEnd {
 public:
  explicit AtScopeEnd(Function function) : function_(std::move(function)) {}
  ~AtScopeEnd() { function_(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  Function function_;
};

// The screen's refresh rate in pictures a second; 0 where the system does not know it.
double ScreenRefreshRate() {
  double hertz = 0;
  if (HDC screen = ::GetDC(nullptr)) {
    hertz = ::GetDeviceCaps(screen, VREFRESH);
    ::ReleaseDC(nullptr, screen);
  }
  return hertz;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Puts |file_name| in the edit box |edit| with the caret after its last character, so that a
// name longer than the box shows its end, the file's own name.
void ShowName(HWND edit, const std::string& file_name) {
  ::SetWindowTextW(edit, WideFromUtf8(file_name).c_str());
  const auto end = static_cast<WPARAM>(::GetWindowTextLengthW(edit));
  ::SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
  ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

// The drawing that a drop from a file manager carries: its one file, when that is not a folder
// and its name ends in ".dxf" in any case; nothing otherwise.
std::optional<std::string> DroppedDrawing(HDROP drop) {
  if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1) return std::nullopt;
  std::wstring name(::DragQueryFileW(drop, 0, nullptr, 0), L'\0');
  name.resize(::DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size() + 1)));
  constexpr std::wstring_view kExtension = L".dxf";
  if (name.size() <= kExtension.size()) return std::nullopt;
  for (std::size_t i = 0; i < kExtension.size(); ++i) {
    if (std::towlower(name[name.size() - kExtension.size() + i]) != kExtension[i]) {
      return std::nullopt;
    }
  }
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  return Utf8FromWide(name);
}

}  // namespace

TCollapseForm::TCollapseForm(HINSTANCE instance) : instance_(instance) {
  RegisterWindowClass(instance, WindowProc);

  pixels_per_inch_ = DensityOf(nullptr);
  font_.reset(CreateWindowFont(pixels_per_inch_));
  if (!font_) throw std::runtime_error("Cannot create the window's font");
  layout_ = layout::LayoutForm(pixels_per_inch_, TextSize(font_.get(), L"0").cy);

  RECT outer = {0, 0, layout_.client_width, layout_.client_height};
  ::AdjustWindowRectEx(&outer, kWindowStyle, FALSE, 0);
  window_ = ::CreateWindowExW(0, kClassName, WideFromUtf8(layout::kFormCaption).c_str(),
                              kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                              outer.bottom - outer.top, nullptr, nullptr, instance, this);
  if (!window_) throw std::runtime_error("Cannot create the window");
  FitClientArea();

  // The labels first, then the controls that take the focus in tab order: the dialog manager
  // tabs through the window's children in the order they were created.
  using layout::ControlId;
  Label1 = CreateControl(layout_[ControlId::kLabel1]);
  Label2 = CreateControl(layout_[ControlId::kLabel2]);
  Label3 = CreateControl(layout_[ControlId::kLabel3]);
  HWND* focusable[] = {&Edit1, &Edit2, &Button1, &Button2, &Button3, &Button4, &Button5};
  const auto tab_order = layout_.TabOrder();
  for (std::size_t i = 0; i < tab_order.size(); ++i) {
    *focusable[i] = CreateControl(layout_[tab_order[i]]);
  }
  // A screen of its own density, where the system tells each screen's.
  if (const int pixels_per_inch = DensityOf(window_); pixels_per_inch != pixels_per_inch_) {
    LayOut(pixels_per_inch);
  }

  OpenDialog1.SetTitle(layout::kOpenDialogTitle);
  OpenDialog1.SetFilter(layout::kDxfFilter);
  OpenDialog1.SetDefaultExt(layout::kDefaultExt);
  OpenDialog1.SetInitialDir("c:\\");
  OpenDialog1.SetOptions(ofHideReadOnly | ofFileMustExist | ofEnableSizing);
  SaveDialog1.SetFilter(layout::kDxfFilter);
  SaveDialog1.SetDefaultExt(layout::kDefaultExt);
  SaveDialog1.SetOptions(ofHideReadOnly | ofEnableSizing);
  ::DragAcceptFiles(window_, TRUE);
}

TCollapseForm::~TCollapseForm() {
  if (window_) ::DestroyWindow(window_);
}

HWND TCollapseForm::CreateControl(const layout::ControlLayout& control) {
  const wchar_t* window_class = L"STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD extended_style = 0;
  switch (control.kind) {
    case layout::ControlKind::kLabel:
      style |= SS_LEFT | SS_NOPREFIX;
      break;
    case layout::ControlKind::kEdit:
      window_class = L"EDIT";
      style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
      extended_style = WS_EX_CLIENTEDGE;
      break;
    case layout::ControlKind::kButton:
      window_class = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
  }
  const layout::Rect& r = control.rect;
  HWND handle = ::CreateWindowExW(
      extended_style, window_class, WideFromUtf8(control.text).c_str(), style, r.left, r.top,
      r.width, r.height, window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlIdOf(control.id))), instance_, nullptr);
  if (!handle) throw std::runtime_error("Cannot create the window's controls");
  ::SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  if (control.kind == layout::ControlKind::kEdit) ::SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);
  if (control.kind == layout::ControlKind::kLabel) SizeLabelToText(handle);
  return handle;
}

// A label keeps its corner and takes the size of its text on one line; an empty label is as
// wide as a blank. The parent repaints what it leaves uncovered.
void TCollapseForm::SizeLabelToText(HWND label) {
  std::wstring text = WindowText(label);
  if (text.empty()) text = L" ";
  const SIZE size = TextSize(font_.get(), text);
  RECT old{};
  ::GetWindowRect(label, &old);
  ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&old), 2);
  if (old.right - old.left == size.cx && old.bottom - old.top == size.cy) return;
  ::SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  ::InvalidateRect(window_, &old, TRUE);
  ::InvalidateRect(label, nullptr, TRUE);
}

HWND TCollapseForm::ControlOf(layout::ControlId id) const {
  using layout::ControlId;
  switch (id) {
    case ControlId::kLabel1:
      return Label1;
    case ControlId::kEdit1:
      return Edit1;
    case ControlId::kButton2:
      return Button2;
    case ControlId::kLabel2:
      return Label2;
    case ControlId::kEdit2:
      return Edit2;
    case ControlId::kButton3:
      return Button3;
    case ControlId::kLabel3:
      return Label3;
    case ControlId::kButton1:
      return Button1;
    case ControlId::kButton5:
      return Button5;
    case ControlId::kButton4:
      return Button4;
  }
  return nullptr;
}

void TCollapseForm::LayOut(int pixels_per_inch) {
  FontHandle font(CreateWindowFont(pixels_per_inch));
  if (!font) throw std::runtime_error("Cannot create the window's font");
  layout_ = layout::LayoutForm(pixels_per_inch, TextSize(font.get(), L"0").cy);
  pixels_per_inch_ = pixels_per_inch;
  for (const layout::ControlLayout& control : layout_.controls) {
    HWND handle = ControlOf(control.id);
    const layout::Rect& r = control.rect;
    ::SetWindowPos(handle, nullptr, r.left, r.top, r.width, r.height,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    ::SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
  }
  font_ = std::move(font);  // the old font goes once no control uses it
  for (HWND label : {Label1, Label2, Label3}) SizeLabelToText(label);
  FitClientArea();
  ::RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Where the frame turns out other than the system said, the client area keeps its size.
void TCollapseForm::FitClientArea() {
  RECT client{};
  ::GetClientRect(window_, &client);
  if (client.right == layout_.client_width && client.bottom == layout_.client_height) return;
  RECT frame{};
  ::GetWindowRect(window_, &frame);
  ::SetWindowPos(window_, nullptr, 0, 0,
                 frame.right - frame.left + layout_.client_width - client.right,
                 frame.bottom - frame.top + layout_.client_height - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCollapseForm::Show() {
  if (!shown_before_) {
    shown_before_ = true;
    RECT outer{};
    ::GetWindowRect(window_, &outer);
    const layout::Point origin =
        layout::CentredOrigin(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                              outer.right - outer.left, outer.bottom - outer.top);
    ::SetWindowPos(window_, nullptr, origin.x, origin.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::UpdateWindow(window_);
  ::SetFocus(Edit1);
}

// --- Messages

LRESULT CALLBACK TCollapseForm::WindowProc(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* form = static_cast<TCollapseForm*>(create->lpCreateParams);
    form->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TCollapseForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return ::DefWindowProcW(window, message, wparam, lparam);
  LRESULT result = 0;
  RunGuarded([&] { result = form->HandleMessage(message, wparam, lparam); });
  return result;
}

LRESULT TCollapseForm::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0) OnCommand(LOWORD(wparam));
      return 0;  // Enter and Escape (IDOK, IDCANCEL from the dialog manager) press nothing
    case DM_GETDEFID: {
      // Enter presses the button that has the focus, and no other.
      HWND focus = ::GetFocus();
      for (HWND button : {Button1, Button2, Button3, Button4, Button5}) {
        if (focus == button) return MAKELRESULT(::GetDlgCtrlID(button), DC_HASDEFID);
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // Labels paint their background in the window's colour.
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(window_, focus)) last_focus_ = focus;
      } else if (!running_) {  // a run gives the focus back itself when it ends
        ::SetFocus(last_focus_ && ::IsWindowEnabled(last_focus_) ? last_focus_ : Edit1);
      }
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_DPICHANGED: {
      // The window went to a screen of another density, or its screen's density changed: it
      // takes the place the system proposes and lays itself out anew for that density.
      const auto* proposed = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window_, nullptr, proposed->left, proposed->top,
                     proposed->right - proposed->left, proposed->bottom - proposed->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      LayOut(HIWORD(wparam));
      return 0;
    }
    case WM_CLOSE:
      // A request sent while a run answers messages: the window closes once the run is over,
      // as it would had the request waited in the queue.
      if (running_) {
        close_after_run_ = true;
        return 0;
      }
      ::DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      return 0;
    default:
      return ::DefWindowProcW(window_, message, wparam, lparam);
  }
}

void TCollapseForm::OnCommand(int id) {
  using layout::ControlId;
  if (id == ControlIdOf(ControlId::kButton1)) Button1Click();
  if (id == ControlIdOf(ControlId::kButton2)) Button2Click();
  if (id == ControlIdOf(ControlId::kButton3)) Button3Click();
  if (id == ControlIdOf(ControlId::kButton4)) Button4Click();
  if (id == ControlIdOf(ControlId::kButton5)) Button5Click();
}

void TCollapseForm::OnDropFiles(HDROP drop) {
  struct DropRelease {
    HDROP drop;
    ~DropRelease() { ::DragFinish(drop); }
  } release{drop};
  // While a conversion runs, the boxes are not the user's to change.
  if (!::IsWindowEnabled(Edit1)) return;
  if (std::optional<std::string> drawing = DroppedDrawing(drop)) OpenDrawing(*drawing);
}

// --- Handlers

void TCollapseForm::Button2Click() {
  if (!OpenDialog1.Execute(window_)) return;
  OpenDrawing(OpenDialog1.FileName());
}

void TCollapseForm::OpenDrawing(const std::string& file_name) {
  ShowName(Edit1, file_name);
  OpenDialog1.SetInitialDir(ExtractFilePath(ReadName(NameBox::kInput)));
  ShowName(Edit2, CollapsedFileName(ReadName(NameBox::kInput)));
  SaveDialog1.SetInitialDir(ExtractFilePath(ReadName(NameBox::kInput)));
}

void TCollapseForm::Button3Click() {
  if (!SaveDialog1.Execute(window_)) return;
  ShowName(Edit2, SaveDialog1.FileName());
  SaveDialog1.SetInitialDir(ExtractFilePath(ReadName(NameBox::kOutput)));
}

// While the command runs, the window keeps answering the system between the blocks of the
// drawing read and written. Afterwards the focus is back on the control that had it, the
// "Collapse" button itself when it was clicked, as it would be after a message box: disabling
// the controls took it away.
void TCollapseForm::Button1Click() {
  if (running_) return;  // a click sent by another program while the run answers messages
  HWND had_focus = ::GetFocus();
  if (!had_focus || !::IsChild(window_, had_focus)) had_focus = Button1;
  running_ = true;
  refresh_interval_ = RefreshInterval(ScreenRefreshRate());
  last_answered_ = std::chrono::steady_clock::now();
  const WorkBeat beat([this] { KeepAnswering(); });
  const AtScopeEnd after_run([this, had_focus] {
    running_ = false;
    last_focus_ = had_focus;
    if (::GetActiveWindow() == window_) ::SetFocus(had_focus);
    if (close_after_run_) {
      close_after_run_ = false;
      ::PostMessageW(window_, WM_CLOSE, 0, 0);
    }
  });
  RunCollapseCommand(*this);
}

void TCollapseForm::Button4Click() {
  ShowMessageBox(layout::kHelpText, layout::kHelpCaption, kMbIconInformation);
}

void TCollapseForm::Button5Click() { ::SendMessageW(window_, WM_CLOSE, 0, 0); }

// --- Window operations

std::string TCollapseForm::ReadName(NameBox box) {
  return Utf8FromWide(WindowText(box == NameBox::kInput ? Edit1 : Edit2));
}

// A progress text is only kept until it is drawn: most are replaced before they are due.
void TCollapseForm::SetStatusText(const std::string& text) {
  if (IsProgressText(text)) {
    pending_progress_ = text;
    status_pacer_.TextChanged(true);
    return;
  }
  if (status_pacer_.ProgressUndrawn()) DrawStatusLine();
  // Each stage looks again at the screen's rate: it may have changed meanwhile.
  status_pacer_.SetRefreshInterval(RefreshInterval(ScreenRefreshRate()));
  pending_progress_.reset();
  ShowStatus(text);
  status_pacer_.TextChanged(false);
}

void TCollapseForm::RepaintStatusLine() {
  if (status_pacer_.DrawDue()) DrawStatusLine();
  if (running_) KeepAnswering();
}

void TCollapseForm::RepaintWindow() {
  if (status_pacer_.DrawDue()) {
    TakePendingProgress();
    ::RedrawWindow(window_, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    status_pacer_.Drawn();
  }
  if (running_) KeepAnswering();
}

void TCollapseForm::ShowStatus(const std::string& text) {
  ::SetWindowTextW(Label3, WideFromUtf8(text).c_str());
  SizeLabelToText(Label3);
}

void TCollapseForm::TakePendingProgress() {
  if (!pending_progress_) return;
  ShowStatus(*pending_progress_);
  pending_progress_.reset();
}

void TCollapseForm::DrawStatusLine() {
  TakePendingProgress();
  ::RedrawWindow(Label3, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  status_pacer_.Drawn();
}

void TCollapseForm::KeepAnswering() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_answered_ < refresh_interval_) return;
  last_answered_ = now;
  // PM_QS_SENDMESSAGE answers the messages sent to the window inside PeekMessage; PM_QS_PAINT
  // hands out WM_PAINT alone. A bound keeps a window that never validates from holding the run.
  MSG message;
  for (int i = 0; i < 64 && ::PeekMessageW(&message, nullptr, 0, 0,
                                           PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE);
       ++i) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));  // for the message loop
      break;
    }
    ::DispatchMessageW(&message);
  }
}

void TCollapseForm::SetControlEnabled(Control control, bool enabled) {
  HWND controls[] = {Button1, Button2, Button3, Button4, Button5, Edit1, Edit2};
  ::EnableWindow(controls[static_cast<int>(control)], enabled ? TRUE : FALSE);
  status_pacer_.WindowChanged();
}

void TCollapseForm::ShowMessageBox(const std::string& text, const std::string& caption,
                                   unsigned flags) {
  RunMessageBox(window_, text, caption, flags);
}

}  // namespace vantrel::win32
