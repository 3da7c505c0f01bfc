// The window of the system's own controls, built for real: a drawing named on the command line
// or dropped on the window fills both boxes as a choice in the open dialog does, a name longer
// than its box shows its end, the controls are those of Common Controls 6, the window lays itself
// out anew on a screen of another density, and the program's icon holds every size it needs.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion/wide_text_win32.h"
#include "layout/form_layout.h"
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

// The file of the module that holds the code at |address|, in lower case.
std::wstring ModuleFileAt(const void* address) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    return L"";
  }
  std::wstring name(MAX_PATH, L'\0');
  name.resize(::GetModuleFileNameW(module, name.data(), MAX_PATH));
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name;
}

// The edit boxes are those of Common Controls 6, as the program's manifest asks, and Ctrl+A
// typed in either selects its whole text through the program's own message loop.
TEST_F(CollapseFormTest, EditBoxesOfCommonControls6SelectAllOnCtrlA) {
  for (HWND edit : {edit1_, edit2_}) {
    // The code behind the box is the comctl32.dll of the side-by-side assembly
    // Microsoft.Windows.Common-Controls 6.0 (the system's own comctl32.dll, or user32.dll,
    // without the manifest).
    const std::wstring code =
        ModuleFileAt(reinterpret_cast<const void*>(::GetWindowLongPtrW(edit, GWLP_WNDPROC)));
    EXPECT_NE(code.find(L"microsoft.windows.common-controls_"), std::wstring::npos)
        << Utf8FromWide(code);
    EXPECT_NE(code.find(L"_6.0."), std::wstring::npos) << Utf8FromWide(code);
    EXPECT_TRUE(code.ends_with(L"\\comctl32.dll")) << Utf8FromWide(code);
  }
  form_.OpenDrawing("C:\\Drawings\\part.dxf");  // the caret after the last character
  std::array<BYTE, 256> keys{};
  ASSERT_TRUE(::GetKeyboardState(keys.data()));
  const std::array<BYTE, 256> before = keys;
  keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
  for (HWND edit : {edit1_, edit2_}) {
    SCOPED_TRACE(TextOf(edit));
    const auto length = static_cast<DWORD>(::GetWindowTextLengthW(edit));
    ::SendMessageW(edit, EM_SETSEL, length, length);
    ::SetFocus(edit);
    ASSERT_TRUE(::SetKeyboardState(keys.data()));
    // What a key press of A with Ctrl held down posts; TranslateMessage adds its character.
    const LPARAM scan_a = 0x1E << 16;
    ::PostMessageW(edit, WM_KEYDOWN, 'A', scan_a | 1);
    ::PostMessageW(edit, WM_KEYUP, 'A', scan_a | 1 | (3u << 30));
    ::PostQuitMessage(0);
    RunMessageLoop(form_.Handle());
    ::SetKeyboardState(const_cast<BYTE*>(before.data()));
    DWORD start = 1, end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, length);
    EXPECT_EQ(static_cast<DWORD>(::GetWindowTextLengthW(edit)), length) << "nothing typed";
  }
}

// The height of the text "0" in the window's font on a screen of |pixels_per_inch|, measured as
// the window measures it: the second input of the layout rule.
int TextHeightAt(int pixels_per_inch) {
  HFONT font = ::CreateFontW(-layout::ScaledFontHeight(pixels_per_inch), 0, 0, 0, FW_NORMAL, FALSE,
                             FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             WideFromUtf8(layout::kFontFace).c_str());
  SIZE size{};
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(screen, font);
  ::GetTextExtentPoint32W(screen, L"0", 1, &size);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(font);
  return size.cy;
}

// Where |control| stands in its parent's client area.
layout::Rect PlaceOf(HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// Told that its screen's density changed (it moved to another screen), the window takes the
// place the system proposes and lays itself out by the layout rule for the new density: the
// font, each control's rectangle and the client area, back again on the first screen's density.
TEST_F(CollapseFormTest, AnotherScreensDensityLaysTheWindowOutByTheRule) {
  form_.OpenDrawing("C:\\Drawings\\part.dxf");
  HWND form = form_.Handle();
  RECT first{};
  ::GetWindowRect(form, &first);
  HDC screen = ::GetDC(nullptr);
  const int first_density = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  for (int density : {144, 192, 120, first_density}) {
    SCOPED_TRACE(density);
    RECT frame{};
    ::GetWindowRect(form, &frame);
    // The system proposes the frame scaled from where it stands; the window keeps its corner.
    const RECT proposed = {frame.left + 40, frame.top + 30,
                           frame.left + 40 + (frame.right - frame.left) * density / 96,
                           frame.top + 30 + (frame.bottom - frame.top) * density / 96};
    ::SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(density, density),
                   reinterpret_cast<LPARAM>(&proposed));
    const layout::FormLayout expected = layout::LayoutForm(density, TextHeightAt(density));
    ::GetWindowRect(form, &frame);
    EXPECT_EQ(frame.left, proposed.left);
    EXPECT_EQ(frame.top, proposed.top);
    RECT client{};
    ::GetClientRect(form, &client);
    EXPECT_EQ(client.right, expected.client_width);
    EXPECT_EQ(client.bottom, expected.client_height);
    for (const layout::ControlLayout& control : expected.controls) {
      SCOPED_TRACE(control.name);
      HWND handle = form_.ControlOf(control.id);
      const layout::Rect place = PlaceOf(handle);
      LOGFONTW font{};
      ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(handle, WM_GETFONT, 0, 0)), sizeof font,
                   &font);
      EXPECT_EQ(font.lfHeight, -layout::ScaledFontHeight(density));
      if (control.kind != layout::ControlKind::kLabel) {
        EXPECT_EQ(place, control.rect);
        continue;
      }
      // A label keeps the rule's corner and is as large as its text in the new font.
      EXPECT_EQ(place.left, control.rect.left);
      EXPECT_EQ(place.top, control.rect.top);
      EXPECT_EQ(place.height, TextHeightAt(density));
    }
    EXPECT_EQ(TextOf(edit1_), "C:\\Drawings\\part.dxf");
  }
  RECT last{};
  ::GetWindowRect(form, &last);
  EXPECT_EQ(last.right - last.left, first.right - first.left) << "the first density's size again";
  EXPECT_EQ(last.bottom - last.top, first.bottom - first.top);
}

// The program's icon, read from vantrel.exe: 16, 24, 32, 48 and 256 pixels, each in full colour
// with an alpha channel (the largest as PNG), and each loaded by the system at its own size.
TEST(ProgramIconTest, HoldsEverySizeInFullColour) {
  HMODULE program = ::LoadLibraryExW(WideFromUtf8(VANTREL_EXE).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(program) << VANTREL_EXE;
  auto resource = [program](const wchar_t* name, const wchar_t* type) {
    HRSRC found = ::FindResourceW(program, name, type);
    if (!found) return std::string();
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(program, found)));
    return std::string(bytes, ::SizeofResource(program, found));
  };
  const std::string group = resource(L"MAINICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), 6u);
  const auto count = static_cast<std::size_t>(static_cast<unsigned char>(group[4]));
  ASSERT_EQ(group.size(), 6 + 14 * count);
  std::set<int> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    const auto* entry = reinterpret_cast<const unsigned char*>(group.data() + 6 + 14 * i);
    const int size = entry[0] == 0 ? 256 : entry[0];
    SCOPED_TRACE(size);
    sizes.insert(size);
    EXPECT_EQ(entry[6] | entry[7] << 8, 32) << "bits per pixel";
    const std::string image = resource(MAKEINTRESOURCEW(entry[12] | entry[13] << 8),
                                       MAKEINTRESOURCEW(3));  // RT_ICON
    if (size == 256) {
      EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
      continue;
    }
    BITMAPINFOHEADER header{};
    ASSERT_GE(image.size(), sizeof header);
    std::memcpy(&header, image.data(), sizeof header);
    EXPECT_EQ(header.biWidth, size);
    EXPECT_EQ(header.biBitCount, 32);
    // Full colour with soft edges: some pixels neither wholly opaque nor wholly transparent.
    int partly = 0;
    for (std::size_t at = sizeof header + 3; at < sizeof header + 4u * size * size; at += 4) {
      const auto alpha = static_cast<unsigned char>(image[at]);
      partly += alpha > 0 && alpha < 255;
    }
    EXPECT_GT(partly, 0);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));
  for (int size : {16, 24, 32, 48, 256}) {
    SCOPED_TRACE(size);
    auto icon = static_cast<HICON>(::LoadImageW(program, L"MAINICON", IMAGE_ICON, size, size, 0));
    ASSERT_TRUE(icon);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP colour{};
    ::GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, size);
    EXPECT_EQ(colour.bmBitsPixel, 32);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
  }
  ::FreeLibrary(program);
}

}  // namespace
}  // namespace vantrel::win32
