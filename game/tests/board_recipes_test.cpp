// board_recipes_test.cpp - keyfray started the way each board's recipe in
// docs/boards/ says: a stand-in board writes that board's drop files as the
// board writes them (line ends, names, the QuickBBS record, DOOR32.SYS comm
// types), hands the caller over the way it does (a pseudo-terminal as stdio,
// an inherited socket, an inetd socket), and a scripted caller plays to the
// menu, a round and out. Then the board's files are checked as the board
// reads them back.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "testing/pty.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

enum class Handover { Pty, Socket, Inetd };

// What a board wrote for the door, and the door's command line.
struct BoardStart {
  std::map<std::string, std::string> dropFiles;  // path relative to the board's directory -> bytes
  std::vector<std::string> args;                 // after the program's name; "$B" is the board's directory
};

struct Board {
  const char* name;
  Handover handover;
  int node;
  const char* caller;  // the name the door's log must show
  // The board's drop files and command line; fd is the caller's socket in
  // the door (socket handovers), for DOOR32.SYS and the command line.
  std::function<BoardStart(int node, int fd)> start;
  // What the board reads back afterwards (the files as the board left them,
  // read from the board's directory).
  std::function<void(const BoardStart& written, const fs::path& boardDir)> checkAfter;
};

std::string Lines(const std::vector<std::string>& lines, const char* end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// DOOR.SYS, 52 lines as the GAP layout has them.
std::string DoorSys(const char* end, int node, const std::string& name) {
  std::vector<std::string> l = {"COM1:",
                                "38400",
                                "8",
                                std::to_string(node),
                                "38400",
                                "Y",
                                "Y",
                                "Y",
                                "Y",
                                name,
                                "Portland, OR",
                                "503-555-0100",
                                "503-555-0100",
                                "SECRET",
                                "30",
                                "12",
                                "12/28/26",
                                "2700",
                                "45",
                                "GR",
                                "24",
                                "N",
                                "",
                                "",
                                "12/31/27",
                                "7",
                                "Z",
                                "0",
                                "0",
                                "0",
                                "9999",
                                "01/01/80",
                                "/bbs/msgs",
                                "/bbs/gen",
                                "The Sysop",
                                "handle",
                                "none",
                                "Y",
                                "N",
                                "Y",
                                "7",
                                "0",
                                "12/28/26",
                                "10:15",
                                "09:00",
                                "9999",
                                "0",
                                "0",
                                "0",
                                "",
                                "0",
                                "3"};
  return Lines(l, end);
}

// DOOR32.SYS: comm type, handle, speed, board, record, real name, alias,
// security, minutes, emulation, node.
std::string Door32(const char* end, int comm, long handle, const char* board, const std::string& realName,
                   const std::string& alias, int node) {
  return Lines({std::to_string(comm), std::to_string(handle), "115200", board, "7", realName, alias, "50", "45", "1",
                std::to_string(node)},
               end);
}

// Synchronet's QuickBBS EXITINFO.BBS: 903 bytes, the first 702 filled.
std::string QuickBbsExitInfo(const std::string& name) {
  std::string r(903, '\0');
  auto put16 = [&](std::size_t at, int v) {
    r[at] = static_cast<char>(v & 0xFF);
    r[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  put16(0, 38400);
  r[241] = static_cast<char>(name.size());
  r.replace(242, name.size(), name);
  r[277] = 10;
  r.replace(278, 10, "DALLAS, TX");
  r.replace(361, 4, "\x41\x00\x00\x02", 4);  // flags: Synchronet reads them back
  put16(373, 60);                            // security level: read back too
  put16(387, 0);                             // minutes used today
  put16(389, 24);
  put16(435, 60);  // time limit of the level
  r.replace(420, 6,
            "\x05"
            "10:15",
            6);
  r.replace(426, 9,
            "\x08"
            "12/30/26",
            9);
  put16(445, 7);
  r[701] = 1;  // ANSI capable
  return r;
}

const Board kBoards[] = {
    {"Synchronet, DOOR32.SYS, socket I/O", Handover::Socket, 1, "Zed Real",
     [](int node, int fd) {
       // Native door, I/O method "socket": %f is the drop file, %H the socket.
       // Native doors get LF line ends.
       const std::string nodeDir = "node" + std::to_string(node);
       return BoardStart{{{nodeDir + "/DOOR32.SYS",
                           Door32("\n", 2, fd, "Synchronet BBS for Linux  Version 3.20a", "Zed Real", "Zed", node)}},
                         {"/F:$B/" + nodeDir + "/DOOR32.SYS"}};
     },
     nullptr},
    {"Synchronet, RBBS/QuickBBS on node 10, stdio", Handover::Pty, 10, "ZED CALLER",
     [](int node, int) {
       // DORINFO%X.DEF: node 10 is DORINFOA.DEF, upper-cased lines, LF for a
       // native door; beside it the QuickBBS EXITINFO.BBS.
       const std::string nodeDir = "node" + std::to_string(node) + "/";
       return BoardStart{{{nodeDir + "DORINFOA.DEF", Lines({"MY BBS", "THE", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0",
                                                            "ZED", "CALLER", "DALLAS, TX", "1", "60", "60"},
                                                           "\n")},
                          {nodeDir + "EXITINFO.BBS", QuickBbsExitInfo("ZED CALLER")}},
                         {"/F:$B/" + nodeDir + "DORINFOA.DEF", "/N:" + std::to_string(node), "/L:stdio"}};
     },
     [](const BoardStart& written, const fs::path& boardDir) {
       // Synchronet reads the flags (361) and the security level (373) back:
       // the record keeps its layout and size; only the minutes used today grow.
       std::string before = written.dropFiles.at("node10/EXITINFO.BBS");
       std::ifstream in(boardDir / "node10/EXITINFO.BBS", std::ios::binary);
       std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
       ASSERT_EQ(after.size(), 903u);
       const int used = static_cast<unsigned char>(after[387]) | static_cast<unsigned char>(after[388]) << 8;
       EXPECT_LE(used, 2);  // the minutes of this short game
       after[387] = before[387];
       after[388] = before[388];
       EXPECT_EQ(after, before);
     }},
    {"Mystic, DOOR32.SYS of its four, pty", Handover::Pty, 3, "Skater Real",
     [](int node, int) {
       // Mystic writes all its drop files into the node's temp directory, CR LF.
       const std::string temp = "temp" + std::to_string(node) + "/";
       return BoardStart{
           {{temp + "DOOR32.SYS", Door32("\r\n", 0, 0, "Mystic BBS v1.12 A48", "Skater Real", "Skater", node)},
            {temp + "DOOR.SYS", DoorSys("\r\n", node, "Skater Real")},
            {temp + "DORINFO1.DEF", Lines({"MYSTIC BBS", "THE", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "SKATER",
                                           "REAL", "PORTLAND", "1", "50", "45"},
                                          "\r\n")},
            {temp + "CHAIN.TXT", Lines({"7", "Skater", "Skater Real", "", "30", "M"}, "\r\n")}},
           {"/F:$B/" + temp + "door32.sys"}};
     },
     nullptr},
    {"ENiGMA, DOOR32.SYS with socket -1, io stdio", Handover::Pty, 2, "Eve Real",
     [](int node, int) {
       // ENiGMA before its fix writes comm type 2 with handle -1 for a door on its pty.
       return BoardStart{{{"drop/node" + std::to_string(node) + "/DOOR32.SYS",
                           Door32("\r\n", 2, -1, "ENiGMA 1/2 v0.0.14-beta", "Eve Real", "eve", node)}},
                         {"/F:$B/drop/node" + std::to_string(node) + "/DOOR32.SYS", "/N:" + std::to_string(node)}};
     },
     nullptr},
    {"Talisman, DOOR.SYS, pty", Handover::Pty, 4, "Tal Caller",
     [](int node, int) {
       // RUNDOOR hands the node to a start script; the drop file is temp/<node>/door.sys.
       const std::string path = "temp/" + std::to_string(node) + "/door.sys";
       return BoardStart{{{path, DoorSys("\n", node, "Tal Caller")}}, {"/N:" + std::to_string(node), "/F:$B/" + path}};
     },
     nullptr},
    {"WWIV, DOOR32.SYS, socket", Handover::Socket, 5, "Will Real",
     [](int node, int fd) {
       const std::string inst = "e/" + std::to_string(node) + "/temp/";
       return BoardStart{{{inst + "DOOR32.SYS", Door32("\r\n", 2, fd, "WWIV 5.9", "Will Real", "Will", node)},
                          {inst + "CHAIN.TXT", Lines({"5", "WILL", "Will Real", "", "30", "M"}, "\r\n")}},
                         {"/F:$B/" + inst + "DOOR32.SYS"}};
     },
     nullptr},
    {"inetd, xinetd, systemd Accept=yes: /GUEST", Handover::Inetd, 1, "Gus Guest",
     [](int, int) {
       return BoardStart{{}, {"/GUEST:15"}};
     },
     nullptr},
};

// One node: the board's files, the door's process and the caller's end.
class Node {
 public:
  Node(const Board& board, const fs::path& doorDir, const fs::path& boardDir, int node)
      : board_(board), boardDir_(boardDir) {
    int doorEnd = -1;
    std::unique_ptr<testing_support::Pty> pty;
    if (board.handover == Handover::Pty) {
      pty = std::make_unique<testing_support::Pty>(80, 25);
      caller_ = pty->master();
    } else {
      int sv[2];
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
      caller_ = sv[0];
      doorEnd = sv[1];
    }
    written_ = board.start(node, doorEnd);
    for (const auto& [path, bytes] : written_.dropFiles) {
      fs::create_directories((boardDir / path).parent_path());
      std::ofstream(boardDir / path, std::ios::binary) << bytes;
    }
    std::vector<std::string> args{(doorDir / "keyfray").string()};
    for (std::string a : written_.args) {
      if (auto at = a.find("$B"); at != std::string::npos) a.replace(at, 2, boardDir.string());
      args.push_back(a);
    }
    log_ = boardDir / ("door" + std::to_string(node) + ".log");
    pid_ = fork();
    if (pid_ == 0) {
      int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int null = open("/dev/null", O_RDWR);
      if (board.handover == Handover::Pty) {
        // The door's controlling terminal and stdio.
        if (pty->BecomeControllingTerminal({0, 1}) < 0) _exit(126);
      } else if (setsid() < 0) {
        _exit(126);
      } else if (board.handover == Handover::Socket) {
        // The socket stays open across exec; stdio goes nowhere.
        fcntl(doorEnd, F_SETFD, 0);
        dup2(null, 0);
        dup2(null, 1);
      } else {
        dup2(doorEnd, 0);
        dup2(doorEnd, 1);
      }
      dup2(log, 2);
      if (chdir(doorDir.c_str()) != 0) _exit(126);
      unsetenv("DOOR_LINK");
      unsetenv("RA");
      setenv("TERM", "ansi", 1);
      std::vector<char*> argv;
      argv.reserve(args.size() + 1);
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (doorEnd >= 0) close(doorEnd);
    if (pty) caller_ = pty->ReleaseMaster();
    out_ = std::make_unique<testing_support::Transcript>(caller_);
  }
  ~Node() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (caller_ >= 0) close(caller_);
  }

  // Reads until pattern matches what has not been used up yet; the match is left in matched().
  bool WaitFor(const std::string& pattern) {
    if (out_->WaitForMatch(pattern)) return true;
    ADD_FAILURE() << board_.name << ": " << (out_->ended() ? "connection closed " : "") << "no \"" << pattern
                  << "\"; log: " << Log();
    return false;
  }
  void Forget() { out_->Forget(); }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(caller_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int ExitCode() {
    // Keep reading: a pseudo-terminal that is not read can hold the door up.
    const int code = testing_support::WaitForExit(pid_, [&] { out_->Drain(); });
    reaped_ = code != -1;
    return code;
  }
  std::string Log() const {
    std::ifstream in(log_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  const BoardStart& written() const { return written_; }

  // The scripted caller's steps.
  void ToTheMenu() {
    if (board_.handover == Handover::Inetd) {
      ASSERT_TRUE(WaitFor("Your name \\(Esc leaves\\): "));
      Type(std::string(board_.caller) + "\r");
    }
    ASSERT_TRUE(WaitFor("bEAM mE bACK, nOW!!"));
    Forget();
  }
  // Item 1, the word typed as it comes, then Esc: the score of its letters.
  void PlayARound() {
    Type("\r");
    const std::regex word("\033\\[0;37m\033\\[40m\033\\[(\\d+);(\\d+)H([A-Z][A-Z ]*) ");
    ASSERT_TRUE(WaitFor("\033\\[0;37m\033\\[40m\033\\[(\\d+);(\\d+)H([A-Z][A-Z ]*) "));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(matched(), m, word));
    std::string typed;
    for (char c : m[3].str())
      if (c != ' ') typed += static_cast<char>(c - 'A' + 'a');
    Type(typed);
    ASSERT_TRUE(WaitFor("\033\\[(\\d+);(\\d+)H[A-Z]"));
    Type("\033");
    ASSERT_TRUE(WaitFor("SCORE: " + std::to_string(typed.size() / 2)));
    Type("\r");
    ASSERT_TRUE(WaitFor("bEAM mE bACK, nOW!!"));
  }
  void Leave() {
    Type("\033[A\r");  // up from item 1: item 6
    ASSERT_TRUE(WaitFor("Thanx for using KEYFRAY, the new challenge\\."));
    EXPECT_EQ(ExitCode(), 0) << board_.name << ": " << Log();
  }

  const std::string& matched() const { return out_->matched(); }

 private:
  const Board& board_;
  fs::path boardDir_, log_;
  std::unique_ptr<testing_support::Transcript> out_;
  BoardStart written_;
  int caller_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

class BoardRecipe : public ::testing::TestWithParam<Board> {
 protected:
  void SetUp() override {
    base = dir.path();
    fs::create_directory(base / "door");
    fs::create_directory(base / "board");
    for (const char* f : {"keyfray", "KEYFRAY.DAT", "KEYFRAY.ANS", "HELP1.ANS", "HELP2.ANS", "HELP3.ANS"})
      fs::copy_file(fs::path(KEYFRAY_BIN_DIR) / f, base / "door" / f);
  }
  // The board's files as it wrote them, but for those it reads back itself;
  // nothing else written into the board's directories (by any of the nodes).
  void ExpectDropFilesUntouched(const std::vector<std::pair<const Node*, const Board*>>& nodes) {
    std::map<std::string, std::string> all;
    for (const auto& [node, board] : nodes) {
      for (const auto& [path, bytes] : node->written().dropFiles) {
        all[path] = bytes;
        if (board->checkAfter && path.ends_with("EXITINFO.BBS")) continue;
        EXPECT_EQ(dir.Read("board/" + path), bytes) << board->name << ": " << path;
      }
      if (board->checkAfter) board->checkAfter(node->written(), base / "board");
    }
    for (const auto& e : fs::recursive_directory_iterator(base / "board")) {
      const std::string rel = fs::relative(e.path(), base / "board").string();
      if (e.is_regular_file() && !rel.starts_with("door")) {
        EXPECT_TRUE(all.contains(rel)) << "the door wrote " << rel;
      }
    }
  }
  testing_support::TempDir dir;
  fs::path base;
};

TEST_P(BoardRecipe, CallerPlaysARoundAndTheBoardGetsItsFilesBack) {
  const Board& board = GetParam();
  {
    Node node(board, base / "door", base / "board", board.node);
    node.ToTheMenu();
    node.PlayARound();
    node.Leave();
    ExpectDropFilesUntouched({{&node, &board}});
  }
  // The game's log names the caller as the board (or the guest) gave the name.
  EXPECT_NE(dir.Read("door/keyfray.log").find("   " + std::string(board.caller) + " scored "), std::string::npos)
      << dir.Read("door/keyfray.log");
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardRecipe, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<Board>& param) {
                           std::string name = param.param.name;
                           name = name.substr(0, name.find(','));
                           return name + "_" + std::to_string(param.index);
                         });

// Two callers on two nodes of one board at the same time, one door directory:
// both rounds land in the one log, each node's drop files stay its own.
TEST_F(BoardRecipe, TwoNodesAtOnce) {
  Board one = kBoards[0];
  Board two = kBoards[0];
  two.caller = "Amy Real";
  two.node = 2;
  two.start = [](int node, int fd) {
    const std::string nodeDir = "node" + std::to_string(node);
    return BoardStart{{{nodeDir + "/DOOR32.SYS",
                        Door32("\n", 2, fd, "Synchronet BBS for Linux  Version 3.20a", "Amy Real", "Amy", node)}},
                      {"/F:$B/" + nodeDir + "/DOOR32.SYS"}};
  };
  {
    Node a(one, base / "door", base / "board", 1);
    Node b(two, base / "door", base / "board", 2);
    a.ToTheMenu();
    b.ToTheMenu();
    a.PlayARound();
    b.PlayARound();
    b.Leave();
    a.Leave();
    ExpectDropFilesUntouched({{&a, &one}, {&b, &two}});
  }
  const std::string log = dir.Read("door/keyfray.log");
  EXPECT_NE(log.find("   Zed Real scored "), std::string::npos) << log;
  EXPECT_NE(log.find("   Amy Real scored "), std::string::npos) << log;
}

}  // namespace
