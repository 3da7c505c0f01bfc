// Start-up of the desktop program: title, icon, main window, message loop, and the guard
// around all of them.
#pragma once

#include <QIcon>
#include <functional>
#include <memory>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace vantrel {

class VantrelApplication;

/// Returns the program's icon MAINICON, shown in the task bar and the main window's title bar.
QIcon MainIcon();

/// Creates the main window, hidden.
using MainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

/// Returns what creates the program's window for the program's |arguments| (those after its
/// name): the first, if there is one, names the drawing to read, which the window takes as a
/// drawing chosen in its open dialog (TCollapseForm::OpenDrawing); any others are ignored.
MainWindowFactory CollapseFormFor(std::vector<std::string> arguments);

/// Runs the program in |app|: sets the application title and icon, creates the main window
/// with |create_main_window|, shows it and dispatches events until it is closed. A failure on
/// the way is shown by the error display and ends the run. Returns 0, the exit code, always.
int RunProgram(VantrelApplication& app, const MainWindowFactory& create_main_window);

}  // namespace vantrel
