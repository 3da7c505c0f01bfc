#include "conversion/collapse_command.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "conversion/errors.h"
#include "recording_window.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::Concat;
using testing::Controls;
using testing::Events;
using testing::Failure;
using testing::Lines;
using testing::ReadBytes;
using testing::RecordingWindow;
using testing::RunFailing;
using testing::Statuses;
using testing::TempDir;
using testing::WriteBytes;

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

// The stages without the checks (the command-line tool's entry) work on the names they are given,
// whatever the window's boxes hold, with the same events as a run of the command.
TEST(CollapseCommandTest, TheStagesWorkOnTheNamesTheyAreGiven) {
  TempDir dir;
  WriteBytes(dir / "in.dxf", " 30\r\n5\n230\r-1\r\n");
  WriteBytes(dir / "box.dxf", " 30\r\n7\r\n");
  RecordingWindow window(dir / "box.dxf", dir / "box out.dxf");
  RunCollapseStages(window, dir / "in.dxf", dir / "out.dxf");
  EXPECT_EQ(window.events, Concat({Controls("disable"),
                                   Statuses({"Opening File", "Sorting File", "Line 0 of 4",
                                             "Saving File", "Clearing Memory", "Finished"}),
                                   Controls("enable")}));
  EXPECT_EQ(ReadBytes(dir / "out.dxf"), " 30\r\n0.0\r\n230\r\n1.0\r\n");
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"box.dxf", "in.dxf", "out.dxf"}));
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
      {" ", dir / "new.dxf", kMissing},
      {dir / "folder", dir / "new.dxf", kMissing},
      {dir / "in.dxf", dir / "out.dxf", kExisting},
      {dir / "in.dxf", dir / "./in.dxf", kExisting},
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

}  // namespace
}  // namespace vantrel
