// terminal.cpp - the sysop's terminal: the local screen and keyboard on the
// controlling terminal, when the door has one the caller is not using, and
// the exit screen left on it at the end.

#include "platform/host/terminal.h"
#include "common/cp437.h"
#include "doorkit/doorkit.h"
#include "platform/host/link.h"
#include "platform/host/process.h"
#include "platform/pc/textscreen.h"

namespace doorkit {

bool StartLocalTerminal() {
  if (platform::LocalTerminalAttached()) return true;
  // /H: a board in the foreground starts its doors on its own terminal,
  // where no sysop watches the door.
  if (Door().headless) return false;
  platform::TerminalOptions options;
  options.finalText = [](const platform::TextScreen& screen) { return FinalScreenText(screen, kExitScreenRows); };
  // A board that runs the door on a pseudo-terminal makes it the controlling
  // terminal and hands it to the caller ("stdio"): the local screen stays off it.
  if (!Door().localMode) {
    std::string error;
    if (auto link = platform::ParseLinkDescription(DoorLinkDescription(), &error)) {
      if (link->kind == platform::LinkDescription::Kind::Stdio) options.linkFd = 0;
      if (link->kind == platform::LinkDescription::Kind::Descriptor) options.linkFd = link->fd;
    }
  }
  return platform::AttachLocalTerminal(options);
}

std::string FinalScreenText(const platform::TextScreen& screen, int maxRows) {
  auto rowText = [&](int row) {
    std::string bytes = screen.RowText(row);
    std::size_t end = bytes.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : bytes.substr(0, end + 1);
  };
  int last = screen.rows();
  while (last >= 1 && rowText(last).empty()) --last;
  if (last < 1 || maxRows <= 0) return {};
  int first = last;
  while (first > 1 && last - first + 1 < maxRows && !rowText(first - 1).empty()) --first;
  std::string out;
  for (int row = first; row <= last; ++row) {
    out += common::Cp437ToUtf8(rowText(row));
    out += '\n';
  }
  return out;
}

bool StandardErrorIsTerminal() { return platform::IsTerminal(2); }

const char* StandardErrorLineEnd() { return StandardErrorIsTerminal() ? "\r\n" : "\n"; }

}  // namespace doorkit
