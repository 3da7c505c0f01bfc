#include "conversion/line_list.h"

#include <random>
#include <vector>

#include "conversion/errors.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

Lines AllLines(const LineList& list) {
  Lines lines;
  for (std::int64_t i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

struct SplitCase {
  const char* name;
  std::string file;
  Lines lines;
  std::string saved;
};

const std::string k63(63, 'x');

const SplitCase kSplitCases[] = {
    {"empty file", "", {}, ""},
    {"CR LF throughout", "a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
    {"lone LF", "a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
    {"lone CR at the very end", "a\r", {"a"}, "a\r\n"},
    {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
    {"CR CR LF is two breaks", "a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
    {"mixed ends", "a\rb\nc\r\nd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
    {"last line unterminated", "a\r\nlast", {"a", "last"}, "a\r\nlast\r\n"},
    {"two CR LF at the end", "a\r\n\r\n", {"a", ""}, "a\r\n\r\n"},
    {"single LF", "\n", {""}, "\r\n"},
    {"NUL inside a line", std::string("ab\0cd\r\nef", 9), {"ab"}, "ab\r\n"},
    {"NUL first", std::string("\0abc\r\n", 6), {}, ""},
    {"NUL after a break", std::string("abc\n\0\n", 6), {"abc"}, "abc\r\n"},
    {"0x1A line at the end", "x\r\n\x1a", {"x", "\x1a"}, "x\r\n\x1a\r\n"},
    {"blanks, tabs and high bytes kept",
     " \t a \t\r\n\x80\xff\xa0\r\n",
     {" \t a \t", "\x80\xff\xa0"},
     " \t a \t\r\n\x80\xff\xa0\r\n"},
    {"CR LF split across a 64-byte block", k63 + "\r\nb\r\n", {k63, "b"}, k63 + "\r\nb\r\n"},
    {"lone CR at a block's end", k63 + "\rb", {k63, "b"}, k63 + "\r\nb\r\n"},
    {"LF opening a block", k63 + "\n\nb", {k63, "", "b"}, k63 + "\r\n\r\nb\r\n"},
    {"a line longer than a block",
     std::string(200, 'y') + "\n",
     {std::string(200, 'y')},
     std::string(200, 'y') + "\r\n"},
};

TEST(LineListTest, SplitsAndJoinsFilesByteForByte) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir / "in.dxf", c.file);
    LineList list;
    list.LoadFromFile(dir / "in.dxf");
    EXPECT_EQ(AllLines(list), c.lines);
    list.SaveToFile(dir / "out.dxf");
    EXPECT_EQ(ReadBytes(dir / "out.dxf"), c.saved);

    // What this list wrote, it reads and writes back unchanged.
    LineList again;
    again.LoadFromFile(dir / "out.dxf");
    again.SaveToFile(dir / "again.dxf");
    EXPECT_EQ(ReadBytes(dir / "again.dxf"), c.saved);
  }
}

// A plain splitter to hold the list's fast one against.
Lines SplitPlainly(const std::string& text) {
  Lines lines;
  std::size_t i = 0;
  while (i < text.size() && text[i] != '\0') {
    std::size_t j = i;
    while (j < text.size() && text[j] != '\0' && text[j] != '\r' && text[j] != '\n') ++j;
    lines.push_back(text.substr(i, j - i));
    i = j;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

// Random lines, read back in random order and partly replaced, then saved; once with every kind
// of line end mixed, once with CR LF only (which saving copies in whole runs).
void CheckAgainstPlainModel(const std::vector<const char*>& ends, bool final_break) {
  std::mt19937 random(20261216);
  std::string text;
  for (int line = 0; line < 5000; ++line) {
    text.append(random() % 40, static_cast<char>('a' + random() % 26));
    if (line < 4999 || final_break) text += ends[random() % ends.size()];
  }
  Lines model = SplitPlainly(text);
  LineList list;
  list.LoadFromText(text);
  ASSERT_EQ(list.Count(), static_cast<std::int64_t>(model.size()));

  for (int step = 0; step < 20000; ++step) {
    auto index = static_cast<std::int64_t>(random() % model.size());
    if (step % 3 == 0) {
      std::string value = "put" + std::to_string(random() % 7);
      list.Put(index, value);
      model[static_cast<std::size_t>(index)] = value;
    }
    ASSERT_EQ(list.Get(index), model[static_cast<std::size_t>(index)]) << "line " << index;
  }
  EXPECT_EQ(AllLines(list), model);
  list.Put(0, "first");
  list.Put(list.Count() - 1, "last");
  model.front() = "first";
  model.back() = "last";

  TempDir dir;
  list.SaveToFile(dir / "out.dxf");
  std::string expected;
  for (const std::string& line : model) expected += line + "\r\n";
  EXPECT_EQ(ReadBytes(dir / "out.dxf"), expected);
}

TEST(LineListTest, RandomAccessAndPutsAgreeWithAPlainModel) {
  CheckAgainstPlainModel({"\r\n", "\n", "\r", "\n\r", "\r\r\n"}, true);
  CheckAgainstPlainModel({"\r\n"}, true);
  CheckAgainstPlainModel({"\r\n"}, false);
}

TEST(LineListTest, PositionsOutsideTheListAreRefused) {
  LineList list;
  list.LoadFromText("0\r\nSECTION\r\n2\r\n");
  EXPECT_THROW_MSG(list.Get(3), EStringListError, "List index out of bounds (3)");
  EXPECT_THROW_MSG(list.Get(-1), EStringListError, "List index out of bounds (-1)");
  EXPECT_THROW_MSG(list.Put(3, "x"), EStringListError, "List index out of bounds (3)");
  EXPECT_THROW_MSG(list.Put(-1, "x"), EStringListError, "List index out of bounds (-1)");
  EXPECT_THROW_MSG(list.Put(std::int64_t{1} << 40, "x"), EStringListError,
                   "List index out of bounds (1099511627776)");
  EXPECT_EQ(AllLines(list), (Lines{"0", "SECTION", "2"}));

  LineList empty;
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_THROW_MSG(empty.Get(0), EStringListError, "List index out of bounds (0)");
}

TEST(LineListTest, PutReplacesOneLineAndGetReturnsACopy) {
  LineList list;
  list.LoadFromText(" 30\r\n12.5\r\n 10\r\n1.0\r\n");
  std::string copy = list.Get(1);
  list.Put(1, "0.0");
  list.Put(3, "");
  list.Put(1, "again");
  EXPECT_EQ(copy, "12.5");
  EXPECT_EQ(AllLines(list), (Lines{" 30", "again", " 10", ""}));
}

TEST(LineListTest, LoadFailuresNameTheFileAndKeepTheList) {
  TempDir dir;
  LineList list;
  list.LoadFromText("kept\r\n");
  EXPECT_THROW_MSG(list.LoadFromFile("no-such-folder/part.dxf"), EFOpenError,
                   "Cannot open file no-such-folder/part.dxf");
  EXPECT_THROW_MSG(list.LoadFromFile(dir.path().string()), EFOpenError,
                   "Cannot open file " + dir.path().string());
  EXPECT_THROW_MSG(list.LoadFromFile(""), EFOpenError, "Cannot open file ");
  EXPECT_EQ(AllLines(list), Lines{"kept"});
}

TEST(LineListTest, RefusesBinaryDxf) {
  std::string binary = testing::DataFile("corpus/ezdxf__bin_dxf_r12.dxf");
  LineList list;
  EXPECT_THROW_MSG(list.LoadFromFile(binary), EReadError,
                   "Binary DXF files cannot be collapsed: " + binary);
  EXPECT_THROW(list.LoadFromFile(binary), EFilerError);
  // The sentinel alone is what counts; a text that merely starts alike loads.
  TempDir dir;
  WriteBytes(dir / "text.dxf", "AutoCAD Binary DXF\r\n");
  list.LoadFromFile(dir / "text.dxf");
  EXPECT_EQ(AllLines(list), Lines{"AutoCAD Binary DXF"});
}

TEST(LineListTest, SaveNeverReplacesAnEntryAndLeavesNothingBehind) {
  TempDir dir;
  LineList list;
  list.LoadFromText("0\r\nEOF\r\n");
  WriteBytes(dir / "existing.dxf", "precious");
  std::filesystem::create_directory(dir / "folder.dxf");
  const auto before = dir.Entries();

  for (const std::string name :
       {"existing.dxf", "folder.dxf", "missing-folder/out.dxf", "folder.dxf/"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW_MSG(list.SaveToFile(dir / name), EFCreateError,
                     "Cannot create file " + (dir / name));
    EXPECT_EQ(dir.Entries(), before);
  }
  EXPECT_EQ(ReadBytes(dir / "existing.dxf"), "precious");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.dxf"));
}

}  // namespace
}  // namespace vantrel
