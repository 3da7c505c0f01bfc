// What the desktop program lets Qt print on standard error. Without a display, Qt prints several
// lines of its own and aborts; the program says so in one line instead and ends with status 1.
// With a display, Qt's messages pass as Qt prints them, except its note that XDG_RUNTIME_DIR is
// not set, about a folder the program never uses, which would fill the terminal of every user
// whose session sets no such folder.
#pragma once

namespace vantrel {

/// The one line printed when no display can be opened.
inline constexpr char kNoDisplayMessage[] =
    "vantrel: cannot open a display; for the command line use dxfcollapse";

/// Installs the program's handler of Qt's messages before the application object is built.
/// Until DisplayOpened() is called, messages are held back: when Qt gives up for want of a
/// display, the held messages are dropped, kNoDisplayMessage is printed and the process ends
/// with status 1.
void HoldQtMessagesUntilDisplayOpens();

/// Prints the messages held back, and lets later ones through as they come.
void DisplayOpened();

}  // namespace vantrel
