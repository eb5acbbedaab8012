// The result of an I/O operation: a value or the reason, never both.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/result.h"

using namespace common;

namespace {

Result<std::string> Named(bool found) {
  if (!found) return IoError{ENOENT};
  return std::string("EXITINFO.BBS");
}

TEST(Result, HoldsTheValueOrTheReason) {
  auto found = Named(true);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, "EXITINFO.BBS");
  EXPECT_EQ(found->size(), 12u);
  EXPECT_TRUE(found == std::string("EXITINFO.BBS"));
  EXPECT_EQ(found.value_or("none"), "EXITINFO.BBS");

  auto missing = Named(false);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().missing());
  EXPECT_EQ(missing.error().message(), "No such file or directory");
  EXPECT_FALSE(missing == std::string("EXITINFO.BBS")) << "a failure equals no value";
  EXPECT_EQ(missing.value_or("none"), "none");
  EXPECT_THROW((void)missing.value(), std::bad_variant_access);
}

TEST(Result, StatusOfASystemCall) {
  EXPECT_TRUE(Status{});
  errno = EACCES;
  const Status refused = StatusOf(-1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, EACCES);
  EXPECT_TRUE(StatusOf(0));
  errno = 0;  // a failure that left no errno still fails, as an I/O error
  EXPECT_EQ(LastError().code, EIO);
}

}  // namespace
