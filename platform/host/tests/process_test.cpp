// Program end: exit codes through the hook, run-time errors and their codes.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/host/process.h"

using namespace platform;

TEST(RunMain, ReturnsRequestedCodeThroughTheHook) {
  std::vector<int> seen;
  SetExitHook([&](int code, const RunError* err) {
    // Errors are recorded as negative codes, so error 101 gives -101 and cannot be mistaken for
    // exit code 101. What the hook returns becomes the result of RunMain.
    seen.push_back(err ? -err->code : code);
    return err ? 1 : code;
  });
  EXPECT_EQ(RunMain([] { ExitProgram(7); }), 7);
  EXPECT_EQ(RunMain([] {}), 0);
  EXPECT_EQ(RunMain([] { RaiseRunError(101); }), 1);
  // An escaping bad_alloc reaches the hook as run-time error 203.
  EXPECT_EQ(RunMain([] { throw std::bad_alloc(); }), 1);
  // The hook holds a reference to the local vector, so it must be removed before the test returns.
  SetExitHook(nullptr);
  EXPECT_EQ(seen, (std::vector<int>{7, 0, -101, -203}));
}

TEST(RunError, ErrnoMapping) {
  struct Case {
    int err;
    bool writing;
    int code;
  } cases[] = {
      {ENOENT, false, 2}, {ENOTDIR, false, 3}, {EMFILE, false, 4}, {ENFILE, true, 4},
      {EACCES, true, 5},  {EPERM, false, 5},   {EBADF, false, 6},  {ENOMEM, false, 8},
      {EROFS, true, 150}, {EIO, false, 100},   {EIO, true, 101},   {ENOSPC, true, 101},
  };
  // The direction matters for some errors: EIO gives 100 when reading but 101 when writing.
  for (auto c : cases) EXPECT_EQ(RunErrorFromErrno(c.err, c.writing), c.code) << c.err;
  EXPECT_EQ(FormatErrorAddress(0x0001ABCDu), "0001:ABCD");
}
