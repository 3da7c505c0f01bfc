// dxfcollapse as a user runs it: a real process, real files, its exit status and its words.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "binary_dxf_writer.h"
#include "test_support.h"
#include "tool_runner.h"

namespace vantrel {
namespace {

using testing::DataFile;
using testing::ReadBytes;
using testing::Result;
using testing::RunOptions;
using testing::RunTool;
using testing::TempDir;
using testing::WriteBytes;

// The corpus's .collapsed files are the plain rule's outputs. --plain gives them byte for byte;
// so does the default, which keeps shapes, wherever a drawing has no mirrored entity.
TEST(DxfcollapseTest, CollapsesRealDrawingsByteForByte) {
  const struct {
    const char* drawing;
    bool mirrored;  // holds entities with extrusion 0,0,-1, which the default keeps
    int status;     // of the default: 4 when some of them cannot be kept (MTEXT)
  } drawings[] = {{"assimp__lineTest", false, 0},
                  {"bjnortier-dxf__threeDFaces", false, 0},
                  {"ezdxf__AC1003_LINE_Example", false, 0},
                  {"ezdxf__Minimal_DXF_AC1009", false, 0},
                  {"ezdxf__R12_with_trash_beyond_EOF", false, 0},
                  {"ezdxf__text_negative_extrusion", true, 4},
                  {"ezdxf__bin_dxf_r12", false, 0},
                  {"ezdxf__bin_dxf_r13", false, 0},
                  {"ezdxf__bin_dxf_r14", false, 0},
                  {"ezdxf__bin_dxf_r2000", false, 0}};
  TempDir dir;
  for (const auto& [drawing, mirrored, status] : drawings) {
    SCOPED_TRACE(drawing);
    std::string input = DataFile(std::string("corpus/") + drawing + ".dxf");
    std::string expected = ReadBytes(DataFile(std::string("corpus/") + drawing + ".collapsed"));
    std::string original = ReadBytes(input);
    std::string plain = dir / (std::string(drawing) + ".dxf");
    Result result = RunTool({"--plain", input, plain});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(ReadBytes(plain), expected);

    std::string kept = dir / (std::string(drawing) + ".kept.dxf");
    Result by_default = RunTool({input, kept});
    EXPECT_EQ(by_default.status, status);
    EXPECT_EQ(by_default.out + by_default.err == "", status == 0) << by_default.err;
    EXPECT_EQ(ReadBytes(kept) == expected, !mirrored);
    EXPECT_EQ(ReadBytes(input), original);
  }
}

// dxfcollapse keeps shapes by default, exactly as --keep-shapes keeps them, and ends with status
// 4 when some entity could not keep its shape; --plain gives the plain rule byte for byte, as the
// independent reference writes it, with status 0. Of the two options the last one given counts.
TEST(DxfcollapseTest, ShapesKeptByDefaultThePlainRuleOnRequest) {
  const struct {
    const char* drawing;
    int status;  // of the default
  } drawings[] = {{"shapes/mirrored_arc.dxf", 0},
                  {"shapes/texts.dxf", 0},
                  {"shapes/binary/hatches.dxf", 0},
                  {"shapes/tilted.dxf", 0},
                  {"shapes/binary/tilted.dxf", 0}};
  TempDir dir;
  int number = 0;
  for (const auto& [drawing, status] : drawings) {
    SCOPED_TRACE(drawing);
    const std::string input = DataFile(drawing);
    const std::string name = dir / std::to_string(++number);
    auto collapse = [&](std::vector<std::string> options, const std::string& output) {
      options.push_back(input);
      options.push_back(name + output);
      Result result = RunTool(options);
      EXPECT_TRUE(std::filesystem::exists(testing::PathOf(name + output))) << result.err;
      return std::pair(result, ReadBytes(name + output));
    };
    const auto [by_default, kept] = collapse({}, "-default.dxf");
    EXPECT_EQ(by_default.status, status) << by_default.err;
    EXPECT_EQ(by_default.err.empty(), status == 0) << by_default.err;
    const auto [keeping, kept_too] = collapse({"--keep-shapes"}, "-keep.dxf");
    EXPECT_EQ(keeping.status, status);
    EXPECT_TRUE(kept_too == kept);

    const auto [plain, plain_bytes] = collapse({"--plain"}, "-plain.dxf");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    const std::string reference = name + "-reference.dxf";
    ASSERT_EQ(std::system(("python3 '" + DataFile("../tools/reference_collapse.py") + "' '" +
                           input + "' '" + reference + "'")
                              .c_str()),
              0);
    EXPECT_TRUE(plain_bytes == ReadBytes(reference));
    EXPECT_FALSE(plain_bytes == kept) << "every drawing here has a mirrored entity";

    // The last one counts, abbreviated too.
    const auto [plain_last, plain_last_bytes] = collapse({"--keep-shapes", "--plain"}, "-kp.dxf");
    EXPECT_EQ(plain_last.status, 0);
    EXPECT_TRUE(plain_last_bytes == plain_bytes);
    const auto [keep_last, keep_last_bytes] = collapse({"--pl", "--keep"}, "-pk.dxf");
    EXPECT_EQ(keep_last.status, status);
    EXPECT_TRUE(keep_last_bytes == kept);
  }
}

// A binary drawing of one-byte group codes may write small codes through the escape, 255 and
// the code in two bytes: it collapses and is reported in its own form, only the replaced values'
// bytes changed.
TEST(DxfcollapseTest, BinaryDrawingWithEscapedGroupCodes) {
  auto drawing = [](bool collapsed) {
    testing::BinaryDxfWriter writer(BinaryCodeWidth::kOneByte);
    writer.String(0, "SECTION").EscapeCodes().String(2, "ENTITIES");
    writer.String(0, "CIRCLE").String(5, "C1").String(8, "0").Double(10, 1).Double(20, 2);
    writer.Double(30, collapsed ? 0.0 : 3.0).Double(39, collapsed ? 0.0 : 0.5).Double(40, 1);
    writer.Double(210, 0).Double(220, 0).Double(230, collapsed ? 1.0 : -1.0);
    return writer.String(0, "ENDSEC").Eof().bytes();
  };
  TempDir dir;
  WriteBytes(dir / "in.dxf", drawing(false));
  Result plain = RunTool({"--plain", dir / "in.dxf", dir / "plain.dxf"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out + plain.err, "");
  EXPECT_TRUE(ReadBytes(dir / "plain.dxf") == drawing(true));

  Result reported = RunTool({"--plain", "--report", dir / "in.dxf", dir / "reported.dxf"});
  EXPECT_EQ(reported.status, 0) << reported.err;
  for (const char* line : {"  Z coordinates (30-37): 1 rewritten, 1 changed\n",
                           "  thicknesses (39): 1 rewritten, 1 changed\n",
                           "  extrusions (210, 220, 230): 3 rewritten, 1 changed\n",
                           "    CIRCLE handle C1 layer 0: extrusion 0,0,-1, mirrored"}) {
    EXPECT_NE(reported.err.find(line), std::string::npos) << line << reported.err;
  }
  EXPECT_TRUE(ReadBytes(dir / "reported.dxf") == drawing(true));
}

TEST(DxfcollapseTest, VerboseAndQuiet) {
  TempDir dir;
  const std::string in = dir / "in.dxf";
  WriteBytes(in, " 30\r\n1\r\n");
  Result verbose = RunTool({"-v", in, dir / "a.dxf"});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(verbose.err, "dxfcollapse: " + in + ": collapsing into " + (dir / "a.dxf") +
                             "\ndxfcollapse: " + (dir / "a.dxf") + ": written (10 bytes)\n");
  Result quiet = RunTool({"--quiet", in, dir / "b.dxf"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out + quiet.err, "");
  Result quiet_refusal = RunTool({"-q", in, dir / "b.dxf"});
  EXPECT_EQ(quiet_refusal.status, 1);
  EXPECT_EQ(quiet_refusal.err, "dxfcollapse: " + (dir / "b.dxf") + ": exists; not overwritten\n");
}

TEST(DxfcollapseTest, RefusalsAndFailuresNameTheFileAndTheReason) {
  TempDir dir;
  const std::string in = dir / "in.dxf";
  WriteBytes(in, "0\r\n");
  std::filesystem::create_symlink(in, dir / "symlink.dxf");
  std::filesystem::create_hard_link(in, dir / "hardlink.dxf");
  std::filesystem::create_directory(dir / "folder");
  WriteBytes(dir / "seven.dxf", "0\r\nA\r\n8\r\n0\r\n0\r\nB\r\n 30\r\n");
  // A binary drawing whose second value lacks its ending zero byte.
  WriteBytes(dir / "damaged.dxf",
             std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\2\0HEADER", 40));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // after "dxfcollapse: "
  };
  const Case cases[] = {
      {{"", dir / "out.dxf"}, 1, "empty input file name; nothing collapsed"},
      {{in, ""}, 1, in + ": empty output file name; nothing collapsed"},
      {{in, in}, 1, in + ": names both the input and the output; not collapsed"},
      {{in, dir / "./in.dxf"},
       1,
       (dir / "./in.dxf") + ": is the input file " + in + " under another name; not overwritten"},
      {{in, dir / "symlink.dxf"},
       1,
       (dir / "symlink.dxf") + ": is the input file " + in +
           " under another name; not overwritten"},
      {{dir / "symlink.dxf", dir / "hardlink.dxf"},
       1,
       (dir / "hardlink.dxf") + ": is the input file " + (dir / "symlink.dxf") +
           " under another name; not overwritten"},
      {{dir / "none.dxf", dir / "out.dxf"},
       1,
       (dir / "none.dxf") + ": No such file or directory; not collapsed"},
      {{dir / "folder", dir / "out.dxf"}, 1, (dir / "folder") + ": Is a directory; not collapsed"},
      {{in, dir / "folder"}, 1, (dir / "folder") + ": exists; not overwritten"},
      {{in, dir / "in.dxf.copy"}, 0, ""},
      {{in, dir / "in.dxf.copy"}, 1, (dir / "in.dxf.copy") + ": exists; not overwritten"},
      // Names that differ only in case are two files here.
      {{in, dir / "IN.DXF"}, 0, ""},
      {{in, dir / "no/out.dxf"},
       3,
       (dir / "no/out.dxf") + ": cannot create: No such file or directory"},
      {{dir / "seven.dxf", dir / "out.dxf"},
       3,
       (dir / "seven.dxf") + ": ends with a group code that has no value line"},
      {{dir / "damaged.dxf", dir / "out.dxf"},
       3,
       (dir / "damaged.dxf") + ": damaged binary DXF file at byte 34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " -> " + c.args[1]);
    Result result = RunTool(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err.empty() ? "" : "dxfcollapse: " + c.err + "\n");
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.dxf"));
  EXPECT_EQ(ReadBytes(dir / "IN.DXF"), "0\r\n");
  EXPECT_EQ(ReadBytes(in), "0\r\n");
}

TEST(DxfcollapseTest, OptionsAsGnuToolsTakeThem) {
  TempDir dir;
  WriteBytes(dir / "-in.dxf", "0\r\n");
  WriteBytes(dir / "in.dxf", "0\r\n");
  // The tool words every problem itself, starting with its own name, whatever the path it was
  // started by.
  struct WrongArguments {
    std::vector<std::string> args;
    std::string problem;
  };
  for (const WrongArguments& c : std::vector<WrongArguments>{
           {{}, "expected an input and an output file name"},
           {{"one.dxf"}, "expected an input and an output file name"},
           {{"a", "b", "c"}, "expected an input and an output file name"},
           {{"--frobnicate", "a", "b"}, "unrecognized option '--frobnicate'"},
           {{"--frob=x", "a", "b"}, "unrecognized option '--frob'"},
           {{"-x", "a", "b"}, "invalid option -- 'x'"},
           {{"-qx", "a", "b"}, "invalid option -- 'x'"},
           {{"--ver"}, "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
           {{"--ba=x", "a", "b"}, "option '--batch' doesn't allow an argument"},
           {{"--version=2"}, "option '--version' doesn't allow an argument"},
           {{"--batch"}, "--batch needs at least one file name"}}) {
    Result result = RunTool(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with("dxfcollapse: " + c.problem + "\nUsage: dxfcollapse"))
        << result.err;
    EXPECT_TRUE(result.err.ends_with("Try 'dxfcollapse --help' for more information.\n"));
  }

  Result help = RunTool({"--he"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: dxfcollapse [OPTION]... INPUT OUTPUT\n"));
  for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "}) {
    EXPECT_NE(help.out.find(status), std::string::npos) << "exit status" << status;
  }
  EXPECT_TRUE(help.out.ends_with("\nReport bugs to the Vantrel issue tracker.\n"));

  Result version = RunTool({"--vers"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "dxfcollapse (Vantrel Program) " VANTREL_VERSION
                         "\n"
                         "Copyright (C) 2026 the Vantrel developers.\n"
                         "License MIT: <https://opensource.org/licenses/MIT>.\n"
                         "This is free software: you are free to change and redistribute it.\n"
                         "There is NO WARRANTY, to the extent permitted by law.\n");

  // Combined short options, an abbreviated long one, and options after the names.
  Result combined = RunTool({"-qb", dir / "in.dxf", "--verb"});
  EXPECT_EQ(combined.status, 0) << combined.err;
  EXPECT_NE(combined.err.find(": written (3 bytes)\n"), std::string::npos) << combined.err;
  EXPECT_EQ(ReadBytes(dir / "in Collapsed.dxf"), "0\r\n");

  // After "--" a name may start with a dash.
  Result dashed = RunTool({"--", "-in.dxf", "-out.dxf"}, RunOptions::In(dir.path().string()));
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_EQ(ReadBytes(dir / "-out.dxf"), "0\r\n");
}

TEST(DxfcollapseTest, BatchGoesOnSkipsCollapsedNamesAndSums) {
  TempDir dir;
  WriteBytes(dir / "one.dxf", " 39\r\n4\r\n");
  WriteBytes(dir / "two.old.DXF", "210\r\n1\r\n");
  WriteBytes(dir / "three.dxf", "0\r\n");
  WriteBytes(dir / "three Collapsed.dxf", "there already");
  WriteBytes(dir / "noext", "230\r\n0\r\n");
  Result result = RunTool({"--batch", dir / "one.dxf", dir / "three.dxf", dir / "missing.dxf",
                           dir / "three Collapsed.dxf", dir / "two.old.DXF", dir / "noext"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReadBytes(dir / "one Collapsed.dxf"), " 39\r\n0.0\r\n");
  EXPECT_EQ(ReadBytes(dir / "two.old Collapsed.dxf"), "210\r\n0.0\r\n");
  EXPECT_EQ(ReadBytes(dir / "noext Collapsed.dxf"), "230\r\n1.0\r\n");
  EXPECT_EQ(ReadBytes(dir / "three Collapsed.dxf"), "there already");
  EXPECT_FALSE(std::filesystem::exists(dir / "three Collapsed Collapsed.dxf"));
  EXPECT_EQ(result.err, "dxfcollapse: " + (dir / "three Collapsed.dxf") +
                            ": exists; not overwritten\n" + "dxfcollapse: " +
                            (dir / "missing.dxf") + ": No such file or directory; not collapsed\n" +
                            "dxfcollapse: " + (dir / "three Collapsed.dxf") +
                            ": already a collapsed drawing's name; skipped\n" +
                            "dxfcollapse: 3 collapsed, 2 refused, 0 failed, 1 skipped\n");

  WriteBytes(dir / "bad.dxf", " 30\r\n");
  Result failed = RunTool({"-b", dir / "bad.dxf", dir / "missing.dxf"});
  EXPECT_EQ(failed.status, 3);
  EXPECT_TRUE(failed.err.ends_with("dxfcollapse: 0 collapsed, 1 refused, 1 failed\n"))
      << failed.err;
  Result quiet = RunTool({"-qb", dir / "one Collapsed.dxf"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "") << "a skip and the summary are not errors";
}

TEST(DxfcollapseTest, KeepShapesAndTheReport) {
  TempDir dir;
  const std::string mirrored = DataFile("shapes/mirrored_arc.dxf");
  // An MTEXT in a tilted plane cannot keep its shape: its glyphs cannot slant.
  const std::string tilted = dir / "tilted-text.dxf";
  WriteBytes(tilted,
             "0\nSECTION\n2\nENTITIES\n0\nMTEXT\n5\n2B\n8\n0\n10\n1\n20\n1\n40\n1\n1\nHi\n"
             "210\n0.6\n220\n0\n230\n0.8\n0\nENDSEC\n0\nEOF\n");

  // A mirrored arc is kept; the report names it, and its JSON lists it.
  Result kept =
      RunTool({"--keep-shapes", "--report=" + (dir / "r.json"), mirrored, dir / "kept.dxf"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.err.find("dxfcollapse: " + mirrored + ": report (shapes kept)\n"),
            std::string::npos)
      << kept.err;
  EXPECT_NE(kept.err.find(", mirrored; kept\n"), std::string::npos) << kept.err;
  std::string json = ReadBytes(dir / "r.json");
  EXPECT_NE(json.find("\"class\": \"mirrored\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"kept\": true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"exit_status\": 0"), std::string::npos) << json;

  // The report leaves the output as the run without it writes it.
  EXPECT_EQ(RunTool({"-q", "--plain", mirrored, dir / "plain.dxf"}).status, 0);
  Result reported = RunTool({"--plain", "--report", mirrored, dir / "reported.dxf"});
  EXPECT_EQ(reported.status, 0);
  EXPECT_NE(reported.err.find("under the plain rule"), std::string::npos) << reported.err;
  EXPECT_EQ(ReadBytes(dir / "reported.dxf"), ReadBytes(dir / "plain.dxf"));
  EXPECT_NE(ReadBytes(dir / "kept.dxf"), ReadBytes(dir / "plain.dxf"));

  // An entity that cannot keep its shape: collapsed all the same, with status 4.
  Result changed = RunTool({tilted, dir / "tilted.dxf"});
  EXPECT_EQ(changed.status, 4);
  EXPECT_NE(changed.err.find("1 entity could not keep its shape; --report lists them"),
            std::string::npos)
      << changed.err;
  EXPECT_TRUE(std::filesystem::exists(testing::PathOf(dir / "tilted.dxf")));

  // A report file that exists is refused before anything is collapsed.
  Result taken = RunTool({"--report=" + (dir / "r.json"), mirrored, dir / "never.dxf"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.err, "dxfcollapse: " + (dir / "r.json") + ": exists; not overwritten\n");
  EXPECT_FALSE(std::filesystem::exists(testing::PathOf(dir / "never.dxf")));
  // So is one that cannot be made, or that names a drawing of the run: alone or in a batch,
  // nothing is collapsed.
  WriteBytes(dir / "m.dxf", ReadBytes(mirrored));
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } refusals[] = {
      {{"--report=" + (dir / "none/r.json"), mirrored, dir / "never.dxf"},
       "dxfcollapse: " + (dir / "none/r.json") +
           ": cannot create: No such file or directory; not collapsed\n"},
      {{"-b", "--report=" + (dir / "none/r.json"), dir / "m.dxf"},
       "dxfcollapse: " + (dir / "none/r.json") +
           ": cannot create: No such file or directory; not collapsed\n"},
      {{"--report=" + (dir / "m.dxf"), dir / "m.dxf", dir / "never.dxf"},
       "dxfcollapse: " + (dir / "m.dxf") + ": names a drawing of this run; not collapsed\n"},
      {{"--report=" + (dir / "never.dxf"), dir / "m.dxf", dir / "never.dxf"},
       "dxfcollapse: " + (dir / "never.dxf") + ": names a drawing of this run; not collapsed\n"},
      {{"-b", "--report=" + (dir / "m Collapsed.dxf"), dir / "m.dxf"},
       "dxfcollapse: " + (dir / "m Collapsed.dxf") +
           ": names a drawing of this run; not collapsed\n"},
  };
  for (const auto& refusal : refusals) {
    Result refused = RunTool(refusal.arguments);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(refused.err, refusal.err);
    EXPECT_FALSE(std::filesystem::exists(testing::PathOf(dir / "never.dxf")));
    EXPECT_FALSE(std::filesystem::exists(testing::PathOf(dir / "m Collapsed.dxf")));
  }

  // A binary drawing is kept in its own form.
  Result binary = RunTool({"--keep-shapes", "--report", DataFile("shapes/binary/mirrored_arc.dxf"),
                           dir / "binary.dxf"});
  EXPECT_EQ(binary.status, 0) << binary.err;
  EXPECT_NE(binary.err.find(", mirrored; kept\n"), std::string::npos) << binary.err;
  EXPECT_TRUE(ReadBytes(dir / "binary.dxf").starts_with("AutoCAD Binary DXF"));

  // In a batch a refusal outranks changed shapes.
  WriteBytes(dir / "t.dxf", ReadBytes(tilted));
  Result batch = RunTool({"-b", dir / "t.dxf", dir / "missing.dxf"});
  EXPECT_EQ(batch.status, 1) << batch.err;
  EXPECT_TRUE(std::filesystem::exists(testing::PathOf(dir / "t Collapsed.dxf")));
}

// A drawing with one LWPOLYLINE of |vertices| vertices drawn with extrusion 0,0,-1, every
// vertex at X 100 + i / 1000.
std::string MirroredPolyline(int vertices) {
  std::string dxf =
      "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n  0\r\nENDSEC\r\n"
      "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLWPOLYLINE\r\n  5\r\nA1\r\n  8\r\n0\r\n"
      "100\r\nAcDbPolyline\r\n 90\r\n" +
      std::to_string(vertices) + "\r\n 70\r\n0\r\n 38\r\n2.5\r\n";
  for (int i = 0; i < vertices; ++i) {
    dxf += " 10\r\n" + std::to_string(100 + i / 1000) + "." +
           std::to_string(1000 + i % 1000).substr(1) + "\r\n 20\r\n" + std::to_string(i % 977) +
           ".25\r\n";
    if (i % 10 == 0) dxf += " 42\r\n0.25\r\n";
  }
  return dxf + "210\r\n0.0\r\n220\r\n0.0\r\n230\r\n-1.0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

// A drawing with one solid HATCH of |paths| square polyline paths drawn with extrusion 0,0,-1,
// every path's first corner at X 0.125 + 10 (i % 200).
std::string MirroredHatch(int paths) {
  std::string dxf =
      "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nHATCH\r\n  5\r\nB1\r\n  8\r\n0\r\n"
      "100\r\nAcDbHatch\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n 30\r\n3.0\r\n210\r\n0.0\r\n220\r\n0.0\r\n"
      "230\r\n-1.0\r\n  2\r\nSOLID\r\n 70\r\n1\r\n 71\r\n0\r\n 91\r\n" +
      std::to_string(paths) + "\r\n";
  for (int i = 0; i < paths; ++i) {
    dxf += " 92\r\n2\r\n 72\r\n0\r\n 73\r\n1\r\n 93\r\n4\r\n";
    for (int corner = 0; corner < 4; ++corner) {
      dxf += " 10\r\n" + std::to_string(i % 200 * 10 + (corner == 1 || corner == 2) * 5) +
             ".125\r\n 20\r\n" + std::to_string(i / 200 * 10 + (corner >= 2) * 5) + ".5\r\n";
    }
    dxf += " 97\r\n0\r\n";
  }
  return dxf + " 75\r\n0\r\n 76\r\n1\r\n 98\r\n0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

TEST(DxfcollapseTest, LargeMirroredEntitiesStayWithinTheMemoryTarget) {
  TempDir dir;
  struct Case {
    const char* what;
    int vertices;  // of an LWPOLYLINE; negative: the paths of a HATCH
    bool tilted = false;
    bool no_scratch = false;  // the system gives no scratch file
    int status = 0;           // kept (0), or too large to hold (4)
  };
  const Case cases[] = {
      {"held", 130000},
      {"held", -40000},
      {"in a scratch file", 400000},
      {"in a scratch file", -250000},
      // A tilted one is projected only where it can be held whole.
      {"tilted", 400000, true, false, 4},
      {"without a scratch file", 400000, false, true, 4},
  };
  for (const Case& c : cases) {
    const bool hatch = c.vertices < 0;
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.vertices));
    const std::string name =
        std::to_string(c.vertices) + (c.tilted ? "t" : "") + (c.no_scratch ? "n" : "") + ".dxf";
    const std::string input = dir / ("in" + name);
    const std::string output = dir / ("out" + name);
    std::string dxf = hatch ? MirroredHatch(-c.vertices) : MirroredPolyline(c.vertices);
    if (c.tilted) {
      const std::string mirrored = "220\r\n0.0\r\n230\r\n-1.0\r\n";
      dxf.replace(dxf.find(mirrored), mirrored.size(), "220\r\n0.6\r\n230\r\n0.8\r\n");
    }
    WriteBytes(input, dxf);
    Result result =
        RunTool({"--report", input, output},
                RunOptions::TemporaryFolder(c.no_scratch ? dir / "no such folder" : ""));
    EXPECT_EQ(result.status, c.status) << result.err;
    const std::string written = ReadBytes(output);
    if (hatch) {
      EXPECT_NE(written.find(" 93\r\n4\r\n 10\r\n-0.125\r\n 20\r\n0.5\r\n"), std::string::npos);
      EXPECT_NE(written.find(" 10\r\n-1990.125\r\n 20\r\n1995.5\r\n 97\r\n"), std::string::npos);
      EXPECT_EQ(written.find(" 10\r\n1995.125\r\n"), std::string::npos);
    } else if (c.status == 0) {
      // Every X and bulge rewritten, from the first vertex to the last.
      EXPECT_NE(written.find(" 10\r\n-100.000\r\n"), std::string::npos);
      EXPECT_NE(
          written.find(" 10\r\n-" + std::to_string(100 + (c.vertices - 1) / 1000) + ".999\r\n"),
          std::string::npos);
      EXPECT_EQ(written.find(" 10\r\n100.000\r\n"), std::string::npos);
      EXPECT_EQ(written.find(" 42\r\n0.25\r\n"), std::string::npos);
      EXPECT_NE(written.find(" 42\r\n-0.25\r\n"), std::string::npos);
      EXPECT_EQ(written.size(), dxf.size() + c.vertices + c.vertices / 10 - 1);
    } else {
      EXPECT_NE(result.err.find("; not kept: too large to hold\n"), std::string::npos)
          << result.err;
      EXPECT_NE(written.find(" 10\r\n100.000\r\n"), std::string::npos);  // the plain rule
    }
#if !defined(__SANITIZE_ADDRESS__)
    // 64 MiB and 2 % of the file.
    EXPECT_LT(result.peak_kib, (64 << 10) + static_cast<long>(dxf.size() / 50 / 1024));
#endif
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
}

TEST(DxfcollapseTest, AMirroredRecordOfLongLinesStaysWithinTheMemoryTarget) {
  // A mirrored circle held whole whose extended data is three lines of 10 MiB: nearly all of it
  // goes out as it came, in one run of the lines as held.
  TempDir dir;
  const std::string line(std::size_t{10} << 20, 'x');
  std::string dxf =
      "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nCIRCLE\r\n  5\r\nC1\r\n  8\r\n0\r\n"
      "100\r\nAcDbCircle\r\n 10\r\n12.5\r\n 20\r\n3.0\r\n 30\r\n0.0\r\n 40\r\n2.0\r\n"
      "210\r\n0.0\r\n220\r\n0.0\r\n230\r\n-1.0\r\n1001\r\nVANTREL\r\n";
  for (int i = 0; i < 3; ++i) dxf += "1000\r\n" + line + "\r\n";
  dxf += "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
  WriteBytes(dir / "in.dxf", dxf);
  Result result = RunTool({dir / "in.dxf", dir / "out.dxf"});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string written = ReadBytes(dir / "out.dxf");
  EXPECT_NE(written.find(" 10\r\n-12.5\r\n"), std::string::npos);
  EXPECT_EQ(written.size(), dxf.size());  // X's minus added, the extrusion's taken
  EXPECT_NE(written.find("1000\r\n" + line + "\r\n  0\r\nENDSEC"), std::string::npos);
#if !defined(__SANITIZE_ADDRESS__)
  // 64 MiB and 2 % of the file.
  EXPECT_LT(result.peak_kib, (64 << 10) + static_cast<long>(dxf.size() / 50 / 1024));
#endif
}

TEST(DxfcollapseTest, FileSystemFailuresGiveTheSystemsReasonAndLeaveNothingBehind) {
  TempDir dir;
  std::string big(1 << 20, 'x');
  WriteBytes(dir / "in.dxf", big);
  testing::MakeUnreadableFileAndUnwritableFolder(dir);
  const auto before = dir.Entries();

  Result full = RunTool({dir / "in.dxf", dir / "out.dxf"}, RunOptions::FileSizeLimit(65536));
  EXPECT_EQ(full.status, 3);
  EXPECT_EQ(full.err, "dxfcollapse: " + (dir / "out.dxf") + ": write error: File too large\n");

  Result unreadable = RunTool({dir / "secret.dxf", dir / "out.dxf"}, RunOptions::Unprivileged());
  Result unwritable = RunTool({dir / "in.dxf", dir / "locked/out.dxf"}, RunOptions::Unprivileged());
  if (unreadable.status == 125) GTEST_SKIP() << "cannot drop root's privileges here";
  EXPECT_EQ(unreadable.status, 3);
  EXPECT_EQ(unreadable.err,
            "dxfcollapse: " + (dir / "secret.dxf") + ": cannot open: Permission denied\n");
  EXPECT_EQ(unwritable.status, 3);
  EXPECT_EQ(unwritable.err,
            "dxfcollapse: " + (dir / "locked/out.dxf") + ": cannot create: Permission denied\n");

  EXPECT_EQ(dir.Entries(), before);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
  EXPECT_EQ(ReadBytes(dir / "in.dxf"), big);
}

// Writes |text| into the FIFO |name|: opens it at once (as soon as a reader has it open) or
// after |delay|, and writes after |delay|. Gives up after five seconds without a reader.
std::thread FifoWriter(const std::string& name, std::string text, std::chrono::milliseconds delay,
                       bool open_late) {
  return std::thread([=] {
    if (open_late) std::this_thread::sleep_for(delay);
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 500; ++tries) {
      fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    if (!open_late) std::this_thread::sleep_for(delay);
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ADD_FAILURE() << "write to the FIFO";
    }
    ::close(fd);
  });
}

TEST(DxfcollapseTest, PipesAndDevicesAreReadToTheirEnd) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    milliseconds delay;
    bool open_late;
  };
  // A writer that opens its end after the tool, and one that holds its end open for longer
  // than the tool waits for a writer before it writes.
  for (const Case& c : {Case{"writer comes late", milliseconds(300), true},
                        Case{"writer slow to write", milliseconds(2500), false}}) {
    SCOPED_TRACE(c.name);
    std::string output = dir / (std::string(c.name) + ".dxf");
    std::thread writer = FifoWriter(fifo, " 30\r\n7\r\n", c.delay, c.open_late);
    Result result = RunTool({fifo, output});
    writer.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(output), " 30\r\n0.0\r\n");
  }

  // Nobody writes: a failure, not an empty drawing called finished, and no hang.
  auto start = std::chrono::steady_clock::now();
  Result lonely = RunTool({fifo, dir / "lonely.dxf"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(lonely.status, 3);
  EXPECT_EQ(lonely.err,
            "dxfcollapse: " + fifo + ": cannot open: no program is writing to this FIFO\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "lonely.dxf"));

  // A zero byte ends a drawing's text, so an endless device of them gives an empty drawing.
  start = std::chrono::steady_clock::now();
  Result zeros = RunTool({"/dev/zero", dir / "zeros.dxf"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(zeros.status, 0) << zeros.err;
  EXPECT_EQ(ReadBytes(dir / "zeros.dxf"), "");
}

TEST(DxfcollapseTest, TheStatusLineNeedsATerminalThatCanDrawIt) {
  TempDir dir;
  WriteBytes(dir / "in.dxf", " 30\r\n1\r\n");
  Result capable = testing::RunOnTerminal({dir / "in.dxf", dir / "a.dxf"}, "xterm");
  EXPECT_EQ(capable.status, 0);
  EXPECT_NE(capable.err.find("\rdxfcollapse: " + (dir / "in.dxf") + ": Finished\033[K"),
            std::string::npos)
      << capable.err;
  Result dumb = testing::RunOnTerminal({dir / "in.dxf", dir / "b.dxf"}, "dumb");
  EXPECT_EQ(dumb.status, 0);
  EXPECT_EQ(dumb.err, "");
  EXPECT_EQ(ReadBytes(dir / "b.dxf"), " 30\r\n0.0\r\n");
}

}  // namespace
}  // namespace vantrel
