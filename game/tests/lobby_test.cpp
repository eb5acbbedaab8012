// lobby_test.cpp - two nodes meeting in the lobby (real sockets, the real
// clock, the newcomer on a thread of its own), and a lobby left by a node that died.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "game/game.h"
#include "game/lobby.h"
#include "platform/host/files.h"
#include "platform/host/link.h"
#include "platform/host/local_socket.h"
#include "testing/temp_dir.h"

namespace {

using game::Lobby;
using game::Opponent;

class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetProgramDirectory(dir.path() + "/"); }
  void TearDown() override { platform::SetProgramDirectory(std::nullopt); }

  // Looks for arrivals until one comes (bounded).
  static std::optional<Opponent> AwaitArrival(Lobby& lobby) {
    for (int i = 0; i < 2000; ++i) {
      if (auto o = lobby.Arrival()) return o;
      usleep(2000);
    }
    return std::nullopt;
  }
  // One byte from a link (bounded).
  static int ByteFrom(platform::Link& link) {
    for (int i = 0; i < 2000 && !link.CharWaiting(); ++i) usleep(2000);
    return link.Receive();
  }

  testing_support::TempDir dir;
};

TEST_F(LobbyTest, LivesBesideTheDuelTable) {
  EXPECT_EQ(game::LobbyPath(), platform::DirectoryOf(game::GameFile(game::kDuelTableName)) + "keyfray.lobby");
  EXPECT_EQ(game::LobbyPath(), dir.path() + "/keyfray.lobby");
}

TEST_F(LobbyTest, TheSecondCallerIsPairedWithTheOneWaiting) {
  Lobby first;
  ASSERT_FALSE(first.Enter("Jane Caller"));
  ASSERT_TRUE(first.waiting());
  ASSERT_TRUE(dir.Exists("keyfray.lobby"));
  auto second = std::async(std::launch::async, [] {
    Lobby lobby;
    return lobby.Enter("Bob Guest");
  });
  std::optional<Opponent> came = AwaitArrival(first);
  std::optional<Opponent> found = second.get();
  ASSERT_TRUE(came);
  ASSERT_TRUE(found);
  EXPECT_EQ(came->name.str(), "Bob Guest");
  EXPECT_EQ(found->name.str(), "Jane Caller");
  EXPECT_FALSE(first.waiting());
  EXPECT_FALSE(dir.Exists("keyfray.lobby"));  // nobody else finds a node that is taken
  // The two ends are one connection.
  found->link->SendBytes("k");
  found->link->FlushOutput();
  EXPECT_EQ(ByteFrom(*came->link), 'k');
  came->link.reset();
  for (int i = 0; i < 2000 && found->link->Carrier(); ++i) usleep(2000);
  EXPECT_FALSE(found->link->Carrier());

  // A third caller finds nobody and waits.
  Lobby third;
  EXPECT_FALSE(third.Enter("Ann Third"));
  EXPECT_TRUE(third.waiting());
}

TEST_F(LobbyTest, ANodeThatDiedWhileWaitingLeavesNoOneToPairWith) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Lobby lobby;
    lobby.Enter("Dead Node");
    if (!lobby.waiting()) _exit(1);
    for (;;) pause();
  }
  for (int i = 0; i < 2000; ++i) {
    std::unique_ptr<platform::SocketLink> probe;
    if (platform::ConnectLocal(game::LobbyPath(), probe) == platform::ConnectResult::Connected) break;
    usleep(2000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(dir.Exists("keyfray.lobby"));  // the dead node's socket file
  Lobby next;
  EXPECT_FALSE(next.Enter("Bob Guest"));
  EXPECT_TRUE(next.waiting());  // it took the place
  auto another = std::async(std::launch::async, [] { return Lobby().Enter("Ann Third"); });
  std::optional<Opponent> came = AwaitArrival(next);
  ASSERT_TRUE(came);
  EXPECT_EQ(came->name.str(), "Ann Third");
  auto found = another.get();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name.str(), "Bob Guest");
}

TEST_F(LobbyTest, AStrangerIsNotAnOpponent) {
  Lobby lobby;
  ASSERT_FALSE(lobby.Enter("Jane Caller"));
  std::unique_ptr<platform::SocketLink> stranger;
  ASSERT_EQ(platform::ConnectLocal(game::LobbyPath(), stranger), platform::ConnectResult::Connected);
  stranger->SendBytes(game::EncodeFrame(game::kHelloFrame, "XXXXnot one of ours"));
  stranger->FlushOutput();
  EXPECT_FALSE(lobby.Arrival());
  EXPECT_TRUE(lobby.waiting());
}

}  // namespace
