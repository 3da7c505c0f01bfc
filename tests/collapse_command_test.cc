/*
 * Runs the collapse command on drawings written into a temporary folder and compares the outcome,
 * the events a recording window noted and the bytes on disk with exact expectations. The window
 * carries the two file names in and the events out, so the order of statuses, repaints and boxes
 * is checked along with their text. A refusal shows its box without disabling the controls. A
 * failure arises inside a stage and is judged by its message and the last status shown. A run that
 * changed a shape still finishes, and its box comes after the controls are back. The warning's
 * wording is also tested directly from hand-built reports.
 */
#include "conversion/collapse_command.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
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
  // The four lines end in CRLF, LF, a lone CR and CRLF. Each ending must count as one line break
  // for the status to say "of 4", and the output must come back with CRLF throughout.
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
  // The exact set of names proves two things: "box out.dxf" was not created, and no temporary file
  // was left beside the output.
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"box.dxf", "in.dxf", "out.dxf"}));
}

// Progress is shown at each thousandth line. Multiples of ten thousand repaint the whole window,
// the other thousands just the status line.
TEST(CollapseCommandTest, ProgressRepaintsTheWindowEveryTenThousandLines) {
  struct Case {
    int lines;
    Events progress;
  };
  // An empty drawing shows no progress at all. With 2500 lines the positions are 0, 1000 and 2000;
  // there is no closing "2500 of 2500".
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
  // 20001 is the smallest count that has a line at index 20000. With 20000 lines the last report
  // would be at 19000 and the third whole repaint would be missing.
  WriteBytes(dir / "in.dxf", Lines(20001));
  RecordingWindow window(dir / "in.dxf", dir / "out.dxf");
  RunCollapseCommand(window);
  Events whole_window;
  // The body looks one event ahead, so the loop stops before the last one. Writing the bound as i
  // + 1 < size also holds for an empty list, where size - 1 would wrap round.
  for (std::size_t i = 0; i + 1 < window.events.size(); ++i) {
    if (window.events[i].starts_with("status Line ")) {
      EXPECT_EQ(window.events[i].ends_with(" of 20001"), true) << window.events[i];
      // A status counts as a whole repaint when the very next event is "repaint window"; this
      // tells 0, 10000 and 20000 from the thousands between them.
      if (window.events[i + 1] == "repaint window") whole_window.push_back(window.events[i]);
    }
  }
  EXPECT_EQ(whole_window, (Events{"status Line 0 of 20001", "status Line 10000 of 20001",
                                  "status Line 20000 of 20001"}));
}

// A drawing of circles in the ENTITIES section, each with its handle, layer, X, Z and extrusion,
// its lines ended by |end|. An MTEXT in the same place stands for an entity that cannot keep its
// shape when its plane is tilted: its glyphs cannot slant.
struct Circle {
  std::string handle;
  std::string layer;
  std::string extrusion;  // the values of 210, 220 and 230: "0.0 0.0 -1.0"
  // The defaults are the values before collapsing. An expected output passes its own: Z "0.0", and
  // X "-3.0" where a mirrored circle was kept.
  std::string x = "3.0";
  std::string z = "5.0";
  std::string type = "CIRCLE";
};
// Each entity takes 20 lines and the section around them 8, so two entities make the 48 lines seen
// in a status below. Inputs and expected outputs both come from here and so differ just in the
// values passed and the line ending.
std::string CircleDrawing(const std::vector<Circle>& circles, const std::string& end = "\n") {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (const Circle& c : circles) {
    std::istringstream extrusion(c.extrusion);
    std::string x, y, z;
    extrusion >> x >> y >> z;
    text += "0\n" + c.type + "\n5\n" + c.handle + "\n8\n" + c.layer + "\n10\n" + c.x +
            "\n20\n4.0\n30\n" + c.z + "\n40\n1.0\n210\n" + x + "\n220\n" + y + "\n230\n" + z + "\n";
  }
  text += "0\nENDSEC\n0\nEOF\n";
  std::string ended;
  // The text is built with plain line feeds and each is swapped for the wanted ending at the
  // close, so no value may contain a line feed itself.
  for (char c : text) ended += c == '\n' ? end : std::string(1, c);
  return ended;
}
constexpr char kMirrored[] = "0.0 0.0 -1.0";
// A unit vector, as 0.36 + 0.64 = 1, that points neither straight up nor straight down: the plane
// is really tilted, not mirrored.
constexpr char kTilted[] = "0.6 0.0 0.8";

// The command keeps shapes: a mirrored circle keeps its plan view (its X in its own coordinate
// system changes sign with the extrusion, where the plain rule would move it), and the run ends
// as any other. A tilted MTEXT cannot be kept: after "Finished" and the controls back, one
// warning box names it.
TEST(CollapseCommandTest, ShapesAreKeptAndAChangedShapeIsNamedInAWarning) {
  TempDir dir;
  // With extrusion 0,0,-1 the entity's own X axis runs against the world's, so X 3.0 is drawn at
  // world X -3. Once the extrusion is 0,0,1 the two axes agree, and -3.0 must be written to stay
  // there.
  WriteBytes(dir / "mirrored.dxf", CircleDrawing({{"A1", "0", kMirrored}}));
  RecordingWindow kept(dir / "mirrored.dxf", dir / "kept.dxf");
  EXPECT_EQ(RunCollapseCommand(kept), CommandOutcome::kFinished);
  // The warning box would be the last event, so finding the final repaint in its place shows that
  // nothing was reported as changed.
  EXPECT_EQ(kept.events.back(), "repaint window") << "no box";
  EXPECT_EQ(ReadBytes(dir / "kept.dxf"),
            CircleDrawing({{"A1", "0", "0.0 0.0 1.0", "-3.0", "0.0"}}, "\r\n"));

  // The mirrored circle comes first and can be kept, so the warning must pass it over and count
  // one entity, not two.
  WriteBytes(dir / "tilted.dxf", CircleDrawing({{"A1", "0", kMirrored},
                                                {"1F", "WALLS", kTilted, "3.0", "5.0", "MTEXT"}}));
  RecordingWindow changed(dir / "tilted.dxf", dir / "changed.dxf");
  EXPECT_EQ(RunCollapseCommand(changed), CommandOutcome::kFinished);
  EXPECT_EQ(changed.events,
            Concat({Controls("disable"),
                    Statuses({"Opening File", "Sorting File", "Line 0 of 48", "Saving File",
                              "Clearing Memory", "Finished"}),
                    Controls("enable"),
                    {"box Warning 48 1 entity could not keep its shape and changed in the plan "
                     "view:\n\nMTEXT, handle 1F, on layer WALLS"}}));
  // The tilted MTEXT gets the plain rule.
  EXPECT_EQ(ReadBytes(dir / "changed.dxf"),
            CircleDrawing({{"A1", "0", "0.0 0.0 1.0", "-3.0", "0.0"},
                           {"1F", "WALLS", "0.0 0.0 1.0", "3.0", "0.0", "MTEXT"}},
                          "\r\n"));
}

// However many entities change, and however far into a large drawing, the warning names the
// first five in drawing order and counts the rest; entities kept are never named.
TEST(CollapseCommandTest, TheWarningNamesTheFirstFiveChangedEntities) {
  std::vector<Circle> circles;
  // Indexes 2, 5, 8 and so on up to 19997 are tilted, which makes 6666. Their handles are 100 + i,
  // so the first five named are 102, 105, 108, 111 and 114.
  for (int i = 0; i < 20000; ++i) {
    const bool tilted = i % 3 == 2;
    circles.push_back({std::to_string(100 + i), tilted ? "T" : "M", tilted ? kTilted : kMirrored,
                       "3.0", "5.0", tilted ? "MTEXT" : "CIRCLE"});
  }
  // This one brings the total to 6667, leaving 6662 after the five named. It stands at the very
  // end, so the count comes out right only if changed entities are still counted long after the
  // list of names is full.
  circles.push_back({"", "LAST", kTilted, "3.0", "5.0", "MTEXT"});
  TempDir dir;
  WriteBytes(dir / "in.dxf", CircleDrawing(circles));
  // Guards the test's own premise: a shorter drawing could fit in fewer blocks and the test would
  // pass without covering entities spread over several reads.
  ASSERT_GT(ReadBytes(dir / "in.dxf").size(), 1u << 20) << "read in several blocks of 512 KiB";
  RecordingWindow window(dir / "in.dxf", dir / "out.dxf");
  EXPECT_EQ(RunCollapseCommand(window), CommandOutcome::kFinished);
  EXPECT_EQ(window.events.back(),
            "box Warning 48 6667 entities could not keep their shapes and changed in the plan "
            "view:\n\nMTEXT, handle 102, on layer T\nMTEXT, handle 105, on layer T\n"
            "MTEXT, handle 108, on layer T\nMTEXT, handle 111, on layer T\n"
            "MTEXT, handle 114, on layer T\nand 6662 more.");
}

// The warning's text from a report: singular and plural, a missing handle or layer, kept
// entities passed over, and the rest counted.
TEST(CollapseCommandTest, TheWarningsText) {
  // Entities are added in drawing order and Settle is called once, after the last Add and before
  // the text is made. The vector is taken by value so that its entities can be moved out.
  auto report = [](std::vector<OffPlaneEntity> entities) {
    CollapseReport r;
    for (OffPlaneEntity& entity : entities) r.Add(std::move(entity));
    r.Settle();
    return r;
  };
  auto entity = [](const char* type, const char* handle, const char* layer, bool kept) {
    OffPlaneEntity e;
    e.type = type;
    e.handle = handle;
    e.layer = layer;
    e.kept = kept;
    return e;
  };
  // Kept entities alone give an empty text. In the last case seven entities hold one kept, handle
  // 3. It uses up none of the five places, so 1, 2, 4, 5 and 6 are named and 7 becomes the "1
  // more".
  const struct {
    CollapseReport report;
    std::string text;
  } cases[] = {
      {report({}), ""},
      {report({entity("ARC", "A", "0", true)}), ""},
      {report({entity("ARC", "A", "0", true), entity("HATCH", "1F", "WALLS", false)}),
       "1 entity could not keep its shape and changed in the plan view:\n\n"
       "HATCH, handle 1F, on layer WALLS"},
      {report({entity("MTEXT", "", "NOTES", false), entity("TEXT", "2A", "", false),
               entity("DIMENSION", "3", "DIM", false)}),
       "3 entities could not keep their shapes and changed in the plan view:\n\n"
       "MTEXT on layer NOTES\nTEXT, handle 2A\nDIMENSION, handle 3, on layer DIM"},
      {report({entity("C", "1", "0", false), entity("C", "2", "0", false),
               entity("C", "3", "0", true), entity("C", "4", "0", false),
               entity("C", "5", "0", false), entity("C", "6", "0", false),
               entity("C", "7", "0", false)}),
       "6 entities could not keep their shapes and changed in the plan view:\n\n"
       "C, handle 1, on layer 0\nC, handle 2, on layer 0\nC, handle 4, on layer 0\n"
       "C, handle 5, on layer 0\nC, handle 6, on layer 0\nand 1 more."},
  };
  for (const auto& c : cases) EXPECT_EQ(ShapesChangedText(c.report), c.text);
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
  // Several cases fit two refusals and so fix the order of the checks. Two empty names are also
  // equal, yet the missing name is reported. Part.DXF and part.dxf do not exist, yet they are
  // called the same. A missing input with an existing output is reported as missing. A single
  // blank is not an empty name and goes on to the existence test, and "./in.dxf" differs as text
  // from "in.dxf", so it is refused as an existing file.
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
  // The pair É (c3 89) and é (c3 a9) differs in case outside ASCII, so the cases run under a UTF-8
  // locale. The setting belongs to the whole process and is put back after the loop, or later
  // tests would inherit it.
  std::setlocale(LC_ALL, "C.UTF-8");
  const auto before = dir.Entries();
  for (const Case& c : cases) {
    RecordingWindow window(c.input, c.output);
    EXPECT_EQ(RunCollapseCommand(window), CommandOutcome::kRefused);
    // The list must match in full: one box, one status, and no event for disabling or enabling
    // controls.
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
  // Seven lines, the last a code 30 at index 6. Its value would be at index 7, the number in the
  // expected message.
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
  // The last status shows how far each run came. A folder as output passes the check for an
  // existing file and fails only at saving. The binary drawing fails while being read: its opening
  // mark takes 22 bytes, a two-byte code and "SECTION" with its zero byte take 10, the next code
  // 2, so the unended value starts at byte 34.
  const Case cases[] = {
      {dir / "in.dxf", dir / "folder.dxf", "Cannot create file " + (dir / "folder.dxf"),
       "Saving File"},
      {dir / "seven.dxf", dir / "out.dxf", "List index out of bounds (7)", "Line 0 of 7"},
      {dir / "binary.dxf", dir / "out.dxf",
       "Damaged binary DXF file " + (dir / "binary.dxf") + " at byte 34", "Opening File"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Taken anew for each case, so a file left behind is blamed on the case that left it.
    const auto before = dir.Entries();
    Failure failure = RunFailing(c.input, c.output);
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(failure.last_status, c.last_status);
    EXPECT_EQ(dir.Entries(), before) << "no output and no temporary file";
  }
}

}  // namespace
}  // namespace vantrel
