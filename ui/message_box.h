// The application's message box: modal to every window of the program, with a caption, a text,
// the icon that the flags name and a single OK button.
#pragma once

#include <QtGlobal>
#include <string>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace vantrel {

/// Shows |text| under |caption| in an application-modal box placed over |parent| (over the
/// screen when null) and returns when the user has closed it. |flags| picks the icon: 0x10 the
/// stop icon, 0x20 the question mark, 0x30 the exclamation mark, 0x40 the information icon.
void RunMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                   unsigned flags);

}  // namespace vantrel
