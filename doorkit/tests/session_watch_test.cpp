// The session watch: minutes charged as the wall clock turns, warnings, the time-out.
#include "doorkit/tests/door_fixture.h"

using namespace doorkit;
using namespace doorkit_test;

namespace {

class Watch : public DoorTest {};

TEST_F(Watch, ThreeMinutesLeftGivesBothNoticesThenTimesOut) {
  clock.SetTime({12, 0, 30, 0});
  StartCaller(3);
  EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);  // nobody types: the time runs out
  const std::string sent = Sent();
  const auto two = sent.find("You only have 2 minutes left");
  const auto one = sent.find("You only have 1 minute left");
  const auto up = sent.find("Time's up dude!");
  ASSERT_NE(two, std::string::npos);
  ASSERT_NE(one, std::string::npos);
  ASSERT_NE(up, std::string::npos);
  EXPECT_LT(two, one);
  EXPECT_LT(one, up);
  // Centred on row 1, the notice in bright white.
  EXPECT_NE(sent.find("\033[1;26H\033[1;37mYou only have 2 minutes left"), std::string::npos);
  EXPECT_NE(sent.find("\033[1;33H\033[1;37mTime's up dude!"), std::string::npos);
  EXPECT_EQ(link.dtrChanges, (std::vector<bool>{false, true}));  // hung up
  EXPECT_EQ(WrittenBack().timeLeft(), 0);
  EXPECT_EQ(WrittenBack().minutesUsed(), 13);
  // The first minute turned 30 seconds after the start.
  EXPECT_GE(clock.ElapsedUs(), (30 + 120) * kSecond);
  EXPECT_LT(clock.ElapsedUs(), (30 + 180) * kSecond);
}

TEST_F(Watch, MidnightChargesTheMinutesAcrossIt) {
  clock.SetTime({23, 59, 10, 0});
  StartCaller(30);
  clock.SetTime({0, 1, 5, 0});
  ChargeElapsedTime();
  EXPECT_EQ(Door().timeLeft(), 28);
  EXPECT_EQ(Door().minutesUsed(), 12);
  EXPECT_EQ(Door().lastClock[0], 0);
  EXPECT_EQ(Door().lastClock[1], 1);
}

TEST_F(Watch, SecondsAreIgnored) {
  clock.SetTime({12, 0, 59, 99});
  StartCaller(30);
  clock.SetTime({12, 1, 0, 0});
  SessionWatch();
  EXPECT_EQ(Door().timeLeft(), 29);
}

TEST_F(Watch, TimerOffKeepsTheTime) {
  StartCaller(30, {"/T", "/I:0"});
  clock.Advance(10 * 60 * kSecond);
  SessionWatch();
  EXPECT_EQ(Door().timeLeft(), 30);
  EXPECT_EQ(Door().minutesUsed(), 10);
}

TEST_F(Watch, StatusBarFollowsTheTime) {
  StartCaller(30);
  SessionWatch();
  EXPECT_TRUE(Row(25).ends_with("time:30 "));
  clock.Advance(60 * kSecond);
  SessionWatch();
  EXPECT_TRUE(Row(25).ends_with("time:29 "));
}

TEST_F(Watch, AChargeThatWrapsBelowZeroIsATimeOut) {
  // Three minutes left and ten gone at once.
  StartCaller(3, {"/I:0"});
  SessionWatch();
  clock.Advance(10 * 60 * kSecond);
  EXPECT_EQ(ExitCodeOf([] { SessionWatch(); }), 0);
  EXPECT_NE(Sent().find("Time's up dude!"), std::string::npos);
  // Written back as none left, never as a wrapped count.
  EXPECT_EQ(WrittenBack().timeLeft(), 0);
  EXPECT_EQ(WrittenBack().minutesUsed(), 20);
}

TEST_F(Watch, ACallerWithNoTimeLeftIsTimedOutAtTheFirstWatch) {
  // None left, or a record whose count has wrapped already.
  for (std::uint16_t timeLeft : {std::uint16_t{0}, std::uint16_t{65535}, std::uint16_t{40000}}) {
    SCOPED_TRACE(timeLeft);
    ResetDoorSession();
    link.carrier = true;  // the time-out before hung up
    StartCaller(timeLeft);
    EXPECT_EQ(ExitCodeOf([] { DoorWrite("menu"); }), 0);
    const std::string sent = Sent();
    EXPECT_NE(sent.find("Time's up dude!"), std::string::npos);
    EXPECT_EQ(sent.find("menu"), std::string::npos);
    EXPECT_EQ(WrittenBack().timeLeft(), 0);
  }
  // With the timer off the board keeps the time: the door does not count it.
  ResetDoorSession();
  link.carrier = true;
  StartCaller(0, {"/T"});
  EXPECT_EQ(ExitCodeOf([] { SessionWatch(); }), -1);
}

TEST_F(Watch, BusySysopStopsTheWatch) {
  StartCaller(30);
  Door().sysopBusy = true;
  link.carrier = false;
  clock.Advance(5 * 60 * kSecond);
  SessionWatch();
  EXPECT_EQ(Door().timeLeft(), 30);
}

}  // namespace

namespace {

using doorkit_test::DoorTest;

class Idle : public DoorTest {};

TEST_F(Idle, NoKeyFromTheCallerEndsTheDoorAfterTheLimitWithANoticeBefore) {
  StartCaller(60, {"/I:3"});
  // Keys at 1:00 and 2:30 keep the caller in; then nothing.
  link.AddInput("a", 60 * kSecond);
  link.AddInput("b", 150 * kSecond);
  EXPECT_EQ(DoorReadKey(), 'a');
  EXPECT_EQ(DoorReadKey(), 'b');
  EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);
  const std::string sent = Sent();
  const auto notice = sent.find("Inactivity timeout in 1 minute");
  const auto end = sent.find("Inactivity timeout", notice + 1);
  ASSERT_NE(notice, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(sent.find("Time's up dude!"), std::string::npos);
  // Three minutes after the last key (within the watch's second), then the
  // notice's two seconds and the hang-up.
  EXPECT_GE(clock.ElapsedUs(), (150 + 180 + 2) * kSecond);
  EXPECT_LT(clock.ElapsedUs(), (150 + 180 + 4) * kSecond);
  EXPECT_EQ(link.dtrChanges, (std::vector<bool>{false, true}));  // hung up as on a time-out
  EXPECT_EQ(WrittenBack().timeLeft() + WrittenBack().minutesUsed(), 70);
}

TEST_F(Idle, TheSysopsKeysDoNotKeepAnIdleCallerIn) {
  StartCaller(60, {"/I:2"});
  keys.AddText("x", 100 * kSecond);
  EXPECT_EQ(DoorReadKey(), 'x');
  EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);
  // Two minutes from the start, not from the sysop's key (then the notice and the hang-up).
  EXPECT_LT(clock.ElapsedUs(), 124 * kSecond);
  EXPECT_NE(Sent().find("Inactivity timeout"), std::string::npos);
}

TEST_F(Idle, NoLimitWithZero) {
  StartCaller(60, {"/I:0", "/T"});
  link.AddInput("z", 50 * 60 * kSecond);
  EXPECT_EQ(DoorReadKey(), 'z');
  EXPECT_EQ(Sent().find("Inactivity"), std::string::npos);
}

}  // namespace
