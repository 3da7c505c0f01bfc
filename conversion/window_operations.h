// What the Collapse command needs of the window it runs in. The desktop window implements it
// with real widgets, the command-line tool with standard error, and the tests with a recorder.
#pragma once

#include <string>

namespace vantrel {

/// The two file-name boxes.
enum class NameBox { kInput, kOutput };  // Edit1, Edit2

/// The controls that a run disables and enables again, in that order.
enum class Control { kButton1, kButton2, kButton3, kButton4, kButton5, kEdit1, kEdit2 };
inline constexpr Control kRunControls[] = {Control::kButton1, Control::kButton2, Control::kButton3,
                                           Control::kButton4, Control::kButton5, Control::kEdit1,
                                           Control::kEdit2};

/// Message box flags.
inline constexpr unsigned kMbIconStop = 0x10;         // stop icon, one OK button
inline constexpr unsigned kMbIconWarning = 0x30;      // warning icon, one OK button
inline constexpr unsigned kMbIconInformation = 0x40;  // information icon, one OK button

class WindowOperations {
 public:
  virtual ~WindowOperations() = default;

  /// Returns the current text of a file-name box, exactly as typed.
  virtual std::string ReadName(NameBox box) = 0;
  /// Sets the status line's text; it reaches the screen at the next repaint.
  virtual void SetStatusText(const std::string& text) = 0;
  /// Draws the status line at once, handling no other event.
  virtual void RepaintStatusLine() = 0;
  /// Draws the whole window at once, handling no other event.
  virtual void RepaintWindow() = 0;
  /// Enables or disables one control.
  virtual void SetControlEnabled(Control control, bool enabled) = 0;
  /// Shows a modal message box and returns when the user has closed it.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption,
                              unsigned flags) = 0;
};

}  // namespace vantrel
