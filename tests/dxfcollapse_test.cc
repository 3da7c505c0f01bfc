// dxfcollapse as a user runs it: a real process, real files, its exit status and its words.
#include <vector>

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

TEST(DxfcollapseTest, CollapsesRealDrawingsByteForByte) {
  const char* drawings[] = {"assimp__lineTest",
                            "bjnortier-dxf__threeDFaces",
                            "ezdxf__AC1003_LINE_Example",
                            "ezdxf__Minimal_DXF_AC1009",
                            "ezdxf__R12_with_trash_beyond_EOF",
                            "ezdxf__text_negative_extrusion",
                            "ezdxf__bin_dxf_r12",
                            "ezdxf__bin_dxf_r13",
                            "ezdxf__bin_dxf_r14",
                            "ezdxf__bin_dxf_r2000"};
  TempDir dir;
  for (const char* drawing : drawings) {
    SCOPED_TRACE(drawing);
    std::string input = DataFile(std::string("corpus/") + drawing + ".dxf");
    std::string output = dir / (std::string(drawing) + ".dxf");
    std::string original = ReadBytes(input);
    Result result = RunTool({input, output});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(ReadBytes(output),
              ReadBytes(DataFile(std::string("corpus/") + drawing + ".collapsed")));
    EXPECT_EQ(ReadBytes(input), original);
  }
}

TEST(DxfcollapseTest, VerboseAndQuiet) {
  TempDir dir;
  WriteBytes(dir / "in.dxf", " 30\r\n1\r\n");
  Result verbose = RunTool({"-v", dir / "in.dxf", dir / "a.dxf"});
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(verbose.err,
            "Opening File\nSorting File\nLine 0 of 2\nSaving File\nClearing Memory\nFinished\n");
  Result quiet = RunTool({"--quiet", dir / "in.dxf", dir / "b.dxf"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out + quiet.err, "");
  Result quiet_refusal = RunTool({"-q", dir / "in.dxf", dir / "b.dxf"});
  EXPECT_EQ(quiet_refusal.status, 1);
  EXPECT_NE(quiet_refusal.err, "");
}

TEST(DxfcollapseTest, RefusalsAndFailuresReachStandardError) {
  TempDir dir;
  WriteBytes(dir / "in.dxf", "0\r\n");
  WriteBytes(dir / "seven.dxf", "0\r\nA\r\n8\r\n0\r\n0\r\nB\r\n 30\r\n");
  // A binary drawing whose second value lacks its ending zero byte.
  WriteBytes(dir / "damaged.dxf",
             std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\2\0HEADER", 40));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"", dir / "out.dxf"},
       1,
       "Need two file names\n\nConversion Aborted.\nConversion Aborted\n"},
      {{dir / "in.dxf", dir / "IN.DXF"},
       1,
       "Both file names the same\n\nConversion Aborted.\nConversion Aborted\n"},
      {{dir / "none.dxf", dir / "out.dxf"},
       1,
       "The input file does not exist.\n\nPlease check\nConversion Aborted\n"},
      {{dir / "in.dxf", dir / "in.dxf.copy"}, 0, ""},
      {{dir / "in.dxf", dir / "in.dxf.copy"},
       1,
       "An existing converted file will get overwritten.\n\nPlease delete file or change "
       "converted file name\nConversion Aborted\n"},
      {{dir / "in.dxf", dir / "no/out.dxf"},
       3,
       "Cannot create file " + (dir / "no/out.dxf") + ".\n"},
      {{dir / "seven.dxf", dir / "out.dxf"}, 3, "List index out of bounds (7)\n"},
      {{dir / "damaged.dxf", dir / "out.dxf"},
       3,
       "Damaged binary DXF file " + (dir / "damaged.dxf") + " at byte 34.\n"},
  };
  for (const Case& c : cases) {
    Result result = RunTool(c.args);
    EXPECT_EQ(result.status, c.status) << c.args[0];
    EXPECT_EQ(result.err, c.err) << c.args[0];
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.dxf"));
}

TEST(DxfcollapseTest, ArgumentsAndOptions) {
  TempDir dir;
  WriteBytes(dir / "-in.dxf", "0\r\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"one.dxf"}, {"a", "b", "c"}, {"--frobnicate", "a", "b"}, {"--batch"}}) {
    Result result = RunTool(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with("dxfcollapse: ")) << result.err;
    EXPECT_NE(result.err.find("Usage: dxfcollapse"), std::string::npos);
  }
  Result help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: dxfcollapse [OPTION]... INPUT OUTPUT\n"));
  Result version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("dxfcollapse (Vantrel Program) ")) << version.out;

  // After "--" a name may start with a dash.
  Result dashed = RunTool({"--", "-in.dxf", "-out.dxf"}, RunOptions::In(dir.path().string()));
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_EQ(ReadBytes(dir / "-out.dxf"), "0\r\n");
}

TEST(DxfcollapseTest, BatchGoesOnAndEndsWithTheWorstStatus) {
  TempDir dir;
  WriteBytes(dir / "one.dxf", " 39\r\n4\r\n");
  WriteBytes(dir / "two.old.DXF", "210\r\n1\r\n");
  WriteBytes(dir / "three.dxf", "0\r\n");
  WriteBytes(dir / "three Collapsed.dxf", "there already");
  WriteBytes(dir / "noext", "230\r\n0\r\n");
  Result result = RunTool({"--batch", dir / "one.dxf", dir / "three.dxf", dir / "missing.dxf",
                           dir / "two.old.DXF", dir / "noext"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReadBytes(dir / "one Collapsed.dxf"), " 39\r\n0.0\r\n");
  EXPECT_EQ(ReadBytes(dir / "two.old Collapsed.dxf"), "210\r\n0.0\r\n");
  EXPECT_EQ(ReadBytes(dir / "noext Collapsed.dxf"), "230\r\n1.0\r\n");
  EXPECT_EQ(ReadBytes(dir / "three Collapsed.dxf"), "there already");
  EXPECT_NE(result.err.find("dxfcollapse: " + (dir / "three.dxf") + ":\nAn existing converted"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("dxfcollapse: " + (dir / "missing.dxf") + ":\nThe input file"),
            std::string::npos)
      << result.err;

  WriteBytes(dir / "bad.dxf", " 30\r\n");
  Result failed = RunTool({"-b", dir / "bad.dxf", dir / "missing.dxf"});
  EXPECT_EQ(failed.status, 3);
}

TEST(DxfcollapseTest, FileSystemFailuresLeaveNothingBehind) {
  TempDir dir;
  std::string big(1 << 20, 'x');
  WriteBytes(dir / "in.dxf", big);
  testing::MakeUnreadableFileAndUnwritableFolder(dir);
  const auto before = dir.Entries();

  Result full = RunTool({dir / "in.dxf", dir / "out.dxf"}, RunOptions::FileSizeLimit(65536));
  EXPECT_EQ(full.status, 3);
  EXPECT_EQ(full.err, "Stream write error.\n");

  Result unreadable = RunTool({dir / "secret.dxf", dir / "out.dxf"}, RunOptions::Unprivileged());
  Result unwritable = RunTool({dir / "in.dxf", dir / "locked/out.dxf"}, RunOptions::Unprivileged());
  if (unreadable.status == 125) GTEST_SKIP() << "cannot drop root's privileges here";
  EXPECT_EQ(unreadable.status, 3);
  EXPECT_EQ(unreadable.err, "Cannot open file " + (dir / "secret.dxf") + ".\n");
  EXPECT_EQ(unwritable.status, 3);
  EXPECT_EQ(unwritable.err, "Cannot create file " + (dir / "locked/out.dxf") + ".\n");

  EXPECT_EQ(dir.Entries(), before);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
  EXPECT_EQ(ReadBytes(dir / "in.dxf"), big);
}

}  // namespace
}  // namespace vantrel
