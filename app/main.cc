// vantrel, the desktop program: one window that flattens a 3D DXF drawing into 2D.
#include <memory>

#include "app/qt_messages.h"
#include "app/start_up.h"
#include "app/vantrel_application.h"
#include "ui/collapse_form.h"

int main(int /*argc*/, char* argv[]) {
  // The program takes no arguments: Qt sees the program's name only.
  int qt_argc = 1;
  vantrel::HoldQtMessagesUntilDisplayOpens();
  vantrel::VantrelApplication app(qt_argc, argv);
  vantrel::DisplayOpened();
  return vantrel::RunProgram(app, [] { return std::make_unique<vantrel::TCollapseForm>(); });
}
