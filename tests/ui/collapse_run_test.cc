// "Collapse" pressed in the real window on real files: what the window shows at each repaint of
// a run, the refusal boxes, and failures shown by the error display.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "gui_test_support.h"
#include "ui/collapse_form.h"

using vantrel::TCollapseForm;
using vantrel::testing::MessageBoxCloser;
using vantrel::testing::ReadWholeFile;
using vantrel::testing::ShownBox;
using vantrel::testing::WriteWholeFile;

namespace {

const QStringList kControls{"Button1", "Button2", "Button3", "Button4",
                            "Button5", "Edit1",   "Edit2"};

// Notes what reaches the screen: "W" when the whole window is painted, "L" when the status
// line is painted alone, each with the status text and whether the controls were enabled.
class PaintRecorder : public QObject {
 public:
  PaintRecorder(QWidget* window, QLabel* status_line) : window_(window), label_(status_line) {
    window_->installEventFilter(this);
    label_->installEventFilter(this);
  }

  QStringList log;
  bool recording = true;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !recording) return false;
    if (watched == window_) {
      log << QString("W %1 %2").arg(label_->text(), Enabled() ? "enabled" : "disabled");
      whole_window_paint_ = true;
    } else if (watched == label_) {
      // The status line is painted after the window when the whole window is drawn.
      if (!whole_window_paint_) log << "L " + label_->text();
      whole_window_paint_ = false;
    }
    return false;
  }

 private:
  bool Enabled() const {
    for (const QString& name : kControls) {
      if (!window_->findChild<QWidget*>(name)->isEnabled()) return false;
    }
    return true;
  }

  QWidget* window_;
  QLabel* label_;
  bool whole_window_paint_ = false;
};

// A drawing of |pairs| group-code/value pairs, every third one a Z coordinate, and the same
// drawing collapsed.
QByteArray Drawing(int pairs) {
  QByteArray text;
  for (int i = 0; i < pairs; ++i) text += (i % 3 == 0 ? "30\n12.5\n" : "10\n12.5\n");
  return text;
}
QByteArray Collapsed(int pairs) {
  QByteArray text;
  for (int i = 0; i < pairs; ++i) text += (i % 3 == 0 ? "30\r\n0.0\r\n" : "10\r\n12.5\r\n");
  return text;
}

}  // namespace

class CollapseRunTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void conversion_data();
  void conversion();
  void refusals_data();
  void refusals();
  void failures_data();
  void failures();

 private:
  QString Path(const QString& name) const { return QDir(folder_->path()).filePath(name); }
  void SetNames(const QString& input, const QString& output) {
    form_->findChild<QLineEdit*>("Edit1")->setText(input);
    form_->findChild<QLineEdit*>("Edit2")->setText(output);
  }
  void PressCollapse() {
    QTest::mouseClick(form_->findChild<QPushButton*>("Button1"), Qt::LeftButton);
  }
  QString Status() const { return form_->findChild<QLabel*>("Label3")->text(); }
  bool AllEnabled() const {
    for (const QString& name : kControls) {
      if (!form_->findChild<QWidget*>(name)->isEnabled()) return false;
    }
    return true;
  }
  // Every file in the folder with its content.
  QMap<QString, QByteArray> Files() const {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder_->path()).entryList(QDir::Files)) {
      files[name] = ReadWholeFile(Path(name));
    }
    return files;
  }

  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<TCollapseForm> form_;
};

void CollapseRunTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(folder_->isValid());
  form_ = std::make_unique<TCollapseForm>();
  form_->show();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void CollapseRunTest::cleanup() {
  form_.reset();
  folder_.reset();
}

void CollapseRunTest::conversion_data() {
  QTest::addColumn<int>("pairs");
  QTest::addColumn<QStringList>("screen");

  QTest::newRow("2500 lines") << 1250
                              << QStringList{"W  disabled",
                                             "W Opening File disabled",
                                             "W Sorting File disabled",
                                             "W Line 0 of 2500 disabled",
                                             "L Line 1000 of 2500",
                                             "L Line 2000 of 2500",
                                             "W Saving File disabled",
                                             "W Clearing Memory disabled",
                                             "W Finished disabled",
                                             "W Finished enabled"};
  QTest::newRow("no lines") << 0
                            << QStringList{"W  disabled",
                                           "W Opening File disabled",
                                           "W Sorting File disabled",
                                           "W Saving File disabled",
                                           "W Clearing Memory disabled",
                                           "W Finished disabled",
                                           "W Finished enabled"};
}

void CollapseRunTest::conversion() {
  QFETCH(int, pairs);
  QFETCH(QStringList, screen);

  QVERIFY(WriteWholeFile(Path("part.dxf"), Drawing(pairs)));
  SetNames(Path("part.dxf"), Path("part Collapsed.dxf"));
  QTest::qWait(20);  // nothing left to paint from setting up

  PaintRecorder recorder(form_.get(), form_->findChild<QLabel*>("Label3"));
  // An event queued during the run is handled only after it: the run pumps no events.
  bool queued_ran_during_run = false;
  QMetaObject::invokeMethod(
      form_.get(), [&] { queued_ran_during_run = recorder.recording; }, Qt::QueuedConnection);
  MessageBoxCloser closer;
  PressCollapse();
  recorder.recording = false;
  QTest::qWait(20);

  QVERIFY(closer.Boxes().isEmpty());
  // The button draws itself pressed and released before the command starts.
  while (!recorder.log.isEmpty() && recorder.log.front() == "W  enabled") {
    recorder.log.removeFirst();
  }
  QCOMPARE(recorder.log, screen);
  QVERIFY(!queued_ran_during_run);
  QCOMPARE(ReadWholeFile(Path("part Collapsed.dxf")), Collapsed(pairs));
  QCOMPARE(Status(), QString("Finished"));
  QVERIFY(AllEnabled());

  // The same names again: the output exists now.
  PressCollapse();
  QCOMPARE(closer.Boxes().size(), 1);
  QCOMPARE(closer.Boxes().front().caption, QString("Warning"));
  QCOMPARE(Status(), QString("Conversion Aborted"));
  QCOMPARE(ReadWholeFile(Path("part Collapsed.dxf")), Collapsed(pairs));
}

void CollapseRunTest::refusals_data() {
  QTest::addColumn<QString>("input");  // names in the test's folder; empty for an empty box
  QTest::addColumn<QString>("output");
  QTest::addColumn<QString>("message");

  const QString need_two = "Need two file names\n\nConversion Aborted.";
  const QString same = "Both file names the same\n\nConversion Aborted.";
  const QString no_input = "The input file does not exist.\n\nPlease check";
  const QString exists =
      "An existing converted file will get overwritten.\n\n"
      "Please delete file or change converted file name";
  QTest::newRow("both boxes empty") << ""
                                    << "" << need_two;
  QTest::newRow("input box empty") << ""
                                   << "new.dxf" << need_two;
  QTest::newRow("output box empty") << "part.dxf"
                                    << "" << need_two;
  QTest::newRow("names differ in case only") << "part.dxf"
                                             << "PART.DXF" << same;
  QTest::newRow("names differ in case, neither exists") << "a.dxf"
                                                        << "A.dxf" << same;
  QTest::newRow("input missing") << "missing.dxf"
                                 << "new.dxf" << no_input;
  QTest::newRow("input missing, output exists") << "missing.dxf"
                                                << "old.dxf" << no_input;
  QTest::newRow("input is a folder") << "drawings"
                                     << "new.dxf" << no_input;
  QTest::newRow("output exists") << "part.dxf"
                                 << "old.dxf" << exists;
}

void CollapseRunTest::refusals() {
  QFETCH(QString, input);
  QFETCH(QString, output);
  QFETCH(QString, message);

  QVERIFY(WriteWholeFile(Path("part.dxf"), Drawing(3)));
  QVERIFY(WriteWholeFile(Path("old.dxf"), "0\nEOF\n"));
  QVERIFY(QDir(folder_->path()).mkdir("drawings"));
  const QMap<QString, QByteArray> files_before = Files();
  SetNames(input.isEmpty() ? "" : Path(input), output.isEmpty() ? "" : Path(output));
  form_->SetStatusText("Finished");

  QString status_while_up;
  bool enabled_while_up = false;
  MessageBoxCloser closer([&](const ShownBox&) {
    status_while_up = Status();
    enabled_while_up = AllEnabled();
  });
  PressCollapse();

  QCOMPARE(closer.Boxes().size(), 1);
  const ShownBox& box = closer.Boxes().front();
  QCOMPARE(box.caption, QString("Warning"));
  QCOMPARE(box.text, message);
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(box.application_modal);
  QCOMPARE(status_while_up, QString("Finished"));
  QVERIFY(enabled_while_up);
  QCOMPARE(Status(), QString("Conversion Aborted"));
  QVERIFY(AllEnabled());
  QCOMPARE(Files(), files_before);
}

void CollapseRunTest::failures_data() {
  QTest::addColumn<QByteArray>("drawing");
  QTest::addColumn<QString>("output");   // in the test's folder
  QTest::addColumn<QString>("message");  // "%1" stands for the output's full name
  QTest::addColumn<QString>("status");

  QTest::newRow("a group code without its value")
      << QByteArray("10\n1.0\n20\n2.0\n8\n0\n30\n") << "part Collapsed.dxf"
      << "List index out of bounds (7)"
      << "Line 0 of 7";
  QTest::newRow("output names a folder") << Drawing(3) << "drawings"
                                         << "Cannot create file %1."
                                         << "Saving File";
}

void CollapseRunTest::failures() {
  QFETCH(QByteArray, drawing);
  QFETCH(QString, output);
  QFETCH(QString, message);
  QFETCH(QString, status);

  QVERIFY(WriteWholeFile(Path("part.dxf"), drawing));
  QVERIFY(QDir(folder_->path()).mkdir("drawings"));
  SetNames(Path("part.dxf"), Path(output));

  bool enabled_while_up = false;
  QString status_while_up;
  MessageBoxCloser closer([&](const ShownBox&) {
    enabled_while_up = AllEnabled();
    status_while_up = Status();
  });
  PressCollapse();

  QCOMPARE(closer.Boxes().size(), 1);
  const ShownBox& box = closer.Boxes().front();
  QCOMPARE(box.caption, QString("Vantrel Program"));
  QCOMPARE(box.text, message.contains("%1") ? message.arg(Path(output)) : message);
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(enabled_while_up);
  QCOMPARE(status_while_up, status);
  QCOMPARE(Status(), status);
  QVERIFY(AllEnabled());
  QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList{"part.dxf"});

  // The program goes on: the next click is handled as usual.
  QTest::mouseClick(form_->findChild<QPushButton*>("Button4"), Qt::LeftButton);
  QCOMPARE(closer.Boxes().size(), 2);
  QCOMPARE(closer.Boxes().back().caption, QString("Help on Vantrel Program"));
  QVERIFY(form_->isVisible());
}

VANTREL_GUI_TEST_MAIN(CollapseRunTest)
#include "collapse_run_test.moc"
