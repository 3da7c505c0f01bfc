/*
 * Builds the main window through a factory and runs the event loop, with one catch around every
 * step from title to loop, so a failure ends in an error box.
 */
#include "app/start_up.h"

#include <QPixmap>
#include <QWidget>
#include <utility>

#include "app/vantrel_application.h"
#include "ui/collapse_form.h"

namespace vantrel {
namespace {
#include "app/icon/mainicon.xpm"
}  // namespace

QIcon MainIcon() { return QIcon(QPixmap(kMainIconXpm)); }

MainWindowFactory CollapseFormFor(std::vector<std::string> arguments) {
  // The closure owns the arguments, so it can run after this call returns.
  return [arguments = std::move(arguments)]() -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TCollapseForm>();
    if (!arguments.empty()) form->OpenDrawing(arguments.front());
    return form;
  };
}

int RunProgram(VantrelApplication& app, const MainWindowFactory& create_main_window) {
  std::exception_ptr failure;
  try {
    app.setApplicationName(kApplicationTitle);
    app.setDesktopFileName("vantrel");
    app.setWindowIcon(MainIcon());
    // Declared inside the try, so unwinding destroys the window before the error box appears.
    std::unique_ptr<QWidget> main_window = create_main_window();
    main_window->show();
    app.exec();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) ShowErrorDisplay(failure);
  return 0;
}

}  // namespace vantrel
