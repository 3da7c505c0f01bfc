// The main window as a user meets it: its controls, their places and texts, the tab order and
// the focus, the keys Enter and Escape, the help box and closing. CTest runs the layout cases
// on screens of 96, 120 and 144 pixels per inch (VANTREL_TEST_PPI names the density that the
// screen was given); the window must be laid out for that density by the shared layout rule,
// in the screen's own pixels.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <memory>

#include "gui_test_support.h"
#include "layout/form_layout.h"
#include "ui/collapse_form.h"
#include "ui/file_dialog.h"

using vantrel::TCollapseForm;
using vantrel::testing::MessageBoxCloser;
namespace layout = vantrel::layout;
// Shows a new main window for each test, drives it with simulated keys and clicks, and compares
// the result with the shared layout rule, fixed texts and tables of rows. QtTest calls init() and
// cleanup() around each test function, and around each row where there is a table, so no case sees
// texts or focus left by another. A function ending in _data fills the table, and its namesake
// fetches the columns by the names they were added under. Tests that may bring up a message box
// create a MessageBoxCloser before sending the event. The metatype declaration lets a
// layout::ControlId travel through such a table.
Q_DECLARE_METATYPE(layout::ControlId)

namespace {

// The density the test's screen was given, or 0 when CTest named none.
int TestPixelsPerInch() { return qEnvironmentVariableIntValue("VANTREL_TEST_PPI"); }

// The font's pixel height on each density: 13 × ppi / 120, rounded.
int ExpectedFontHeight(int pixels_per_inch) {
  // At 96 the product is 10.4, which gives 10; at 144 it is 15.6, which gives 16.
  switch (pixels_per_inch) {
    case 96:
      return 10;
    case 120:
      return 13;
    case 144:
      return 16;
  }
  // A density outside the three cases gets -1, which no font sized in pixels has, so the
  // comparison fails instead of passing unnoticed.
  return -1;
}

}  // namespace

// QtTest finds the tests as private slots, so a new test must be declared there to run. The class
// sits in a source file, which is why the moc output is included at the end.
class CollapseFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void screenHasTheTestDensity();
  void controls_data();
  void controls();
  void window();
  void centredWhenFirstShown();
  void centredPosition_data();
  void centredPosition();
  void tabOrderAndFirstFocus();
  void editBoxesSelectAllFromTheKeyboard();
  void editBoxesKeepLongNames();
  void statusLineSizesToItsText();
  void windowOperationsReachTheirControls_data();
  void windowOperationsReachTheirControls();
  void keys_data();
  void keys();
  void helpBox();
  void closeAsksNothing();

 private:
  // Matches both the object name and the widget type, and gives null when no child fits both.
  template <typename Widget>
  Widget* Child(const char* name) const {
    return form_->findChild<Widget*>(name);
  }

  // The layout the shared rule gives for this screen and the text height measured in the
  // window's font.
  layout::FormLayout ExpectedLayout() const {
    // The screen reports its density as a floating-point number; it is rounded because the layout
    // rule works from whole pixels per inch.
    const int ppi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
    return layout::LayoutForm(ppi, vantrel::TextHeightAsDesigned(form_->font()));
  }

  std::unique_ptr<TCollapseForm> form_;
};

// Waiting for activation matters: QApplication::focusWidget() is null while no window of the
// program is active, and the focus tests read it at once.
void CollapseFormTest::init() {
  form_ = std::make_unique<TCollapseForm>();
  form_->show();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void CollapseFormTest::cleanup() { form_.reset(); }

void CollapseFormTest::screenHasTheTestDensity() {
  const int ppi = TestPixelsPerInch();
  // QSKIP leaves the function, so a run without a named density is reported as skipped and does
  // not compare the screen with 0.
  if (ppi == 0) QSKIP("no density named in VANTREL_TEST_PPI");
  const QScreen* screen = QGuiApplication::primaryScreen();
  QCOMPARE(qRound(screen->logicalDotsPerInchY()), ppi);
  // Qt does not scale the window on top of the layout's own scaling.
  QCOMPARE(form_->devicePixelRatioF(), 1.0);
  QCOMPARE(form_->font().pixelSize(), ExpectedFontHeight(ppi));
  // At the design's density the window has the design's size, whatever face stands in.
  if (ppi == 120) QCOMPARE(form_->size(), QSize(463, 207));
}

void CollapseFormTest::controls_data() {
  QTest::addColumn<layout::ControlId>("id");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");

  // String literals fit the QString columns because QtTest converts a const char* to a QString
  // when it is streamed into a row.
  QTest::newRow("Label1") << layout::ControlId::kLabel1 << "Label1"
                          << "Original DXF File";
  QTest::newRow("Edit1") << layout::ControlId::kEdit1 << "Edit1"
                         << "";
  QTest::newRow("Button2") << layout::ControlId::kButton2 << "Button2"
                           << "Browse";
  QTest::newRow("Label2") << layout::ControlId::kLabel2 << "Label2"
                          << "New DXF File";
  QTest::newRow("Edit2") << layout::ControlId::kEdit2 << "Edit2"
                         << "";
  QTest::newRow("Button3") << layout::ControlId::kButton3 << "Button3"
                           << "Browse";
  QTest::newRow("Label3") << layout::ControlId::kLabel3 << "Label3"
                          << "";
  QTest::newRow("Button1") << layout::ControlId::kButton1 << "Button1"
                           << "Collapse";
  QTest::newRow("Button5") << layout::ControlId::kButton5 << "Button5"
                           << "Close";
  QTest::newRow("Button4") << layout::ControlId::kButton4 << "Button4"
                           << "Help";
}

void CollapseFormTest::controls() {
  QFETCH(layout::ControlId, id);
  QFETCH(QString, name);
  QFETCH(QString, text);

  const layout::FormLayout expected_layout = ExpectedLayout();
  // The layout is kept in a local variable so that this reference into it stays valid.
  const layout::Rect& r = expected_layout[id].rect;
  const QRect geometry(r.left, r.top, r.width, r.height);

  // The Latin-1 bytes are a temporary that lives until the end of this statement, long enough for
  // the lookup.
  QWidget* control = Child<QWidget>(name.toLatin1().constData());
  QVERIFY(control);
  QVERIFY(control->isVisible());
  QVERIFY(control->isEnabled());
  QCOMPARE(control->font().pixelSize(), expected_layout.font_height);
  QCOMPARE(control->font(), form_->font());
  QVERIFY(!control->font().bold() && !control->font().italic());

  // A label takes its size from its text, so only its top left corner is compared with the layout.
  // Edit boxes and buttons must fill the whole rectangle that the layout gives them.
  if (auto* label = qobject_cast<QLabel*>(control)) {
    QCOMPARE(label->text(), text);
    QCOMPARE(label->pos(), geometry.topLeft());
    const QFontMetrics metrics = label->fontMetrics();
    // An empty label is expected to be as wide as one space, not zero; this is the case for Label3
    // before any status text.
    QCOMPARE(label->width(), metrics.horizontalAdvance(text.isEmpty() ? " " : text));
    QCOMPARE(label->height(), metrics.height());
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QVERIFY(label->autoFillBackground());
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->geometry(), geometry);
  } else if (auto* button = qobject_cast<QPushButton*>(control)) {
    QCOMPARE(button->text(), text);
    QCOMPARE(button->geometry(), geometry);
    // In a dialog, Qt lets a default button answer Enter pressed in another control. Here Enter in
    // an edit box must do nothing, as keys() checks.
    QVERIFY(!button->isDefault());
  } else {
    QFAIL("unexpected kind of control");
  }
}

void CollapseFormTest::window() {
  QCOMPARE(form_->windowTitle(), QString("Vantrel Program"));
  const layout::FormLayout expected_layout = ExpectedLayout();
  const QSize client(expected_layout.client_width, expected_layout.client_height);
  QCOMPARE(form_->size(), client);
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  QCOMPARE(form_->minimumSize(), client);
  QCOMPARE(form_->maximumSize(), client);
  // In the screen's pixels, too: the window's image is as large as its client area.
  QCOMPARE(form_->grab().size(), client);

  const Qt::WindowFlags flags = form_->windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

  QVERIFY(form_->autoFillBackground());
  QCOMPARE(form_->palette().color(QPalette::Window), form_->palette().color(QPalette::Button));
  QCOMPARE(form_->font().pixelSize(), expected_layout.font_height);

  // The window draws its background in the button-face colour (right of the status line,
  // above the "Help" button).
  const QImage image = form_->grab().toImage();
  // The sample is taken 10 pixels inside the right edge: x = 453 for a client width of 463.
  QCOMPARE(
      image.pixelColor(client.width() - 10, expected_layout[layout::ControlId::kLabel3].rect.top),
      form_->palette().color(QPalette::Button));
}

void CollapseFormTest::centredWhenFirstShown() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The frame's corner and size are compared, not the client area's, because centring counts the
  // title bar and borders.
  QCOMPARE(form_->frameGeometry().topLeft(),
           TCollapseForm::CentredPosition(screen->geometry(), form_->frameGeometry().size()));

  // Shown again later, the window stays where it was put.
  form_->move(10, 20);
  // Hiding and showing again must not repeat the centring, or the window would jump back from (10,
  // 20).
  form_->hide();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  QCOMPARE(form_->pos(), QPoint(10, 20));
}

void CollapseFormTest::centredPosition_data() {
  QTest::addColumn<QRect>("screen");
  QTest::addColumn<QSize>("outer");
  QTest::addColumn<QPoint>("position");

  // (1024 - 471) / 2 = 276.5 and (768 - 239) / 2 = 264.5, so both halves are dropped.
  QTest::newRow("halves rounded down")
      << QRect(0, 0, 1024, 768) << QSize(471, 239) << QPoint(276, 264);
  QTest::newRow("even halves") << QRect(0, 0, 1920, 1080) << QSize(470, 238) << QPoint(725, 421);
  // Plain centring would give negative coordinates, such as (400 - 471) / 2 = -35.5; the expected
  // position stops at 0, which keeps the title bar on screen.
  QTest::newRow("screen smaller than the window")
      << QRect(0, 0, 400, 200) << QSize(471, 239) << QPoint(0, 0);
  // The screen's own origin is added: 1920 + (1280 - 471) / 2 = 2324.5, rounded down to 2324.
  QTest::newRow("primary screen off the origin")
      << QRect(1920, 0, 1280, 1024) << QSize(471, 238) << QPoint(2324, 393);
}

void CollapseFormTest::centredPosition() {
  QFETCH(QRect, screen);
  QFETCH(QSize, outer);
  QFETCH(QPoint, position);
  QCOMPARE(TCollapseForm::CentredPosition(screen, outer), position);
}

void CollapseFormTest::tabOrderAndFirstFocus() {
  QCOMPARE(QApplication::focusWidget(), Child<QWidget>("Edit1"));

  QStringList visited;
  // Seven controls take the focus, so the seventh Tab wraps round to Edit1. Each key goes to the
  // control that has the focus at that moment.
  for (int i = 0; i < 7; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited,
           QStringList({"Edit2", "Button1", "Button2", "Button3", "Button4", "Button5", "Edit1"}));

  // Going backwards from the first control must wrap to the last one.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), Child<QWidget>("Button5"));
}

void CollapseFormTest::editBoxesSelectAllFromTheKeyboard() {
  auto* edit1 = Child<QLineEdit>("Edit1");
  auto* edit2 = Child<QLineEdit>("Edit2");
  edit1->setText("/data/in.dxf");
  edit2->setText("/data/out.dxf");

  // QLineEdit selects its whole text when the focus arrives by Tab, so both boxes need text before
  // this key is sent.
  QTest::keyClick(edit1, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), edit2);
  QCOMPARE(edit2->selectedText(), QString("/data/out.dxf"));

  // A click places the caret and selects nothing.
  QTest::mouseClick(edit1, Qt::LeftButton, {}, QPoint(5, 12));
  QCOMPARE(QApplication::focusWidget(), edit1);
  QVERIFY(!edit1->hasSelectedText());
}

void CollapseFormTest::editBoxesKeepLongNames() {
  // 40,010 characters in all, more than the 32,767 that a QLineEdit keeps by default; without a
  // raised limit the name would come back cut short.
  const QString long_name = "/data/" + QString(40000, 'x') + ".dxf";
  form_->findChild<QLineEdit*>("Edit1")->setText(long_name);
  QCOMPARE(QString::fromStdString(form_->ReadName(vantrel::NameBox::kInput)), long_name);
}

void CollapseFormTest::statusLineSizesToItsText() {
  auto* label3 = Child<QLabel>("Label3");
  const QFontMetrics metrics = label3->fontMetrics();
  // A copy, because the layout returned by ExpectedLayout() is a temporary that ends with this
  // statement.
  const layout::Rect design = ExpectedLayout()[layout::ControlId::kLabel3].rect;
  const QPoint corner(design.left, design.top);
  // A progress text goes into the status line with the repaint that draws it.
  form_->SetStatusText("Line 10000 of 25000");
  // This call has to come before the label is read, since a progress text may wait for it.
  // "Finished" below is expected to size the label without a repaint.
  form_->RepaintStatusLine();
  QCOMPARE(label3->text(), QString("Line 10000 of 25000"));
  QCOMPARE(label3->pos(), corner);
  QCOMPARE(label3->width(), metrics.horizontalAdvance("Line 10000 of 25000"));

  form_->SetStatusText("Finished");
  // Going from a long text to a short one shows that the label shrinks again while its corner
  // stays in place.
  QCOMPARE(label3->pos(), corner);
  QCOMPARE(label3->width(), metrics.horizontalAdvance("Finished"));
}

void CollapseFormTest::windowOperationsReachTheirControls_data() {
  QTest::addColumn<vantrel::Control>("control");
  QTest::addColumn<QString>("name");
  QTest::newRow("Button1") << vantrel::Control::kButton1 << "Button1";
  QTest::newRow("Button2") << vantrel::Control::kButton2 << "Button2";
  QTest::newRow("Button3") << vantrel::Control::kButton3 << "Button3";
  QTest::newRow("Button4") << vantrel::Control::kButton4 << "Button4";
  QTest::newRow("Button5") << vantrel::Control::kButton5 << "Button5";
  QTest::newRow("Edit1") << vantrel::Control::kEdit1 << "Edit1";
  QTest::newRow("Edit2") << vantrel::Control::kEdit2 << "Edit2";
}

void CollapseFormTest::windowOperationsReachTheirControls() {
  QFETCH(vantrel::Control, control);
  QFETCH(QString, name);

  const QStringList all{"Edit1",   "Edit2",   "Button1", "Button2", "Button3",
                        "Button4", "Button5", "Label1",  "Label2",  "Label3"};
  form_->SetControlEnabled(control, false);
  // Every control is looked at, not just the named one: with kButton2 disabled, "Button2" must be
  // off and the other nine still on, labels included.
  for (const QString& other : all) {
    QCOMPARE(Child<QWidget>(other.toLatin1().constData())->isEnabled(), other != name);
  }
  form_->SetControlEnabled(control, true);
  QVERIFY(Child<QWidget>(name.toLatin1().constData())->isEnabled());
}

void CollapseFormTest::keys_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("box");       // the text of the box the key brings up, if any
  QTest::addColumn<bool>("dialog_runs");  // the open dialog comes up
  QTest::addColumn<bool>("window_closes");

  const QString help = QString::fromLatin1(vantrel::kHelpText);
  // Both edit boxes are empty in a new window, so pressing Collapse can only lead to this refusal.
  const QString refusal = "Need two file names\n\nConversion Aborted.";
  // Key_Return is the main Enter key and Key_Enter the one on the keypad. Qt treats them as
  // different keys, so the rows use both.
  QTest::newRow("Enter in the input box") << "Edit1" << int(Qt::Key_Return) << "" << false << false;
  QTest::newRow("keypad Enter in the output box")
      << "Edit2" << int(Qt::Key_Enter) << "" << false << false;
  QTest::newRow("Enter on Collapse")
      << "Button1" << int(Qt::Key_Return) << refusal << false << false;
  QTest::newRow("Enter on Browse") << "Button2" << int(Qt::Key_Return) << "" << true << false;
  QTest::newRow("keypad Enter on Help")
      << "Button4" << int(Qt::Key_Enter) << help << false << false;
  QTest::newRow("Enter on Close") << "Button5" << int(Qt::Key_Return) << "" << false << true;
  QTest::newRow("Escape in the input box")
      << "Edit1" << int(Qt::Key_Escape) << "" << false << false;
  QTest::newRow("Escape on Collapse") << "Button1" << int(Qt::Key_Escape) << "" << false << false;
  QTest::newRow("Escape on Close") << "Button5" << int(Qt::Key_Escape) << "" << false << false;
}

void CollapseFormTest::keys() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(QString, box);
  QFETCH(bool, dialog_runs);
  QFETCH(bool, window_closes);

  bool dialog_ran = false;
  // The replacement runner notes the call and returns no name, so no real dialog opens to hold up
  // the test.
  form_->findChild<vantrel::FileDialog*>("OpenDialog1")
      ->SetRunner([&dialog_ran](const vantrel::FileDialog&) -> std::optional<std::string> {
        dialog_ran = true;
        return std::nullopt;
      });
  QWidget* target = Child<QWidget>(focus.toLatin1().constData());
  target->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), target);

  // Must exist before the key is sent: the box is modal and runs inside keyClick(), which returns
  // only once the box is closed.
  MessageBoxCloser closer;
  QTest::keyClick(target, Qt::Key(key));
  // Lets events queued by the key run first. Without it, a row that expects nothing could pass
  // before a late effect arrives.
  QTest::qWait(20);

  // An empty text in the row means that no box may appear, not a box without text.
  if (box.isEmpty()) {
    QVERIFY(closer.Boxes().isEmpty());
  } else {
    QCOMPARE(closer.Boxes().size(), 1);
    QCOMPARE(closer.Boxes().front().text, box);
  }
  QCOMPARE(dialog_ran, dialog_runs);
  QCOMPARE(form_->isVisible(), !window_closes);
}

void CollapseFormTest::helpBox() {
  // Set beforehand so that the check at the end can tell that showing help leaves the status line
  // alone.
  form_->SetStatusText("Finished");
  MessageBoxCloser closer;
  QTest::mouseClick(Child<QPushButton>("Button4"), Qt::LeftButton);

  QCOMPARE(closer.Boxes().size(), 1);
  const vantrel::testing::ShownBox& shown = closer.Boxes().front();
  QCOMPARE(shown.caption, QString("Help on Vantrel Program"));
  // The text is spelled out here, while keys_data() takes it from kHelpText; a change to that
  // constant therefore fails this test.
  QCOMPARE(shown.text, QString("This program takes a DXF File, and collapses\n"
                               "all the Z co-ordinates to 0.0.\n"
                               "All Circle/ Arc/ Extrusion Normals are set to 0,0,1 and\n"
                               "all Extrusion Thicknesses are set to 0.0.\n"
                               "\n"
                               "To operate, select 2 file names and press the\n"
                               "'collapse' button.\n"));
  QCOMPARE(shown.icon, QMessageBox::Information);
  QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(shown.application_modal);
  QCOMPARE(Child<QLabel>("Label3")->text(), QString("Finished"));
  QVERIFY(form_->isVisible());
}

void CollapseFormTest::closeAsksNothing() {
  // Names are filled in so that the window closes with input in it, the state in which a program
  // might ask for confirmation.
  Child<QLineEdit>("Edit1")->setText("/data/in.dxf");
  Child<QLineEdit>("Edit2")->setText("/data/out.dxf");
  MessageBoxCloser closer;
  QTest::mouseClick(Child<QPushButton>("Button5"), Qt::LeftButton);
  QTest::qWait(20);
  // form_ still owns the window after it closes, so closing may only hide it; a window that
  // deleted itself would be deleted again in cleanup().
  QVERIFY(!form_->isVisible());
  QVERIFY(closer.Boxes().isEmpty());
}

VANTREL_GUI_TEST_MAIN(CollapseFormTest)
#include "collapse_form_test.moc"
