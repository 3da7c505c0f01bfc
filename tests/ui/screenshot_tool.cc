// Takes the screenshots that tests/ui/screenshot.sh writes.
//   screenshot_tool window <out.png> [filled]  grabs the main window alone, drawn offscreen;
//                                              "filled" first puts names and a status text in it
//   screenshot_tool screen <out.png>            grabs the whole screen of the current display
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "app/start_up.h"
#include "app/vantrel_application.h"
#include "ui/collapse_form.h"

namespace {

int GrabWindow(const char* out, bool filled) {
  QApplication::setWindowIcon(vantrel::MainIcon());
  vantrel::TCollapseForm form;
  if (filled) {
    form.findChild<QLineEdit*>("Edit1")->setText("/home/me/drawings/part.dxf");
    form.findChild<QLineEdit*>("Edit2")->setText("/home/me/drawings/part Collapsed.dxf");
    form.SetStatusText("Line 1000 of 2500");
    form.RepaintStatusLine();
  }
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  return form.grab().save(out, "PNG") ? 0 : 1;
}

int GrabScreen(const char* out) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->grabWindow(0).save(out, "PNG") ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: screenshot_tool window|screen <out.png> [filled]\n");
    return 2;
  }
  vantrel::VantrelApplication app(argc, argv);
  int status = 2;
  if (std::strcmp(argv[1], "window") == 0) {
    status = GrabWindow(argv[2], argc > 3 && std::strcmp(argv[3], "filled") == 0);
  } else if (std::strcmp(argv[1], "screen") == 0) {
    status = GrabScreen(argv[2]);
  }
  if (status != 0) std::fprintf(stderr, "screenshot_tool: cannot write %s\n", argv[2]);
  return status;
}
