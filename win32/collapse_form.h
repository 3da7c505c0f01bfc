// The program's one window, built from the system's own controls: a box for the drawing to read
// and one for the drawing to write, each with a "Browse" button, the status line, and the
// "Collapse", "Close" and "Help" buttons. The Collapse command runs in it through the window
// operations.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "conversion/status_pacer.h"
#include "conversion/window_operations.h"
#include "layout/form_layout.h"
#include "win32/file_dialog.h"

namespace vantrel::win32 {

class TCollapseForm : public WindowOperations {
 public:
  /// Builds the window with its controls and its two dialogs, hidden, every box empty, laid out
  /// for the density of the screen it is on. Throws when the system cannot create it.
  explicit TCollapseForm(HINSTANCE instance);
  ~TCollapseForm() override;
  TCollapseForm(const TCollapseForm&) = delete;
  TCollapseForm& operator=(const TCollapseForm&) = delete;

  HWND Handle() const { return window_; }
  /// The control that the layout names |id|.
  HWND ControlOf(layout::ControlId id) const;

  /// Shows the window, centred on the primary screen by its outer size the first time, with the
  /// focus in the input box.
  void Show();

  /// Takes |file_name| as the drawing to read, as choosing it in the open dialog does: the input
  /// box gets the name, the output box the proposed "<name without extension> Collapsed.dxf",
  /// and both dialogs start in the name's folder. The open dialog's remembered name stays.
  void OpenDrawing(const std::string& file_name);

  std::string ReadName(NameBox box) override;
  /// A progress text goes into the status line when it is drawn; a stage text goes in at once,
  /// after the progress text that it replaces has been drawn, when that has not been.
  void SetStatusText(const std::string& text) override;
  /// The two repaints draw at once, except that a change of the progress text alone is drawn
  /// at most once per refresh of the screen (see StatusPacer).
  void RepaintStatusLine() override;
  void RepaintWindow() override;
  void SetControlEnabled(Control control, bool enabled) override;
  void ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(int id);
  HWND CreateControl(const layout::ControlLayout& control);
  void SizeLabelToText(HWND label);
  // Lays the window out again for a screen of |pixels_per_inch|, by the same rule as when it
  // was built: the font, every control's place and the client area's size; the window keeps its
  // top left corner.
  void LayOut(int pixels_per_inch);
  // Gives the client area the layout's size, whatever the frame around it takes.
  void FitClientArea();
  // Takes the drawing dropped on the window, if the drop is one drawing.
  void OnDropFiles(HDROP drop);
  // Puts |text| in the status line, sized to it.
  void ShowStatus(const std::string& text);
  // Puts the progress text that waits to be drawn, if any, in the status line.
  void TakePendingProgress();
  // Draws the status line with the latest text at once.
  void DrawStatusLine();
  // During a run, at most once per refresh of the screen: paints what needs painting and
  // answers the messages that other threads and programs send to the window, so that the
  // system never takes it for hung. Input and posted messages stay queued for after the run.
  void KeepAnswering();

  void Button2Click();
  void Button3Click();
  void Button1Click();
  void Button4Click();
  void Button5Click();

  struct FontDeleter {
    void operator()(HFONT font) const { ::DeleteObject(font); }
  };
  using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

  HINSTANCE instance_;
  HWND window_ = nullptr;
  FontHandle font_;
  int pixels_per_inch_ = layout::kDesignPixelsPerInch;  // the density the window is laid out for
  layout::FormLayout layout_;
  bool shown_before_ = false;
  HWND last_focus_ = nullptr;  // the control that had the focus when the window was deactivated
  bool running_ = false;       // the Collapse command runs
  bool close_after_run_ = false;
  StatusPacer status_pacer_;
  std::optional<std::string> pending_progress_;  // set, not yet in the status line
  std::chrono::nanoseconds refresh_interval_ = RefreshInterval(60.0);
  std::chrono::steady_clock::time_point last_answered_;

  // The window's components, named as the program's window description names them.
  HWND Edit1 = nullptr;
  HWND Edit2 = nullptr;
  HWND Button1 = nullptr;
  HWND Button2 = nullptr;
  HWND Button3 = nullptr;
  HWND Label1 = nullptr;
  HWND Label2 = nullptr;
  FileDialog OpenDialog1{FileDialog::Kind::kOpen};
  FileDialog SaveDialog1{FileDialog::Kind::kSave};
  HWND Label3 = nullptr;
  HWND Button4 = nullptr;
  HWND Button5 = nullptr;
};

}  // namespace vantrel::win32
