// Failures of a run that only Linux lets a test provoke: an input changed while it is held open
// (Windows lets nobody write it meanwhile), an input that permission bits make unreadable, and
// an address-space limit that memory runs into.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "binary_dxf_writer.h"
#include "child_process.h"
#include "conversion/collapse_command.h"
#include "recording_window.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::Events;
using testing::Failure;
using testing::Lines;
using testing::ReadBytes;
using testing::RecordingWindow;
using testing::RunFailing;
using testing::TempDir;
using testing::WriteBytes;

// On Linux '*' and '?' are ordinary characters of a name, a trailing blank is part of it, and a
// symbolic link to the input is the input.
TEST(CollapseCommandTest, LinuxNamesInTheRefusals) {
  TempDir dir;
  WriteBytes(dir / "in.dxf", "0\r\n");
  std::filesystem::create_symlink(dir / "in.dxf", dir / "link.dxf");
  const std::string kMissing = "The input file does not exist.\n\nPlease check";
  const std::string kExisting =
      "An existing converted file will get overwritten.\n\n"
      "Please delete file or change converted file name";
  const struct {
    std::string input;
    std::string output;
    std::string message;
  } cases[] = {
      {dir / "in.dxf ", dir / "in.dxf", kMissing},
      {dir / "*.dxf", dir / "new.dxf", kMissing},
      {dir / "?n.dxf", dir / "new.dxf", kMissing},
      {dir / "link.dxf", dir / "in.dxf", kExisting},
  };
  const auto before = dir.Entries();
  for (const auto& c : cases) {
    RecordingWindow window(c.input, c.output);
    EXPECT_EQ(RunCollapseCommand(window), CommandOutcome::kRefused);
    EXPECT_EQ(window.events, (Events{"box Warning 16 " + c.message, "status Conversion Aborted"}))
        << "'" << c.input << "' -> '" << c.output << "'";
  }
  EXPECT_EQ(dir.Entries(), before);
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

// A binary drawing's save writes the values its count noted. A rewrite in place that keeps the
// size and puts the modification time back shows in the group code of a noted value, in each
// form of group codes.
// A binary drawing whose last Z value becomes a Y value between the two readings, its size and
// time kept, fails at "Saving File" and leaves nothing behind. |keep_shapes|: through the
// command, which keeps shapes; otherwise through the plain stages.
void ExpectBinaryRewriteCaught(bool keep_shapes) {
  const struct {
    const char* name;
    BinaryCodeWidth width;
    bool escaped;
  } forms[] = {
      {"two-byte codes", BinaryCodeWidth::kTwoBytes, false},
      {"one-byte codes", BinaryCodeWidth::kOneByte, false},
      {"one-byte codes written through the escape", BinaryCodeWidth::kOneByte, true},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    auto drawing = [&](std::int32_t last_code) {
      testing::BinaryDxfWriter writer(form.width);
      writer.String(0, "SECTION").EscapeCodes(form.escaped).String(2, "ENTITIES");
      for (int i = 0; i < 1000; ++i) writer.String(0, "POINT").Double(10, i).Double(30, 5);
      return writer.Double(last_code, 5).String(0, "ENDSEC").Eof().bytes();
    };
    TempDir dir;
    const std::string input = dir / "in.dxf";
    WriteBytes(input, drawing(30));
    auto rewrite = [&](const std::string& status) {
      if (status != "Sorting File") return;
      const auto time = std::filesystem::last_write_time(input);
      const std::string changed = drawing(20);  // the last Z value becomes a Y value
      std::FILE* file = std::fopen(input.c_str(), "r+");
      std::fwrite(changed.data(), 1, changed.size(), file);
      std::fclose(file);
      std::filesystem::last_write_time(input, time);
    };
    Failure failure;
    if (keep_shapes) {
      failure = RunFailing(input, dir / "out.dxf", rewrite);
    } else {
      RecordingWindow window("", "");
      window.on_status = [&](const std::string& status) {
        failure.last_status = status;
        rewrite(status);
      };
      try {
        RunCollapseStages(window, input, dir / "out.dxf");
        ADD_FAILURE() << "the run did not fail";
      } catch (const Exception& e) {
        failure.message = e.Message();
      }
    }
    EXPECT_EQ(failure.message, "File " + input + " changed while it was being collapsed");
    EXPECT_EQ(failure.last_status, "Saving File");
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"in.dxf"}) << "no output, no temporary file";
  }
}

TEST(CollapseCommandTest, ABinaryInputRewrittenBehindItsTimeFailsAndWritesNothing) {
  ExpectBinaryRewriteCaught(false);
}

TEST(CollapseCommandTest, ABinaryInputRewrittenBehindItsTimeFailsWhenShapesAreKept) {
  ExpectBinaryRewriteCaught(true);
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
    // Room for the program to go on, too little for its read buffer. Earlier tests in this
    // process may have left the heap with free room, which the limit would not count: it is
    // taken first (the child ends without giving it back).
    const std::size_t free_in_heap = ::mallinfo2().fordblks;
    for (std::size_t taken = 0; taken < free_in_heap; taken += 1024) {
      void* volatile block = std::malloc(1000);
      static_cast<void>(block);
    }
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
