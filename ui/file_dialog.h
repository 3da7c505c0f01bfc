// A file dialog as a component of the window: it keeps its settings and the name last chosen in
// it between runs, and runs Qt's file dialog with them.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace vantrel {

/// The options a dialog can be given, combined with '|'.
enum DialogOption : unsigned {
  ofOverwritePrompt = 1u << 0,  // the save dialog asks before choosing an existing file
  ofHideReadOnly = 1u << 1,     // no "open read-only" check box
  ofFileMustExist = 1u << 2,    // the open dialog accepts only an existing file
  ofEnableSizing = 1u << 3,     // the user can resize the dialog
};

class FileDialog : public QObject {
  Q_OBJECT

 public:
  enum class Kind { kOpen, kSave };

  /// Shows the dialog with the given settings and returns the chosen name, or nothing when the
  /// user cancels or the dialog cannot be shown.
  using Runner = std::function<std::optional<std::string>(const FileDialog&)>;

  /// Creates a dialog of |kind| owned by |window|, over which it is shown; every setting empty.
  FileDialog(Kind kind, QWidget* window);

  Kind DialogKind() const { return kind_; }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  /// Description and pattern pairs separated by '|': "DXF Files (*.dxf)|*.dxf".
  const std::string& Filter() const { return filter_; }
  void SetFilter(std::string filter) { filter_ = std::move(filter); }
  /// The extension given to a name typed without one, such as ".dxf".
  const std::string& DefaultExt() const { return default_ext_; }
  void SetDefaultExt(std::string extension) { default_ext_ = std::move(extension); }
  /// Where the dialog starts; empty for the platform's default folder.
  const std::string& InitialDir() const { return initial_dir_; }
  void SetInitialDir(std::string folder) { initial_dir_ = std::move(folder); }
  /// The name last chosen, shown in the dialog's file name box when it opens.
  const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string file_name) { file_name_ = std::move(file_name); }
  unsigned Options() const { return options_; }
  void SetOptions(unsigned options) { options_ = options; }

  /// Runs the dialog. On OK remembers the chosen name as FileName() and returns true; on Cancel,
  /// or when the dialog cannot be shown, changes nothing and returns false.
  bool Execute();

  /// Replaces the way the dialog is shown; tests stand in for the user with it.
  void SetRunner(Runner runner) { runner_ = std::move(runner); }

  /// Runs Qt's file dialog with |dialog|'s settings: the default runner.
  static std::optional<std::string> RunQtFileDialog(const FileDialog& dialog);

  /// Turns a filter of '|'-separated description and pattern pairs into Qt's name filters.
  static QStringList QtNameFilters(std::string_view filter);

  /// Returns where a dialog of |size| goes on a monitor with the work area |area|: centred
  /// across, with a third of the spare height above it and two thirds below.
  static QPoint PlaceOnMonitor(const QRect& area, const QSize& size);

 private:
  QWidget* Window() const;

  Kind kind_;
  std::string title_;
  std::string filter_;
  std::string default_ext_;
  std::string initial_dir_;
  std::string file_name_;
  unsigned options_ = 0;
  Runner runner_ = RunQtFileDialog;
};

}  // namespace vantrel
