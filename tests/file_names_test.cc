#include "conversion/file_names.h"

#include <clocale>

#include "test_support.h"

namespace vantrel {
namespace {

TEST(FileNamesTest, ProposedNamesAndFoldersOnWindows) {
  struct Case {
    const char* input;
    const char* output;
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\Drawings\\part.dxf", "C:\\Drawings\\part Collapsed.dxf", "C:\\Drawings\\"},
      {"C:\\Drawings\\part.old.dxf", "C:\\Drawings\\part.old Collapsed.dxf", "C:\\Drawings\\"},
      {"C:\\Drawings\\PART.DXF", "C:\\Drawings\\PART Collapsed.dxf", "C:\\Drawings\\"},
      {"C:\\Drawings\\part", "C:\\Drawings\\part Collapsed.dxf", "C:\\Drawings\\"},
      {"C:\\Drawings\\part.", "C:\\Drawings\\part Collapsed.dxf", "C:\\Drawings\\"},
      {"C:\\My.Drawings\\part", "C:\\My.Drawings\\part Collapsed.dxf", "C:\\My.Drawings\\"},
      {"C:part.dxf", "C:part Collapsed.dxf", "C:"},
      {"part.dxf", "part Collapsed.dxf", ""},
      {"C:/Drawings/part", "C:/Drawings/part Collapsed.dxf", "C:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollapsedFileName(c.input, PathStyle::kWindows), c.output) << c.input;
    EXPECT_EQ(ExtractFilePath(c.input, PathStyle::kWindows), c.folder) << c.input;
  }
}

TEST(FileNamesTest, ProposedNamesAndFoldersOnLinux) {
  struct Case {
    const char* input;
    const char* output;
    const char* folder;
  };
  const Case cases[] = {
      {"/home/me/part.dxf", "/home/me/part Collapsed.dxf", "/home/me/"},
      {"/home/me/part.old.DXF", "/home/me/part.old Collapsed.dxf", "/home/me/"},
      {"/home/me/my.drawings/part", "/home/me/my.drawings/part Collapsed.dxf",
       "/home/me/my.drawings/"},
      {"/home/me/.hidden", "/home/me/ Collapsed.dxf", "/home/me/"},
      {"part.dxf", "part Collapsed.dxf", ""},
      {"/part.dxf", "/part Collapsed.dxf", "/"},
      {"dir\\part", "dir\\part Collapsed.dxf", ""},
      {"a:b/c", "a:b/c Collapsed.dxf", "a:b/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollapsedFileName(c.input, PathStyle::kPosix), c.output) << c.input;
    EXPECT_EQ(ExtractFilePath(c.input, PathStyle::kPosix), c.folder) << c.input;
  }
}

TEST(FileNamesTest, LowerCasingFollowsTheLocale) {
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(AnsiLowerCase("C:\\Data\\Part.DXF"), "c:\\data\\part.dxf");
  EXPECT_EQ(AnsiLowerCase("\xc3\x89TUDE \xc3\x84\xc3\x96\xc3\x9c"),  // ÉTUDE ÄÖÜ
            "\xc3\xa9tude \xc3\xa4\xc3\xb6\xc3\xbc");
  EXPECT_EQ(AnsiLowerCase("bad \xff\xc3 BYTES"), "bad \xff\xc3 bytes");
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(AnsiLowerCase("\xc3\x89TUDE"), "\xc3\x89tude") << "plain ASCII rules in C";
}

TEST(FileNamesTest, ExistenceMeansAnEntryThatIsNotAFolder) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "file.dxf", "");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "file.dxf", dir / "link.dxf");
  std::filesystem::create_symlink(dir / "folder", dir / "link-folder");
  std::filesystem::create_symlink(dir / "gone.dxf", dir / "dangling.dxf");
  EXPECT_TRUE(FileExists(dir / "file.dxf"));
  EXPECT_TRUE(FileExists(dir / "link.dxf"));
  EXPECT_FALSE(FileExists(dir / "folder"));
  EXPECT_FALSE(FileExists(dir / "link-folder"));
  EXPECT_FALSE(FileExists(dir / "dangling.dxf"));
  EXPECT_FALSE(FileExists(dir / "*.dxf"));
  EXPECT_FALSE(FileExists(dir / "file.dxf "));
  EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace vantrel
