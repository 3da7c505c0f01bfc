// The application around the window: the guard that shows a failure escaping an event handler
// in the error display and goes on, start-up and its own guard, and the program's icon.
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>
#include <QtTest>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/start_up.h"
#include "conversion/errors.h"
#include "gui_test_support.h"
#include "ui/collapse_form.h"
#include "ui/handler_guard.h"
#include "ui/message_box.h"

using vantrel::testing::MessageBoxCloser;
using vantrel::testing::ShownBox;

namespace {

// Stands for an exception in a table of test data, which can hold a value but not a throw; Throw
// turns it back into the real thing.
enum class Thrown { kException, kFileOpenError, kOutOfMemory, kStdException, kUnknown };

[[noreturn]] void Throw(Thrown kind, const std::string& message) {
  switch (kind) {
    case Thrown::kException:
      throw vantrel::Exception(message);
    case Thrown::kFileOpenError:
      throw vantrel::EFOpenError(message);
    case Thrown::kOutOfMemory:
      throw std::bad_alloc();
    case Thrown::kStdException:
      throw std::runtime_error(message);
    case Thrown::kUnknown:
      // An int is no std::exception and has no what(), so a handler finds no message in it.
      throw 42;
  }
  // Reached only by a value outside the enumeration; throwing here too keeps the [[noreturn]]
  // promise.
  throw 0;
}

// An object whose event handler fails outright, without a click handler's guard.
class FailingReceiver : public QObject {
 public:
  // Registering gives a number that no other registered event uses, so Qt's own events cannot set
  // off the failure in event().
  static inline const QEvent::Type kType = static_cast<QEvent::Type>(QEvent::registerEventType());

 protected:
  bool event(QEvent* event) override {
    if (event->type() == kType) throw vantrel::Exception("Stream read error");
    return QObject::event(event);
  }
};

}  // namespace

// QTest::addColumn and QFETCH need Thrown as a meta-type, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Thrown)

class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
  // for the slot of the same name without that ending.
  void errorDisplay_data();
  void errorDisplay();
  void failureStraightFromAnEventHandler();
  void boxWideEnoughForItsCaption_data();
  void boxWideEnoughForItsCaption();
  void startUpFailureEndsTheProgram();
  void startUpRunsUntilTheWindowCloses_data();
  void startUpRunsUntilTheWindowCloses();
  void mainIcon();
  void iconFiles_data();
  void iconFiles();
};

// The rows pin down when the display adds a full stop. It does so after a letter, a slash or a
// character outside ASCII, but not after a parenthesis, a full stop, a blank, a line feed or a
// hyphen, nor to an empty message.
void ApplicationTest::errorDisplay_data() {
  QTest::addColumn<Thrown>("kind");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");

  // EFOpenError is given only the file name; the words around it in the expected text come from
  // the program.
  QTest::newRow("cannot open") << Thrown::kFileOpenError << "/data/part.dxf"
                               << "Cannot open file /data/part.dxf.";
  QTest::newRow("cannot create") << Thrown::kException
                                 << "Cannot create file /out/part Collapsed.dxf"
                                 << "Cannot create file /out/part Collapsed.dxf.";
  QTest::newRow("ends in a parenthesis") << Thrown::kException << "List index out of bounds (1001)"
                                         << "List index out of bounds (1001)";
  QTest::newRow("ends in a full stop") << Thrown::kException << "Stream read error."
                                       << "Stream read error.";
  QTest::newRow("ends in a blank") << Thrown::kException << "Stream read error "
                                   << "Stream read error ";
  QTest::newRow("ends in a line feed") << Thrown::kException << "Stream read error\n"
                                       << "Stream read error\n";
  QTest::newRow("ends in a hyphen") << Thrown::kException << "read-"
                                    << "read-";
  QTest::newRow("ends in a slash") << Thrown::kException << "/data/"
                                   << "/data/.";
  // In UTF-8 the last character takes two bytes, so a check of the final byte alone must not
  // mistake it for punctuation.
  QTest::newRow("ends outside ASCII") << Thrown::kException << "Fehler beim Öffnen: ü"
                                      << "Fehler beim Öffnen: ü.";
  QTest::newRow("empty") << Thrown::kException << ""
                         << "";
  // Throw ignores the message for this kind, so the text shown cannot come from the row.
  QTest::newRow("out of memory") << Thrown::kOutOfMemory << ""
                                 << "Out of memory.";
  QTest::newRow("a standard exception") << Thrown::kStdException << "bad value"
                                        << "bad value.";
  // A box still appears, with empty text.
  QTest::newRow("a failure without a message") << Thrown::kUnknown << ""
                                               << "";
}

void ApplicationTest::errorDisplay() {
  QFETCH(Thrown, kind);
  QFETCH(QString, message);
  QFETCH(QString, shown);

  QWidget window;
  auto* button = new QPushButton("Fail", &window);
  // The guard sits inside the handler, so the exception is dealt with before it could unwind
  // through Qt's signal code.
  connect(button, &QPushButton::clicked, button, [button, kind, message] {
    vantrel::RunGuarded([&] {
      // Leaves the mouse grabbed at the moment of failure. The check of mouseGrabber() further
      // down proves that the grab was given up, without which the user could not click the box.
      button->grabMouse();
      Throw(kind, message.toStdString());
    });
  });
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));

  // Must exist before the click: the box is shown while the click is being handled, and mouseClick
  // returns only after that.
  MessageBoxCloser closer;
  QTest::mouseClick(button, Qt::LeftButton);

  QCOMPARE(closer.Boxes().size(), 1);
  const ShownBox& box = closer.Boxes().front();
  QCOMPARE(box.caption, QString("Vantrel Program"));
  QCOMPARE(box.text, shown);
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(box.application_modal);
  QCOMPARE(QWidget::mouseGrabber(), nullptr);

  // Event handling goes on: the next click fails and is shown again.
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(closer.Boxes().size(), 2);
  QVERIFY(window.isVisible());
}

// No RunGuarded is involved here. sendEvent delivers through the application object's virtual
// notify, so the exception has to be caught on that path. Delivery is synchronous and does not
// take ownership, which is why the event can live on the stack.
void ApplicationTest::failureStraightFromAnEventHandler() {
  FailingReceiver receiver;
  MessageBoxCloser closer;
  QEvent event(FailingReceiver::kType);
  QCoreApplication::sendEvent(&receiver, &event);

  QCOMPARE(closer.Boxes().size(), 1);
  QCOMPARE(closer.Boxes().front().caption, QString("Vantrel Program"));
  QCOMPARE(closer.Boxes().front().text, QString("Stream read error."));
}

void ApplicationTest::boxWideEnoughForItsCaption_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("text");
  QTest::newRow("error display, short text") << "Vantrel Program"
                                             << "Stream write error.";
  // With no text to widen the box, the caption alone has to account for its width.
  QTest::newRow("error display, empty text") << "Vantrel Program"
                                             << "";
  QTest::newRow("long caption") << "Help on Vantrel Program and a caption longer than that"
                                << "OK.";
}

// The title bar shows the caption in the title font, bold in most window managers, beside an
// icon and up to three buttons about as wide as the bar is high.
void ApplicationTest::boxWideEnoughForItsCaption() {
  QFETCH(QString, caption);
  QFETCH(QString, text);

  MessageBoxCloser closer;
  vantrel::RunMessageBox(nullptr, text.toStdString(), caption.toStdString(), vantrel::kMbIconStop);

  QCOMPARE(closer.Boxes().size(), 1);
  QFont title_font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  title_font.setBold(true);
  const QFontMetrics metrics(title_font);
  // The four heights stand for the icon and three buttons. With a caption 150 pixels wide and a
  // font 20 pixels high, the box must be at least 150 + 4 * 20 = 230 pixels wide.
  const int needed = metrics.horizontalAdvance(caption) + 4 * metrics.height();
  QVERIFY2(closer.Boxes().front().width >= needed,
           qPrintable(QString("%1 pixels wide, the caption needs %2")
                          .arg(closer.Boxes().front().width)
                          .arg(needed)));
  QCOMPARE(closer.Boxes().front().text, text);
}

void ApplicationTest::startUpFailureEndsTheProgram() {
  // The cast is unchecked and relies on the test's main having created a VantrelApplication.
  auto* app = static_cast<vantrel::VantrelApplication*>(QCoreApplication::instance());
  MessageBoxCloser closer;
  // The factory throws instead of returning a window. RunProgram is expected to show the error,
  // return 0 and leave no window visible.
  const int exit_code = vantrel::RunProgram(
      *app, []() -> std::unique_ptr<QWidget> { throw vantrel::EFOpenError("/nowhere/form.dfm"); });

  QCOMPARE(exit_code, 0);
  QCOMPARE(closer.Boxes().size(), 1);
  QCOMPARE(closer.Boxes().front().caption, QString("Vantrel Program"));
  QCOMPARE(closer.Boxes().front().text, QString("Cannot open file /nowhere/form.dfm."));
  QCOMPARE(closer.Boxes().front().icon, QMessageBox::Critical);
  for (QWidget* widget : QApplication::topLevelWidgets()) QVERIFY(!widget->isVisible());
}

// The output name is the input without its extension, whatever its case, plus " Collapsed.dxf":
// "first.DXF" gives "first Collapsed.dxf". Only the first argument counts, and without one both
// fields stay empty.
void ApplicationTest::startUpRunsUntilTheWindowCloses_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("output");
  QTest::newRow("no arguments") << QStringList{} << ""
                                << "";
  QTest::newRow("a drawing, as \"Open with\" passes it")
      << QStringList{"/data/in/part.dxf"} << "/data/in/part.dxf"
      << "/data/in/part Collapsed.dxf";
  QTest::newRow("two drawings: the first")
      << QStringList{"first.DXF", "/data/second.dxf"} << "first.DXF"
      << "first Collapsed.dxf";
}

void ApplicationTest::startUpRunsUntilTheWindowCloses() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, input);
  QFETCH(QString, output);
  auto* app = static_cast<vantrel::VantrelApplication*>(QCoreApplication::instance());
  // Start-up must replace both of these values; clearing them first keeps leftovers of an earlier
  // test from satisfying the checks.
  QCoreApplication::setApplicationName("before start-up");
  QApplication::setWindowIcon(QIcon());

  vantrel::TCollapseForm* form = nullptr;
  // Filled in while the window is open and compared after RunProgram has returned, so that no
  // check depends on the form still existing.
  QString title_while_running, input_while_running, output_while_running;
  bool centred = false, icon_set = false, focus_in_input = false;
  // RunProgram does not return while the window is open, so the test acts as the user from a timer
  // inside its event loop.
  QTimer user;
  connect(&user, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<vantrel::TCollapseForm*>(window)) form = found;
    }
    // Until the form is visible and active, the next tick simply tries again.
    if (!form || !form->isVisible() || !QTest::qWaitForWindowActive(form)) return;
    // Stopped before the click so that the steps below are carried out once.
    user.stop();
    title_while_running = QCoreApplication::applicationName();
    icon_set = !QApplication::windowIcon().isNull() && !form->windowIcon().isNull();
    input_while_running = form->findChild<QLineEdit*>("Edit1")->text();
    output_while_running = form->findChild<QLineEdit*>("Edit2")->text();
    focus_in_input = QApplication::focusWidget() == form->findChild<QLineEdit*>("Edit1");
    // The frame includes the title bar and borders, so it is the whole window, not just its
    // contents, that must be centred.
    centred = form->frameGeometry().topLeft() ==
              vantrel::TCollapseForm::CentredPosition(QGuiApplication::primaryScreen()->geometry(),
                                                      form->frameGeometry().size());
    // This click closes the window and so lets RunProgram return; without it the test would hang.
    QTest::mouseClick(form->findChild<QPushButton*>("Button5"), Qt::LeftButton);
  });
  user.start(10);

  std::vector<std::string> program_arguments;
  for (const QString& argument : arguments) program_arguments.push_back(argument.toStdString());
  const int exit_code = vantrel::RunProgram(*app, vantrel::CollapseFormFor(program_arguments));

  QCOMPARE(exit_code, 0);
  QCOMPARE(title_while_running, QString("Vantrel Program"));
  QVERIFY(icon_set);
  QCOMPARE(input_while_running, input);
  QCOMPARE(output_while_running, output);
  QVERIFY(focus_in_input);
  QVERIFY(centred);
}

void ApplicationTest::mainIcon() {
  // A fixed format gives every pixel plain, unmultiplied colour and alpha values to compare.
  const QImage icon =
      vantrel::MainIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(icon.size(), QSize(32, 32));
  QSet<QRgb> colours;
  int blue = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb pixel = icon.pixel(x, y);
      colours.insert(pixel);
      // Fully transparent pixels may have any colour, though that colour still counts towards the
      // 16 allowed below.
      if (qAlpha(pixel) == 0) continue;
      QCOMPARE(pixel, qRgb(0, 0, 255));  // pure blue, fully opaque
      ++blue;
    }
  }
  QVERIFY(colours.size() <= 16);
  // Rules out an icon that is blank or nearly so: more than 32 of the 1024 pixels must be drawn.
  QVERIFY(blue > 32);
}

void ApplicationTest::iconFiles_data() {
  QTest::addColumn<QString>("file");
  QTest::newRow("PNG for the desktop") << "vantrel.png";
  QTest::newRow("ICO for Windows") << "mainicon.ico";
}

// Compares the icon files pixel by pixel with the icon that the program draws, so a change to one
// without the other fails here.
void ApplicationTest::iconFiles() {
  QFETCH(QString, file);
  const QString path = QString(VANTREL_ICON_FILES) + "/" + file;
  const QImage written = QImage(path).convertToFormat(QImage::Format_ARGB32);
  const QImage drawn =
      vantrel::MainIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  // A file that cannot be loaded gives a null image, whose size of 0 by 0 fails here before any
  // pixel is read.
  QCOMPARE(written.size(), QSize(32, 32));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb a = written.pixel(x, y);
      const QRgb b = drawn.pixel(x, y);
      // Alpha is reduced to drawn or not drawn, split at the middle: 128 counts as drawn, 127 does
      // not. Colours are compared only where the pixel is drawn, because a format need not
      // preserve the colour of a transparent one.
      QCOMPARE(qAlpha(a) > 127, qAlpha(b) > 127);
      if (qAlpha(b) > 127)
        QCOMPARE(qRgb(qRed(a), qGreen(a), qBlue(a)), qRgb(qRed(b), qGreen(b), qBlue(b)));
    }
  }
  if (file.endsWith(".ico")) {
    const QByteArray bytes = vantrel::testing::ReadWholeFile(path);
    // An ICO file starts with a 6-byte header and a 16-byte entry for the first image, 22 bytes
    // together, so this check keeps the reads below within the data. Offset 8 is byte 2 of that
    // entry and offset 12 is byte 6.
    QVERIFY(bytes.size() > 22);
    QCOMPARE(static_cast<unsigned char>(bytes[8]), 16u);                       // palette entries
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 12), quint16(4));  // bits per pixel
  }
}

// The include after this line is needed because a Q_OBJECT class defined in a .cc file gets its
// generated code only that way.
VANTREL_GUI_TEST_MAIN(ApplicationTest)
#include "application_test.moc"
