// caller_duel_test.cpp - a duel of two callers on two nodes, one node at a
// time on the virtual clock: the node that runs the round with the other's
// keys scripted, and the node that draws what it is sent. The frames one
// sends are played into the other, and the two screens compared cell for
// cell with the lanes swapped.
#include <functional>

#include "game/tests/game_fixture.h"
#include "platform/host/local_socket.h"

namespace game_test {
namespace {

using namespace doorkit;
using game::EncodeFrame;
using game::Game;
using platform::Cell;

using Screen = std::vector<Cell>;  // rows 1..24, 80 cells each

Screen Capture(const platform::TextScreen& s) {
  Screen out;
  for (int row = 1; row <= 24; ++row)
    for (int col = 1; col <= 80; ++col) out.push_back(s.GetCell(col, row));
  return out;
}

// Where a row of one node's duel screen shows on the other's: the lanes,
// their nameplate and preview rows and their score rows trade places.
int SwappedRow(int row) {
  if (row >= 3 && row <= 11) return row + 11;
  if (row >= 14 && row <= 22) return row - 11;
  if (row == 12) return 24;
  if (row == 24) return 12;
  return row;
}

Screen Swapped(const Screen& s) {
  Screen out(s.size());
  for (int row = 1; row <= 24; ++row)
    for (int col = 1; col <= 80; ++col)
      out[static_cast<std::size_t>((SwappedRow(row) - 1) * 80 + col - 1)] =
          s[static_cast<std::size_t>((row - 1) * 80 + col - 1)];
  return out;
}

std::string RowOf(const Screen& s, int row) {
  std::string out;
  for (int col = 1; col <= 80; ++col)
    out += static_cast<char>(s[static_cast<std::size_t>((row - 1) * 80 + col - 1)].ch);
  return out;
}

// What one node sends the other, and the other's messages to it, scripted.
struct PeerRecord {
  platform::MemoryLink input;
  std::string sent;
  std::vector<game::Frame> frames;   // whole messages sent
  std::vector<Screen> screens;       // the local screen as each message left
  std::vector<std::uint64_t> times;  // and when (virtual microseconds)
  bool closed = false;
};

// The opponent's link as the duel sees it; the record outlives it.
class TestPeer final : public platform::Link {
 public:
  explicit TestPeer(PeerRecord& r) : r_(r) {}
  ~TestPeer() override { r_.closed = true; }
  bool Activate() override { return true; }
  void Deactivate() override {}
  bool Carrier() override { return r_.input.Carrier(); }
  bool CharWaiting() override { return r_.input.CharWaiting(); }
  int Receive() override { return r_.input.Receive(); }
  void Send(std::uint8_t byte) override {
    r_.sent += static_cast<char>(byte);
    partial_ += static_cast<char>(byte);
    if (partial_.size() >= 2 && partial_.size() == 2u + static_cast<unsigned char>(partial_[1])) {
      r_.frames.push_back({partial_[0], partial_.substr(2)});
      r_.screens.push_back(Capture(platform::LocalScreen()));
      r_.times.push_back(platform::GetClock().MonotonicUs());
      partial_.clear();
    }
  }
  void FlushOutput() override {}
  void Drain() override {}
  void SetDtr(bool) override {}
  // A hang-up wakes a waiting node, as on a socket.
  bool HasInput() override { return CharWaiting() || !Carrier(); }
  std::optional<std::uint64_t> NextDueUs() const override { return r_.input.NextDueUs(); }

 private:
  PeerRecord& r_;
  std::string partial_;
};

// Every picture of the local screen shown, with its virtual time.
class ScreenLog final : public platform::ScreenPresenter {
 public:
  void Present(const platform::TextScreen& s) override {
    shots.push_back({platform::GetClock().MonotonicUs(), Capture(s)});
  }
  // The last picture shown at or before atUs.
  const Screen* At(std::uint64_t atUs) const {
    const Screen* found = nullptr;
    for (const auto& [t, screen] : shots)
      if (t <= atUs) found = &screen;
    return found;
  }
  std::vector<std::pair<std::uint64_t, Screen>> shots;
};

std::string Key(char k) { return EncodeFrame(game::kKeyFrame, std::string(1, k)); }
std::string U16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

class CallerDuelTest : public GameTest {
 protected:
  game::Opponent OpponentOver(PeerRecord& r, std::string_view name) {
    return game::Opponent{std::make_unique<TestPeer>(r), ShortString(name)};
  }
  std::string LogBlock(std::string_view first, int firstScore, std::string_view second, int secondScore) {
    const std::string rule = "-[ keyfray caller vs caller game ]-------\r\n";
    return rule + "   " + std::string(second) + " scored " + std::to_string(secondScore) + " points\r\n" + "   " +
           std::string(first) + " scored " + std::to_string(firstScore) + " points\r\n" + rule + std::string(41, ' ') +
           "\r\n";
  }
  void ExpectOneEntry(const game::DuelEntry& entry) {
    const std::string table = dir.Read("sysop.dat");
    ASSERT_EQ(table.size(), 1120u);
    EXPECT_EQ(game::DecodeDuelEntry(table.substr(19 * 56)), entry);
    EXPECT_EQ(game::DecodeDuelEntry(table.substr(18 * 56)), game::DuelEntry{});
  }
};

TEST_F(CallerDuelTest, TheGuestDrawsEveryFrameOfTheHostWithTheLanesSwapped) {
  Words("dog\r\n");
  StartCaller();  // the host's caller, Jane Caller
  const std::uint64_t t0 = NowUs();
  PeerRecord host;
  // The guest types one word and two letters of the next; the host's caller
  // one word with a typo, then Esc; Enter at the result box.
  for (char c : std::string("dog")) host.input.AddInput(Key(c), t0 + 1000 * kMs);
  for (char c : std::string("do")) host.input.AddInput(Key(c), t0 + 1500 * kMs);
  link.AddInput("dxog", t0 + 1000 * kMs);
  link.AddInput("\033", t0 + 3000 * kMs);
  link.AddInput("\r", t0 + 100'000 * kMs);
  game::Opponent guest = OpponentOver(host, "Bob Guest");
  ASSERT_EQ(ExitCodeOf([&] { game::HostCallerDuel(guest); }), -1);
  EXPECT_TRUE(host.closed);          // let go before the Enter
  EXPECT_EQ(Game().sysopScore, 2);   // the guest: 5 hits
  EXPECT_EQ(Game().callerScore, 1);  // 3 hits, 1 miss
  ExpectOneEntry({"Bob Guest", 2, "Jane Caller", 1});
  EXPECT_EQ(dir.Read("keyfray.log"), LogBlock("Bob Guest", 2, "Jane Caller", 1));
  ASSERT_GT(host.frames.size(), 10u);
  EXPECT_EQ(host.frames.back().type, 'r');
  EXPECT_EQ(host.frames.back().payload, U16(2) + U16(1));
  // A key is played as it comes, also inside a step's waits: the guest's
  // first letter (1000 ms is within the third step) shows that moment.
  std::size_t firstHit = 0;
  while (firstHit < host.frames.size() && host.frames[firstHit].type != 'h') ++firstHit;
  ASSERT_LT(firstHit, host.frames.size());
  EXPECT_EQ(host.frames[firstHit].payload[0], 1);  // lane 1, the guest's
  EXPECT_EQ(host.times[firstHit], t0 + 1000 * kMs);
  // The host's own screen: the guest's name over the top lane.
  EXPECT_EQ(RowOf(host.screens[2], 3).substr(0, 15), "\304[\037Bob Guest\037]\304");

  // The same frames into the guest's node, one every 10 ms.
  platform::LocalScreen().SetMode(25);
  platform::LocalScreen().SetWindow(1, 1, 80, 24);
  Door().setUserName("Bob Guest");
  PeerRecord guestSide;
  const std::uint64_t t1 = NowUs() + 10 * kMs;
  for (std::size_t i = 0; i < host.frames.size(); ++i)
    guestSide.input.AddInput(EncodeFrame(host.frames[i].type, host.frames[i].payload), t1 + i * 10 * kMs);
  link.AddInput("q", t1 + 5 * kMs);  // the guest's caller types: it goes to the host
  link.AddInput("\r", t1 + 100'000 * kMs);
  ScreenLog shown;
  platform::LocalScreen().SetPresenter(&shown);
  game::Opponent hostSide = OpponentOver(guestSide, "Jane Caller");
  const int code = ExitCodeOf([&] { game::FollowCallerDuel(hostSide); });
  platform::LocalScreen().SetPresenter(nullptr);
  ASSERT_EQ(code, -1);
  EXPECT_EQ(guestSide.sent, Key('q'));

  // Frame for frame up to the result: the guest's screen is the host's with the lanes swapped.
  for (std::size_t i = 0; i + 1 < host.frames.size(); ++i) {
    const Screen* g = shown.At(t1 + i * 10 * kMs);
    ASSERT_NE(g, nullptr) << "frame " << i;
    const Screen expected = Swapped(host.screens[i]);
    for (int row = 1; row <= 24; ++row)
      ASSERT_EQ(RowOf(*g, row), RowOf(expected, row))
          << "frame " << i << " (" << host.frames[i].type << ") row " << row;
    ASSERT_TRUE(*g == expected) << "attributes differ at frame " << i;
  }
  // The result boxes: the opponent's score above, the guest's own below.
  EXPECT_EQ(Row(7).substr(31, 14), "\272 SCORE: 1   \272");
  EXPECT_EQ(Row(17).substr(31, 14), "\272 SCORE: 2   \272");
  EXPECT_EQ(Row(14).substr(0, 15), "\304[\037Bob Guest\037]\304");
  EXPECT_EQ(Row(3).substr(0, 17), "\304[\037Jane Caller\037]\304");
  // Stored once, by the host.
  ExpectOneEntry({"Bob Guest", 2, "Jane Caller", 1});
}

TEST_F(CallerDuelTest, AGuestWhoGoesMidRoundEndsItOnTheHost) {
  Words("dog\r\n");
  StartCaller();
  const std::uint64_t t0 = NowUs();
  PeerRecord host;
  for (char c : std::string("dogdo")) host.input.AddInput(Key(c), t0 + 1000 * kMs);
  host.input.DropCarrierAt(t0 + 2000 * kMs);
  link.AddInput("do", t0 + 1000 * kMs);
  link.AddInput("\r", t0 + 100'000 * kMs);
  game::Opponent guest = OpponentOver(host, "Bob Guest");
  ASSERT_EQ(ExitCodeOf([&] { game::HostCallerDuel(guest); }), -1);
  EXPECT_TRUE(Game().opponentLeft);
  EXPECT_EQ(Row(23).substr(23, 33), "\304[\036Your opponent left the duel\037]\304");
  EXPECT_EQ(Row(7).substr(31, 14), "\272 SCORE: 2   \272");
  EXPECT_EQ(Row(17).substr(31, 14), "\272 SCORE: 1   \272");
  ExpectOneEntry({"Bob Guest", 2, "Jane Caller", 1});
  EXPECT_EQ(dir.Read("keyfray.log"), LogBlock("Bob Guest", 2, "Jane Caller", 1));
}

struct GuestEndCase {
  const char* name;
  bool field;   // the host drew the field
  bool result;  // the host sent the result before it went
  bool saved;   // the guest keeps the result
};

class GuestEnd : public CallerDuelTest, public ::testing::WithParamInterface<GuestEndCase> {};

TEST_P(GuestEnd, TheResultIsKeptOnceWhoeverGoes) {
  const GuestEndCase& c = GetParam();
  Start({}, "Bob Guest");
  const std::uint64_t t0 = NowUs();
  PeerRecord r;
  if (c.field) {
    r.input.AddInput(EncodeFrame('c', ""), t0 + 10 * kMs);
    r.input.AddInput(EncodeFrame('f', ""), t0 + 10 * kMs);
    r.input.AddInput(EncodeFrame('s', U16(3) + U16(5)), t0 + 20 * kMs);  // the guest 3, the host's caller 5
  }
  if (c.result) r.input.AddInput(EncodeFrame('r', U16(3) + U16(5)), t0 + 30 * kMs);
  r.input.DropCarrierAt(t0 + 40 * kMs);
  link.AddInput("\r", t0 + 60'000 * kMs);
  game::Opponent host = OpponentOver(r, "Jane Caller");
  ASSERT_EQ(ExitCodeOf([&] { game::FollowCallerDuel(host); }), -1);
  EXPECT_EQ(NowUs() - t0, 60'000 * kMs);  // back to the menu after the caller's key
  const bool notice = !c.result;
  EXPECT_EQ(Row(23).find("Your opponent left the duel") != std::string::npos, notice);
  EXPECT_EQ(Row(17).find("SCORE: 3") != std::string::npos, c.field);
  EXPECT_EQ(Row(7).find("SCORE: 5") != std::string::npos, c.field);
  if (c.saved) {
    ExpectOneEntry({"Jane Caller", 5, "Bob Guest", 3});
    EXPECT_EQ(dir.Read("keyfray.log"), LogBlock("Jane Caller", 5, "Bob Guest", 3));
  } else {
    EXPECT_FALSE(dir.Exists("sysop.dat"));
    EXPECT_FALSE(dir.Exists("keyfray.log"));
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, GuestEnd,
                         ::testing::Values(GuestEndCase{"ResultThenGone", true, true, false},
                                           GuestEndCase{"HostGoneMidRound", true, false, true},
                                           GuestEndCase{"HostGoneBeforeTheField", false, false, false}),
                         [](const ::testing::TestParamInfo<GuestEndCase>& p) { return std::string(p.param.name); });

// The page with a lobby: a caller who connects while it runs takes up the duel.
class PageWithLobby : public CallerDuelTest {
 protected:
  // A newcomer's greeting, sent before the page looks.
  std::unique_ptr<platform::SocketLink> Newcomer(std::string_view name) {
    std::unique_ptr<platform::SocketLink> c;
    EXPECT_EQ(platform::ConnectLocal(game::LobbyPath(), c), platform::ConnectResult::Connected);
    if (c) {
      c->SendBytes(EncodeFrame(game::kHelloFrame, std::string(game::kDuelMagic) + std::string(name)));
      c->FlushOutput();
    }
    return c;
  }
};

TEST_F(PageWithLobby, ACallerWhoComesTakesTheDuelAtTheEndOfThePass) {
  StartCaller();
  game::Lobby lobby;
  ASSERT_FALSE(lobby.Enter("Jane Caller"));
  ASSERT_TRUE(lobby.waiting());
  auto newcomer = Newcomer("Bob Guest");
  link.AddInput("x", 1 * kMs);  // the caller's key stays unread
  const int beepsBefore = platform::LocalScreen().beeps();
  std::optional<game::Opponent> o = game::WaitForOpponent(&lobby);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->name.str(), "Bob Guest");
  EXPECT_FALSE(Game().sysopJoined);
  EXPECT_EQ(platform::LocalScreen().beeps() - beepsBefore, 1);
  EXPECT_EQ(Row(3).substr(0, 23), "\304[\036Bob Guest joined!\037]\304");
  EXPECT_TRUE(link.CharWaiting());
  EXPECT_FALSE(lobby.waiting());
  EXPECT_FALSE(dir.Exists("keyfray.lobby"));
  game::FrameReader reader;
  auto welcome = game::AwaitFrame(*newcomer, reader, 0);
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->type, game::kWelcomeFrame);
  EXPECT_EQ(welcome->payload, std::string(game::kDuelMagic) + "Jane Caller");
}

TEST_F(PageWithLobby, TheSysopWhoAnswersFirstPlaysAndTheNewcomerIsLetGo) {
  StartCaller();
  game::Lobby lobby;
  ASSERT_FALSE(lobby.Enter("Jane Caller"));
  keys.AddText("s", 10 * kMs);
  auto newcomer = Newcomer("Bob Guest");
  EXPECT_FALSE(game::WaitForOpponent(&lobby));
  EXPECT_TRUE(Game().sysopJoined);
  EXPECT_EQ(Row(3).substr(0, 19), "\304[\036Sysop joined!\037]\304");
  EXPECT_FALSE(dir.Exists("keyfray.lobby"));
  EXPECT_FALSE(newcomer->Carrier());  // never taken: he looks again
}

}  // namespace
}  // namespace game_test
