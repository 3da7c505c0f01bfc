// The two "Browse" buttons with a stand-in for the person at the file dialog, and the file
// dialog itself as Qt shows it.
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "ui/collapse_form.h"
#include "ui/file_dialog.h"

using vantrel::FileDialog;
using vantrel::PathStyle;
using vantrel::TCollapseForm;

// Registers PathStyle with Qt's meta-type system, through which Qt Test holds the values of a data
// column, so that the rows of chooseInput can carry a style. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(PathStyle)

namespace {

// A dialog's settings at the moment it was run.
struct DialogRun {
  // Copies, not references: the dialog's own settings change after a choice, and a test compares
  // the runs before and after it.
  std::string title, filter, default_ext, initial_dir, file_name;
  // A combination of the vantrel::of... flags, compared as a whole, so an extra flag fails a test
  // as surely as a missing one.
  unsigned options = 0;
};

// Stands in for the person at one dialog: answers each run with the next answer (nothing for
// Cancel) and notes the settings the dialog was run with.
class DialogStandIn {
 public:
  explicit DialogStandIn(FileDialog* dialog) {
    dialog->SetRunner([this](const FileDialog& shown) -> std::optional<std::string> {
      // The settings are noted before the answer is given, so runs[n] holds what the dialog
      // started with and not what the choice made of it. Cancelled runs are noted too and count in
      // the index.
      runs.push_back({shown.Title(), shown.Filter(), shown.DefaultExt(), shown.InitialDir(),
                      shown.FileName(), shown.Options()});
      // With no answers left the run counts as cancelled. A test that queues one answer and clicks
      // twice thus gets a choice and then a Cancel, whose run shows what the dialog remembered.
      std::optional<std::string> answer = answers.empty() ? std::nullopt : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    });
  }

  // Used up from the front, one for each run; a test sets it before the clicks it is meant for.
  std::vector<std::optional<std::string>> answers;
  std::vector<DialogRun> runs;
};

// Turns UTF-8 text into a QString, so that it can be compared with what Qt widgets return and is
// printed readably when a comparison fails.
QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Drives the real form through its widgets and checks the text boxes and the settings of the two
// dialogs afterwards. Most tests call Show, which builds the form and puts a DialogStandIn in each
// dialog, then queue answers, click, and compare. The form finds its parts by object name, so the
// names in the tests must match those the form gives them. The last tests leave the form out and
// run FileDialog itself, once with Qt's dialog on screen and a timer acting as the person.
class BrowseTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup();
  // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
  // name without the ending once for each row.
  void chooseInput_data();
  void chooseInput();
  void settingsEachDialogRunsWith();
  void cancelChangesNothing_data();
  void cancelChangesNothing();
  void choosingAnInputReplacesTheOutput();
  void typingChangesNoDialog();
  void openDrawingAsBrowseDoes();
  void longNamesShowTheirEnd_data();
  void longNamesShowTheirEnd();
  void dropOnTheWindow_data();
  void dropOnTheWindow();
  void textStillDropsIntoABox();
  void noDropWhileAConversionRuns();
  void qtFileDialog_data();
  void qtFileDialog();
  void qtNameFilters_data();
  void qtNameFilters();
  void placeOnMonitor_data();
  void placeOnMonitor();

 private:
  // The tests that call this name a style, so the paths they expect do not depend on the platform
  // they run on.
  void Show(PathStyle style = PathStyle::kNative);
  void Click(const char* button) {
    QTest::mouseClick(form_->findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // The form owns the widget; the pointer is good only until cleanup. A name that matches no child
  // gives null.
  QLineEdit* Edit(const char* name) const { return form_->findChild<QLineEdit*>(name); }
  FileDialog* Dialog(const char* name) const { return form_->findChild<FileDialog*>(name); }

  std::unique_ptr<TCollapseForm> form_;
  std::unique_ptr<DialogStandIn> open_;
  std::unique_ptr<DialogStandIn> save_;
};

void BrowseTest::Show(PathStyle style) {
  form_ = std::make_unique<TCollapseForm>(style);
  open_ = std::make_unique<DialogStandIn>(Dialog("OpenDialog1"));
  save_ = std::make_unique<DialogStandIn>(Dialog("SaveDialog1"));
  form_->show();
  // Clicks and caret positions are only meaningful on a window that is on screen, so wait for the
  // window system to show it.
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void BrowseTest::cleanup() {
  open_.reset();
  save_.reset();
  form_.reset();
}

// The output is the chosen path with its last extension replaced by " Collapsed.dxf"; the folder
// is everything up to and including the last separator. The rows give the cases where finding that
// extension or separator could go wrong.
void BrowseTest::chooseInput_data() {
  QTest::addColumn<PathStyle>("style");
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QString>("folder");

  // The style is passed in, not taken from the platform, so both sets of rows run everywhere.
  const PathStyle posix = PathStyle::kPosix;
  QTest::newRow("linux: part.dxf") << posix << "/home/me/drawings/part.dxf"
                                   << "/home/me/drawings/part Collapsed.dxf"
                                   << "/home/me/drawings/";
  // Only the last full stop starts the extension, so ".old" stays in the output name.
  QTest::newRow("linux: part.old.dxf") << posix << "/home/me/drawings/part.old.dxf"
                                       << "/home/me/drawings/part.old Collapsed.dxf"
                                       << "/home/me/drawings/";
  // The name keeps its capitals, while the new extension is in small letters whatever the old one
  // was.
  QTest::newRow("linux: PART.DXF") << posix << "/home/me/drawings/PART.DXF"
                                   << "/home/me/drawings/PART Collapsed.dxf"
                                   << "/home/me/drawings/";
  QTest::newRow("linux: no extension") << posix << "/home/me/drawings/part"
                                       << "/home/me/drawings/part Collapsed.dxf"
                                       << "/home/me/drawings/";
  // A full stop at the end counts as an empty extension and goes: "part." gives "part
  // Collapsed.dxf", not "part. Collapsed.dxf".
  QTest::newRow("linux: trailing full stop") << posix << "/home/me/drawings/part."
                                             << "/home/me/drawings/part Collapsed.dxf"
                                             << "/home/me/drawings/";
  // A full stop before the last separator belongs to the folder. Cutting the path at its last full
  // stop would give "/home/me/my Collapsed.dxf".
  QTest::newRow("linux: full stop in the folder") << posix << "/home/me/my.drawings/part"
                                                  << "/home/me/my.drawings/part Collapsed.dxf"
                                                  << "/home/me/my.drawings/";
  // The root keeps its slash; dropping it would leave an empty folder, the result for a name
  // without one.
  QTest::newRow("linux: in the root") << posix << "/part.dxf"
                                      << "/part Collapsed.dxf"
                                      << "/";
  QTest::newRow("linux: no folder") << posix << "part.dxf"
                                    << "part Collapsed.dxf"
                                    << "";
  // In this style the whole text is one file name, so the folder comes out empty although it looks
  // like a Windows path.
  QTest::newRow("linux: backslash is no separator") << posix << "C:\\Drawings\\part.dxf"
                                                    << "C:\\Drawings\\part Collapsed.dxf"
                                                    << "";

  const PathStyle windows = PathStyle::kWindows;
  QTest::newRow("windows: part.dxf") << windows << "C:\\Drawings\\part.dxf"
                                     << "C:\\Drawings\\part Collapsed.dxf"
                                     << "C:\\Drawings\\";
  QTest::newRow("windows: part.old.dxf") << windows << "C:\\Drawings\\part.old.dxf"
                                         << "C:\\Drawings\\part.old Collapsed.dxf"
                                         << "C:\\Drawings\\";
  QTest::newRow("windows: PART.DXF") << windows << "C:\\Drawings\\PART.DXF"
                                     << "C:\\Drawings\\PART Collapsed.dxf"
                                     << "C:\\Drawings\\";
  QTest::newRow("windows: no extension") << windows << "C:\\Drawings\\part"
                                         << "C:\\Drawings\\part Collapsed.dxf"
                                         << "C:\\Drawings\\";
  QTest::newRow("windows: trailing full stop") << windows << "C:\\Drawings\\part."
                                               << "C:\\Drawings\\part Collapsed.dxf"
                                               << "C:\\Drawings\\";
  QTest::newRow("windows: full stop in the folder") << windows << "C:\\My.Drawings\\part"
                                                    << "C:\\My.Drawings\\part Collapsed.dxf"
                                                    << "C:\\My.Drawings\\";
  // A drive's colon ends the folder part as a backslash does, so "C:" is kept as the folder and no
  // backslash is added.
  QTest::newRow("windows: drive without folder") << windows << "C:part.dxf"
                                                 << "C:part Collapsed.dxf"
                                                 << "C:";
  QTest::newRow("windows: no folder") << windows << "part.dxf"
                                      << "part Collapsed.dxf"
                                      << "";
}

void BrowseTest::chooseInput() {
  QFETCH(PathStyle, style);
  QFETCH(QString, chosen);
  QFETCH(QString, output);
  QFETCH(QString, folder);

  Show(style);
  open_->answers = {chosen.toStdString()};
  Click("Button2");

  QCOMPARE(Edit("Edit1")->text(), chosen);
  QCOMPARE(Edit("Edit2")->text(), output);
  QCOMPARE(Q(Dialog("OpenDialog1")->InitialDir()), folder);
  QCOMPARE(Q(Dialog("SaveDialog1")->InitialDir()), folder);
  QCOMPARE(Q(Dialog("OpenDialog1")->FileName()), chosen);
  // The proposed output goes into the box only. The save dialog takes over the folder but is given
  // no file name.
  QCOMPARE(Q(Dialog("SaveDialog1")->FileName()), QString());
}

void BrowseTest::settingsEachDialogRunsWith() {
  Show(PathStyle::kPosix);
  const std::string filter = "DXF Files (*.dxf)|*.dxf";
  // The folder is expected with a closing slash: "/home/me" becomes "/home/me/", while a home of
  // "/" must not become "//".
  const std::string home = QDir::homePath().toStdString() + (QDir::homePath() == "/" ? "" : "/");

  Click("Button2");  // cancelled
  Click("Button3");  // cancelled
  QCOMPARE(open_->runs.size(), 1u);
  QCOMPARE(save_->runs.size(), 1u);
  // This reference points into the vector and holds only until another run is added, so the checks
  // on it come before the next click. The same goes for save_first.
  const DialogRun& open_first = open_->runs[0];
  QCOMPARE(Q(open_first.title), QString("DXF to collapse"));
  QCOMPARE(open_first.filter, filter);
  QCOMPARE(Q(open_first.default_ext), QString(".dxf"));
  QCOMPARE(open_first.initial_dir, home);
  QCOMPARE(Q(open_first.file_name), QString());
  QCOMPARE(open_first.options,
           unsigned(vantrel::ofHideReadOnly | vantrel::ofFileMustExist | vantrel::ofEnableSizing));
  QCOMPARE(Dialog("OpenDialog1")->DialogKind(), FileDialog::Kind::kOpen);

  const DialogRun& save_first = save_->runs[0];
  QCOMPARE(Q(save_first.title), QString());
  QCOMPARE(save_first.filter, filter);
  QCOMPARE(Q(save_first.default_ext), QString(".dxf"));
  QCOMPARE(Q(save_first.initial_dir), QString());
  QCOMPARE(Q(save_first.file_name), QString());
  // Unlike the open dialog, this one does not ask for an existing file, since the output may be
  // new.
  QCOMPARE(save_first.options, unsigned(vantrel::ofHideReadOnly | vantrel::ofEnableSizing));
  QCOMPARE(Dialog("SaveDialog1")->DialogKind(), FileDialog::Kind::kSave);

  // After a choice, the open dialog reopens where the chosen file is, with its name; the save
  // dialog starts in the input's folder without offering the proposed output name.
  open_->answers = {"/data/in/part.dxf"};
  // The first click takes the answer and the second is a Cancel that records what was remembered.
  // With the earlier cancelled run at index 0, these are runs 1 and 2, so runs[2] shows the effect
  // of the choice.
  Click("Button2");
  Click("Button2");
  Click("Button3");
  QCOMPARE(Q(open_->runs[2].initial_dir), QString("/data/in/"));
  QCOMPARE(Q(open_->runs[2].file_name), QString("/data/in/part.dxf"));
  QCOMPARE(Q(save_->runs[1].initial_dir), QString("/data/in/"));
  QCOMPARE(Q(save_->runs[1].file_name), QString());

  // A choice in the save dialog is remembered there, and leaves the input alone.
  save_->answers = {"/data/out/flat.dxf"};
  // The same pair of clicks for the save dialog: runs 0 and 1 are already there, the choice is
  // made in run 2, and runs[3] shows what was kept.
  Click("Button3");
  Click("Button3");
  QCOMPARE(Q(save_->runs[3].initial_dir), QString("/data/out/"));
  QCOMPARE(Q(save_->runs[3].file_name), QString("/data/out/flat.dxf"));
  QCOMPARE(Edit("Edit1")->text(), QString("/data/in/part.dxf"));
  QCOMPARE(Q(Dialog("OpenDialog1")->InitialDir()), QString("/data/in/"));
  QCOMPARE(Q(Dialog("OpenDialog1")->FileName()), QString("/data/in/part.dxf"));
}

void BrowseTest::cancelChangesNothing_data() {
  QTest::addColumn<QString>("button");
  QTest::newRow("input's Browse") << "Button2";
  QTest::newRow("output's Browse") << "Button3";
}

// Gives the boxes, the status text and both dialogs values that can be told apart, then cancels
// one dialog and checks that each value is still there.
void BrowseTest::cancelChangesNothing() {
  QFETCH(QString, button);
  Show(PathStyle::kPosix);
  open_->answers = {"/data/in/part.dxf"};
  save_->answers = {"/elsewhere/flat.dxf"};
  // The input is chosen before the output, because choosing an input replaces the output name and
  // the save dialog's folder. The two clicks use up both answers, which makes the click under test
  // a Cancel.
  Click("Button2");
  Click("Button3");
  // Differs from the name the open dialog remembers, so a cancel that copied that name back into
  // the box would be noticed.
  Edit("Edit1")->setText("/typed/in.dxf");
  form_->SetStatusText("Finished");

  // The bytes made by toLatin1 live until the end of this statement, long enough for the click.
  Click(button.toLatin1().constData());

  QCOMPARE(Edit("Edit1")->text(), QString("/typed/in.dxf"));
  QCOMPARE(Edit("Edit2")->text(), QString("/elsewhere/flat.dxf"));
  QCOMPARE(form_->findChild<QLabel*>("Label3")->text(), QString("Finished"));
  QCOMPARE(Q(Dialog("OpenDialog1")->FileName()), QString("/data/in/part.dxf"));
  QCOMPARE(Q(Dialog("OpenDialog1")->InitialDir()), QString("/data/in/"));
  QCOMPARE(Q(Dialog("SaveDialog1")->FileName()), QString("/elsewhere/flat.dxf"));
  QCOMPARE(Q(Dialog("SaveDialog1")->InitialDir()), QString("/elsewhere/"));
}

void BrowseTest::choosingAnInputReplacesTheOutput() {
  Show(PathStyle::kPosix);
  // The typed name is replaced by the first choice of input; further down, an output chosen in the
  // save dialog is replaced in the same way by the next input.
  QTest::keyClicks(Edit("Edit2"), "/typed/out.dxf");
  open_->answers = {"/data/part.dxf"};
  Click("Button2");
  QCOMPARE(Edit("Edit2")->text(), QString("/data/part Collapsed.dxf"));

  save_->answers = {"/data/other.dxf"};
  Click("Button3");
  QCOMPARE(Edit("Edit2")->text(), QString("/data/other.dxf"));
  QCOMPARE(Edit("Edit1")->text(), QString("/data/part.dxf"));

  open_->answers = {"/data/next.dxf"};
  Click("Button2");
  QCOMPARE(Edit("Edit2")->text(), QString("/data/next Collapsed.dxf"));
}

void BrowseTest::typingChangesNoDialog() {
  Show(PathStyle::kPosix);
  // The starting folder depends on the home folder of whoever runs the test, so it is compared
  // with itself and not with a fixed path.
  const std::string open_folder = Dialog("OpenDialog1")->InitialDir();
  QTest::keyClicks(Edit("Edit1"), "/typed/in.dxf");
  QTest::keyClicks(Edit("Edit2"), "/typed/out.dxf");

  QCOMPARE(Edit("Edit1")->text(), QString("/typed/in.dxf"));
  QCOMPARE(Edit("Edit2")->text(), QString("/typed/out.dxf"));
  QCOMPARE(Dialog("OpenDialog1")->InitialDir(), open_folder);
  QCOMPARE(Q(Dialog("OpenDialog1")->FileName()), QString());
  QCOMPARE(Q(Dialog("SaveDialog1")->InitialDir()), QString());
  QCOMPARE(Q(Dialog("SaveDialog1")->FileName()), QString());
}

// A drawing opened from outside the dialogs ("Open with", a drop) is taken as a choice in the
// open dialog, except that the dialog remembers no name it did not show.
void BrowseTest::openDrawingAsBrowseDoes() {
  Show(PathStyle::kPosix);
  // Gives the save dialog a folder and a name of its own first, so it shows that opening a drawing
  // changes the folder and leaves the name.
  save_->answers = {"/elsewhere/flat.dxf"};
  Click("Button3");
  form_->OpenDrawing("/data/in/part.old.DXF");

  QCOMPARE(Edit("Edit1")->text(), QString("/data/in/part.old.DXF"));
  QCOMPARE(Edit("Edit2")->text(), QString("/data/in/part.old Collapsed.dxf"));
  QCOMPARE(Q(Dialog("OpenDialog1")->InitialDir()), QString("/data/in/"));
  QCOMPARE(Q(Dialog("SaveDialog1")->InitialDir()), QString("/data/in/"));
  QCOMPARE(Q(Dialog("OpenDialog1")->FileName()), QString());
  QCOMPARE(Q(Dialog("SaveDialog1")->FileName()), QString("/elsewhere/flat.dxf"));

  // No answer is queued, so this run is cancelled and serves only to record the settings it
  // started with.
  Click("Button2");
  QCOMPARE(Q(open_->runs.back().initial_dir), QString("/data/in/"));
  QCOMPARE(Q(open_->runs.back().file_name), QString());

  // The open dialog's folder becomes empty here; it does not stay at "/data/in/" from the drawing
  // before.
  form_->OpenDrawing("part.dxf");  // a name without a folder, as a shell passes it
  QCOMPARE(Edit("Edit2")->text(), QString("part Collapsed.dxf"));
  QCOMPARE(Q(Dialog("OpenDialog1")->InitialDir()), QString());
}

void BrowseTest::longNamesShowTheirEnd_data() {
  // Either the button to click or "OpenDrawing", which calls the form directly.
  QTest::addColumn<QString>("how");
  QTest::newRow("input's Browse") << "Button2";
  QTest::newRow("output's Browse") << "Button3";
  QTest::newRow("a drawing opened") << "OpenDrawing";
}

// A name longer than its box shows its end, the file's own name, and not the start of its
// folders, in both boxes; also where the box held a short name before.
void BrowseTest::longNamesShowTheirEnd() {
  QFETCH(QString, how);
  Show(PathStyle::kPosix);
  const QString folder =
      "/home/someone/projects/customers/north-east/2024/site-survey/drawings/revised/";
  const std::string input = (folder + "ground floor plan.dxf").toStdString();
  const std::string output = (folder + "ground floor plan flat.dxf").toStdString();
  Edit("Edit1")->setText("/short.dxf");
  Edit("Edit2")->setText("/short.dxf");
  // Puts both carets at the start, so the end can only come into view if the form moves the caret
  // itself.
  Edit("Edit1")->setCursorPosition(0);
  Edit("Edit2")->setCursorPosition(0);

  // A new input also fills the output box with a long name, so both boxes are checked. A choice in
  // the save dialog changes only Edit2, and Edit1 keeps its short name.
  std::vector<const char*> boxes = {"Edit1", "Edit2"};
  if (how == "Button2") {
    open_->answers = {input};
    Click("Button2");
  } else if (how == "Button3") {
    save_->answers = {output};
    Click("Button3");
    boxes = {"Edit2"};
  } else {
    form_->OpenDrawing(input);
  }
  form_->repaint();  // a line edit scrolls to its caret as it paints

  for (const char* name : boxes) {
    QLineEdit* box = Edit(name);
    const QString text = box->text();
    // Without this the test would prove nothing where a box is wide enough to show the whole name
    // without scrolling.
    QVERIFY2(box->fontMetrics().horizontalAdvance(text) > box->width(),
             qPrintable(QString("%1 is no longer than its box").arg(name)));
    QCOMPARE(box->cursorPosition(), text.size());
    // The caret after the last character is inside the box: the text's end is in view.
    const QRect caret = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(caret.isValid());
    QVERIFY2(box->rect().contains(caret.center()),
             qPrintable(QString("%1: the caret at %2,%3 lies outside the box of width %4")
                            .arg(name)
                            .arg(caret.x())
                            .arg(caret.y())
                            .arg(box->width())));
  }
}

void BrowseTest::dropOnTheWindow_data() {
  QTest::addColumn<QString>("target");  // the widget the drag enters
  QTest::addColumn<QList<QUrl>>("urls");
  QTest::addColumn<bool>("taken");  // the drawing taken as the input

  // The temporary folder does not exist yet when the table is filled, so "%1" holds its place
  // until dropOnTheWindow puts the real path in.
  const QList<QUrl> drawing = {QUrl::fromLocalFile("%1/part.dxf")};
  QTest::newRow("a drawing onto the window") << "CollapseForm" << drawing << true;
  QTest::newRow("a drawing onto the input box") << "Edit1" << drawing << true;
  QTest::newRow("a drawing onto the output box") << "Edit2" << drawing << true;
  QTest::newRow("a drawing onto a button") << "Button1" << drawing << true;
  QTest::newRow("extension in capitals")
      << "CollapseForm" << QList<QUrl>{QUrl::fromLocalFile("%1/PART.DXF")} << true;
  QTest::newRow("not a drawing") << "CollapseForm"
                                 << QList<QUrl>{QUrl::fromLocalFile("%1/notes.txt")} << false;
  QTest::newRow("not a drawing, onto a box")
      << "Edit1" << QList<QUrl>{QUrl::fromLocalFile("%1/notes.txt")} << false;
  // The test creates this one as a folder, so the extension alone must not be enough to have it
  // accepted.
  QTest::newRow("a folder named like a drawing")
      << "CollapseForm" << QList<QUrl>{QUrl::fromLocalFile("%1/folder.dxf")} << false;
  // There is one input box, so two drawings are refused together and the first is not picked out.
  QTest::newRow("two drawings") << "CollapseForm"
                                << QList<QUrl>{QUrl::fromLocalFile("%1/part.dxf"),
                                               QUrl::fromLocalFile("%1/PART.DXF")}
                                << false;
  // Not a local file: it is refused although its name ends in ".dxf", and the test leaves its
  // address as it stands.
  QTest::newRow("a drawing on the web")
      << "CollapseForm" << QList<QUrl>{QUrl("https://example.com/part.dxf")} << false;
}

// A drawing dropped on the window, anywhere on it, is taken as a choice in the open dialog;
// other drops change nothing.
void BrowseTest::dropOnTheWindow() {
  QFETCH(QString, target);
  QFETCH(QList<QUrl>, urls);
  QFETCH(bool, taken);

  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  // The files are really written, since the form may look at the disk and not just at the name.
  QVERIFY(vantrel::testing::WriteWholeFile(folder.filePath("part.dxf"), "0\nEOF\n"));
  QVERIFY(vantrel::testing::WriteWholeFile(folder.filePath("PART.DXF"), "0\nEOF\n"));
  QVERIFY(vantrel::testing::WriteWholeFile(folder.filePath("notes.txt"), "x"));
  QVERIFY(QDir(folder.path()).mkdir("folder.dxf"));
  for (QUrl& url : urls) {
    // For example "%1/part.dxf" becomes the path of part.dxf in the temporary folder.
    if (url.isLocalFile()) url = QUrl::fromLocalFile(url.toLocalFile().arg(folder.path()));
  }

  Show(PathStyle::kPosix);
  // Names that are already there show both results: a taken drawing replaces them and a refused
  // one leaves them as typed.
  Edit("Edit1")->setText("/typed/in.dxf");
  Edit("Edit2")->setText("/typed/out.dxf");
  // findChild looks only below the form, so the form itself has to be picked by hand.
  QWidget* widget = target == "CollapseForm" ? form_.get() : form_->findChild<QWidget*>(target);
  QVERIFY(widget);

  // File managers offer the names as text as well.
  QMimeData data;
  data.setUrls(urls);
  QStringList names;
  for (const QUrl& url : urls) names << url.toString();
  data.setText(names.join(u'\n'));
  // Drag positions are in the coordinates of the widget that receives the event, so the centre is
  // taken from the target and not from the window.
  const QPoint where = widget->rect().center();
  QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  QCOMPARE(enter.isAccepted(), taken);
  // A drop follows only an accepted entry, as in a real drag; sending one after a refusal would
  // test something that Qt does not deliver.
  if (taken) {
    QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    QVERIFY(drop.isAccepted());
  }

  const QString in = taken ? urls.front().toLocalFile() : QString("/typed/in.dxf");
  // Cutting four characters removes the extension with its full stop: "PART.DXF" gives "PART" and
  // then "PART Collapsed.dxf".
  const QString out = taken ? folder.filePath(urls.front().fileName().chopped(4) + " Collapsed.dxf")
                            : QString("/typed/out.dxf");
  QCOMPARE(Edit("Edit1")->text(), in);
  QCOMPARE(Edit("Edit2")->text(), out);
  // The folder is remembered with its closing slash. After a refused drop it is still empty, since
  // no choice was made in this form.
  QCOMPARE(Q(Dialog("SaveDialog1")->InitialDir()), taken ? folder.path() + "/" : QString());
}

// Text dragged from an editor still goes into the box it is dropped on.
void BrowseTest::textStillDropsIntoABox() {
  Show(PathStyle::kPosix);
  QMimeData data;
  // Text only, without URLs, which tells this drag from one that carries a file.
  data.setText("/dragged/text.dxf");
  QLineEdit* box = Edit("Edit2");
  const QPoint where = box->rect().center();
  QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &drop);
  QCOMPARE(box->text(), QString("/dragged/text.dxf"));
  QCOMPARE(Edit("Edit1")->text(), QString());
}

// While the Collapse command runs, the boxes are disabled and a drawing dragged over the window
// is refused: Qt delivers no drop where the drag's entry was refused.
void BrowseTest::noDropWhileAConversionRuns() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  Show(PathStyle::kPosix);
  // Disabling the boxes puts the form in the state it has during the command, without running a
  // conversion.
  form_->SetControlEnabled(vantrel::Control::kEdit1, false);
  form_->SetControlEnabled(vantrel::Control::kEdit2, false);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(folder.filePath("part.dxf"))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form_.get(), &enter);
  QVERIFY(!enter.isAccepted());
}

// --- Qt's own dialog, run with the settings

void BrowseTest::qtFileDialog_data() {
  QTest::addColumn<bool>("save");
  QTest::addColumn<QString>("typed");  // what the person types; empty to cancel
  QTest::addColumn<QString>("chosen");

  QTest::newRow("open an existing drawing") << false << "part.dxf"
                                            << "part.dxf";
  QTest::newRow("cancel the open dialog") << false << ""
                                          << "";
  // The extension comes from the dialog's default one: "flat" is saved as "flat.dxf".
  QTest::newRow("save under a name without extension") << true << "flat"
                                                       << "flat.dxf";
  QTest::newRow("save over an existing file, unasked") << true << "part.dxf"
                                                       << "part.dxf";
}

// Execute does not return until the dialog closes, so everything the person does happens in a
// timer callback inside that call. The callback notes what the dialog shows into local variables,
// and the checks follow once Execute has returned.
void BrowseTest::qtFileDialog() {
  QFETCH(bool, save);
  QFETCH(QString, typed);
  QFETCH(QString, chosen);

  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  QVERIFY(vantrel::testing::WriteWholeFile(folder.filePath("part.dxf"), "0\nEOF\n"));
  QVERIFY(vantrel::testing::WriteWholeFile(folder.filePath("notes.txt"), "x"));
  const std::string remembered = folder.filePath("part.dxf").toStdString();

  QWidget window;
  window.show();
  FileDialog dialog(save ? FileDialog::Kind::kSave : FileDialog::Kind::kOpen, &window);
  dialog.SetTitle(save ? "" : "DXF to collapse");
  dialog.SetFilter("DXF Files (*.dxf)|*.dxf");
  dialog.SetDefaultExt(".dxf");
  dialog.SetInitialDir(folder.path().toStdString() + "/");
  dialog.SetFileName(remembered);
  dialog.SetOptions(vantrel::ofHideReadOnly | vantrel::ofEnableSizing |
                    (save ? 0u : unsigned(vantrel::ofFileMustExist)));

  // The person looks at the dialog, then types a name and presses the accepting button, or
  // cancels.
  QFileDialog* seen = nullptr;
  QString seen_directory, seen_filter, seen_suffix, seen_title;
  QStringList seen_selection;
  bool confirms_overwrite = true;
  QFileDialog::FileMode seen_file_mode{};
  QFileDialog::AcceptMode seen_accept_mode{};
  Qt::WindowModality seen_modality{};
  // Declared after the variables its callback refers to, so it is destroyed before them.
  QTimer hand;
  connect(&hand, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // The timer ticks before the dialog is up and keeps ticking while the callback waits below.
    // This lets the early ticks pass and keeps a later one from typing a second time.
    if (!shown || seen) return;
    seen = shown;
    // The settings are read before a key is pressed, because typing changes which files count as
    // selected.
    seen_directory = shown->directory().absolutePath();
    seen_filter = shown->selectedNameFilter();
    seen_suffix = shown->defaultSuffix();
    seen_title = shown->windowTitle();
    seen_selection = shown->selectedFiles();
    confirms_overwrite = !shown->testOption(QFileDialog::DontConfirmOverwrite);
    seen_file_mode = shown->fileMode();
    seen_accept_mode = shown->acceptMode();
    seen_modality = shown->windowModality();
    auto* name_box = shown->findChild<QLineEdit*>("fileNameEdit");
    // Without a name box there is nothing to type into. The dialog is closed in that case too,
    // since Execute would otherwise not return.
    if (typed.isEmpty() || !name_box) {
      shown->reject();
      return;
    }
    // A person reads the listing first: it loads in the background, and the remembered file
    // is selected in it once it is there.
    auto* listing = shown->findChild<QListView*>("listView");
    // Waits in steps of 10 ms, about five seconds at most, and handles events meanwhile so that
    // the listing can load. If no selection appears, the typing goes ahead anyway.
    for (int waited = 0; listing && !listing->selectionModel()->hasSelection() && waited < 5000;
         waited += 10) {
      QTest::qWait(10);
    }
    shown->activateWindow();
    // Typing needs the keyboard focus, which only an active window has. Rejecting ends the run,
    // and the check that the dialog was accepted then fails instead of the test hanging.
    if (!QTest::qWaitForWindowActive(shown)) {
      shown->reject();
      return;
    }
    name_box->setFocus();
    // The box starts with the remembered name, and the typed one would otherwise be mixed with it.
    name_box->clear();
    QTest::keyClicks(name_box, typed);
    QTest::keyClick(name_box, Qt::Key_Return);
  });
  // Started before Execute, which blocks; the ticks arrive through the event loop that the dialog
  // runs.
  hand.start(5);

  const bool accepted = dialog.Execute();

  QVERIFY(seen);
  QCOMPARE(seen_file_mode, save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QCOMPARE(seen_accept_mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  QCOMPARE(seen_modality, Qt::ApplicationModal);
  QCOMPARE(seen_directory, QDir(folder.path()).absolutePath());
  QCOMPARE(seen_filter, QString("DXF Files (*.dxf)"));
  // Set as ".dxf", but Qt is given the suffix without its full stop.
  QCOMPARE(seen_suffix, QString("dxf"));
  QCOMPARE(seen_selection, QStringList{folder.filePath("part.dxf")});
  if (save) {
    QVERIFY(!confirms_overwrite);
    // An empty title is replaced by this one for saving.
    QCOMPARE(seen_title, QString("Save As"));
  } else {
    QCOMPARE(seen_title, QString("DXF to collapse"));
  }
  QCOMPARE(accepted, !chosen.isEmpty());
  // Accepting replaces the remembered name with the full path of the choice; cancelling leaves it
  // as it was.
  QCOMPARE(Q(dialog.FileName()), chosen.isEmpty() ? Q(remembered) : folder.filePath(chosen));
}

void BrowseTest::qtNameFilters_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("name_filters");
  // The description already names its patterns, so they are not added a second time.
  QTest::newRow("patterns shown in the description")
      << "DXF Files (*.dxf)|*.dxf" << QStringList{"DXF Files (*.dxf)"};
  // Descriptions and patterns alternate between the bars. Semicolons between patterns become
  // spaces, and the patterns are put in brackets behind the description, as Qt expects them.
  QTest::newRow("patterns not shown") << "Drawings|*.dxf;*.dwg|All files|*"
                                      << QStringList{"Drawings (*.dxf *.dwg)", "All files (*)"};
  QTest::newRow("empty") << "" << QStringList{};
}

void BrowseTest::qtNameFilters() {
  QFETCH(QString, filter);
  QFETCH(QStringList, name_filters);
  QCOMPARE(FileDialog::QtNameFilters(filter.toStdString()), name_filters);
}

void BrowseTest::placeOnMonitor_data() {
  QTest::addColumn<QRect>("area");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<QPoint>("position");
  // Centred across, with a third of the spare height above: (1024 - 600) / 2 = 212 and (768 - 420)
  // / 3 = 116.
  QTest::newRow("a third of the spare height above")
      << QRect(0, 0, 1024, 768) << QSize(600, 420) << QPoint(212, 116);
  // The area's own corner is added: 1920 + (1280 - 600) / 2 = 2260 and 30 + (994 - 400) / 3 = 228.
  // Leaving it out would put the dialog on the wrong monitor.
  QTest::newRow("second monitor") << QRect(1920, 30, 1280, 994) << QSize(600, 400)
                                  << QPoint(2260, 228);
}

void BrowseTest::placeOnMonitor() {
  QFETCH(QRect, area);
  QFETCH(QSize, size);
  QFETCH(QPoint, position);
  // Works on plain rectangles and sizes, so a second monitor can be tested on a machine that has
  // one.
  QCOMPARE(FileDialog::PlaceOnMonitor(area, size), position);
}

VANTREL_GUI_TEST_MAIN(BrowseTest)
#include "browse_test.moc"
