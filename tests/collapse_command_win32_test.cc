// The Collapse command with Windows names: the existence test's wildcards, trailing blanks that
// the system ignores, an input another program holds open for writing, and names outside any
// 8-bit code page.
#include <windows.h>

#include <filesystem>
#include <string>

#include "conversion/collapse_command.h"
#include "conversion/wide_text_win32.h"
#include "recording_window.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::Events;
using testing::Failure;
using testing::RecordingWindow;
using testing::RunFailing;
using testing::TempDir;
using testing::WriteBytes;

// Gives the name as UTF-8 bytes in a plain string. On Windows path.string() would go through the
// system's code page and could fail or lose letters; u8string() does not, but its char8_t elements
// have to be copied over.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

TEST(CollapseCommandWin32Test, WindowsNamesInTheRefusals) {
  TempDir dir;
  WriteBytes(dir / "in.dxf", "0\r\n");
  WriteBytes(dir / "out.dxf", "old");
  const std::string kExisting =
      "An existing converted file will get overwritten.\n\n"
      "Please delete file or change converted file name";
  // All four end in the refusal for an existing output. In the third both names reach one file,
  // but they differ as text, so the refusal for equal names does not apply.
  const struct {
    std::string input;
    std::string output;
  } cases[] = {
      {dir / "in.dxf", dir / "o*.dxf"},   // the search finds out.dxf
      {dir / "in.dxf", dir / "?ut.dxf"},  // the same
      {dir / "in.dxf ", dir / "in.dxf"},  // the system drops the trailing blank
      {dir / "in.dxf", dir / "OUT.DXF"},  // names are case-blind
  };
  const auto before = dir.Entries();
  for (const auto& c : cases) {
    RecordingWindow window(c.input, c.output);
    EXPECT_EQ(RunCollapseCommand(window), CommandOutcome::kRefused);
    EXPECT_EQ(window.events, (Events{"box Warning 16 " + kExisting, "status Conversion Aborted"}))
        << "'" << c.input << "' -> '" << c.output << "'";
  }
  EXPECT_EQ(dir.Entries(), before);
}

// A wildcard passes the existence test when the search finds a file, but opens nothing.
TEST(CollapseCommandWin32Test, AWildcardInputFailsAtOpening) {
  TempDir dir;
  WriteBytes(dir / "in.dxf", "0\r\n");
  // Both patterns match in.dxf, so the search succeeds and the run gets as far as opening.
  for (const std::string pattern : {"*.dxf", "?n.dxf"}) {
    Failure failure = RunFailing(dir / pattern, dir / "new.dxf");
    // The message carries the pattern as it was given, not the name of the file the search found.
    EXPECT_EQ(failure.message, "Cannot open file " + (dir / pattern));
    EXPECT_EQ(failure.last_status, "Opening File");
  }
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"in.dxf"}));
}

TEST(CollapseCommandWin32Test, AnInputHeldOpenForWritingFailsAtOpening) {
  TempDir dir;
  WriteBytes(dir / "in.dxf", "0\r\n");
  // This handle shares both reading and writing, so it forbids neither to others. The later open
  // fails because Windows also checks the newcomer's share mode against the write access already
  // granted.
  HANDLE writer = ::CreateFileW(WideFromUtf8(dir / "in.dxf").c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  // Without a real handle nothing would hold the file and the run below would succeed, so the test
  // stops here.
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // The run must happen while the handle is open. It is closed before the checks, because Windows
  // does not delete a file held open without delete sharing.
  Failure failure = RunFailing(dir / "in.dxf", dir / "out.dxf");
  ::CloseHandle(writer);
  EXPECT_EQ(failure.message, "Cannot open file " + (dir / "in.dxf"));
  EXPECT_EQ(failure.last_status, "Opening File");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.dxf"));
}

TEST(CollapseCommandWin32Test, NamesOutsideTheCodePage) {
  TempDir dir;
  // Greek for the input and Japanese for the output: a Greek 8-bit code page could hold the first
  // name but not the second.
  const std::string input = Utf8(dir.path() / u8"μέρος.dxf");
  const std::string output = Utf8(dir.path() / u8"図面 Collapsed.dxf");
  {
    // Binary mode matters here and in the reading below: text mode on Windows would write each
    // "\r\n" as "\r\r\n" and hide the carriage returns when reading back.
    std::ofstream out(std::filesystem::path(std::u8string(input.begin(), input.end())),
                      std::ios::binary);
    out << "0\r\nLINE\r\n30\r\n7.5\r\n";
  }
  RecordingWindow window(input, output);
  EXPECT_EQ(RunCollapseCommand(window), CommandOutcome::kFinished);
  std::ifstream in(std::filesystem::path(std::u8string(output.begin(), output.end())),
                   std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0\r\nLINE\r\n30\r\n0.0\r\n");
}

}  // namespace
}  // namespace vantrel
