// The line list's files as Linux shows them: permission bits, the umask, a write that a file
// size limit cuts short, and large files written past the system's cache.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "child_process.h"
#include "conversion/errors.h"
#include "conversion/files/new_file.h"
#include "conversion/line_list.h"
#include "test_support.h"

namespace vantrel {
namespace {

using testing::RunInChild;
using testing::TempDir;

TEST(LineListTest, SaveNeverReplacesASymbolicLinkEvenADanglingOne) {
  TempDir dir;
  LineList list;
  list.LoadFromText("0\r\nEOF\r\n");
  // The target does not exist, so a check that follows the link would find the name free. Only a
  // save that looks at the link itself refuses it, and the last expectation shows nothing was
  // written through it.
  std::filesystem::create_symlink(dir / "target.dxf", dir / "dangling.dxf");
  const auto before = dir.Entries();
  EXPECT_THROW_MSG(list.SaveToFile(dir / "dangling.dxf"), EFCreateError,
                   "Cannot create file " + (dir / "dangling.dxf"));
  EXPECT_EQ(dir.Entries(), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "target.dxf"));
}

TEST(LineListTest, NewFilesGetTheUsualPermissions) {
  TempDir dir;
  LineList list;
  list.LoadFromText("0\r\n");
  // With these masks 0666 becomes 0644, 0600 and 0664.
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    // The mask belongs to the whole process, so it is put back before the assertions, which may
    // leave the test early.
    mode_t old = ::umask(mask);
    // The mask prints in decimal, 022 giving out18.dxf, so each round saves under a name not yet
    // taken.
    std::string name = dir / ("out" + std::to_string(mask) + ".dxf");
    list.SaveToFile(name);
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "umask " << mask;
  }
}

TEST(LineListTest, AFailingWriteLeavesNoFile) {
  TempDir dir;
  // The size limit holds for a whole process, so it is set in a child. Its status tells the
  // outcomes apart: 0 for the expected error, 2 for another message, 1 for a save that succeeded.
  int status = RunInChild([&] {
    LineList list;
    list.LoadFromText(std::string(100000, 'z'));
    testing::LimitFileSize(4096);
    try {
      list.SaveToFile(dir / "out.dxf");
    } catch (const EWriteError& failure) {
      return std::string(failure.what()) == "Stream write error" ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(LineListTest, PermissionBitsAreHonoured) {
  TempDir dir;
  testing::MakeUnreadableFileAndUnwritableFolder(dir);
  // Root passes over permission bits, so the child has to run without privileges for either
  // refusal to happen.
  int status = RunInChild(
      [&] {
        LineList list;
        try {
          list.LoadFromFile(dir / "secret.dxf");
          return 1;
        } catch (const EFOpenError&) {
        }
        list.LoadFromText("0\r\n");
        try {
          list.SaveToFile(dir / "locked/out.dxf");
          return 2;
        } catch (const EFCreateError&) {
        }
        return 0;
      },
      /*unprivileged=*/true);
  if (status == 125) GTEST_SKIP() << "cannot drop root's privileges here";
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
}

// Bytes of every value in pieces of every size: blocks go past the cache, the last part does not.
std::string WriteInPieces(NewFileWriter& file, std::size_t size) {
  std::mt19937 random(5);
  std::string written;
  while (written.size() < size) {
    // The last piece is cut to what is still wanted, so the total is exactly |size|. An empty
    // piece is possible and just goes round again.
    std::string piece(std::min<std::size_t>(size - written.size(), random() % 300000), '\0');
    for (char& c : piece) c = static_cast<char>(random());
    file.Write(piece.data(), piece.size());
    written += piece;
  }
  return written;
}

TEST(NewFileWriterTest, ALargeFileKeepsEveryByte) {
  TempDir dir;
  const std::string name = dir / "out.bin";
  NewFileWriter file(name);
  // 13 MiB and 12345 bytes is no multiple of 4096, so a partial block remains at the end.
  const std::string written = WriteInPieces(file, (std::size_t{13} << 20) + 12345);
  file.Commit();
  std::ifstream in(name, std::ios::binary);
  const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(read.size(), written.size());
  EXPECT_TRUE(read == written);
}

TEST(NewFileWriterTest, ALargeWriteCutShortLeavesNoFile) {
  TempDir dir;
  const std::string name = dir / "out.bin";
  int status = RunInChild([&] {
    testing::LimitFileSize(std::size_t{6} << 20);
    try {
      // The writer lives inside the try block, so its destructor has run by the time the handler
      // returns. The error may come from a write or from the commit.
      NewFileWriter file(name);
      WriteInPieces(file, std::size_t{20} << 20);
      file.Commit();
    } catch (const EWriteError&) {
      return 0;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace vantrel
