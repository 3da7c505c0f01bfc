// The program's one window: a box for the drawing to read and one for the drawing to write, each
// with a "Browse" button, the status line, and the "Collapse", "Close" and "Help" buttons. The
// Collapse command runs in it through the window operations.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>
#include <utility>

#include "conversion/files/file_names.h"
#include "conversion/status_pacer.h"
#include "conversion/window_operations.h"
#include "layout/form_layout.h"

QT_BEGIN_NAMESPACE
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QPushButton;
QT_END_NAMESPACE

namespace vantrel {

class FileDialog;

/// The window's caption, the help box's caption and its text.
using layout::kFormCaption;
using layout::kHelpCaption;
using layout::kHelpText;

/// The height of the text "0" in |font| as the layout's scaling rule counts it: the window's face
/// stands in for "MS Sans Serif", so its own height of "0" at the design's 13 pixels counts as
/// the design's 16, and other sizes in proportion. A stand-in face of another height then keeps
/// the layout at the design's density (463 by 207 at 120 pixels per inch).
int TextHeightAsDesigned(const QFont& font);

class TCollapseForm : public QWidget, public WindowOperations {
  Q_OBJECT

 public:
  /// Builds the window with its controls and its two dialogs, hidden, every box empty. The
  /// layout is scaled to the density of the primary screen (see layout::LayoutForm).
  /// |path_style| names the characters that end a file name's folder part for the Browse
  /// buttons; the platform's own by default.
  explicit TCollapseForm(PathStyle path_style = PathStyle::kNative, QWidget* parent = nullptr);

  /// Returns where a window of |outer_size|, frame included, stands centred on |screen|:
  /// halves rounded down, never above or left of the screen's corner.
  static QPoint CentredPosition(const QRect& screen, const QSize& outer_size);

  /// Takes |file_name| as the drawing to read, as choosing it in the open dialog does: the input
  /// box gets the name, the output box the proposed "<name without extension> Collapsed.dxf",
  /// and both dialogs start in the name's folder. The open dialog's remembered name stays.
  void OpenDrawing(const std::string& file_name);

  /// Replaces the clock that paces the drawing of progress texts (the steady clock by default).
  void SetStatusClock(StatusPacer::Clock clock) { status_pacer_.SetClock(std::move(clock)); }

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

 protected:
  void showEvent(QShowEvent* event) override;
  /// A drawing dragged from a file manager onto the window is taken as by OpenDrawing.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private slots:
  void Button2Click();
  void Button3Click();
  void Button1Click();
  void Button4Click();
  void Button5Click();

 private:
  QLabel* CreateLabel(const layout::ControlLayout& control);
  QLineEdit* CreateEdit(const layout::ControlLayout& control);
  QPushButton* CreateButton(const layout::ControlLayout& control, void (TCollapseForm::*handler)());
  QWidget* ControlWidget(layout::ControlId id) const;
  void SetUpDialogs();
  void SetUpTabOrder();
  // Where the window's frame stands centred on the primary screen, with the frame it has now.
  QPoint CentredOuterPosition() const;
  // Moves the window to the centre of the primary screen by its outer size.
  void Centre();
  // Centres the window again once a window manager has given it its frame, and puts it back
  // there while the window manager is still placing it.
  void CentreOnceFramed();
  // Puts |file_name| in |edit|, showing the name's end where it is longer than the box.
  static void ShowName(QLineEdit* edit, const std::string& file_name);
  // Puts |text| in the status line, sized to it.
  void ShowStatus(const std::string& text);
  // Puts the progress text that waits to be drawn, if any, in the status line.
  void TakePendingProgress();
  // Draws the status line with the latest text at once.
  void DrawStatusLine();

  const PathStyle path_style_;
  layout::FormLayout layout_;
  bool shown_before_ = false;
  // While the window waits for its frame after it was first shown: checks for it, and how long
  // the wait has lasted.
  QTimer frame_check_;
  QElapsedTimer frame_wait_;
  int recentrings_ = 0;
  StatusPacer status_pacer_;
  std::optional<std::string> pending_progress_;  // set, not yet in the status line

  // The window's components, named as the program's window description names them.
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QLabel* Label1;
  QLabel* Label2;
  FileDialog* OpenDialog1;
  FileDialog* SaveDialog1;
  QLabel* Label3;
  QPushButton* Button4;
  QPushButton* Button5;
};

}  // namespace vantrel
