#include "conversion/collapse_command.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "child_process.h"
#include "conversion/errors.h"
#include "recording_window.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::Concat;
using testing::Controls;
using testing::Events;
using testing::Failure;
using testing::ReadBytes;
using testing::RecordingWindow;
using testing::RunFailing;
using testing::Statuses;
using testing::TempDir;
using testing::WriteBytes;

std::string Lines(int count, const std::string& line = "0") {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\r\n";
  return text;
}

TEST(CollapseCommandTest, AFinishedRunShowsEveryStageInOrder) {
  TempDir dir;
  WriteBytes(dir / "in.dxf", " 30\r\n5\n230\r-1\r\n");
  RecordingWindow window(dir / "in.dxf", dir / "out.dxf");
  EXPECT_EQ(RunCollapseCommand(window), CommandOutcome::kFinished);
  EXPECT_EQ(window.events, Concat({Controls("disable"),
                                   Statuses({"Opening File", "Sorting File", "Line 0 of 4",
                                             "Saving File", "Clearing Memory", "Finished"}),
                                   Controls("enable")}));
  EXPECT_EQ(ReadBytes(dir / "out.dxf"), " 30\r\n0.0\r\n230\r\n1.0\r\n");

  // The output now exists: the same names are refused and the status line says so.
  RecordingWindow again(dir / "in.dxf", dir / "out.dxf");
  EXPECT_EQ(RunCollapseCommand(again), CommandOutcome::kRefused);
  EXPECT_EQ(again.events.back(), "status Conversion Aborted");
}

TEST(CollapseCommandTest, ProgressRepaintsTheWindowEveryTenThousandLines) {
  struct Case {
    int lines;
    Events progress;
  };
  const Case cases[] = {
      {0, {}},
      {2500,
       {"status Line 0 of 2500", "repaint window", "status Line 1000 of 2500", "repaint status",
        "status Line 2000 of 2500", "repaint status"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteBytes(dir / "in.dxf", Lines(c.lines));
    RecordingWindow window(dir / "in.dxf", dir / "out.dxf");
    RunCollapseCommand(window);
    EXPECT_EQ(
        window.events,
        Concat({Controls("disable"), Statuses({"Opening File", "Sorting File"}), c.progress,
                Statuses({"Saving File", "Clearing Memory", "Finished"}), Controls("enable")}))
        << c.lines << " lines";
  }

  TempDir dir;
  WriteBytes(dir / "in.dxf", Lines(20001));
  RecordingWindow window(dir / "in.dxf", dir / "out.dxf");
  RunCollapseCommand(window);
  Events whole_window;
  for (std::size_t i = 0; i + 1 < window.events.size(); ++i) {
    if (window.events[i].starts_with("status Line ")) {
      EXPECT_EQ(window.events[i].ends_with(" of 20001"), true) << window.events[i];
      if (window.events[i + 1] == "repaint window") whole_window.push_back(window.events[i]);
    }
  }
  EXPECT_EQ(whole_window, (Events{"status Line 0 of 20001", "status Line 10000 of 20001",
                                  "status Line 20000 of 20001"}));
}

TEST(CollapseCommandTest, RefusalsShowOneBoxAndTouchNothing) {
  TempDir dir;
  WriteBytes(dir / "in.dxf", "0\r\n");
  WriteBytes(dir / "out.dxf", "old");
  WriteBytes(dir / "a.dxf", "0\r\n");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "in.dxf", dir / "link.dxf");
  const std::string kNeedTwo = "Need two file names\n\nConversion Aborted.";
  const std::string kSame = "Both file names the same\n\nConversion Aborted.";
  const std::string kMissing = "The input file does not exist.\n\nPlease check";
  const std::string kExisting =
      "An existing converted file will get overwritten.\n\n"
      "Please delete file or change converted file name";
  struct Case {
    std::string input;
    std::string output;
    std::string message;
  };
  const Case cases[] = {
      {"", "", kNeedTwo},
      {"", dir / "new.dxf", kNeedTwo},
      {dir / "in.dxf", "", kNeedTwo},
      {dir / "Part.DXF", dir / "part.dxf", kSame},
      {dir / "\xc3\x89TUDE.dxf", dir / "\xc3\xa9tude.dxf", kSame},
      {dir / "in.dxf", dir / "IN.dxf", kSame},
      {dir / "missing.dxf", dir / "new.dxf", kMissing},
      {dir / "missing.dxf", dir / "out.dxf", kMissing},
      {dir / "in.dxf ", dir / "in.dxf", kMissing},
      {" ", dir / "new.dxf", kMissing},
      {dir / "folder", dir / "new.dxf", kMissing},
      {dir / "*.dxf", dir / "new.dxf", kMissing},
      {dir / "?n.dxf", dir / "new.dxf", kMissing},
      {dir / "in.dxf", dir / "out.dxf", kExisting},
      {dir / "in.dxf", dir / "./in.dxf", kExisting},
      {dir / "link.dxf", dir / "in.dxf", kExisting},
  };
  std::setlocale(LC_ALL, "C.UTF-8");
  const auto before = dir.Entries();
  for (const Case& c : cases) {
    RecordingWindow window(c.input, c.output);
    EXPECT_EQ(RunCollapseCommand(window), CommandOutcome::kRefused);
    EXPECT_EQ(window.events, (Events{"box Warning 16 " + c.message, "status Conversion Aborted"}))
        << "'" << c.input << "' -> '" << c.output << "'";
  }
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(dir.Entries(), before);
  EXPECT_EQ(ReadBytes(dir / "out.dxf"), "old");
}

TEST(CollapseCommandTest, FailuresPassOutAfterTheControlsComeBack) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.dxf");
  WriteBytes(dir / "seven.dxf", "0\r\nA\r\n8\r\n0\r\n0\r\nB\r\n 30\r\n");
  WriteBytes(dir / "in.dxf", "0\r\n");
  // A binary drawing whose second value lacks its ending zero byte.
  WriteBytes(dir / "binary.dxf",
             std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\2\0HEADER", 40));
  struct Case {
    std::string input;
    std::string output;
    std::string message;
    std::string last_status;
  };
  const Case cases[] = {
      {dir / "in.dxf", dir / "folder.dxf", "Cannot create file " + (dir / "folder.dxf"),
       "Saving File"},
      {dir / "seven.dxf", dir / "out.dxf", "List index out of bounds (7)", "Line 0 of 7"},
      {dir / "binary.dxf", dir / "out.dxf",
       "Damaged binary DXF file " + (dir / "binary.dxf") + " at byte 34", "Opening File"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto before = dir.Entries();
    Failure failure = RunFailing(c.input, c.output);
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(failure.last_status, c.last_status);
    EXPECT_EQ(dir.Entries(), before) << "no output and no temporary file";
  }
}

// The input is read twice, to count its lines and to write the output; a drawing that changes
// in between is not collapsed.
TEST(CollapseCommandTest, AnInputChangedDuringTheRunFailsAndWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(const std::string& input)> change;
  };
  const Case cases[] = {
      {"appended to",
       [](const std::string& input) { WriteBytes(input, Lines(2001, " 30") + "0\r\n"); }},
      {"rewritten in place, same size",
       [](const std::string& input) {
         std::string text = ReadBytes(input);
         text[0] = '1';
         std::FILE* file = std::fopen(input.c_str(), "r+");
         std::fwrite(text.data(), 1, text.size(), file);
         std::fclose(file);
       }},
      {"replaced by another file",
       [](const std::string& input) {
         WriteBytes(input + ".new", Lines(2000, " 30"));
         std::filesystem::rename(input + ".new", input);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string input = dir / "in.dxf";
    WriteBytes(input, Lines(2000, " 30"));
    Failure failure = RunFailing(input, dir / "out.dxf", [&](const std::string& status) {
      if (status == "Sorting File") {
        // Later than the filesystem's clock granularity, so that the change shows.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.change(input);
      }
    });
    EXPECT_EQ(failure.message, "File " + input + " changed while it was being collapsed");
    EXPECT_EQ(failure.last_status, "Saving File");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"in.dxf"}) << "no output, no temporary file";
  }
}

TEST(CollapseCommandTest, AnUnreadableInputFailsAtOpening) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  WriteBytes(dir / "in.dxf", "0\r\n");
  std::filesystem::permissions(dir / "in.dxf", std::filesystem::perms::none);
  int status = testing::RunInChild(
      [&] {
        Failure failure = RunFailing(dir / "in.dxf", dir / "out.dxf");
        return failure.message == "Cannot open file " + (dir / "in.dxf") &&
                       failure.last_status == "Opening File" && !::testing::Test::HasFailure()
                   ? 0
                   : 1;
      },
      /*unprivileged=*/true);
  if (status == 125) GTEST_SKIP() << "cannot drop root's privileges here";
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.dxf"));
}

TEST(CollapseCommandTest, RunningOutOfMemoryIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own bookkeeping needs more than the few hundred KiB of "
                  "address space this test leaves";
#endif
  TempDir dir;
  WriteBytes(dir / "in.dxf", Lines(4 << 20, " 30\r\n1.5"));  // 40 MiB
  int status = testing::RunInChild([&] {
    // Room for the program to go on, too little for its read buffer.
    std::size_t pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%zu", &pages) != 1) return 2;
    std::fclose(statm);
    rlim_t bytes = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 10);
    struct rlimit limit = {bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
    Failure failure = RunFailing(dir / "in.dxf", dir / "out.dxf");
    return failure.message == "Out of memory" ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.dxf"));
}

}  // namespace
}  // namespace vantrel
