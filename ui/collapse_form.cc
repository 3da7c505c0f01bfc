#include "ui/collapse_form.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <limits>

#include "conversion/collapse_command.h"
#include "ui/ansi_text.h"
#include "ui/file_dialog.h"
#include "ui/handler_guard.h"
#include "ui/message_box.h"

namespace vantrel {
namespace {

constexpr int kClientWidth = 463;
constexpr int kClientHeight = 207;
constexpr char kDxfFilter[] = "DXF Files (*.dxf)|*.dxf";

// "MS Sans Serif" first where it exists; else the faces closest to it in width.
QFont WindowFont() {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans",
                    "Nimbus Sans", "Helvetica", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(13);
  font.setWeight(QFont::Normal);
  font.setStyle(QFont::StyleNormal);
  return font;
}

std::string HomeFolder() {
#if defined(_WIN32)
  return "c:\\";
#else
  std::string home = ToAnsiString(QDir::homePath());
  if (home.empty() || home.back() != '/') home += '/';
  return home;
#endif
}

// A label keeps its corner and takes the width of its text on one line; an empty label is as
// wide as a blank.
void SizeLabelToText(QLabel* label) {
  const QFontMetrics metrics = label->fontMetrics();
  const QString text = label->text().isEmpty() ? QStringLiteral(" ") : label->text();
  label->resize(metrics.horizontalAdvance(text), metrics.height());
}

// An edit box selects its whole text when the focus reaches it from the keyboard or the
// program, so that typing replaces the name; a click places the caret instead.
class FileNameEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
      case Qt::MouseFocusReason:
      case Qt::PopupFocusReason:
      case Qt::ActiveWindowFocusReason:
        break;
      default:
        selectAll();
    }
  }
};

// Enter presses a button only while it has the focus; no button is a default one.
class CommandButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
      if (!event->isAutoRepeat()) click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

TCollapseForm::TCollapseForm(PathStyle path_style, QWidget* parent)
    : QWidget(parent), path_style_(path_style) {
  setObjectName("CollapseForm");
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(kFormCaption);
  setFixedSize(kClientWidth, kClientHeight);
  setFont(WindowFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);

  Label1 = CreateLabel("Label1", "Original DXF File", 16, 16);
  Edit1 = CreateEdit("Edit1", 16, 40, 321, 24);
  Button2 = CreateButton("Button2", "Browse", 360, 40, 81, 25, &TCollapseForm::Button2Click);
  Label2 = CreateLabel("Label2", "New DXF File", 16, 72);
  Edit2 = CreateEdit("Edit2", 16, 96, 321, 24);
  Button3 = CreateButton("Button3", "Browse", 360, 96, 81, 25, &TCollapseForm::Button3Click);
  Label3 = CreateLabel("Label3", "", 16, 136);
  Button1 = CreateButton("Button1", "Collapse", 16, 160, 89, 33, &TCollapseForm::Button1Click);
  Button5 = CreateButton("Button5", "Close", 136, 160, 81, 33, &TCollapseForm::Button5Click);
  Button4 = CreateButton("Button4", "Help", 352, 160, 89, 33, &TCollapseForm::Button4Click);
  SetUpDialogs();
  SetUpTabOrder();
  Edit1->setFocus();
}

QLabel* TCollapseForm::CreateLabel(const char* name, const char* text, int left, int top) {
  auto* label = new QLabel(text, this);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setAutoFillBackground(true);
  label->setFont(font());
  label->move(left, top);
  SizeLabelToText(label);
  return label;
}

QLineEdit* TCollapseForm::CreateEdit(const char* name, int left, int top, int width, int height) {
  auto* edit = new FileNameEdit(this);
  edit->setObjectName(name);
  edit->setMaxLength(std::numeric_limits<int>::max());
  edit->setFont(font());
  edit->setGeometry(left, top, width, height);
  return edit;
}

QPushButton* TCollapseForm::CreateButton(const char* name, const char* text, int left, int top,
                                         int width, int height, void (TCollapseForm::*handler)()) {
  auto* button = new CommandButton(text, this);
  button->setObjectName(name);
  button->setAutoDefault(false);
  button->setFont(font());
  button->setGeometry(left, top, width, height);
  connect(button, &QPushButton::clicked, this,
          [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
  return button;
}

void TCollapseForm::SetUpDialogs() {
  OpenDialog1 = new FileDialog(FileDialog::Kind::kOpen, this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->SetTitle("DXF to collapse");
  OpenDialog1->SetFilter(kDxfFilter);
  OpenDialog1->SetDefaultExt(".dxf");
  OpenDialog1->SetInitialDir(HomeFolder());
  OpenDialog1->SetOptions(ofHideReadOnly | ofFileMustExist | ofEnableSizing);

  SaveDialog1 = new FileDialog(FileDialog::Kind::kSave, this);
  SaveDialog1->setObjectName("SaveDialog1");
  SaveDialog1->SetFilter(kDxfFilter);
  SaveDialog1->SetDefaultExt(".dxf");
  SaveDialog1->SetOptions(ofHideReadOnly | ofEnableSizing);
}

// The tab order leaves the bottom row's visual order: "Collapse", then the two "Browse"
// buttons, "Help" and last "Close".
void TCollapseForm::SetUpTabOrder() {
  QWidget::setTabOrder(Edit1, Edit2);
  QWidget::setTabOrder(Edit2, Button1);
  QWidget::setTabOrder(Button1, Button2);
  QWidget::setTabOrder(Button2, Button3);
  QWidget::setTabOrder(Button3, Button4);
  QWidget::setTabOrder(Button4, Button5);
}

QPoint TCollapseForm::CentredPosition(const QRect& screen, const QSize& outer_size) {
  return {screen.x() + std::max(0, (screen.width() - outer_size.width()) / 2),
          screen.y() + std::max(0, (screen.height() - outer_size.height()) / 2)};
}

void TCollapseForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_before_ || event->spontaneous()) return;
  shown_before_ = true;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(CentredPosition(screen->geometry(), frameGeometry().size()));
  }
}

// --- Handlers

void TCollapseForm::Button2Click() {
  if (!OpenDialog1->Execute()) return;
  Edit1->setText(FromAnsiString(OpenDialog1->FileName()));
  OpenDialog1->SetInitialDir(ExtractFilePath(ReadName(NameBox::kInput), path_style_));
  Edit2->setText(FromAnsiString(CollapsedFileName(ReadName(NameBox::kInput), path_style_)));
  SaveDialog1->SetInitialDir(ExtractFilePath(ReadName(NameBox::kInput), path_style_));
}

void TCollapseForm::Button3Click() {
  if (!SaveDialog1->Execute()) return;
  Edit2->setText(FromAnsiString(SaveDialog1->FileName()));
  SaveDialog1->SetInitialDir(ExtractFilePath(ReadName(NameBox::kOutput), path_style_));
}

void TCollapseForm::Button1Click() { RunCollapseCommand(*this); }

void TCollapseForm::Button4Click() { ShowMessageBox(kHelpText, kHelpCaption, kMbIconInformation); }

void TCollapseForm::Button5Click() { close(); }

// --- Window operations

std::string TCollapseForm::ReadName(NameBox box) {
  return ToAnsiString((box == NameBox::kInput ? Edit1 : Edit2)->text());
}

// A progress text is only kept until it is drawn: setting a label's text and measuring it costs
// more than drawing it once a refresh, and most progress texts are replaced before they are due.
void TCollapseForm::SetStatusText(const std::string& text) {
  if (IsProgressText(text)) {
    pending_progress_ = text;
    status_pacer_.TextChanged(true);
    return;
  }
  if (status_pacer_.ProgressUndrawn()) DrawStatusLine();
  // Each stage looks again at the screen's rate: the window may have moved to another screen.
  if (const QScreen* screen = this->screen()) {
    status_pacer_.SetRefreshInterval(RefreshInterval(screen->refreshRate()));
  }
  pending_progress_.reset();
  ShowStatus(text);
  status_pacer_.TextChanged(false);
}

void TCollapseForm::RepaintStatusLine() {
  if (status_pacer_.DrawDue()) DrawStatusLine();
}

void TCollapseForm::RepaintWindow() {
  if (!status_pacer_.DrawDue()) return;
  TakePendingProgress();
  repaint();
  status_pacer_.Drawn();
}

void TCollapseForm::ShowStatus(const std::string& text) {
  Label3->setText(FromAnsiString(text));
  SizeLabelToText(Label3);
}

void TCollapseForm::TakePendingProgress() {
  if (!pending_progress_) return;
  ShowStatus(*pending_progress_);
  pending_progress_.reset();
}

void TCollapseForm::DrawStatusLine() {
  TakePendingProgress();
  Label3->repaint();
  status_pacer_.Drawn();
}

void TCollapseForm::SetControlEnabled(Control control, bool enabled) {
  QWidget* widget = nullptr;
  switch (control) {
    case Control::kButton1:
      widget = Button1;
      break;
    case Control::kButton2:
      widget = Button2;
      break;
    case Control::kButton3:
      widget = Button3;
      break;
    case Control::kButton4:
      widget = Button4;
      break;
    case Control::kButton5:
      widget = Button5;
      break;
    case Control::kEdit1:
      widget = Edit1;
      break;
    case Control::kEdit2:
      widget = Edit2;
      break;
  }
  widget->setEnabled(enabled);
  status_pacer_.WindowChanged();
}

void TCollapseForm::ShowMessageBox(const std::string& text, const std::string& caption,
                                   unsigned flags) {
  RunMessageBox(this, text, caption, flags);
}

}  // namespace vantrel
