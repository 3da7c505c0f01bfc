// The file-name rules that ask the system, as they work on Windows: the directory search with
// its wildcards, the locale's lower-casing, and names outside any 8-bit code page.
#include <filesystem>

#include "conversion/files/file_names.h"
#include "test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The UTF-8 name of |path|, as the program holds names.
std::string Utf8(const fs::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

fs::path FromUtf8(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

TEST(FileNamesWin32Test, ExistenceUsesTheDirectorySearch) {
  testing::TempDir dir;
  const std::string base = Utf8(dir.path()) + "\\";
  testing::WriteBytes(dir / "file.dxf", "");
  fs::create_directory(dir.path() / "folder");
  fs::create_directory(dir.path() / "only-folders");
  fs::create_directory(dir.path() / "only-folders" / "inner");
  const struct {
    std::string name;
    bool exists;
  } cases[] = {
      {base + "file.dxf", true},  {base + "FILE.DXF", true},  // names are case-blind
      {base + "folder", false},   {base + "folder\\", false},
      {base + "gone.dxf", false}, {base + "file.dxf\\", false},
      {base + "*.dxf", true},  // wildcards: the first entry found is a file
      {base + "fi?e.dxf", true},  {base + "only-folders\\in*", false},
      {base + "*.none", false},   {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
}

TEST(FileNamesWin32Test, NamesOutsideTheCodePageWork) {
  testing::TempDir dir;
  const std::string greek = Utf8(dir.path()) + "\\\xce\xbc\xce\xad\xcf\x81\xce\xbf\xcf\x82.dxf";
  const std::string japanese = Utf8(dir.path()) + "\\\xe5\x9b\xb3\xe9\x9d\xa2.dxf";  // 図面
  { std::ofstream(FromUtf8(greek)) << "0\r\n"; }
  fs::create_directory(FromUtf8(japanese));
  EXPECT_TRUE(FileExists(greek));
  EXPECT_FALSE(FileExists(japanese)) << "a folder";
  EXPECT_TRUE(FileExists(Utf8(dir.path()) + "\\\xce\xbc*"));
}

TEST(FileNamesWin32Test, LowerCasingFollowsTheLocale) {
  const struct {
    const char* text;
    const char* lowered;
  } cases[] = {
      {"C:\\Data\\Part.DXF", "c:\\data\\part.dxf"},
      {"\xc3\x89TUDE \xc3\x84\xc3\x96\xc3\x9c", "\xc3\xa9tude \xc3\xa4\xc3\xb6\xc3\xbc"},  // ÄÖÜ
      {"\xce\x9c\xce\x88\xce\xa1\xce\x9f\xce\xa3", "\xce\xbc\xce\xad\xcf\x81\xce\xbf\xcf\x83"},
      {"\xe5\x9b\xb3\xe9\x9d\xa2.DXF", "\xe5\x9b\xb3\xe9\x9d\xa2.dxf"},  // no case: unchanged
      {"bad \xff\xc3 BYTES", "bad \xff\xc3 bytes"},                      // not UTF-8: A to Z only
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiLowerCase(c.text), c.lowered) << c.text;
}

}  // namespace
}  // namespace vantrel
