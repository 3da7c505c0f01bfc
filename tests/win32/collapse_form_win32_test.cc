// The window of the system's own controls, built for real: a drawing named on the command line
// or dropped on the window fills both boxes as a choice in the open dialog does, and a name
// longer than its box shows its end.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "conversion/wide_text_win32.h"
#include "test_support.h"
#include "win32/application.h"
#include "win32/collapse_form.h"

namespace vantrel::win32 {
namespace {

TEST(CommandLineTest, TheFirstArgumentNamesTheDrawing) {
  struct Case {
    const wchar_t* command_line;
    std::optional<std::string> drawing;
  };
  const Case cases[] = {
      {L"vantrel.exe", std::nullopt},
      {L"\"C:\\Program Files\\Vantrel\\vantrel.exe\"", std::nullopt},
      {L"\"C:\\Program Files\\Vantrel\\vantrel.exe\" \"C:\\My Drawings\\ground floor.dxf\"",
       "C:\\My Drawings\\ground floor.dxf"},
      {L"vantrel.exe C:\\Drawings\\part.dxf", "C:\\Drawings\\part.dxf"},
      {L"vantrel.exe \"D:\\\u03A3\u03C7\u03AD\u03B4\u03B9\u03B1\\\u56F3\u9762.dxf\"",
       "D:\\\u03A3\u03C7\u03AD\u03B4\u03B9\u03B1\\\u56F3\u9762.dxf"},
      {L"vantrel.exe first.dxf \"second one.dxf\"", "first.dxf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawingOnCommandLine(c.command_line), c.drawing)
        << "command line: " << Utf8FromWide(c.command_line);
  }
}

std::string TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8FromWide(text);
}

// A drop of |files| as a file manager makes it, for the window to take and release.
HDROP DropOf(const std::vector<std::wstring>& files) {
  std::wstring list;
  for (const std::wstring& file : files) list += file + L'\0';
  list += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
  if (!memory) return nullptr;
  auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

class CollapseFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.Show();
    edit1_ = ::FindWindowExW(form_.Handle(), nullptr, L"EDIT", nullptr);
    edit2_ = ::FindWindowExW(form_.Handle(), edit1_, L"EDIT", nullptr);
    ASSERT_TRUE(edit1_ && edit2_);
  }

  // Whether |edit| shows the last character of its text, and from which character on it shows
  // the text.
  struct View {
    bool last_shown;
    int first_shown;
  };
  static View ViewOf(HWND edit) {
    const int length = ::GetWindowTextLengthW(edit);
    const auto first = static_cast<int>(::SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    const LRESULT where = ::SendMessageW(edit, EM_POSFROMCHAR, length - 1, 0);
    const auto x = static_cast<short>(LOWORD(where));
    RECT inside{};
    ::GetClientRect(edit, &inside);
    return {where != -1 && x >= 0 && x < inside.right, first};
  }

  TCollapseForm form_{::GetModuleHandleW(nullptr)};
  HWND edit1_ = nullptr;
  HWND edit2_ = nullptr;
};

TEST_F(CollapseFormTest, ADrawingOpenedIsTakenAsTheOpenDialogTakesIt) {
  form_.OpenDrawing("C:\\Drawings\\part.old.DXF");
  EXPECT_EQ(TextOf(edit1_), "C:\\Drawings\\part.old.DXF");
  EXPECT_EQ(TextOf(edit2_), "C:\\Drawings\\part.old Collapsed.dxf");
}

TEST_F(CollapseFormTest, LongNamesShowTheirEnd) {
  const std::string folder =
      "C:\\Users\\someone\\Documents\\Projects\\Customers\\North East\\2024\\Site survey\\"
      "Drawings\\Revised\\";
  form_.OpenDrawing(folder + "ground floor plan.dxf");
  for (HWND edit : {edit1_, edit2_}) {
    const View view = ViewOf(edit);
    EXPECT_TRUE(view.last_shown) << TextOf(edit);
    EXPECT_GT(view.first_shown, 0) << TextOf(edit) << ": longer than its box, shown from its start";
  }

  // A short name afterwards is shown whole again.
  form_.OpenDrawing("C:\\part.dxf");
  for (HWND edit : {edit1_, edit2_}) {
    EXPECT_EQ(ViewOf(edit).first_shown, 0) << TextOf(edit);
    EXPECT_TRUE(ViewOf(edit).last_shown) << TextOf(edit);
  }
}

TEST_F(CollapseFormTest, ADroppedDrawingIsTakenOtherDropsAreNot) {
  testing::TempDir dir;
  const std::filesystem::path folder = dir.path() / "folder.dxf";
  std::filesystem::create_directory(folder);
  const std::wstring here = dir.path().wstring() + L"\\";
  const std::string here_utf8 = Utf8FromWide(here);

  struct Case {
    const char* what;
    std::vector<std::wstring> files;
    std::optional<std::string> taken;  // the input then, or nothing for a drop left alone
  };
  const Case cases[] = {
      {"a drawing", {here + L"part.dxf"}, here_utf8 + "part.dxf"},
      {"extension in capitals", {here + L"PART.DXF"}, here_utf8 + "PART.DXF"},
      {"a Greek name",
       {here + L"\u03BC\u03AD\u03C1\u03BF\u03C2.dxf"},
       here_utf8 + "\u03BC\u03AD\u03C1\u03BF\u03C2.dxf"},
      {"not a drawing", {here + L"notes.txt"}, std::nullopt},
      {"a folder named like a drawing", {folder.wstring()}, std::nullopt},
      {"two drawings", {here + L"a.dxf", here + L"b.dxf"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_.OpenDrawing("C:\\before.dxf");
    HDROP drop = DropOf(c.files);
    ASSERT_TRUE(drop);
    ::SendMessageW(form_.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_EQ(TextOf(edit1_), c.taken.value_or("C:\\before.dxf"));
    EXPECT_EQ(TextOf(edit2_), c.taken ? c.taken->substr(0, c.taken->size() - 4) + " Collapsed.dxf"
                                      : "C:\\before Collapsed.dxf");
  }

  // While a conversion runs the boxes are disabled, and a drop changes nothing.
  form_.SetControlEnabled(Control::kEdit1, false);
  ::SendMessageW(form_.Handle(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(DropOf({here + L"part.dxf"})), 0);
  EXPECT_EQ(TextOf(edit1_), "C:\\before.dxf");
}

}  // namespace
}  // namespace vantrel::win32
