/*
 * Runs tables of paths through the proposed output name and the folder part, once by Windows rules
 * and once by POSIX rules. The style is an argument and no file is touched, so both tables hold on
 * either system. The proposed name loses its last extension, if it has one, and gains "
 * Collapsed.dxf"; the folder keeps its closing separator.
 */
#include "conversion/files/file_names.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(FileNamesTest, ProposedNamesAndFoldersOnWindows) {
  struct Case {
    const char* input;
    const char* output;
    const char* folder;
  };
  // A dot before the last backslash belongs to a folder, so "My.Drawings" stays whole. A forward
  // slash does not end the folder part: "C:/Drawings/part" yields "C:".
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
  // Only "/" separates here, so a backslash or colon stays in the name. ".hidden" is all
  // extension, which leaves nothing before " Collapsed.dxf".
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

}  // namespace
}  // namespace vantrel
