/*
 * Keeps the settings of one file dialog between runs and turns them into a Qt dialog when it is
 * asked for a name. Execute passes the object itself to runner_, which reads the settings through
 * it and returns a name or nothing. RunQtFileDialog has that shape: it builds a new QFileDialog
 * for each run, so only what this object stores carries over.
 */
#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/ansi_text.h"

namespace vantrel {

// The window is also the QObject parent, so it deletes this object and Window() can get it back
// from parent().
FileDialog::FileDialog(Kind kind, QWidget* window) : QObject(window), kind_(kind) {}

QWidget* FileDialog::Window() const { return qobject_cast<QWidget*>(parent()); }

// A cancelled run leaves the earlier name in place; a chosen one is stored and preselected next
// time.
bool FileDialog::Execute() {
  std::optional<std::string> chosen = runner_(*this);
  if (!chosen) return false;
  file_name_ = std::move(*chosen);
  return true;
}

// Takes description and patterns in pairs: "Drawings|*.dxf;*.dwg" gives "Drawings (*.dxf *.dwg)".
// A last part without a partner is dropped, so an empty filter gives an empty list.
QStringList FileDialog::QtNameFilters(std::string_view filter) {
  const QStringList parts = FromAnsiString(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    // Qt reads the patterns from the last parentheses of the text, so a description that shows
    // them already is used as it stands.
    if (description.endsWith(u'(' + patterns + u')')) {
      filters << description;
    } else {
      filters << description + QStringLiteral(" (") + patterns + u')';
    }
  }
  return filters;
}

// Leaves a third of the spare height above: 600 by 440 in a 1920 by 1040 area at 0,0 stands at
// 660,200.
QPoint FileDialog::PlaceOnMonitor(const QRect& area, const QSize& size) {
  return {area.x() + (area.width() - size.width()) / 2,
          area.y() + (area.height() - size.height()) / 3};
}

std::optional<std::string> FileDialog::RunQtFileDialog(const FileDialog& settings) {
  QWidget* window = settings.Window();
  QFileDialog dialog(window);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (!settings.Title().empty()) dialog.setWindowTitle(FromAnsiString(settings.Title()));
  if (settings.DialogKind() == Kind::kOpen) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(settings.Options() & ofFileMustExist ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless told otherwise, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(settings.Options() & ofOverwritePrompt));
  }
  // Qt's dialog has no read-only check box, so ofHideReadOnly needs nothing.
  dialog.setSizeGripEnabled(settings.Options() & ofEnableSizing);

  const QStringList filters = QtNameFilters(settings.Filter());
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
  }
  dialog.setDefaultSuffix(FromAnsiString(settings.DefaultExt()));
  if (!settings.InitialDir().empty()) dialog.setDirectory(FromAnsiString(settings.InitialDir()));
  if (!settings.FileName().empty()) dialog.selectFile(FromAnsiString(settings.FileName()));

  // The size must be settled first, since both the placement and the fixed size below are taken
  // from it.
  dialog.ensurePolished();
  dialog.resize(dialog.sizeHint());
  const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
  if (screen) dialog.move(PlaceOnMonitor(screen->availableGeometry(), dialog.size()));
  if (!(settings.Options() & ofEnableSizing)) dialog.setFixedSize(dialog.size());

  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return ToAnsiString(chosen.front());
}

}  // namespace vantrel
