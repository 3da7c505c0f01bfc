// The system's reasons as Linux words them, as the command line shows them.
#include <cerrno>

#include "conversion/errors.h"
#include "test_support.h"

namespace vantrel {
namespace {

TEST(ErrorsTest, TheSystemsReasonsOnLinux) {
  EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
  EXPECT_EQ(SystemErrorText(ENOSPC), "No space left on device");
  EXPECT_EQ(FailureText(std::make_exception_ptr(EWriteError("b.dxf", ENOSPC)),
                        FailureVoice::kCommandLine),
            "b.dxf: write error: No space left on device");
}

}  // namespace
}  // namespace vantrel
