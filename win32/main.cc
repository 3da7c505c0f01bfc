// vantrel.exe, the desktop program on Windows: one window that flattens a 3D DXF drawing into 2D.
#include <windows.h>

#include "win32/application.h"
#include "win32/collapse_form.h"

/// The program's main window, while it exists.
vantrel::win32::TCollapseForm* CollapseForm = nullptr;

// The program reads no arguments and keeps no settings; it always ends with exit code 0.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show_command*/) {
  vantrel::win32::RunGuarded([instance] {
    vantrel::win32::TCollapseForm form(instance);
    CollapseForm = &form;
    form.Show();
    vantrel::win32::RunMessageLoop(form.Handle());
    CollapseForm = nullptr;
  });
  CollapseForm = nullptr;
  return 0;
}
