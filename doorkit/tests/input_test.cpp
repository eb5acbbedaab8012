// Keys from the sysop and the caller, the sysop's function keys, hang-up and carrier loss.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include "doorkit/tests/door_fixture.h"
#include "platform/host/signals.h"

using namespace doorkit;
using namespace doorkit_test;
namespace sc = platform::scan;

namespace {

// Feeds the sysop's keys through keys and the caller's bytes through link, and checks what
// DoorReadKey and DoorKeyPressed make of them: key codes, function-key actions, or the end of the
// door. SetUp starts a caller with 30 minutes, and waits are measured on the test clock, so they
// can be compared exactly. An end asked for by the sysop gives code 0, a lost carrier code 1. Two
// tests put a real socket in place of the scripted link to make a send block, and put the scripted
// link back afterwards.
class Keys : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    StartCaller();
  }
  std::uint64_t Now() { return clock.MonotonicUs(); }
  // The search goes on one character after each hit, so overlapping hits count too: "++++" holds
  // "+++" twice.
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(Keys, LocalKeysBecomeKeyCodes) {
  // An ascii value of 0 marks an extended key, known by its scan code. Keys without a code for the
  // game, such as Ins, F5 and character 255, come back as 0.
  struct Case {
    platform::BiosKey key;
    std::uint8_t code;
  } cases[] = {
      {{0, sc::kUp}, KeyUp},
      {{0, sc::kDown}, KeyDown},
      {{0, sc::kRight}, KeyRight},
      {{0, sc::kLeft}, KeyLeft},
      {{0, sc::kHome}, KeyHome},
      {{0, sc::kEnd}, KeyEnd},
      {{0, sc::kPgUp}, KeyPgUp},
      {{0, sc::kPgDn}, KeyPgDn},
      {{0, sc::kDel}, KeyDel},
      {{0, sc::kIns}, 0},
      {{0, sc::kF5}, 0},
      {{'a', 0x1E}, 'a'},
      {{13, 0x1C}, 13},
      {{8, 0x0E}, 8},
      {{255, 0}, 0},
  };
  for (const Case& c : cases) {
    keys.Add(c.key, Now());
    EXPECT_EQ(DoorReadKey(), c.code) << int(c.key.ascii) << "/" << int(c.key.scan);
  }
}

TEST_F(Keys, CallerKeysAndSequencesBecomeKeyCodes) {
  // The caller's special keys come as Esc sequences or as a zero byte and a scan code. The latter
  // need the explicit length 2, since a plain literal would end at the zero. An unknown sequence
  // gives 0, while Esc before a character other than [ is dropped and the character is returned.
  struct Case {
    std::string bytes;
    std::uint8_t code;
  } cases[] = {
      {"\033[A", KeyUp},
      {"\033[B", KeyDown},
      {"\033[C", KeyRight},
      {"\033[D", KeyLeft},
      {"\033[H", KeyHome},
      {"\033[K", KeyEnd},
      {"\033[F", KeyEnd},
      {"\033[Z", 0},
      {"\033x", 'x'},
      {std::string("\0H", 2), KeyUp},
      {std::string("\0Q", 2), KeyPgDn},
      {std::string("\0S", 2), KeyDel},
      {std::string("\0z", 2), 0},
      {"\377", 0},
      {"q", 'q'},
      {"\r", 13},
  };
  for (const Case& c : cases) {
    link.AddInput(c.bytes, Now());
    EXPECT_EQ(DoorReadKey(), c.code) << c.bytes;
    // Even an unknown sequence has to be taken whole, or its tail would arrive as the next key.
    EXPECT_FALSE(link.CharWaiting()) << c.bytes;
  }
}

TEST_F(Keys, ALoneEscArrivesAfterATenthOfASecond) {
  link.AddInput("\033", Now());
  const std::uint64_t start = Now();
  EXPECT_EQ(DoorReadKey(), 27);
  // An Esc may be the start of a sequence, so it is held for 100 ms and returned as 27 when
  // nothing follows.
  EXPECT_EQ(Now() - start, 100 * kMs);
}

TEST_F(Keys, TheRestOfASequenceIsTakenAsSoonAsItArrives) {
  const std::uint64_t start = Now();
  link.AddInput("\033", start);
  link.AddInput("[", start + 40 * kMs);
  link.AddInput("A", start + 70 * kMs);
  EXPECT_EQ(DoorReadKey(), KeyUp);
  // The read ends with the last byte at 70 ms and does not sit out the 100 ms allowed after an
  // Esc.
  EXPECT_EQ(Now() - start, 70 * kMs);
}

TEST_F(Keys, AKeyWaitBlocksUntilTheKeyArrives) {
  const std::uint64_t start = Now();
  link.AddInput("k", start + 5 * kSecond);
  EXPECT_EQ(DoorReadKey(), 'k');
  EXPECT_EQ(Now() - start, 5 * kSecond);
}

TEST_F(Keys, SysopTimeKeysStopAtTheirLimits) {
  // F7 adds a minute to the time left and takes one from the minutes used; F8 does the reverse. At
  // 1440 and at 0 the key changes neither, so the minutes used stay at 10.
  struct Case {
    std::uint8_t scan;
    std::uint16_t before, after, usedAfter;
  } cases[] = {
      {sc::kF7, 100, 101, 9}, {sc::kF7, 1439, 1440, 9}, {sc::kF7, 1440, 1440, 10},
      {sc::kF8, 100, 99, 11}, {sc::kF8, 5, 4, 11},      {sc::kF8, 0, 0, 10},
  };
  for (const Case& c : cases) {
    Door().setTimeLeft(c.before);
    Door().setMinutesUsed(10);
    // Matches the preset time left, so the key press is the one change of time in the row.
    Door().lastTimeLeft = static_cast<std::int16_t>(c.before);
    // Starting on page 2 makes the return to page 1 visible.
    Door().statusPage = 2;
    keys.AddExtended(c.scan, Now());
    EXPECT_EQ(DoorReadKey(), 0);
    EXPECT_EQ(Door().timeLeft(), c.after) << int(c.scan) << " at " << c.before;
    EXPECT_EQ(Door().minutesUsed(), c.usedAfter) << int(c.scan) << " at " << c.before;
    if (c.after != c.before) {
      EXPECT_EQ(Door().statusPage, 1);
      EXPECT_TRUE(Row(25).ends_with("time:" + std::to_string(c.after) + " "));
    }
  }
}

TEST_F(Keys, F1TurnsTheStatusBarPage) {
  keys.AddExtended(sc::kF1, Now());
  EXPECT_EQ(DoorReadKey(), 0);
  EXPECT_EQ(Door().statusPage, 2);
  EXPECT_EQ(Row(25).substr(1, 5), "1:Bar");
  keys.AddExtended(sc::kF1, Now());
  EXPECT_EQ(DoorReadKey(), 0);
  EXPECT_EQ(Door().statusPage, 1);
  EXPECT_EQ(Row(25).substr(1, 11), "Jane Caller");
}

TEST_F(Keys, AHandledSysopKeyMakesTheNextWaitingKeyAScanCode) {
  keys.AddExtended(sc::kF1, Now());
  keys.AddText("H", Now());
  // After F1 the same call goes on to the next waiting key and takes its character as a scan code.
  // H is 0x48, the scan code of the up arrow.
  EXPECT_EQ(DoorReadKey(), KeyUp);
  EXPECT_EQ(Door().statusPage, 2);
  // F4-F6 discard what was typed behind them.
  keys.AddExtended(sc::kF5, Now());
  keys.AddText("H", Now());
  EXPECT_EQ(DoorReadKey(), 0);
  EXPECT_TRUE(Door().sysopToggles[2]);
  EXPECT_FALSE(DoorKeyPressed());
}

TEST_F(Keys, AltCIsTheChatKeyOnlyOnceTheDoorIsReady) {
  struct Case {
    std::uint8_t scan;
    bool doorReady, chat, toggled;
  } cases[] = {
      {sc::kAltC, true, true, false},
      {sc::kF2, true, true, false},
      {sc::kAltC, false, false, false},
      {sc::kF2, false, false, true},  // before start-up ends, F2 is a sysop toggle
  };
  for (const Case& c : cases) {
    Door().doorReady = c.doorReady;
    Door().sysopToggles[0] = false;
    link.sent.clear();
    keys.AddExtended(c.scan, Now());
    // Queued for the rows that open the chat; in the others no chat would take the Esc, and it
    // would be left for the next read.
    if (c.chat) keys.AddText("\033", Now() + 10 * kMs);  // typed in the chat: ends it
    EXPECT_EQ(DoorReadKey(), 0);
    // The chat's heading in the caller's output is the sign that the chat ran.
    EXPECT_EQ(Sent().find("vtcdoor internal chatter") != std::string::npos, c.chat) << int(c.scan);
    EXPECT_EQ(Door().sysopToggles[0], c.toggled) << int(c.scan);
    EXPECT_FALSE(Door().chatActive);
  }
}

TEST_F(Keys, F3AndAltJRunTheShellWithTheRecordWrittenAndTheLinkLetGo) {
  for (std::uint8_t scan : {sc::kF3, sc::kAltJ}) {
    clock.Advance(60 * kSecond);
    SessionWatch();  // a minute charged before the shell
    // Taken after the minute is charged, so the record read back below has to hold the reduced
    // time.
    const std::uint16_t timeLeft = Door().timeLeft();
    // Cleared on each pass, so that 1 and 1 below mean one release and one return of the link for
    // this shell alone.
    link.activations = link.deactivations = 0;
    DoorGotoXY(5, 10);
    DoorWrite("the game");
    keys.AddExtended(scan, Now());
    keys.AddText("typed ahead", Now());
    EXPECT_EQ(DoorReadKey(), 0);
    EXPECT_NE(Sent().find("Please hold on while formatting some hard drives..."), std::string::npos);
    EXPECT_EQ(link.deactivations, 1);
    EXPECT_EQ(link.activations, 1);
    EXPECT_EQ(WrittenBack().timeLeft(), timeLeft);
    EXPECT_FALSE(Door().sysopBusy);
    EXPECT_EQ(Row(10).substr(4, 8), "the game");  // the screen comes back, for the caller too
    // Character 219 in the first cell of row 25 shows that the status bar is drawn again.
    EXPECT_EQ(platform::LocalScreen().GetCell(1, 25).ch, 219);
    EXPECT_FALSE(DoorKeyPressed());  // what was typed behind the key is gone
  }
}

TEST_F(Keys, F9EndsTheSessionAndWritesTheRecordBack) {
  // No SessionWatch call follows, so the end itself has to charge the three minutes: 10 + 3 = 13
  // used and 30 - 3 = 27 left.
  clock.Advance(3 * 60 * kSecond);
  keys.AddExtended(sc::kF9, Now());
  EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);
  EXPECT_TRUE(Sent().ends_with("\033[0;37m\033[40m\033[2J"));
  EXPECT_EQ(WrittenBack().minutesUsed(), 13);
  EXPECT_EQ(WrittenBack().timeLeft(), 27);
  EXPECT_EQ(link.deactivations, 1);
}

TEST_F(Keys, F10AndAltHHangUpWithDtrAlone) {
  for (std::uint8_t scan : {sc::kF10, sc::kAltH}) {
    // The hang-up of the first pass took the carrier away, so it is raised again for the second
    // key.
    link.carrier = true;
    link.dtrChanges.clear();
    link.sent.clear();
    keys.AddExtended(scan, Now());
    EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);
    // DTR is dropped and then raised again. The carrier goes with it, so no modem command follows.
    EXPECT_EQ(link.dtrChanges, (std::vector<bool>{false, true}));
    EXPECT_EQ(Sent().find("+++"), std::string::npos);
    // The exit leaves the key's handling midway with the flag still set, so it is cleared for the
    // next pass.
    Door().sysopBusy = false;
  }
}

// A caller who has stopped reading: the door's output fills the socket.
// The sysop's F9 or F10, pressed before or while a send waits, ends the call
// at once rather than after the send's 60 s give-up.
// The door's link on one end of a socket pair whose other end never reads.
class StalledCaller {
 public:
  StalledCaller() {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    std::string error;
    link_ = platform::OpenLink("fd:" + std::to_string(fds_[0]), &error);
    EXPECT_NE(link_, nullptr) << error;
    if (link_) {
      // A constructor cannot use the ASSERT macros, so a failed link is recorded here and the
      // tests check link() for null before using it.
      EXPECT_TRUE(link_->Activate());
    }
  }
  ~StalledCaller() {
    // The link goes first, while its descriptor is still open; the two ends are closed after it.
    link_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  // A copy would close the same two descriptors a second time.
  StalledCaller(const StalledCaller&) = delete;
  StalledCaller& operator=(const StalledCaller&) = delete;
  // The object keeps ownership, so the pointer is good for as long as the StalledCaller lives.
  platform::Link* link() const { return link_.get(); }

 private:
  int fds_[2] = {-1, -1};
  std::unique_ptr<platform::Link> link_;
};

// A screenful more than the socket holds, then a key wait: the door's end code.
int SendToTheStalledCaller() {
  return testing_support::ExitCodeOf([] {
    DoorWrite(std::string(4u << 20, 'x'));
    DoorReadKey();
  });
}

TEST_F(Keys, SysopEndsTheCallOfACallerWhoStoppedReading) {
  for (std::uint8_t scan : {sc::kF9, sc::kF10}) {
    StalledCaller stalled;
    ASSERT_NE(stalled.link(), nullptr);
    SetDoorLink(stalled.link());
    Door().sysopBusy = false;
    keys.AddExtended(scan, Now());
    // Uses real time, because the wait is on a real socket and the test clock does not measure it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendToTheStalledCaller(), 0);
    // Half of the 60 s give-up leaves room for a slow machine, yet a send that waited for the
    // give-up would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The door must stop using the stalled link before the end of the pass destroys it.
    SetDoorLink(&link);
  }
}

// The board's SIGTERM (or SIGHUP) while a send to a stalled caller waits
// ends the door as a carrier loss at once, not after the 60 s give-up.
TEST_F(Keys, AHangUpSignalEndsASendToACallerWhoStoppedReading) {
  StalledCaller stalled;
  ASSERT_NE(stalled.link(), nullptr);
  SetDoorLink(stalled.link());
  const auto start = std::chrono::steady_clock::now();
  // The signal comes while the send already waits on the full socket.
  std::thread board([] {
    // 300 ms give the send time to fill the socket and block. The signal is then noted by a direct
    // call; no real SIGTERM is sent to the test process.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    platform::NoteHangupSignal(SIGTERM);
  });
  EXPECT_EQ(SendToTheStalledCaller(), 1);
  // Joined before the signal is cleared, so that it cannot be noted after the clearing. A thread
  // still joinable at its destruction would also end the program.
  board.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // A signal left noted would carry over into the tests that follow in this process.
  platform::ClearHangupSignal();
  SetDoorLink(&link);
}

TEST_F(Keys, AModemThatKeepsTheLineGetsSevenAttempts) {
  // The carrier stays up when DTR drops, which makes the hang-up fall back on the modem's escape
  // and ATH0.
  link.dropCarrierOnDtr = false;
  const std::uint64_t start = Now();
  EXPECT_FALSE(DoorHangUp());
  const std::string sent = Sent();
  EXPECT_EQ(Count(sent, "+++"), 7);
  EXPECT_EQ(Count(sent, "ATH0\r\n"), 7);
  // 300 ms pass once for the DTR attempt, then 3.5 s for each of the seven commands: 24.8 s on the
  // test clock.
  EXPECT_EQ(Now() - start, 300 * kMs + 7 * 3500 * kMs);
  EXPECT_NE(Row(1).find("+++ATH0"), std::string::npos);  // shown locally too
  // From the sysop's F10, the session goes on.
  keys.AddExtended(sc::kF10, Now());
  EXPECT_EQ(DoorReadKey(), 0);
  EXPECT_FALSE(Door().sysopBusy);
}

TEST_F(Keys, CarrierLossAtAKeyWaitEndsWithCodeOneAndWritesBack) {
  // Of the 90 seconds one whole minute is charged, giving 11 used and 29 left; the half minute
  // does not count.
  link.DropCarrierAt(Now() + 90 * kSecond);
  EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 1);
  EXPECT_EQ(Trimmed(Row(1)), " \376 CARRIER LOST!");
  EXPECT_EQ(WrittenBack().minutesUsed(), 11);
  EXPECT_EQ(WrittenBack().timeLeft(), 29);
  // The door is left in local mode, as no caller remains on the link.
  EXPECT_TRUE(Door().localMode);
}

TEST_F(Keys, CarrierLossSeenByDoorKeyPressedWritesBackToo) {
  // Time passes without a SessionWatch call, so the two minutes have to be charged on the way out:
  // 12 used and 28 left.
  clock.Advance(2 * 60 * kSecond);
  link.carrier = false;
  EXPECT_EQ(ExitCodeOf([] { DoorKeyPressed(); }), 1);
  EXPECT_EQ(Trimmed(Row(1)), " \376 CARRIER LOST!");
  EXPECT_EQ(WrittenBack().minutesUsed(), 12);
  EXPECT_EQ(WrittenBack().timeLeft(), 28);
}

TEST_F(Keys, CarrierLossAtAWriteEndsWithCodeOne) {
  DoorWrite("before");
  EXPECT_EQ(Sent(), "before");
  link.carrier = false;
  EXPECT_EQ(ExitCodeOf([] { DoorWrite("after"); }), 1);
  // The carrier is checked before the text goes out, so nothing of "after" reaches the link.
  EXPECT_EQ(Sent(), "before");
  EXPECT_EQ(Trimmed(Row(1)), " \376 CARRIER LOST!");
  EXPECT_EQ(WrittenBack().userName(), "Jane Caller");
}

TEST_F(Keys, LocalModeReadsOnlyTheSysopsKeys) {
  Door().localMode = true;
  // The caller's byte is there from the start and the sysop's key a second later. In local mode
  // the byte must neither count as a pressed key nor be taken by the read, so it is still waiting
  // at the end.
  link.AddInput("x", Now());
  keys.AddText("y", Now() + kSecond);
  EXPECT_FALSE(DoorKeyPressed());
  EXPECT_EQ(DoorReadKey(), 'y');
  EXPECT_TRUE(link.CharWaiting());
}

}  // namespace
