// "Collapse" pressed in the real window on real files: what the window shows at each repaint of
// a run, the refusal boxes, and failures shown by the error display.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "conversion/collapse_command.h"
#include "conversion/status_pacer.h"
#include "gui_test_support.h"
#include "ui/collapse_form.h"

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using vantrel::TCollapseForm;
using vantrel::testing::MessageBoxCloser;
using vantrel::testing::ReadWholeFile;
using vantrel::testing::ShownBox;
using vantrel::testing::WriteWholeFile;

namespace {

const QStringList kControls{"Button1", "Button2", "Button3", "Button4",
                            "Button5", "Edit1",   "Edit2"};

// Notes what reaches the screen: "W" when the whole window is painted, "L" when the status
// line is painted alone, each with the status text and whether the controls were enabled; and,
// given a clock, the time of each paint.
class PaintRecorder : public QObject {
 public:
  PaintRecorder(QWidget* window, QLabel* status_line,
                const steady_clock::time_point* clock = nullptr)
      : window_(window), label_(status_line), clock_(clock) {
    window_->installEventFilter(this);
    label_->installEventFilter(this);
  }

  QStringList log;
  std::vector<steady_clock::time_point> times;  // of each entry of the log, given a clock
  bool recording = true;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !recording) return false;
    if (watched == window_) {
      Note(QString("W %1 %2").arg(label_->text(), Enabled() ? "enabled" : "disabled"));
      whole_window_paint_ = true;
    } else if (watched == label_) {
      // The status line is painted after the window when the whole window is drawn.
      if (!whole_window_paint_) Note("L " + label_->text());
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

  void Note(const QString& entry) {
    log << entry;
    if (clock_) times.push_back(*clock_);
  }

  QWidget* window_;
  QLabel* label_;
  const steady_clock::time_point* clock_;
  bool whole_window_paint_ = false;
};

bool IsProgressPaint(const QString& entry) { return entry.mid(2).startsWith("Line "); }

// The window's operations as the Collapse command reaches them, with progress reports that
// arrive |step| apart on the test's clock |now|. After each repaint that the command asks for,
// |after_repaint| runs.
class TimedReports : public vantrel::WindowOperations {
 public:
  TimedReports(TCollapseForm& form, steady_clock::time_point& now, steady_clock::duration step,
               std::function<void()> after_repaint)
      : form_(form), now_(now), step_(step), after_repaint_(std::move(after_repaint)) {}

  std::string ReadName(vantrel::NameBox box) override { return form_.ReadName(box); }
  void SetStatusText(const std::string& text) override {
    now_ += step_;
    form_.SetStatusText(text);
  }
  void RepaintStatusLine() override {
    form_.RepaintStatusLine();
    after_repaint_();
  }
  void RepaintWindow() override {
    form_.RepaintWindow();
    after_repaint_();
  }
  void SetControlEnabled(vantrel::Control control, bool enabled) override {
    form_.SetControlEnabled(control, enabled);
  }
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      unsigned flags) override {
    form_.ShowMessageBox(text, caption, flags);
  }

 private:
  TCollapseForm& form_;
  steady_clock::time_point& now_;
  steady_clock::duration step_;
  std::function<void()> after_repaint_;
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
  void progressAtMostOncePerRefresh();
  void progressBurstOnTheSteadyClock();
  void refusals_data();
  void refusals();
  void failures_data();
  void failures();
  void changedShapes_data();
  void changedShapes();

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

  // A clock that moves on a whole second whenever it is read: every report is due on screen.
  steady_clock::time_point now;
  form_->SetStatusClock([&now] { return now += std::chrono::seconds(1); });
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
  // The focus is back on the button that was clicked, so that Enter repeats the command.
  QCOMPARE(QApplication::focusWidget(), form_->findChild<QPushButton*>("Button1"));

  // The same names again: the output exists now.
  PressCollapse();
  QCOMPARE(closer.Boxes().size(), 1);
  QCOMPARE(closer.Boxes().front().caption, QString("Warning"));
  QCOMPARE(Status(), QString("Conversion Aborted"));
  QCOMPARE(ReadWholeFile(Path("part Collapsed.dxf")), Collapsed(pairs));
}

// Reports 5 ms apart, several within one refresh of the screen: each stage text reaches the
// screen; a progress text is painted only when the last paint is a refresh old, so what the
// screen shows is never older than one refresh; the pass's last progress text is painted before
// "Saving File" replaces it.
void CollapseRunTest::progressAtMostOncePerRefresh() {
  constexpr int kPairs = 60500;  // 121,000 lines: reports for 0, 1000, ..., 120000
  QVERIFY(WriteWholeFile(Path("part.dxf"), Drawing(kPairs)));
  SetNames(Path("part.dxf"), Path("part Collapsed.dxf"));
  QTest::qWait(20);

  const steady_clock::duration refresh = vantrel::RefreshInterval(form_->screen()->refreshRate());
  steady_clock::time_point now;
  form_->SetStatusClock([&now] { return now; });
  PaintRecorder recorder(form_.get(), form_->findChild<QLabel*>("Label3"), &now);
  steady_clock::duration oldest_on_screen{};
  TimedReports window(*form_, now, milliseconds(5), [&] {
    if (!recorder.times.empty()) {
      oldest_on_screen = std::max(oldest_on_screen, now - recorder.times.back());
    }
  });
  QCOMPARE(vantrel::RunCollapseCommand(window), vantrel::CommandOutcome::kFinished);
  recorder.recording = false;

  QStringList stages;
  int progress_paints = 0;
  for (int i = 0; i < recorder.log.size(); ++i) {
    if (!IsProgressPaint(recorder.log[i])) {
      stages << recorder.log[i];
      continue;
    }
    ++progress_paints;
    const bool before_stage = i + 1 < recorder.log.size() && !IsProgressPaint(recorder.log[i + 1]);
    if (!before_stage) {
      QVERIFY2(recorder.times[i] - recorder.times[i - 1] >= refresh,
               qPrintable(recorder.log[i] + " painted within a refresh of the paint before"));
    }
  }
  QCOMPARE(stages, (QStringList{"W  disabled", "W Opening File disabled", "W Sorting File disabled",
                                "W Saving File disabled", "W Clearing Memory disabled",
                                "W Finished disabled", "W Finished enabled"}));
  const qsizetype saving = recorder.log.indexOf("W Saving File disabled");
  QCOMPARE(recorder.log[saving - 1], QString("L Line 120000 of 121000"));
  QVERIFY2(oldest_on_screen < refresh, "the screen showed a text older than one refresh");
  // 121 reports over 605 ms of the test's clock: about one paint in every three or four.
  QVERIFY2(progress_paints <= 605ms / refresh + 2, qPrintable(QString::number(progress_paints)));
  QCOMPARE(ReadWholeFile(Path("part Collapsed.dxf")), Collapsed(kPairs));
}

// The same on the steady clock through the button: a burst of 200 reports is painted no more
// often than once per refresh of the time that the run took.
void CollapseRunTest::progressBurstOnTheSteadyClock() {
  constexpr int kPairs = 100000;
  QVERIFY(WriteWholeFile(Path("part.dxf"), Drawing(kPairs)));
  SetNames(Path("part.dxf"), Path("part Collapsed.dxf"));
  QTest::qWait(20);

  const steady_clock::duration refresh = vantrel::RefreshInterval(form_->screen()->refreshRate());
  PaintRecorder recorder(form_.get(), form_->findChild<QLabel*>("Label3"));
  const steady_clock::time_point start = steady_clock::now();
  PressCollapse();
  const steady_clock::duration took = steady_clock::now() - start;
  recorder.recording = false;

  const auto progress_paints =
      std::count_if(recorder.log.begin(), recorder.log.end(), IsProgressPaint);
  QVERIFY(progress_paints >= 1);
  QVERIFY2(progress_paints <= took / refresh + 2,
           qPrintable(QString("%1 progress paints in %2 ms")
                          .arg(progress_paints)
                          .arg(std::chrono::duration_cast<milliseconds>(took).count())));
  const qsizetype saving = recorder.log.indexOf("W Saving File disabled");
  QVERIFY(saving > 0);
  QCOMPARE(recorder.log[saving - 1], QString("L Line 199000 of 200000"));
  QVERIFY(recorder.log.contains("W Finished disabled"));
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

void CollapseRunTest::changedShapes_data() {
  QTest::addColumn<QByteArray>("type");
  QTest::addColumn<QByteArray>("extrusion");  // the values of 210, 220 and 230
  QTest::addColumn<QString>("warning");       // empty: no box

  QTest::newRow("mirrored, kept") << QByteArray("CIRCLE") << QByteArray("0.0\n220\n0.0\n230\n-1.0")
                                  << "";
  QTest::newRow("tilted, projected")
      << QByteArray("CIRCLE") << QByteArray("0.6\n220\n0.0\n230\n0.8") << "";
  // An MTEXT's glyphs cannot slant: in a tilted plane it cannot keep its shape.
  QTest::newRow("tilted, changed")
      << QByteArray("MTEXT") << QByteArray("0.6\n220\n0.0\n230\n0.8")
      << "1 entity could not keep its shape and changed in the plan view:\n\n"
         "MTEXT, handle 2B, on layer WALLS";
}

// The window keeps shapes: a run after which an entity could not keep its shape ends with
// "Finished" and the controls enabled, then one warning box names it; a run that kept every
// shape shows no box.
void CollapseRunTest::changedShapes() {
  QFETCH(QByteArray, type);
  QFETCH(QByteArray, extrusion);
  QFETCH(QString, warning);

  QVERIFY(WriteWholeFile(Path("part.dxf"), "0\nSECTION\n2\nENTITIES\n0\n" + type +
                                               "\n5\n2B\n8\nWALLS\n10\n1.0\n20\n"
                                               "2.0\n30\n3.0\n40\n1.0\n210\n" +
                                               extrusion + "\n0\nENDSEC\n0\nEOF\n"));
  SetNames(Path("part.dxf"), Path("part Collapsed.dxf"));
  QString status_while_up;
  bool enabled_while_up = false;
  MessageBoxCloser closer([&](const ShownBox&) {
    status_while_up = Status();
    enabled_while_up = AllEnabled();
  });
  PressCollapse();

  QVERIFY(QFile::exists(Path("part Collapsed.dxf")));
  QCOMPARE(Status(), QString("Finished"));
  if (warning.isEmpty()) {
    QVERIFY(closer.Boxes().isEmpty());
    return;
  }
  QCOMPARE(closer.Boxes().size(), 1);
  const ShownBox& box = closer.Boxes().front();
  QCOMPARE(box.caption, QString("Warning"));
  QCOMPARE(box.text, warning);
  QCOMPARE(box.icon, QMessageBox::Warning);
  QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(box.application_modal);
  QCOMPARE(status_while_up, QString("Finished"));
  QVERIFY(enabled_while_up);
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
  QString painted_while_up;
  PaintRecorder recorder(form_.get(), form_->findChild<QLabel*>("Label3"));
  MessageBoxCloser closer([&](const ShownBox&) {
    enabled_while_up = AllEnabled();
    status_while_up = Status();
    painted_while_up = recorder.log.isEmpty() ? QString() : recorder.log.back();
    recorder.recording = false;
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
  // The last status text is on screen, drawn with the controls enabled, under the box.
  QCOMPARE(painted_while_up, "W " + status + " enabled");
  QCOMPARE(Status(), status);
  QVERIFY(AllEnabled());
  // The window's focus is on the button that was clicked, where it is once the window is active
  // again after the box (the offscreen platform does not activate it again by itself).
  QCOMPARE(form_->focusWidget(), form_->findChild<QPushButton*>("Button1"));
  QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList{"part.dxf"});

  // The program goes on: the next click is handled as usual.
  QTest::mouseClick(form_->findChild<QPushButton*>("Button4"), Qt::LeftButton);
  QCOMPARE(closer.Boxes().size(), 2);
  QCOMPARE(closer.Boxes().back().caption, QString("Help on Vantrel Program"));
  QVERIFY(form_->isVisible());
}

VANTREL_GUI_TEST_MAIN(CollapseRunTest)
#include "collapse_run_test.moc"
