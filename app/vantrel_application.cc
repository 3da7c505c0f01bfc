/*
 * Wraps Qt's event dispatch so that thrown exceptions and failures kept by handlers end in the
 * same error box.
 */
#include "app/vantrel_application.h"

#include <QWidget>
#include <new>

#include "conversion/errors.h"
#include "conversion/window_operations.h"
#include "ui/ansi_text.h"
#include "ui/handler_guard.h"
#include "ui/message_box.h"

namespace vantrel {

// Bases are built in declaration order, so this one sets the variable before QApplication starts.
detail::ScreenPixels::ScreenPixels() { qputenv("QT_ENABLE_HIGHDPI_SCALING", "0"); }

VantrelApplication::VantrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VantrelApplication::notify(QObject* receiver, QEvent* event) {
  std::exception_ptr failure;
  bool handled = false;
  try {
    handled = QApplication::notify(receiver, event);
    failure = TakeHandlerFailure();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) return handled;

  // A remaining grab would keep mouse input from the error box.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  ShowErrorDisplay(failure);
  // The failed event counts as handled.
  return true;
}

void ShowErrorDisplay(const std::exception_ptr& failure) {
  RunMessageBox(QApplication::activeWindow(), FailureText(failure, FailureVoice::kWindow),
                ToAnsiString(QCoreApplication::applicationName()), kMbIconStop);
}

}  // namespace vantrel
