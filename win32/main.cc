// vantrel.exe, the desktop program on Windows: one window that flattens a 3D DXF drawing into 2D.
#include <windows.h>

#include "win32/application.h"
#include "win32/collapse_form.h"

/// The program's main window, while it exists.
vantrel::win32::TCollapseForm* CollapseForm = nullptr;

// The program's one argument, if any, names the drawing to read: what "Open with", a file
// association and a file dropped on the program's icon pass. It keeps no settings and always
// ends with exit code 0.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show_command*/) {
  vantrel::win32::RunGuarded([instance] {
    vantrel::win32::TCollapseForm form(instance);
    CollapseForm = &form;
    // The 8-bit command line holds only what the code page can spell; the wide one every name.
    if (auto drawing = vantrel::win32::DrawingOnCommandLine(::GetCommandLineW())) {
      form.OpenDrawing(*drawing);
    }
    form.Show();
    vantrel::win32::RunMessageLoop(form.Handle());
    CollapseForm = nullptr;
  });
  CollapseForm = nullptr;
  return 0;
}
