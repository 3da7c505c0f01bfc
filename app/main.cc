// vantrel, the desktop program: one window that flattens a 3D DXF drawing into 2D.
// Usage: vantrel [FILE]   (FILE, the drawing to read, is what "Open with" passes)
#include <string>
#include <vector>

#include "app/qt_messages.h"
#include "app/start_up.h"
#include "app/vantrel_application.h"

int main(int argc, char* argv[]) {
  // Qt sees the program's name only: every argument is a file name, none an option of Qt's.
  int qt_argc = 1;
  vantrel::HoldQtMessagesUntilDisplayOpens();
  vantrel::VantrelApplication app(qt_argc, argv);
  vantrel::DisplayOpened();
  return vantrel::RunProgram(
      app, vantrel::CollapseFormFor(std::vector<std::string>(argv + 1, argv + argc)));
}
