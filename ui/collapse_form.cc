#include "ui/collapse_form.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <limits>

#include "conversion/collapse_command.h"
#include "ui/ansi_text.h"
#include "ui/file_dialog.h"
#include "ui/handler_guard.h"
#include "ui/message_box.h"

namespace vantrel {
namespace {

// How long after the window is first shown a window manager may take to give it its frame,
// and how often the window looks for it meanwhile.
constexpr int kFrameWaitMs = 2000;
constexpr int kFrameCheckMs = 10;
// How often, at most, the window puts itself back in the centre in that time: a window manager
// that is still taking the window in can place it by another rule than the one it was asked.
constexpr int kMaxRecentrings = 5;

// The frame that the window system draws around |window|, as it reports it now; QWidget keeps
// its own copy, which can miss a frame that arrives later.
QMargins FrameMargins(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle ? handle->frameMargins() : QMargins();
}

// The screen's density in pixels per inch, as the system sets it for text (96 without a
// screen).
int ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

// "MS Sans Serif" first where it exists; else the faces closest to it in width; |pixel_height|
// high.
QFont WindowFont(int pixel_height) {
  QFont font;
  font.setFamilies({QString::fromLatin1(layout::kFontFace), "Microsoft Sans Serif", "Arial",
                    "Liberation Sans", "Nimbus Sans", "Helvetica", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixel_height);
  font.setWeight(QFont::Normal);
  font.setStyle(QFont::StyleNormal);
  return font;
}

}  // namespace

int TextHeightAsDesigned(const QFont& font) {
  auto zero_height = [](const QFont& face) {
    return QFontMetrics(face).size(Qt::TextSingleLine, "0").height();
  };
  QFont design = font;
  design.setPixelSize(layout::kDesignFontHeight);
  return qRound(double{layout::kDesignTextHeight} * zero_height(font) / zero_height(design));
}

namespace {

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

// Whether a drag carries files, from a file manager for instance, rather than text.
bool CarriesFiles(const QMimeData* data) { return data && data->hasUrls(); }

// The drawing that a drag carries: its one file, when that is a local file (not a folder)
// whose name ends in ".dxf" in any case; empty otherwise.
QString DraggedDrawing(const QMimeData* data) {
  if (!CarriesFiles(data) || data->urls().size() != 1) return {};
  const QUrl& url = data->urls().front();
  if (!url.isLocalFile()) return {};
  const QString name = url.toLocalFile();
  if (!name.endsWith(QStringLiteral(".dxf"), Qt::CaseInsensitive) || QFileInfo(name).isDir()) {
    return {};
  }
  return name;
}

// An edit box selects its whole text when the focus reaches it from the keyboard or the
// program, so that typing replaces the name; a click places the caret instead. Files dragged
// over it are left to the window, which takes a drawing whole; text is dropped into the box.
class FileNameEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (CarriesFiles(event->mimeData())) {
      event->ignore();
      return;
    }
    QLineEdit::dragEnterEvent(event);
  }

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
  const int pixels_per_inch = ScreenPixelsPerInch();
  setFont(WindowFont(layout::ScaledFontHeight(pixels_per_inch)));
  layout_ = layout::LayoutForm(pixels_per_inch, TextHeightAsDesigned(font()));
  setFixedSize(layout_.client_width, layout_.client_height);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);

  using layout::ControlId;
  Label1 = CreateLabel(layout_[ControlId::kLabel1]);
  Edit1 = CreateEdit(layout_[ControlId::kEdit1]);
  Button2 = CreateButton(layout_[ControlId::kButton2], &TCollapseForm::Button2Click);
  Label2 = CreateLabel(layout_[ControlId::kLabel2]);
  Edit2 = CreateEdit(layout_[ControlId::kEdit2]);
  Button3 = CreateButton(layout_[ControlId::kButton3], &TCollapseForm::Button3Click);
  Label3 = CreateLabel(layout_[ControlId::kLabel3]);
  Button1 = CreateButton(layout_[ControlId::kButton1], &TCollapseForm::Button1Click);
  Button5 = CreateButton(layout_[ControlId::kButton5], &TCollapseForm::Button5Click);
  Button4 = CreateButton(layout_[ControlId::kButton4], &TCollapseForm::Button4Click);
  SetUpDialogs();
  SetUpTabOrder();
  setAcceptDrops(true);
  frame_check_.setInterval(kFrameCheckMs);
  connect(&frame_check_, &QTimer::timeout, this, &TCollapseForm::CentreOnceFramed);
  Edit1->setFocus();
}

QLabel* TCollapseForm::CreateLabel(const layout::ControlLayout& control) {
  auto* label = new QLabel(QString::fromLatin1(control.text), this);
  label->setObjectName(control.name);
  label->setTextFormat(Qt::PlainText);
  label->setAutoFillBackground(true);
  label->setFont(font());
  label->move(control.rect.left, control.rect.top);
  SizeLabelToText(label);
  return label;
}

QLineEdit* TCollapseForm::CreateEdit(const layout::ControlLayout& control) {
  auto* edit = new FileNameEdit(this);
  edit->setObjectName(control.name);
  edit->setMaxLength(std::numeric_limits<int>::max());
  edit->setFont(font());
  const layout::Rect& r = control.rect;
  edit->setGeometry(r.left, r.top, r.width, r.height);
  return edit;
}

QPushButton* TCollapseForm::CreateButton(const layout::ControlLayout& control,
                                         void (TCollapseForm::*handler)()) {
  auto* button = new CommandButton(QString::fromLatin1(control.text), this);
  button->setObjectName(control.name);
  button->setAutoDefault(false);
  button->setFont(font());
  const layout::Rect& r = control.rect;
  button->setGeometry(r.left, r.top, r.width, r.height);
  connect(button, &QPushButton::clicked, this,
          [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
  return button;
}

void TCollapseForm::SetUpDialogs() {
  OpenDialog1 = new FileDialog(FileDialog::Kind::kOpen, this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->SetTitle(layout::kOpenDialogTitle);
  OpenDialog1->SetFilter(layout::kDxfFilter);
  OpenDialog1->SetDefaultExt(layout::kDefaultExt);
  OpenDialog1->SetInitialDir(HomeFolder());
  OpenDialog1->SetOptions(ofHideReadOnly | ofFileMustExist | ofEnableSizing);

  SaveDialog1 = new FileDialog(FileDialog::Kind::kSave, this);
  SaveDialog1->setObjectName("SaveDialog1");
  SaveDialog1->SetFilter(layout::kDxfFilter);
  SaveDialog1->SetDefaultExt(layout::kDefaultExt);
  SaveDialog1->SetOptions(ofHideReadOnly | ofEnableSizing);
}

QWidget* TCollapseForm::ControlWidget(layout::ControlId id) const {
  using layout::ControlId;
  switch (id) {
    case ControlId::kLabel1:
      return Label1;
    case ControlId::kEdit1:
      return Edit1;
    case ControlId::kButton2:
      return Button2;
    case ControlId::kLabel2:
      return Label2;
    case ControlId::kEdit2:
      return Edit2;
    case ControlId::kButton3:
      return Button3;
    case ControlId::kLabel3:
      return Label3;
    case ControlId::kButton1:
      return Button1;
    case ControlId::kButton5:
      return Button5;
    case ControlId::kButton4:
      return Button4;
  }
  return nullptr;
}

// The tab order leaves the bottom row's visual order: "Collapse", then the two "Browse"
// buttons, "Help" and last "Close".
void TCollapseForm::SetUpTabOrder() {
  const auto order = layout_.TabOrder();
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    QWidget::setTabOrder(ControlWidget(order[i]), ControlWidget(order[i + 1]));
  }
}

QPoint TCollapseForm::CentredPosition(const QRect& screen, const QSize& outer_size) {
  return {screen.x() + std::max(0, (screen.width() - outer_size.width()) / 2),
          screen.y() + std::max(0, (screen.height() - outer_size.height()) / 2)};
}

void TCollapseForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_before_ || event->spontaneous()) return;
  shown_before_ = true;
  Centre();
  // Under a window manager the frame arrives after the window is shown, and no event tells the
  // window: until then its outer size is its client size. It is centred again once the frame
  // is known, and put back while the window manager is still placing it.
  if (FrameMargins(*this).isNull()) {
    recentrings_ = 0;
    frame_wait_.start();
    frame_check_.start();
  }
}

QPoint TCollapseForm::CentredOuterPosition() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? CentredPosition(screen->geometry(), size().grownBy(FrameMargins(*this)))
                : QPoint();
}

void TCollapseForm::Centre() {
  if (!QGuiApplication::primaryScreen()) return;
  const QPoint outer = CentredOuterPosition();
  // The client area is placed from the frame that the window system reports now: move()
  // would use QWidget's own copy of the frame, which can still be the empty one.
  if (QWindow* handle = windowHandle()) {
    const QMargins frame = FrameMargins(*this);
    handle->setPosition(outer + QPoint(frame.left(), frame.top()));
  } else {
    move(outer);
  }
}

void TCollapseForm::CentreOnceFramed() {
  const QWindow* handle = windowHandle();
  if (handle && !FrameMargins(*this).isNull() && recentrings_ < kMaxRecentrings &&
      handle->framePosition() != CentredOuterPosition()) {
    ++recentrings_;
    Centre();
  }
  // Without a window manager no frame comes; with one, the window stands still by then.
  if (frame_wait_.hasExpired(kFrameWaitMs)) frame_check_.stop();
}

// While a conversion runs, the boxes are not the user's to change: no drop is taken.
void TCollapseForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!Edit1->isEnabled() || DraggedDrawing(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TCollapseForm::dropEvent(QDropEvent* event) {
  const QString drawing = DraggedDrawing(event->mimeData());
  if (!Edit1->isEnabled() || drawing.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  RunGuarded([this, &drawing] { OpenDrawing(ToAnsiString(drawing)); });
}

// --- Handlers

void TCollapseForm::Button2Click() {
  if (!OpenDialog1->Execute()) return;
  OpenDrawing(OpenDialog1->FileName());
}

void TCollapseForm::OpenDrawing(const std::string& file_name) {
  ShowName(Edit1, file_name);
  OpenDialog1->SetInitialDir(ExtractFilePath(ReadName(NameBox::kInput), path_style_));
  ShowName(Edit2, CollapsedFileName(ReadName(NameBox::kInput), path_style_));
  SaveDialog1->SetInitialDir(ExtractFilePath(ReadName(NameBox::kInput), path_style_));
}

void TCollapseForm::Button3Click() {
  if (!SaveDialog1->Execute()) return;
  ShowName(Edit2, SaveDialog1->FileName());
  SaveDialog1->SetInitialDir(ExtractFilePath(ReadName(NameBox::kOutput), path_style_));
}

void TCollapseForm::ShowName(QLineEdit* edit, const std::string& file_name) {
  edit->setText(FromAnsiString(file_name));
  edit->end(false);
}

// Disabling the controls for a run takes the focus away; afterwards it is back on the control
// that had it, the "Collapse" button itself when it was clicked, so that Enter repeats the run.
void TCollapseForm::Button1Click() {
  const QPointer<QWidget> had_focus = focusWidget() ? focusWidget() : Button1;
  const auto give_focus_back = qScopeGuard([&had_focus] {
    if (had_focus && had_focus->isEnabled()) had_focus->setFocus(Qt::OtherFocusReason);
  });
  RunCollapseCommand(*this);
}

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
