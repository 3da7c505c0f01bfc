#include "app/start_up.h"

#include <QPixmap>
#include <QWidget>

#include "app/vantrel_application.h"

namespace vantrel {
namespace {
#include "app/icon/mainicon.xpm"
}  // namespace

QIcon MainIcon() { return QIcon(QPixmap(kMainIconXpm)); }

int RunProgram(VantrelApplication& app, const MainWindowFactory& create_main_window) {
  std::exception_ptr failure;
  try {
    app.setApplicationName(kApplicationTitle);
    app.setDesktopFileName("vantrel");
    app.setWindowIcon(MainIcon());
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
