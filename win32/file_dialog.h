// A file dialog as a component of the window: it keeps its settings and the name last chosen in
// it between runs, and runs the system's open or save dialog with them.
#pragma once

#include <windows.h>

#include <string>

namespace vantrel::win32 {

/// The options a dialog can be given, combined with '|'.
enum DialogOption : unsigned {
  ofOverwritePrompt = 1u << 0,  // the save dialog asks before choosing an existing file
  ofHideReadOnly = 1u << 1,     // no "open read-only" check box
  ofFileMustExist = 1u << 2,    // the open dialog accepts only an existing file
  ofEnableSizing = 1u << 3,     // the user can resize the dialog
};

class FileDialog {
 public:
  enum class Kind { kOpen, kSave };
  explicit FileDialog(Kind kind) : kind_(kind) {}

  void SetTitle(std::string title) { title_ = std::move(title); }
  /// Description and pattern pairs separated by '|': "DXF Files (*.dxf)|*.dxf".
  void SetFilter(std::string filter) { filter_ = std::move(filter); }
  /// The extension given to a name typed without one, such as ".dxf".
  void SetDefaultExt(std::string extension) { default_ext_ = std::move(extension); }
  /// Where the dialog starts; empty for the system's default folder.
  const std::string& InitialDir() const { return initial_dir_; }
  void SetInitialDir(std::string folder) { initial_dir_ = std::move(folder); }
  /// The name last chosen (UTF-8), shown in the dialog's file name box when it opens.
  const std::string& FileName() const { return file_name_; }
  void SetOptions(unsigned options) { options_ = options; }

  /// Runs the dialog, modal over |owner|. On OK remembers the chosen name and returns true; on
  /// Cancel, or when the dialog cannot be shown, changes nothing and returns false.
  bool Execute(HWND owner);

  /// The system's flags for |options|.
  static DWORD SystemFlags(unsigned options);

 private:
  Kind kind_;
  std::string title_;
  std::string filter_;
  std::string default_ext_;
  std::string initial_dir_;
  std::string file_name_;
  unsigned options_ = 0;
};

}  // namespace vantrel::win32
