// The file-name rules that ask the system, as they work on Linux.
#include <clocale>

#include "conversion/files/file_names.h"
#include "test_support.h"

namespace vantrel {
namespace {

TEST(FileNamesTest, LowerCasingFollowsTheLocale) {
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(AnsiLowerCase("C:\\Data\\Part.DXF"), "c:\\data\\part.dxf");
  EXPECT_EQ(AnsiLowerCase("\xc3\x89TUDE \xc3\x84\xc3\x96\xc3\x9c"),  // ÉTUDE ÄÖÜ
            "\xc3\xa9tude \xc3\xa4\xc3\xb6\xc3\xbc");
  // 0xFF can never occur in UTF-8, and 0xC3 needs a continuation byte but meets a blank. Such text
  // must come back with those bytes intact and just A to Z lowered.
  EXPECT_EQ(AnsiLowerCase("bad \xff\xc3 BYTES"), "bad \xff\xc3 bytes");
  // setlocale changes the whole process, so this also puts back the locale a program starts in.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(AnsiLowerCase("\xc3\x89TUDE"), "\xc3\x89tude") << "plain ASCII rules in C";
}

TEST(FileNamesTest, ExistenceMeansAnEntryThatIsNotAFolder) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "file.dxf", "");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "file.dxf", dir / "link.dxf");
  std::filesystem::create_symlink(dir / "folder", dir / "link-folder");
  // The link's target is never created, so following the link finds nothing.
  std::filesystem::create_symlink(dir / "gone.dxf", dir / "dangling.dxf");
  EXPECT_TRUE(FileExists(dir / "file.dxf"));
  EXPECT_TRUE(FileExists(dir / "link.dxf"));
  EXPECT_FALSE(FileExists(dir / "folder"));
  EXPECT_FALSE(FileExists(dir / "link-folder"));
  EXPECT_FALSE(FileExists(dir / "dangling.dxf"));
  // No wildcard search here: the star is an ordinary character, and no entry bears that name.
  EXPECT_FALSE(FileExists(dir / "*.dxf"));
  EXPECT_FALSE(FileExists(dir / "file.dxf "));
  EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace vantrel
