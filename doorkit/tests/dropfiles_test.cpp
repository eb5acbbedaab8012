// Drop files: DORINFO<node>.DEF line 4 and the EXITINFO.BBS record round trip.
#include <gtest/gtest.h>

#include <random>

#include "doorkit/dropfiles.h"
#include "doorkit/session.h"
#include "platform/process.h"
#include "platform/tests/exit_code.h"
#include "platform/tests/temp_dir.h"
#include "platform/textscreen.h"

using namespace doorkit;
using testing_support::TempDir;

namespace {

class DropFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorSession();
    Door().dropPath = dir.path() + "/";
  }
  template <typename Fn>
  int ExitCodeOf(Fn fn) { return testing_support::ExitCodeOf(fn); }
  TempDir dir;
};

TEST_F(DropFiles, DorinfoLineFourSelectsThePort) {
  struct Case { std::string file; bool localMode; int comPort; } cases[] = {
      {"A\r\nB\r\nC\r\nCOM0\r\n", true, 0},
      {"A\r\nB\r\nC\r\nCOM1\r\n", false, 0},
      {"A\r\nB\r\nC\r\nCOM2\r\nmore\r\n", false, 1},
      {"A\r\nB\r\nC\r\nCOM9", false, 8},
      {"A\r\nB\r\nC\r\ncom2\r\n", false, 0},
      {"A\r\nB\r\nC\r\nCOM2 \r\n", false, 0},
      {"A\r\nB\r\nC\r\n", false, 0},
      {"A\nB\nC\nCOM3\n", false, 2},
  };
  for (const auto& c : cases) {
    dir.Write("dorinfo1.def", c.file);  // a board may write the name in lower case
    Door().nodeNumber = 1;
    Door().localMode = !c.localMode;
    Door().comPort = 7;
    ReadDorinfo();
    EXPECT_EQ(Door().localMode, c.localMode) << c.file;
    EXPECT_EQ(Door().comPort, c.comPort) << c.file;
  }
}

TEST_F(DropFiles, MissingFilesHaltWithCodeSevenAndTheFileName) {
  Door().nodeNumber = 3;
  EXPECT_EQ(ExitCodeOf([] { ReadDorinfo(); }), 7);
  EXPECT_NE(platform::LocalScreen().RowText(1).find("ERROR READING DORINFO3.DEF"), std::string::npos);
  EXPECT_EQ(ExitCodeOf([] { ReadExitInfo(); }), 7);
  EXPECT_NE(platform::LocalScreen().RowText(1).find("EXITINFO.BBS NOT FOUND!"), std::string::npos);
  EXPECT_EQ(DorinfoFileName(12), "DORINFO12.DEF");
}

TEST_F(DropFiles, ExitInfoWriteBackKeepsEveryOtherByte) {
  std::string original(kExitInfoSize, '\0');
  std::mt19937 rng(7);
  for (char& c : original) c = static_cast<char>(rng());
  original[241] = 10;  // a user name of 10 characters
  dir.Write("ExitInfo.Bbs", original);
  ReadExitInfo();
  EXPECT_EQ(Door().userName().size(), 10u);
  Door().setTimeLeft(55);
  Door().setMinutesUsed(5);
  WriteExitInfo();
  std::string back = dir.Read("ExitInfo.Bbs");
  ASSERT_EQ(back.size(), kExitInfoSize);
  for (std::size_t i = 0; i < kExitInfoSize; ++i) {
    if (i == 721 || i == 722 || i == 1293 || i == 1294) continue;
    ASSERT_EQ(back[i], original[i]) << "offset " << i;
  }
  EXPECT_EQ(static_cast<unsigned char>(back[1293]), 55);
  EXPECT_EQ(back[1294], 0);
  EXPECT_EQ(back[721], 5);
}

TEST_F(DropFiles, NoWriteBackWithoutAUserNameOrInTestMode) {
  dir.Write("EXITINFO.BBS", std::string(kExitInfoSize, '\0'));
  ReadExitInfo();
  Door().setTimeLeft(9);
  WriteExitInfo();
  EXPECT_EQ(dir.Read("EXITINFO.BBS"), std::string(kExitInfoSize, '\0'));
  Door().setUserName("SysOp");
  Door().testMode = true;
  WriteExitInfo();
  EXPECT_EQ(dir.Read("EXITINFO.BBS"), std::string(kExitInfoSize, '\0'));
}

TEST_F(DropFiles, ShortAndLongRecordsBecomeExactlyOneRecord) {
  dir.Write("EXITINFO.BBS", std::string("\x80\x25", 2) + std::string(300, 'x') + std::string(3000, 'y'));
  ReadExitInfo();
  EXPECT_EQ(Door().baudRate(), 0x2580);
  Door().setUserName("Caller");
  WriteExitInfo();
  EXPECT_EQ(dir.Read("EXITINFO.BBS").size(), kExitInfoSize);
  dir.Write("EXITINFO.BBS", "\x60");
  ReadExitInfo();
  EXPECT_EQ(Door().baudRate(), 0x60);
  EXPECT_TRUE(Door().userName().empty());
}

}  // namespace
