// link_description_test.cpp - link descriptions are taken apart, or refused with a message.
#include <gtest/gtest.h>

#include "platform/host/link.h"

namespace platform {
namespace {

using Kind = LinkDescription::Kind;

// The fd and path columns matter only for the kind that uses them; other rows carry -1 and "" as
// fillers, which the test does not compare.
struct GoodCase {
  const char* text;
  Kind kind;
  int fd;
  const char* path;
  bool telnet, utf8;
};

// GoogleTest finds this overload through the argument's namespace, so a failing case shows its
// quoted link text instead of the struct's raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class GoodDescription : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodDescription, IsTakenApart) {
  const GoodCase& c = GetParam();
  std::string error;
  std::optional<LinkDescription> d = ParseLinkDescription(c.text, &error);
  // Must be an ASSERT: it leaves the test before the empty optional is dereferenced below, and
  // prints the parser's message.
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->kind, c.kind);
  if (c.kind == Kind::Descriptor) {
    EXPECT_EQ(d->fd, c.fd);
  }
  if (c.kind == Kind::Device) {
    EXPECT_EQ(d->path, c.path);
  }
  EXPECT_EQ(d->telnet, c.telnet);
  EXPECT_EQ(d->utf8, c.utf8);
}

// Keywords and flags match in any letter case, while a device path keeps its own:
// "tty:/dev/Serial/By-Id/X" loses only the prefix. Flags may come in either order, "UTF-8" equals
// "utf8", and a space after the comma is accepted.
INSTANTIATE_TEST_SUITE_P(
    Links, GoodDescription,
    ::testing::Values(GoodCase{"stdio", Kind::Stdio, -1, "", false, false},
                      GoodCase{"STDIO", Kind::Stdio, -1, "", false, false},
                      GoodCase{"fd:5", Kind::Descriptor, 5, "", false, false},
                      GoodCase{"FD:0", Kind::Descriptor, 0, "", false, false},
                      GoodCase{"tty:/dev/ttyS0", Kind::Device, -1, "/dev/ttyS0", false, false},
                      GoodCase{"/dev/ttyUSB0", Kind::Device, -1, "/dev/ttyUSB0", false, false},
                      GoodCase{"tty:/dev/Serial/By-Id/X", Kind::Device, -1, "/dev/Serial/By-Id/X", false, false},
                      GoodCase{"fd:3,telnet,utf8", Kind::Descriptor, 3, "", true, true},
                      GoodCase{"stdio,utf8", Kind::Stdio, -1, "", false, true},
                      GoodCase{"stdio, Telnet", Kind::Stdio, -1, "", true, false},
                      GoodCase{"/dev/ttyS1,UTF-8,telnet", Kind::Device, -1, "/dev/ttyS1", true, true}));

struct BadCase {
  const char* text;
  // Matched as a substring, so the rest of the wording can change without breaking the case.
  const char* messagePart;  // the error names what is wrong
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class BadDescription : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDescription, IsRefusedWithAMessage) {
  const BadCase& c = GetParam();
  std::string error;
  EXPECT_FALSE(ParseLinkDescription(c.text, &error));
  EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
  // Without this, text left by the parser could satisfy the second search even if OpenLink
  // reported nothing.
  error.clear();
  EXPECT_EQ(OpenLink(c.text, &error), nullptr);
  EXPECT_NE(error.find(c.messagePart), std::string::npos) << error;
}

// A number must be whole and fit an int: "5x" has a trailing letter, 99999999999 exceeds 32 bits.
// A trailing comma counts as a flag with an empty name and is refused too.
INSTANTIATE_TEST_SUITE_P(Links, BadDescription,
                         ::testing::Values(BadCase{"", "No link"}, BadCase{"com1", "Unknown link \"com1\""},
                                           BadCase{"socket:5", "Unknown link"}, BadCase{"fd:", "descriptor number"},
                                           BadCase{"fd:-1", "descriptor number"}, BadCase{"fd:5x", "descriptor number"},
                                           BadCase{"fd:99999999999", "descriptor number"},
                                           BadCase{"tty:", "device path"},
                                           BadCase{"stdio,telnt", "Unknown link flag \"telnt\""},
                                           BadCase{"fd:3,telnet,", "Unknown link flag \"\""},
                                           BadCase{"ttyS0", "Unknown link"}));

// "fd:987" is well formed, so the refusal comes from checking the descriptor itself. The test
// relies on its process not having 987 open.
TEST(OpenLink, RefusesADescriptorThatIsNotOpen) {
  std::string error;
  EXPECT_EQ(OpenLink("fd:987", &error), nullptr);
  EXPECT_NE(error.find("not open"), std::string::npos) << error;
}

TEST(OpenLink, RefusesAMissingOrNonSerialDevice) {
  std::string error;
  EXPECT_EQ(OpenLink("tty:/nonexistent/ttyS9", &error), nullptr);
  EXPECT_NE(error.find("Cannot open /nonexistent/ttyS9"), std::string::npos) << error;
  // /dev/null exists and can be opened, so this reaches the check for a serial device, not the
  // open failure above.
  EXPECT_EQ(OpenLink("/dev/null", &error), nullptr);
  EXPECT_NE(error.find("not a serial device"), std::string::npos) << error;
}

TEST(LinkDescriptionForComPort, NamesTheSerialDevice) {
  EXPECT_EQ(LinkDescriptionForComPort(0), "tty:/dev/ttyS0");
  EXPECT_EQ(LinkDescriptionForComPort(3), "tty:/dev/ttyS3");
  EXPECT_EQ(LinkDescriptionForComPort(-1), "");
  // Round trip: the generated text has to be accepted by the parser, with port 1 giving
  // /dev/ttyS1.
  std::optional<LinkDescription> d = ParseLinkDescription(LinkDescriptionForComPort(1), nullptr);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->path, "/dev/ttyS1");
}

}  // namespace
}  // namespace platform
