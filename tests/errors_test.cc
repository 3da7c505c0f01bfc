// How a failure reads in the desktop program's error box and on the command line.
#include <cerrno>
#include <new>
#include <stdexcept>

#include "conversion/errors.h"
#include "test_support.h"

namespace vantrel {
namespace {

template <typename Failure>
std::exception_ptr Thrown(Failure failure) {
  return std::make_exception_ptr(std::move(failure));
}

// The system's reason follows the failure's own account; what the reason reads is the system's
// (see errors_posix_test.cc for the texts on Linux).
TEST(ErrorsTest, FailureTextForTheWindowAndTheCommandLine) {
  struct Case {
    std::exception_ptr failure;
    std::string window;
    std::string command_line;  // with "in.dxf" as the file named when the failure names none
  };
  const Case cases[] = {
      {Thrown(EFOpenError("a.dxf", EACCES)), "Cannot open file a.dxf.",
       "a.dxf: cannot open: " + SystemErrorText(EACCES)},
      {Thrown(EFOpenError::NoWriter("fifo")), "Cannot open file fifo.",
       "fifo: cannot open: no program is writing to this FIFO"},
      {Thrown(EFCreateError("b.dxf", EEXIST)), "Cannot create file b.dxf.",
       "b.dxf: cannot create: " + SystemErrorText(EEXIST)},
      {Thrown(EWriteError("b.dxf", ENOSPC)), "Stream write error.",
       "b.dxf: write error: " + SystemErrorText(ENOSPC)},
      {Thrown(EWriteError("b.dxf", 0)), "Stream write error.", "b.dxf: write error"},
      {Thrown(EReadError("a.dxf", EIO)), "Stream read error.",
       "a.dxf: read error: " + SystemErrorText(EIO)},
      {Thrown(EReadError()), "Stream read error.", "in.dxf: Stream read error"},
      {Thrown(EReadError::Changed("a.dxf")), "File a.dxf changed while it was being collapsed.",
       "a.dxf: changed while it was being collapsed"},
      {Thrown(EReadError::DamagedBinaryDxf("a.dxf", 34)),
       "Damaged binary DXF file a.dxf at byte 34.", "a.dxf: damaged binary DXF file at byte 34"},
      // ")" sorts before ".": no full stop.
      {Thrown(EStringListError(7)), "List index out of bounds (7)",
       "in.dxf: ends with a group code that has no value line"},
      {Thrown(std::bad_alloc()), "Out of memory.", "in.dxf: out of memory"},
      {Thrown(std::runtime_error("odd")), "odd.", "in.dxf: odd"},
      {Thrown(42), "", "in.dxf: unknown failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    EXPECT_EQ(FailureText(c.failure, FailureVoice::kWindow), c.window);
    EXPECT_EQ(FailureText(c.failure, FailureVoice::kCommandLine, "in.dxf"), c.command_line);
  }
}

TEST(ErrorsTest, FileFailuresKeepTheirFixedMessages) {
  // The error box shows these texts exactly, whatever the system's reason.
  EXPECT_EQ(EFOpenError("x", ENOENT).Message(), EFOpenError("x").Message());
  EXPECT_EQ(EFCreateError("x", EACCES).Message(), EFCreateError("x").Message());
  EXPECT_EQ(EWriteError("x", ENOSPC).Message(), EWriteError().Message());
  EXPECT_EQ(EReadError("x", EIO).Message(), EReadError().Message());
  EXPECT_EQ(EWriteError("x", ENOSPC).SystemError(), ENOSPC);
  EXPECT_EQ(EWriteError().SystemError(), 0);
}

}  // namespace
}  // namespace vantrel
