#include "ui/message_box.h"

#include <QMessageBox>

#include "ui/ansi_text.h"

namespace vantrel {
namespace {

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & 0xF0) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

void RunMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                   unsigned flags) {
  QMessageBox box(IconOf(flags), FromAnsiString(caption), FromAnsiString(text), QMessageBox::Ok,
                  parent);
  // File names in a failure's message may hold '<' or '&': never read the text as markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace vantrel
