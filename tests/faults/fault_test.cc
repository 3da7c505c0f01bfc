// Faults of the file system and of other programs, each met through the Collapse command in this
// process and through dxfcollapse in a child. The test runs with the fault library preloaded;
// VANTREL_FAULTS chooses the fault.
#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "binary_dxf_writer.h"
#include "recording_window.h"
#include "test_support.h"
#include "tool_runner.h"

namespace vantrel {
namespace {

using testing::Failure;
using testing::ReadBytes;
using testing::Result;
using testing::RunFailing;
using testing::RunTool;
using testing::TempDir;
using testing::WriteBytes;

class ScopedFaults {
 public:
  explicit ScopedFaults(const std::string& faults) {
    ::setenv("VANTREL_FAULTS", faults.c_str(), 1);
  }
  ~ScopedFaults() { ::unsetenv("VANTREL_FAULTS"); }
};

// Each case runs on a file system with unnamed temporary files and on one without, where the
// output is written under a hidden name first; and again with the call that names the output
// refused, so that each way has its fallback taken: an unnamed file linked through
// /proc/self/fd, a hidden one linked to its name and then removed.
struct FileSystem {
  const char* faults;
  const char* fallback;  // the fault that makes the output take its fallback, if any
};
const FileSystem kFileSystems[] = {
    {"", nullptr},
    {",no-tmpfile", nullptr},
    {",no-empty-path-link", "no-empty-path-link"},
    {",no-tmpfile,no-renameat2", "no-renameat2"},
};

// How often the fault library has failed a call for |directive| in this process.
int FaultCount(const char* directive) {
  auto count = reinterpret_cast<int (*)(const char*)>(::dlsym(RTLD_DEFAULT, "vantrel_fault_count"));
  if (!count) {
    ADD_FAILURE() << "the fault library is not preloaded (LD_PRELOAD=.../libfault_shim.so)";
    return -1;
  }
  return count(directive);
}

// Puts the two file names in place of "{in}" and "{out}".
std::string Substitute(std::string text, const std::string& in, const std::string& out) {
  for (auto [from, to] : {std::pair{"{in}", in}, std::pair{"{out}", out}}) {
    if (std::size_t at = text.find(from); at != std::string::npos) {
      text.replace(at, std::strlen(from), to);
    }
  }
  return text;
}

// A drawing of about 2 MiB (23 bytes a record) with something to collapse on every other line.
constexpr int kRecords = 100000;
constexpr int kRecordSize = 23;

std::string Drawing(char tag) {
  std::string text;
  for (int i = 0; i < kRecords; ++i)
    text += std::string(" 10\r\n") + tag + "1.5\r\n 30\r\n-2.25\r\n";
  return text;
}

std::string Collapsed(char tag, int records = kRecords) {
  std::string text;
  for (int i = 0; i < records; ++i) text += std::string(" 10\r\n") + tag + "1.5\r\n 30\r\n0.0\r\n";
  return text;
}

TEST(FaultTest, FailuresLeaveTheInputAndNoOutput) {
  struct Case {
    const char* name;
    std::string faults;  // "{in}" and "{out}" stand for the two names
    std::string message;
    std::string tool_message;
    std::string last_status;
  };
  const Case cases[] = {
      {"disk full", "write-enospc-after=100000", "Stream write error",
       "{out}: write error: No space left on device", "Saving File"},
      {"disk full after short writes", "short-writes,write-enospc-after=1000000",
       "Stream write error", "{out}: write error: No space left on device", "Saving File"},
      {"read error", "read-eio-after=65536", "Stream read error",
       "{in}: read error: Input/output error", "Opening File"},
      {"input removed after the checks", "remove-before-open={in}", "Cannot open file {in}",
       "{in}: cannot open: No such file or directory", "Opening File"},
      {"output created by another program before the save", "create-before-link={out}",
       "Cannot create file {out}", "{out}: cannot create: File exists", "Saving File"},
      {"input shrinking while read", "truncate-at-read={in}:1150",
       "File {in} changed while it was being collapsed",
       "{in}: changed while it was being collapsed", "Opening File"},
  };
  for (const Case& c : cases) {
    for (const FileSystem& file_system : kFileSystems) {
      SCOPED_TRACE(std::string(c.name) + file_system.faults);
      for (bool through_tool : {false, true}) {
        TempDir dir;
        const std::string in = dir / "in.dxf";
        const std::string out = dir / "out.dxf";
        auto names = [&](const std::string& text) { return Substitute(text, in, out); };
        const std::string original = Drawing('a');
        WriteBytes(in, original);
        ScopedFaults faults(names(c.faults + file_system.faults));
        if (through_tool) {
          Result result = RunTool({in, out});
          EXPECT_EQ(result.status, 3);
          EXPECT_EQ(result.err, "dxfcollapse: " + names(c.tool_message) + "\n");
        } else {
          Failure failure = RunFailing(in, out);
          EXPECT_EQ(failure.message, names(c.message));
          EXPECT_EQ(failure.last_status, c.last_status);
        }
        bool removed = c.faults.starts_with("remove");
        bool intruder = c.faults.starts_with("create");
        EXPECT_EQ(std::filesystem::exists(in), !removed);
        bool cut = c.faults.starts_with("truncate");  // the fault itself cuts the input
        if (!removed && !cut) {
          EXPECT_TRUE(ReadBytes(in) == original) << "the input is never changed";
        }
        if (intruder) {
          EXPECT_EQ(ReadBytes(out), "written by another program\n");
        }
        std::set<std::string> expected;
        if (!removed) expected.insert("in.dxf");
        if (intruder) expected.insert("out.dxf");
        EXPECT_EQ(dir.Entries(), expected) << "no output and no temporary file";
      }
    }
  }
}

TEST(FaultTest, ShortTransfersAndShrinkingInputsStillGiveWholeOutputs) {
  struct Case {
    const char* name;
    std::string faults;
    int records;  // records of the input that the output holds
  };
  const std::string cut = std::to_string(50 * kRecordSize);
  const Case cases[] = {
      {"short writes", "short-writes", kRecords},
      {"short reads", "short-reads", kRecords},
      {"input cut short before the load", "truncate-before-open={in}:" + cut, 50},
  };
  for (const Case& c : cases) {
    for (const FileSystem& file_system : kFileSystems) {
      SCOPED_TRACE(std::string(c.name) + file_system.faults);
      for (bool through_tool : {false, true}) {
        TempDir dir;
        const std::string in = dir / "in.dxf";
        const std::string out = dir / "out.dxf";
        WriteBytes(in, Drawing('b'));
        ScopedFaults scoped(Substitute(c.faults + file_system.faults, in, out));
        if (through_tool) {
          EXPECT_EQ(RunTool({in, out}).status, 0);
        } else {
          int refused_before = file_system.fallback ? FaultCount(file_system.fallback) : 0;
          testing::RecordingWindow window(in, out);
          EXPECT_EQ(RunCollapseCommand(window), CommandOutcome::kFinished);
          if (file_system.fallback) {
            EXPECT_EQ(FaultCount(file_system.fallback), refused_before + 1)
                << "the output was named by its fallback";
          }
        }
        EXPECT_TRUE(ReadBytes(out) == Collapsed('b', c.records))
            << "through the tool: " << through_tool;
        EXPECT_EQ(dir.Entries(), (std::set<std::string>{"in.dxf", "out.dxf"}));
        struct stat st;
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "an ordinary new file's permissions";
      }
    }
  }
}

// The texts a terminal was given for the status line of |drawing|, in order: each rewriting of
// the line, without its start and the erasure of the line's rest.
std::vector<std::string> StatusTexts(const std::string& terminal, const std::string& drawing) {
  std::vector<std::string> texts;
  const std::string start = "\rdxfcollapse: " + drawing + ": ";
  for (std::size_t at = terminal.find(start); at != std::string::npos;) {
    const std::size_t from = at + start.size();
    at = terminal.find(start, from);
    std::string text = terminal.substr(from, at == std::string::npos ? at : at - from);
    text = text.substr(0, text.find("\033[K"));
    texts.push_back(text);
  }
  return texts;
}

// On a terminal the status line shows how much of a slowly read drawing the load and the save
// have read, a few times a second, with the time left once the pace is known; the stage's text
// alone is left on the line before any other message and at the end. Elsewhere (a pipe, -v, -q)
// nothing of it appears.
TEST(FaultTest, TheStatusLineShowsTheBytesReadOfASlowDrawing) {
  TempDir dir;
  const std::string text = Drawing('b') + Drawing('c') + Drawing('d');  // 6.6 MiB: 14 blocks
  testing::BinaryDxfWriter binary(BinaryCodeWidth::kTwoBytes);
  binary.String(0, "SECTION").String(2, "ENTITIES");
  while (binary.bytes().size() < text.size()) {
    binary.String(0, "CIRCLE").String(8, "0").Double(10, 1.5).Double(30, -2.25);
  }
  WriteBytes(dir / "text.dxf", text);
  WriteBytes(dir / "binary.dxf", binary.Eof().bytes());
  // 14 reads of 70 ms: about a second for each reading.
  ScopedFaults slow("slow-reads=70");

  for (const char* name : {"text.dxf", "binary.dxf"}) {
    SCOPED_TRACE(name);
    const std::string in = dir / name;
    const std::string out = dir / (std::string("out-") + name);
    const auto start = std::chrono::steady_clock::now();
    Result run = testing::RunOnTerminal({in, out}, "xterm");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> texts = StatusTexts(run.err, in);
    int bytes_texts = 0;
    bool time_left = false;
    for (const char* stage : {"Opening File", "Saving File"}) {
      SCOPED_TRACE(stage);
      std::vector<int> percentages;
      for (const std::string& shown : texts) {
        const std::string head = std::string(stage) + " (";
        if (!shown.starts_with(head)) continue;
        percentages.push_back(std::atoi(shown.c_str() + head.size()));
        EXPECT_TRUE(shown.ends_with("%)") || shown.ends_with(" s left)")) << shown;
        time_left = time_left || shown.ends_with(" s left)");
      }
      EXPECT_GE(percentages.size(), 2u) << run.err;
      EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end())) << run.err;
      for (int percentage : percentages) EXPECT_LE(percentage, 100);
      bytes_texts += static_cast<int>(percentages.size());
    }
    EXPECT_TRUE(time_left) << run.err;
    EXPECT_LE(bytes_texts, seconds * 4 + 2) << "drawn more than a few times a second";
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Finished");
    EXPECT_TRUE(run.err.ends_with("Finished\033[K\r\n")) << run.err;
    if (name == std::string("text.dxf")) {
      EXPECT_TRUE(ReadBytes(out) == Collapsed('b') + Collapsed('c') + Collapsed('d'));
    } else {
      EXPECT_EQ(ReadBytes(out).size(), ReadBytes(in).size());
    }
  }

  // A failure in the save: the line says only the stage before the message comes.
  const std::string in = dir / "text.dxf";
  const std::string out = dir / "full.dxf";
  {
    ScopedFaults full("slow-reads=70,write-enospc-after=3000000");
    Result run = testing::RunOnTerminal({in, out}, "xterm");
    EXPECT_EQ(run.status, 3);
    const std::vector<std::string> texts = StatusTexts(run.err, in);
    ASSERT_GE(texts.size(), 2u) << run.err;
    EXPECT_TRUE(texts[texts.size() - 2].starts_with("Saving File (")) << run.err;
    EXPECT_TRUE(run.err.ends_with("\rdxfcollapse: " + in + ": Saving File\033[K\r\ndxfcollapse: " +
                                  out + ": write error: No space left on device\r\n"))
        << run.err;
  }

  // Not on a terminal, nor with -v or -q.
  Result piped = RunTool({in, dir / "piped.dxf"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  Result verbose = RunTool({"-v", in, dir / "verbose.dxf"});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(verbose.err, "dxfcollapse: " + in + ": collapsing into " + (dir / "verbose.dxf") +
                             "\ndxfcollapse: " + (dir / "verbose.dxf") + ": written (" +
                             std::to_string(ReadBytes(dir / "verbose.dxf").size()) + " bytes)\n");
  Result quiet = testing::RunOnTerminal({"-q", in, dir / "quiet.dxf"}, "xterm");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST(FaultTest, TheToolNeedsNoMoreMemoryForALargerDrawing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: under an address-space "
                  "limit the tool cannot even start";
#endif
  TempDir dir;
  std::string big;
  for (int i = 0; i < 40; ++i) big += Drawing('c');  // about 90 MiB
  WriteBytes(dir / "in.dxf", big);
  testing::RunOptions options;
  options.address_space_limit = rlim_t{48} << 20;
  Result result = RunTool({dir / "in.dxf", dir / "out.dxf"}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += Collapsed('c');
  EXPECT_TRUE(ReadBytes(dir / "out.dxf") == expected);
}

TEST(FaultTest, TwoRunsRacingForOneOutputLeaveTheWinnersFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "barrier");
  WriteBytes(dir / "a.dxf", Drawing('a'));
  WriteBytes(dir / "b.dxf", Drawing('b'));
  ScopedFaults faults("barrier-before-link=" + (dir / "barrier") + ":2");
  const std::string out = dir / "out.dxf";
  // Both pass their checks and wait for each other before the output gets its name.
  Result a, b;
  std::thread other([&] { b = RunTool({dir / "b.dxf", out}); });
  a = RunTool({dir / "a.dxf", out});
  other.join();

  ASSERT_EQ(std::min(a.status, b.status), 0) << a.err << b.err;
  ASSERT_EQ(std::max(a.status, b.status), 3) << a.err << b.err;
  const Result& loser = a.status == 3 ? a : b;
  EXPECT_EQ(loser.err, "dxfcollapse: " + out + ": cannot create: File exists\n");
  EXPECT_EQ(ReadBytes(out), Collapsed(a.status == 0 ? 'a' : 'b'));
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"a.dxf", "b.dxf", "barrier", "out.dxf"}));
}

TEST(FaultTest, HostileNamesReachTheRightAnswerAndTouchNothingElse) {
  struct Case {
    std::string input;
    std::string output;
    int status;
    std::set<std::string> created;
  };
  const Case cases[] = {
      {" in.dxf", "a.dxf", 1, {}},
      {"in.dxf ", "a.dxf", 1, {}},
      {" blank .dxf", " out .dxf", 0, {" out .dxf"}},
      {"Zeichnung \xc3\xa4\xc3\xb6\xc3\xbc.dxf", "\xe5\x9b\xb3.dxf", 0, {"\xe5\x9b\xb3.dxf"}},
      {"*.dxf", "a.dxf", 1, {}},
      {"?n.dxf", "a.dxf", 1, {}},
      {"in.dxf", "*.dxf", 0, {"*.dxf"}},
      {"in.dxf", "o?t.dxf", 0, {"o?t.dxf"}},
      {"folder", "a.dxf", 1, {}},
      {"dangling.dxf", "a.dxf", 1, {}},
      {"in.dxf", "folder", 1, {}},
      {"in.dxf", "dangling.dxf", 1, {}},
      {"-in.dxf", "-out.dxf", 0, {"-out.dxf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.input + "' -> '" + c.output + "'");
    TempDir dir;
    WriteBytes(dir / "in.dxf", "0\r\n");
    WriteBytes(dir / " blank .dxf", "0\r\n");
    WriteBytes(dir / "Zeichnung \xc3\xa4\xc3\xb6\xc3\xbc.dxf", "0\r\n");
    WriteBytes(dir / "-in.dxf", "0\r\n");
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "nowhere.dxf", dir / "dangling.dxf");
    auto before = dir.Entries();
    testing::RunOptions options = testing::RunOptions::In(dir.path().string());
    Result result = RunTool({"--", c.input, c.output}, options);
    EXPECT_EQ(result.status, c.status) << result.err;
    for (const std::string& name : c.created) {
      before.insert(name);
      EXPECT_EQ(ReadBytes(dir / name), "0\r\n");
    }
    EXPECT_EQ(dir.Entries(), before);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
    EXPECT_EQ(ReadBytes(dir / "in.dxf"), "0\r\n");
  }
}

}  // namespace
}  // namespace vantrel
