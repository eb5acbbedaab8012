// local_socket_test.cpp - listening at a path, connecting, a socket file
// left by a dead program, and the end of a connection after its last bytes.
#include "platform/host/local_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace {

using platform::ConnectLocal;
using platform::ConnectResult;
using platform::LocalListener;
using platform::SocketLink;

// Waits (bounded, without a fixed sleep) until the waitable has input.
bool WaitInput(platform::Waitable& w) {
  for (int i = 0; i < 1000 && !w.HasInput(); ++i) {
    pollfd p{w.WaitFd(), POLLIN, 0};
    ::poll(&p, 1, 10);
  }
  return w.HasInput();
}

std::string ReadAll(SocketLink& link) {
  std::string s;
  while (link.CharWaiting()) s += static_cast<char>(link.Receive());
  return s;
}

class LocalSocketTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  std::string path = dir / "meet.sock";
};

TEST_F(LocalSocketTest, BytesBothWaysAndTheLastOnesBeforeTheEnd) {
  std::string error;
  auto listener = LocalListener::Listen(path, &error);
  ASSERT_TRUE(listener) << error;
  EXPECT_FALSE(listener->HasInput());
  std::unique_ptr<SocketLink> client;
  ASSERT_EQ(ConnectLocal(path, client), ConnectResult::Connected);
  ASSERT_TRUE(WaitInput(*listener));
  std::unique_ptr<SocketLink> server = listener->Accept();
  ASSERT_TRUE(server);

  client->SendBytes("hello");
  client->FlushOutput();
  ASSERT_TRUE(WaitInput(*server));
  EXPECT_EQ(ReadAll(*server), "hello");

  // The last words and the end arrive together: the words are read first.
  server->SendBytes("bye");
  server.reset();
  ASSERT_TRUE(WaitInput(*client));
  EXPECT_EQ(ReadAll(*client), "bye");
  EXPECT_FALSE(client->Carrier());
  EXPECT_TRUE(client->HasInput());  // a waiting program wakes up and finds it gone
}

TEST_F(LocalSocketTest, OneListenerAtAPathAndItsFileGoesWithIt) {
  std::string error;
  auto first = LocalListener::Listen(path, &error);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(LocalListener::Listen(path, &error));
  first->Close();
  EXPECT_FALSE(std::filesystem::exists(path));
  std::unique_ptr<SocketLink> client;
  EXPECT_EQ(ConnectLocal(path, client), ConnectResult::NobodyListens);
  EXPECT_FALSE(client);
}

TEST_F(LocalSocketTest, ASocketFileLeftByADeadProgramIsReplaced) {
  // A child listens and is killed: its socket file stays, nobody listens.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto l = LocalListener::Listen(path, nullptr);
    if (!l) _exit(1);
    for (;;) pause();
  }
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) usleep(5000);
  std::unique_ptr<SocketLink> client;
  // Wait until the child listens (the file may exist just before listen()).
  ConnectResult r = ConnectResult::NobodyListens;
  for (int i = 0; i < 1000 && (r = ConnectLocal(path, client)) != ConnectResult::Connected; ++i) usleep(5000);
  ASSERT_EQ(r, ConnectResult::Connected);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(WaitInput(*client));
  EXPECT_FALSE(client->Carrier());  // the dead end is seen at once
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ConnectLocal(path, client), ConnectResult::NobodyListens);

  std::string error;
  auto fresh = LocalListener::Listen(path, &error);
  ASSERT_TRUE(fresh) << error;
  EXPECT_EQ(ConnectLocal(path, client), ConnectResult::Connected);
}

TEST_F(LocalSocketTest, ClosingLeavesAReplacementAlone) {
  std::string error;
  auto old = LocalListener::Listen(path, &error);
  ASSERT_TRUE(old) << error;
  std::filesystem::remove(path);
  auto replacement = LocalListener::Listen(path, &error);
  ASSERT_TRUE(replacement) << error;
  old->Close();
  EXPECT_TRUE(std::filesystem::exists(path));
  std::unique_ptr<SocketLink> client;
  EXPECT_EQ(ConnectLocal(path, client), ConnectResult::Connected);
}

TEST_F(LocalSocketTest, PathsLongerThanASocketAddressHolds) {
  std::string deep = dir.path();
  while (deep.size() < 150) deep += "/directory-of-a-board";
  std::filesystem::create_directories(deep);
  const std::string longPath = deep + "/meet.sock";
  ASSERT_GT(longPath.size(), sizeof(sockaddr_un::sun_path));
  std::string error;
  auto listener = LocalListener::Listen(longPath, &error);
  ASSERT_TRUE(listener) << error;
  EXPECT_TRUE(std::filesystem::exists(longPath));
  std::unique_ptr<SocketLink> client;
  ASSERT_EQ(ConnectLocal(longPath, client), ConnectResult::Connected);
  ASSERT_TRUE(WaitInput(*listener));
  EXPECT_TRUE(listener->Accept());
  listener->Close();
  EXPECT_FALSE(std::filesystem::exists(longPath));
}

}  // namespace
