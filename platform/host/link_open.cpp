// link_open.cpp - link descriptions ("stdio", "fd:N", "tty:PATH" plus flags)
// and opening the link one names.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/host/link.h"
#include "platform/host/link_fd.h"

namespace platform {
namespace {

// Only the ASCII letters change, whatever the locale, and the length stays the same, so offsets
// found in the lowered text also fit the original.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Always returns false, so a bool parser can report and leave in one statement. A null error drops
// the message.
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool ParseWhere(std::string_view where, LinkDescription& d, std::string* error) {
  std::string lower = Lower(where);
  if (lower == "stdio") {
    d.kind = LinkDescription::Kind::Stdio;
    return true;
  }
  if (lower.starts_with("fd:")) {
    std::string_view digits = Trim(where.substr(3));
    long long value = 0;
    bool ok = !digits.empty() && digits.size() <= 10;
    for (char c : digits) {
      if (c < '0' || c > '9') ok = false;
      else value = value * 10 + (c - '0');
    }
    // Ten digits can still be too large for a descriptor: 2147483647 is accepted, 2147483648 is
    // refused here. A sign or an inner space has already cleared ok.
    if (!ok || value > INT_MAX)
      return Fail(error, "Link \"" + std::string(where) + "\": fd: needs a descriptor number");
    d.kind = LinkDescription::Kind::Descriptor;
    d.fd = static_cast<int>(value);
    return true;
  }
  // The path is cut from where, not from lower, because Linux paths are case-sensitive:
  // "TTY:/dev/ttyS0" matches the prefix in any case and keeps the capital S.
  std::string_view path = where;
  if (lower.starts_with("tty:")) {
    path = Trim(where.substr(4));
    if (path.empty()) return Fail(error, "Link \"" + std::string(where) + "\": tty: needs a device path");
  } else if (!where.starts_with("/")) {
    return Fail(error, "Unknown link \"" + std::string(where) + "\" (use stdio, fd:N, tty:PATH or a device path)");
  }
  d.kind = LinkDescription::Kind::Device;
  d.path = std::string(path);
  return true;
}

}  // namespace

std::optional<LinkDescription> ParseLinkDescription(std::string_view description, std::string* error) {
  LinkDescription d;
  std::string_view rest = description;
  std::size_t comma = rest.find(',');
  // Without a comma, substr gets npos as its length and takes the whole text, and the flag loop
  // below is skipped.
  std::string_view where = Trim(rest.substr(0, comma));
  if (where.empty()) {
    Fail(error, "No link given (use stdio, fd:N, tty:PATH or a device path)");
    return std::nullopt;
  }
  if (!ParseWhere(where, d, error)) return std::nullopt;
  // For "fd:5, Telnet,utf8" the first pass leaves " Telnet,utf8" and reads "telnet"; the second
  // reads "utf8" and finds no further comma, which ends the loop. A trailing comma, as in
  // "stdio,", yields an empty flag and is refused as unknown. Repeating a flag changes nothing.
  while (comma != std::string_view::npos) {
    rest.remove_prefix(comma + 1);
    comma = rest.find(',');
    std::string flag = Lower(Trim(rest.substr(0, comma)));
    if (flag == "telnet") {
      d.telnet = true;
    } else if (flag == "utf8" || flag == "utf-8") {
      d.utf8 = true;
    } else {
      Fail(error, "Unknown link flag \"" + flag + "\" in \"" + std::string(description) + "\" (flags: telnet, utf8)");
      return std::nullopt;
    }
  }
  return d;
}

std::unique_ptr<Link> OpenLink(std::string_view description, std::string* error) {
  std::optional<LinkDescription> d = ParseLinkDescription(description, error);
  if (!d) return nullptr;
  FdLink::Setup setup;
  setup.telnet = d->telnet;
  setup.utf8 = d->utf8;
  switch (d->kind) {
    case LinkDescription::Kind::Stdio:
      setup.name = "stdio";
      setup.inFd = STDIN_FILENO;
      setup.outFd = STDOUT_FILENO;
      break;
    case LinkDescription::Kind::Descriptor:
      setup.name = "fd:" + std::to_string(d->fd);
      // ownsFds stays false here and for stdio: these descriptors were opened by someone else, so
      // the link must not close them.
      setup.inFd = setup.outFd = d->fd;
      // The board's caller socket goes to no program the door starts.
      if (d->fd > STDERR_FILENO) {
        int flags = ::fcntl(d->fd, F_GETFD);
        // The existing descriptor flags are read first and kept. If they cannot be read, nothing
        // is set, and the descriptor still goes on to FdLink::Create.
        if (flags >= 0) ::fcntl(d->fd, F_SETFD, flags | FD_CLOEXEC);
      }
      break;
    case LinkDescription::Kind::Device: {
      setup.name = d->path;
      // O_NONBLOCK: the open does not wait for carrier, and the I/O never blocks.
      int fd = ::open(d->path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        Fail(error, "Cannot open " + d->path + ": " + std::strerror(errno));
        return nullptr;
      }
      // open also succeeds on ordinary files and other devices, so the descriptor is tested before
      // it is used as a terminal. No link owns it yet, which is why the failure path closes it.
      if (!isatty(fd)) {
        ::close(fd);
        Fail(error, d->path + " is not a serial device");
        return nullptr;
      }
      setup.inFd = setup.outFd = fd;
      setup.ownsFds = true;
      break;
    }
  }
  return FdLink::Create(setup, error);
}

std::string LinkDescriptionForComPort(int comPort) {
  // An empty result is refused by ParseLinkDescription as no link given. Otherwise the number is
  // used unshifted: 0 gives "tty:/dev/ttyS0".
  if (comPort < 0) return {};
  return "tty:/dev/ttyS" + std::to_string(comPort);
}

}  // namespace platform
