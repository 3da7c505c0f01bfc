// The application object of the desktop program and its error display. Every event it
// dispatches runs inside a guard: a failure that escapes the handling is shown in an error box
// and the program goes on with the next event.
#pragma once

#include <QApplication>
#include <exception>
#include <string>

namespace vantrel {

/// The application title: the task bar's text and the caption of every error box.
inline constexpr char kApplicationTitle[] = "Vantrel Program";

namespace detail {
/// Made before the QApplication: turns Qt's own high-DPI scaling off, so that one pixel of the
/// program is one pixel of the screen. The window scales its layout itself, once, to the
/// screen's density (see layout::LayoutForm); Qt must not scale it a second time.
struct ScreenPixels {
  ScreenPixels();
};
}  // namespace detail

class VantrelApplication : private detail::ScreenPixels, public QApplication {
 public:
  /// Initialises the application object; Qt reads |argc| and |argv| and keeps the reference.
  VantrelApplication(int& argc, char** argv);

  /// Dispatches |event| to |receiver|. A failure that escapes the handling, or that a click
  /// handler kept for the guard, releases the mouse, goes to the error display and ends there.
  bool notify(QObject* receiver, QEvent* event) override;
};

/// Shows |failure|'s message, with a full stop added where it ends in a letter, digit or the
/// like, in an application-modal box captioned with the application title, with the stop icon
/// and one OK button; returns when the user has closed it.
void ShowErrorDisplay(const std::exception_ptr& failure);

}  // namespace vantrel
