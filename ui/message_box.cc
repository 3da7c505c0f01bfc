#include "ui/message_box.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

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

// The width that a title bar needs to show |caption| whole: the caption in the title font, which
// window managers draw bold, beside the title bar's icon and its buttons (up to three), each
// about as wide as the bar is high.
int CaptionWidth(const QString& caption) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  font.setBold(true);
  const QFontMetrics metrics(font);
  const int bar_height = metrics.height() + 8;
  return metrics.horizontalAdvance(caption) + 4 * bar_height + 16;
}

}  // namespace

void RunMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                   unsigned flags) {
  QMessageBox box(IconOf(flags), FromAnsiString(caption), FromAnsiString(text), QMessageBox::Ok,
                  parent);
  // File names in a failure's message may hold '<' or '&': never read the text as markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  // Qt sizes a box to its text and buttons alone; a short text ("Stream write error.") would
  // leave too narrow a title bar for the caption. A strut across the box's grid keeps it wide
  // enough; the grid owns it.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(
        new QSpacerItem(CaptionWidth(box.windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
}

}  // namespace vantrel
