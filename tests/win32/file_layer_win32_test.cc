// The file layer as Windows shows it: the input held open for reading and shared with readers
// only; the output unshared and hidden until it is complete, named by a rename that never
// replaces an existing file, and nothing left behind after a failure.
#include <windows.h>

#include <filesystem>

#include "conversion/errors.h"
#include "conversion/files/input_file.h"
#include "conversion/files/new_file.h"
#include "conversion/wide_text_win32.h"
#include "test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
  // The path gives its name in UTF-8 whatever the system's code page; since its characters may be
  // of type char8_t, they are copied one by one into a plain std::string.
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// Opens |name| as another program would; true when the system allows it.
bool CanOpen(const std::string& name, DWORD access, DWORD share) {
  // Windows checks sharing both ways: |access| must be allowed by the handles already open, and
  // |share| must allow the access those handles hold. OPEN_EXISTING keeps the probe from creating
  // the file, so a missing name gives false as well.
  HANDLE file = ::CreateFileW(WideFromUtf8(name).c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

// The probe itself concedes everything, so when it is refused for sharing, the cause is the share
// mode of the handle under test.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TEST(InputFileWin32Test, HeldOpenForReadingAndSharedWithReadersOnly) {
  testing::TempDir dir;
  const std::string name = Utf8(dir.path() / u8"μέρος.dxf");
  {
    // The stream is a temporary that closes at the end of this statement; a writer still open
    // would clash with the input's sharing. Binary mode keeps the bytes exact: 3 for the first
    // line and 5 for the second make 8.
    std::ofstream(fs::path(std::u8string(name.begin(), name.end())), std::ios::binary)
        << "0\r\nEOF\r\n";
  }
  InputFile input(name);
  EXPECT_EQ(input.size(), 8u);
  EXPECT_TRUE(CanOpen(name, GENERIC_READ, kShareAll)) << "others may read";
  EXPECT_FALSE(CanOpen(name, GENERIC_WRITE, kShareAll)) << "nobody may write meanwhile";
  // Windows asks for DELETE access both to rename and to delete a file, so one probe covers both.
  EXPECT_FALSE(CanOpen(name, DELETE, kShareAll)) << "nobody may rename or delete it";
  char bytes[16] = {};
  // Of the 16 bytes asked for at offset 3, only 8 - 3 = 5 exist.
  EXPECT_EQ(input.ReadAt(3, bytes, sizeof bytes), 5u) << "short only where the file ends";
  EXPECT_EQ(std::string(bytes, 5), "EOF\r\n");
  // Reading exactly at the end yields 0 bytes and does not throw.
  EXPECT_EQ(input.ReadAt(8, bytes, sizeof bytes), 0u);
  EXPECT_NO_THROW(input.CheckUnchanged());
}

TEST(InputFileWin32Test, CannotOpenWhatIsMissingAFolderOrHeldForWriting) {
  testing::TempDir dir;
  const std::string base = Utf8(dir.path()) + "\\";
  testing::WriteBytes(dir / "held.dxf", "0\r\n");
  fs::create_directory(dir.path() / "folder");
  // This writer shares everything, so the refusal below comes from the input not sharing with
  // writers.
  HANDLE writer = ::CreateFileW(WideFromUtf8(base + "held.dxf").c_str(), GENERIC_WRITE, kShareAll,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  for (const std::string& name : {base + "gone.dxf", base + "folder", base + "held.dxf",
                                  std::string("relative\\gone.dxf"), std::string()}) {
    EXPECT_THROW_MSG(InputFile input(name), EFOpenError, "Cannot open file " + name);
  }
  ::CloseHandle(writer);
  EXPECT_NO_THROW(InputFile input(base + "held.dxf")) << "once the writer has gone";
}

TEST(NewFileWriterWin32Test, HiddenAndUnsharedUntilCommittedThenNamedWhole) {
  testing::TempDir dir;
  const std::string name = Utf8(dir.path() / u8"図面 Collapsed.dxf");
  const fs::path path(std::u8string(name.begin(), name.end()));
  {
    NewFileWriter writer(name);
    writer.Write("0\r\nEOF\r\n", 8);
    EXPECT_FALSE(fs::exists(path)) << "the name appears only with the whole content";
    ASSERT_EQ(dir.Entries().size(), 1u);
    // The temporary name is taken from the folder's listing, which also shows that the file lies
    // beside its final name.
    const fs::path temp = dir.path() / *dir.Entries().begin();
    const DWORD attributes = ::GetFileAttributesW(temp.c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(CanOpen(Utf8(temp), GENERIC_READ, kShareAll)) << "opened unshared";
    writer.Commit();
  }
  EXPECT_EQ(dir.Entries().size(), 1u) << "no temporary file left";
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0\r\nEOF\r\n");
  // A rename keeps a file's attributes, so the hidden one must be cleared separately.
  EXPECT_FALSE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(NewFileWriterWin32Test, NeverTakesAnExistingNameAndLeavesNothingAfterAFailure) {
  testing::TempDir dir;
  const std::string base = Utf8(dir.path()) + "\\";
  testing::WriteBytes(dir / "taken.dxf", "mine");
  fs::create_directory(dir.path() / "folder.dxf");
  // These names already fail in the constructor, before anything is written.
  for (const std::string& name :
       {base + "taken.dxf", base + "folder.dxf", base + "missing\\out.dxf", std::string()}) {
    EXPECT_THROW_MSG(NewFileWriter writer(name), EFCreateError, "Cannot create file " + name);
  }
  EXPECT_EQ(testing::ReadBytes(dir / "taken.dxf"), "mine");

  // The name is taken while the output is being written: the other file stays as it is.
  {
    // The name is still free here, so the constructor succeeds and only Commit can notice the
    // clash.
    NewFileWriter writer(base + "late.dxf");
    writer.Write("new", 3);
    testing::WriteBytes(dir / "late.dxf", "theirs");
    EXPECT_THROW_MSG(writer.Commit(), EFCreateError, "Cannot create file " + base + "late.dxf");
  }
  EXPECT_EQ(testing::ReadBytes(dir / "late.dxf"), "theirs");

  // An output given up before Commit leaves nothing.
  { NewFileWriter(base + "abandoned.dxf").Write("x", 1); }
  // Comparing the whole listing also catches temporary files left by the failed constructors and
  // the failed Commit above.
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"folder.dxf", "late.dxf", "taken.dxf"}));
}

}  // namespace
}  // namespace vantrel
