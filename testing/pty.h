// pty.h - pseudo-terminals and the programs the tests run on them.
//
//   testing_support::Pty pty(80, 25);            // the test holds the master side
//   pid_t pid = fork();
//   if (pid == 0) {
//     if (pty.BecomeControllingTerminal() < 0) _exit(126);   // new session; stdin/out/err on it
//     execv(...);
//   }
//   testing_support::Transcript screen(pty.master());
//   ASSERT_TRUE(screen.WaitFor("Keys:"));
//   EXPECT_EQ(testing_support::WaitForExit(pid, [&] { screen.Drain(); }), 0);
//
// A board that runs a door on a pseudo-terminal, a sysop's terminal window
// and a serial line under test are each one Pty; a caller on a socket is read
// with the same Transcript. Every wait is bounded by a generous limit, for a
// loaded machine or a sanitized build; no outcome depends on it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>

namespace testing_support {

// The bound on every wait of the harness.
inline constexpr std::chrono::seconds kWaitLimit{30};

class Pty {
 public:
  // A new pseudo-terminal of columns x rows; ok() tells whether it opened.
  explicit Pty(int columns = 80, int rows = 25);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  const std::string& slaveName() const { return slaveName_; }

  // The slave side opened in this process (not as its controlling terminal),
  // for a device under test; closed with the Pty.
  int OpenSlave();
  // The master side handed over: the caller closes it.
  int ReleaseMaster();

  // In a child after fork(): leaves the test's session for a new one whose
  // controlling terminal is the slave, puts the slave on the given standard
  // streams and closes the master. The slave's descriptor, or -1 when that
  // fails (the child should _exit then).
  int BecomeControllingTerminal(std::initializer_list<int> streams = {0, 1, 2}) const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
};

// What a stream (a pty's master side, a caller's socket) has sent: all of it,
// and what the last match has not used up yet. The descriptor is not owned.
class Transcript {
 public:
  explicit Transcript(int fd) : fd_(fd) {}

  // Reads until the regular expression matches in what is not used up yet;
  // the match and everything before it are used up, the match is left in
  // matched(). False at end of stream or after the limit.
  bool WaitForMatch(const std::string& pattern);
  // The same for a plain text.
  bool WaitFor(const std::string& text);
  // Waits for the next bytes. False at end of stream or after the limit.
  bool WaitForMore();
  // Reads what has arrived, without waiting. False at end of stream.
  bool Drain();
  // Forgets what is not used up yet.
  void Forget() { pending_.clear(); }
  // Reads until the stream ends (or the limit passes).
  void ReadToEnd();

  // While this one waits, other (a sysop's terminal beside a caller's
  // socket) is read too, so the program never blocks writing to it.
  void ReadBeside(Transcript& other) { beside_ = &other; }

  const std::string& all() const { return all_; }
  const std::string& pending() const { return pending_; }
  const std::string& matched() const { return matched_; }
  bool ended() const { return ended_; }

 private:
  // Waits up to timeoutMs for bytes and appends them; false once the stream has ended.
  bool ReadSome(int timeoutMs);
  bool ReadReady();
  bool WaitUntil(const std::function<bool()>& found);

  int fd_;
  Transcript* beside_ = nullptr;
  std::string all_, pending_, matched_;
  bool ended_ = false;
};

// Waits for the child to end, running meanwhile (if given) between short
// waits, for instance to keep its terminal read so it never blocks on it.
// Its exit code, 128 + the signal number when a signal ended it, or -1 when
// it was still running at the limit.
int WaitForExit(pid_t pid, const std::function<void()>& meanwhile = {});

}  // namespace testing_support
