// caller_duel_program_test.cpp - two keyfray doors run as a board runs them
// on two nodes of one install: one program directory, a drop directory per
// node, each caller on a connected socket (fd:N). Scripted callers on both
// read their screens (the doors' output through an ANSI interpreter) and
// type: a whole duel, and a hang-up on either side.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "doorkit/ansi.h"
#include "doorkit/exitinfo.h"
#include "game/game.h"
#include "platform/host/local_socket.h"
#include "platform/pc/textscreen.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One node: the door's process and the caller's end of the socket, with the
// caller's screen as the door drew it.
struct Node {
  int number = 0;
  std::string name;
  pid_t pid = -1;
  int sock = -1;
  bool reaped = false;
  int exitCode = -1;
  platform::TextScreen screen{25};
  doorkit::AnsiInterpreter ansi{&screen};
  std::string received;

  std::string Row(int row) const { return screen.RowText(row); }
  bool Shows(std::string_view text) const {
    for (int row = 1; row <= 25; ++row)
      if (Row(row).find(text) != std::string::npos) return true;
    return false;
  }
  void Type(std::string_view keys) const {
    ASSERT_EQ(write(sock, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void HangUp() {
    close(sock);
    sock = -1;
  }
};

class CallerDuelProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"keyfray", "KEYFRAY.DAT", "KEYFRAY.ANS", "HELP1.ANS", "HELP2.ANS", "HELP3.ANS"})
      fs::copy_file(fs::path(KEYFRAY_BIN_DIR) / f, fs::path(dir.path()) / f);
    nodes[0].number = 1;
    nodes[0].name = "Zed Caller";
    nodes[1].number = 2;
    nodes[1].name = "Amy Other";
  }
  void TearDown() override {
    for (Node& n : nodes) {
      if (n.sock >= 0) close(n.sock);
      if (n.pid > 0 && !n.reaped) {
        kill(n.pid, SIGKILL);
        waitpid(n.pid, nullptr, 0);
      }
    }
  }

  // The board's drop files for a node (RemoteAccess: DORINFO<node>.DEF and
  // EXITINFO.BBS in the node's directory), then the door with the caller's socket.
  void Launch(Node& n) {
    const std::string drop = dir / ("node" + std::to_string(n.number));
    fs::create_directory(drop);
    const std::string first = n.name.substr(0, n.name.find(' ')), last = n.name.substr(n.name.find(' ') + 1);
    std::ofstream(drop + "/DORINFO" + std::to_string(n.number) + ".DEF", std::ios::binary)
        << "THE TEST BOARD\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
        << first << "\r\n"
        << last << "\r\nNowhere\r\n1\r\n50\r\n45\r\n-1\r\n";
    doorkit::ExitInfoRecord r;
    r.setUserName(n.name);
    r.setUserLocation("Nowhere");
    r.setSecurityLevel(50);
    r.setTimeLeft(45);
    r.setMinutesUsed(5);
    r.setBaudRate(38400);
    ASSERT_TRUE(doorkit::WriteExitInfoFile(drop + "/EXITINFO.BBS", r));
    int sv[2];
    // Close-on-exec, so no other node's door holds this caller's end open.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    n.pid = fork();
    ASSERT_GE(n.pid, 0);
    if (n.pid == 0) {
      close(sv[0]);
      fcntl(sv[1], F_SETFD, 0);  // the door's end stays open across exec
      setsid();
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      setenv("RA", "/tmp", 1);
      unsetenv("DOOR_LINK");
      std::string exe = dir / "keyfray";
      std::string node = std::to_string(n.number);
      std::string link = "/L:fd:" + std::to_string(sv[1]);
      std::string dropArg = "/D:" + drop;
      execl(exe.c_str(), exe.c_str(), node.c_str(), link.c_str(), dropArg.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(sv[1]);
    n.sock = sv[0];
  }

  // Reads what both doors send for up to ms; each chunk is stamped on arrival.
  void Pump(int ms) {
    pollfd fds[2];
    nfds_t count = 0;
    Node* owners[2];
    for (Node& n : nodes) {
      if (n.sock < 0) continue;
      fds[count] = {n.sock, POLLIN, 0};
      owners[count++] = &n;
    }
    if (poll(fds, count, ms) <= 0) return;
    for (nfds_t i = 0; i < count; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[8192];
      ssize_t got = read(owners[i]->sock, buf, sizeof buf);
      if (got <= 0) {
        owners[i]->HangUp();  // the door has closed the connection: nothing more comes
        continue;
      }
      owners[i]->received.append(buf, static_cast<std::size_t>(got));
      owners[i]->ansi.Write(std::string_view(buf, static_cast<std::size_t>(got)));
    }
  }
  // Pumps until the condition holds (a generous limit: the machine may be busy).
  bool Until(const std::function<bool()>& condition, const std::string& what) {
    const auto limit = Clock::now() + std::chrono::seconds(40);
    while (!condition()) {
      if (Clock::now() > limit) {
        ADD_FAILURE() << "waited in vain for " << what;
        return false;
      }
      Pump(20);
    }
    return true;
  }
  int ExitCode(Node& n) {
    if (n.reaped) return n.exitCode;
    const auto limit = Clock::now() + std::chrono::seconds(40);
    while (Clock::now() < limit) {
      int status = 0;
      if (waitpid(n.pid, &status, WNOHANG) == n.pid) {
        n.reaped = true;
        n.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return n.exitCode;
      }
      Pump(50);
    }
    return -1;
  }

  // The word in a caller's own lane (rows 15..22) as letters to type, "" when none shows.
  static std::string OwnWord(const Node& n) {
    for (int row = 15; row <= 22; ++row) {
      std::string text = n.Row(row);
      std::string letters;
      for (char c : text)
        if (c >= 'A' && c <= 'Z') letters += static_cast<char>(c - 'A' + 'a');
      if (!letters.empty()) return letters;
    }
    return "";
  }

  // Both callers choose the duel: the first waits in the page, the second is paired at once.
  void Pair() {
    Launch(nodes[0]);
    Launch(nodes[1]);
    ASSERT_TRUE(Until([&] { return nodes[0].Shows("bEAM mE bACK") && nodes[1].Shows("bEAM mE bACK"); }, "the menus"));
    nodes[0].Type("\033[B\r");  // item 2
    ASSERT_TRUE(Until([&] { return nodes[0].Shows("Waiting for sysop to press a key"); }, "the page"));
    ASSERT_TRUE(fs::exists(dir / "keyfray.lobby"));
    nodes[1].Type("\033[B\r");
    ASSERT_TRUE(Until([&] { return nodes[0].Shows("Amy Other joined!") && nodes[1].Shows("Zed Caller joined!"); },
                      "both joined"));
    EXPECT_FALSE(fs::exists(dir / "keyfray.lobby"));
    ASSERT_TRUE(Until([&] { return !OwnWord(nodes[0]).empty() && !OwnWord(nodes[1]).empty(); }, "the words"));
  }

  // The screen with the lanes swapped (the other caller's view of it).
  static std::vector<platform::Cell> Swapped(const platform::TextScreen& s) {
    std::vector<platform::Cell> out(24 * 80);
    for (int row = 1; row <= 24; ++row) {
      int to = row;
      if (row >= 3 && row <= 11) to = row + 11;
      if (row >= 14 && row <= 22) to = row - 11;
      if (row == 12) to = 24;
      if (row == 24) to = 12;
      for (int col = 1; col <= 80; ++col) out[static_cast<std::size_t>((to - 1) * 80 + col - 1)] = s.GetCell(col, row);
    }
    return out;
  }
  // The two callers' screens agree cell for cell with the lanes swapped,
  // apart from the result boxes (fixed rows, each with the score of its lane).
  void ExpectSameDuel() {
    std::vector<platform::Cell> swapped = Swapped(nodes[0].screen);
    int differences = 0;
    for (int row = 1; row <= 24; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const bool box = col >= 32 && col <= 45 && ((row >= 5 && row <= 8) || (row >= 16 && row <= 19));
        if (box) continue;
        if (!(swapped[static_cast<std::size_t>((row - 1) * 80 + col - 1)] == nodes[1].screen.GetCell(col, row))) {
          if (++differences < 5) ADD_FAILURE() << "cell " << col << "," << row << " differs";
        }
      }
    }
    EXPECT_EQ(differences, 0);
  }

  testing_support::TempDir dir;
  Node nodes[2];
};

TEST_F(CallerDuelProgram, TwoCallersPlayADuelToItsEnd) {
  Pair();
  // Each types the word in his own lane; the other sees it go.
  const std::string zedWord = OwnWord(nodes[0]), amyWord = OwnWord(nodes[1]);
  nodes[0].Type(zedWord);
  nodes[1].Type(amyWord);
  const std::string zedScore = std::to_string(zedWord.size() / 2), amyScore = std::to_string(amyWord.size() / 2);
  auto scoreAt = [](const Node& n, int row) { return n.Row(row).substr(9, 5); };
  auto padded = [](std::string s) {
    s.resize(5, ' ');
    return s;
  };
  ASSERT_TRUE(Until(
      [&] {
        return scoreAt(nodes[0], 24) == padded(zedScore) && scoreAt(nodes[0], 12) == padded(amyScore) &&
               scoreAt(nodes[1], 24) == padded(amyScore) && scoreAt(nodes[1], 12) == padded(zedScore);
      },
      "both scores on both screens"));

  // Amy gives up the round: both get the result boxes and the same duel on screen.
  nodes[1].Type("\033");
  ASSERT_TRUE(Until(
      [&] {
        return nodes[0].Row(17).find("SCORE: " + zedScore) != std::string::npos &&
               nodes[1].Row(17).find("SCORE: " + amyScore) != std::string::npos;
      },
      "the result boxes"));
  Pump(300);  // nothing more comes: both wait for their Enter
  EXPECT_NE(nodes[0].Row(7).find("SCORE: " + amyScore), std::string::npos);
  EXPECT_NE(nodes[1].Row(7).find("SCORE: " + zedScore), std::string::npos);
  EXPECT_EQ(nodes[0].Row(3).substr(0, 15), "\304[\037Amy Other\037]\304");
  EXPECT_EQ(nodes[1].Row(3).substr(0, 16), "\304[\037Zed Caller\037]\304");
  ExpectSameDuel();
  EXPECT_FALSE(nodes[0].Shows("Your opponent left the duel"));
  EXPECT_FALSE(nodes[1].Shows("Your opponent left the duel"));

  for (Node& n : nodes) n.Type("\r");
  ASSERT_TRUE(Until(
      [&] {
        return nodes[0].received.rfind("bEAM") > nodes[0].received.rfind("SCORE: ") &&
               nodes[1].received.rfind("bEAM") > nodes[1].received.rfind("SCORE: ");
      },
      "both menus again"));
  // The multiplayer highscores (item 4) name both.
  nodes[0].Type("\033[B\033[B\r");
  ASSERT_TRUE(Until(
      [&] {
        return nodes[0].Shows("THE HiGHSCORES OF 'MULTIPLAYER GAME'") &&
               nodes[0].Row(4).find_first_not_of(' ') != std::string::npos;
      },
      "the multiplayer highscores"));
  const std::string best = nodes[0].Row(4);
  nodes[0].Type("\r");
  nodes[0].Type("\033[B\033[B\r");  // from item 4 down to item 6
  nodes[1].Type("\033[A\033[A\r");  // from item 2 up to item 6
  for (Node& n : nodes) EXPECT_EQ(ExitCode(n), 0) << n.name;

  // One entry, keyed by the better score; one log block naming both.
  const bool zedFirst = zedWord.size() / 2 >= amyWord.size() / 2;
  const Node& first = zedFirst ? nodes[0] : nodes[1];
  const Node& second = zedFirst ? nodes[1] : nodes[0];
  const std::string firstScore = zedFirst ? zedScore : amyScore, secondScore = zedFirst ? amyScore : zedScore;
  const std::string table = dir.Read("sysop.dat");
  ASSERT_EQ(table.size(), 1120u);
  EXPECT_EQ(game::DecodeDuelEntry(table.substr(19 * 56)),
            (game::DuelEntry{first.name, static_cast<std::uint16_t>(std::stoi(firstScore)), second.name,
                             static_cast<std::uint16_t>(std::stoi(secondScore))}));
  EXPECT_EQ(game::DecodeDuelEntry(table.substr(18 * 56)).callerScore, 0);
  EXPECT_EQ(best.substr(2, first.name.size()), first.name);
  EXPECT_EQ(best.substr(45, second.name.size()), second.name);
  const std::string rule = "-[ keyfray caller vs caller game ]-------\r\n";
  EXPECT_EQ(dir.Read("keyfray.log"), rule + "   " + second.name + " scored " + secondScore + " points\r\n" + "   " +
                                         first.name + " scored " + firstScore + " points\r\n" + rule +
                                         std::string(41, ' ') + "\r\n");
  EXPECT_FALSE(fs::exists(dir / "keyfray.lobby"));
}

struct LeaveCase {
  const char* name;
  int side;   // 0: the node running the round (the caller who waited), 1: the other
  bool dies;  // the door is killed instead of its caller hanging up
};

class Leaving : public CallerDuelProgram, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, TheOtherCallerGetsTheNoticeAndTheResult) {
  Pair();
  Node& gone = nodes[GetParam().side];
  Node& stays = nodes[1 - GetParam().side];
  const std::string word = OwnWord(stays);
  stays.Type(word);
  const std::string score = std::to_string(word.size() / 2);
  ASSERT_TRUE(Until([&] { return stays.Row(24).substr(9, score.size()) == score; }, "the score"));
  if (GetParam().dies) {
    kill(gone.pid, SIGKILL);
    EXPECT_EQ(ExitCode(gone), 128 + SIGKILL);
  } else {
    gone.HangUp();
    EXPECT_EQ(ExitCode(gone), 1);  // CARRIER LOST
  }
  ASSERT_TRUE(Until([&] { return stays.Shows("Your opponent left the duel"); }, "the notice"));
  ASSERT_TRUE(Until([&] { return stays.Row(17).find("SCORE: " + score) != std::string::npos; }, "the result box"));
  stays.Type("\r");
  ASSERT_TRUE(Until([&] { return stays.received.rfind("bEAM") > stays.received.rfind("SCORE: "); }, "the menu"));
  stays.Type("\033[A\033[A\r");
  EXPECT_EQ(ExitCode(stays), 0);

  const std::string table = dir.Read("sysop.dat");
  ASSERT_EQ(table.size(), 1120u);
  const game::DuelEntry entry = game::DecodeDuelEntry(table.substr(19 * 56));
  EXPECT_EQ(entry.callerName.str(), stays.name);  // the opponent scored nothing
  EXPECT_EQ(entry.callerScore, std::stoi(score));
  EXPECT_EQ(entry.sysopLabel.str(), gone.name);
  EXPECT_EQ(game::DecodeDuelEntry(table.substr(18 * 56)).callerScore, 0);
  const std::string log = dir.Read("keyfray.log");
  EXPECT_EQ(log.find("-[ keyfray caller vs caller game ]"), 0u);
  EXPECT_NE(log.find("   " + gone.name + " scored 0 points\r\n   " + stays.name + " scored " + score),
            std::string::npos);
  std::size_t rules = 0;
  for (std::size_t p = log.find("-[ keyfray"); p != std::string::npos; p = log.find("-[ keyfray", p + 1)) ++rules;
  EXPECT_EQ(rules, 2u);  // one block
  EXPECT_FALSE(fs::exists(dir / "keyfray.lobby"));
}

INSTANTIATE_TEST_SUITE_P(EitherSide, Leaving,
                         ::testing::Values(LeaveCase{"HostHangsUp", 0, false}, LeaveCase{"GuestHangsUp", 1, false},
                                           LeaveCase{"HostDies", 0, true}, LeaveCase{"GuestDies", 1, true}),
                         [](const ::testing::TestParamInfo<LeaveCase>& p) { return std::string(p.param.name); });

TEST_F(CallerDuelProgram, ANodeThatDiedWaitingLeavesNoOneToPairWith) {
  Launch(nodes[0]);
  Launch(nodes[1]);
  ASSERT_TRUE(Until([&] { return nodes[0].Shows("bEAM mE bACK") && nodes[1].Shows("bEAM mE bACK"); }, "the menus"));
  nodes[0].Type("\033[B\r");
  ASSERT_TRUE(Until([&] { return nodes[0].Shows("Waiting for sysop to press a key"); }, "the page"));
  kill(nodes[0].pid, SIGKILL);
  ExitCode(nodes[0]);
  ASSERT_TRUE(fs::exists(dir / "keyfray.lobby"));  // the dead node's socket file
  nodes[1].Type("\033[B\r");
  // Not paired with the dead node: the page runs for the second caller, who now waits.
  ASSERT_TRUE(Until([&] { return nodes[1].Shows("Waiting for sysop to press a key") && nodes[1].Row(2)[1] == '\333'; },
                    "the page's second pass"));
  EXPECT_FALSE(nodes[1].Shows("joined!"));
  std::unique_ptr<platform::SocketLink> probe;
  EXPECT_EQ(platform::ConnectLocal(dir / "keyfray.lobby", probe), platform::ConnectResult::Connected);
}

}  // namespace
