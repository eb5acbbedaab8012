// fossil.cpp - the FOSSIL driver's functions over the caller's link, and hanging up.
#include <cstdio>
#include <memory>

#include "doorkit/doorkit.h"
#include "platform/host/clock.h"
#include "platform/host/files.h"
#include "platform/host/link.h"
#include "platform/host/signals.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/textscreen.h"

namespace doorkit {
namespace {

platform::Link* gLink = nullptr;
std::unique_ptr<platform::Link> gOwnedLink;

bool gSysopEndsCall = false;

// A send to a caller who has stopped reading gives way as soon as the sysop
// ends the call (F9, F10 or Alt-H), pressed while it waits (the key stays in
// the buffer and is acted on as usual) or being acted on already, or the
// board hangs up or ends the door (SIGHUP, SIGTERM: acted on at the next
// watch). Meanwhile the sysop's screen keeps showing what the door draws.
bool SysopEndsTheCall() {
  platform::LocalScreen().FlushOutput();
  if (gSysopEndsCall || platform::HangupSignal() != 0) return true;
  namespace sc = platform::scan;
  return platform::LocalKeyboard().HasKeyWhere([](const platform::BiosKey& key) {
    return key.ascii == 0 && (key.scan == sc::kF9 || key.scan == sc::kF10 || key.scan == sc::kAltH);
  });
}

void UseLink(platform::Link* link) {
  if (gLink) platform::UnregisterFlushable(gLink);
  gLink = link;
  gSysopEndsCall = false;
  if (gLink) {
    platform::RegisterFlushable(gLink);
    gLink->SetWriteWaitWatch({[] { return platform::LocalKeyboard().waitables(); }, SysopEndsTheCall});
  }
}

bool OpenDoorLink() {
  if (gLink) return true;
  std::string description = DoorLinkDescription();
  std::string error;
  std::unique_ptr<platform::Link> link;
  link = platform::OpenLink(description, &error);
  if (!link) {
    // For the board's log: which link could not be used, and why.
    std::fprintf(stderr, "%s: link \"%s\": %s\n", DoorProgramName().c_str(), description.c_str(), error.c_str());
    return false;
  }
  gOwnedLink = std::move(link);
  UseLink(gOwnedLink.get());
  return true;
}

}  // namespace

std::string DoorLinkDescription() {
  const DoorSession& s = Door();
  if (!s.linkDescription.empty()) return s.linkDescription.str();
  if (!s.dropLink.empty()) return s.dropLink;  // the socket the drop file names
  if (auto env = platform::GetEnv("DOOR_LINK"); env && !env->empty()) return *env;
  if (!s.defaultLink.empty()) return s.defaultLink;
  return platform::LinkDescriptionForComPort(s.comPort);
}

void SetDoorLink(platform::Link* link) {
  UseLink(link);
  gOwnedLink.reset();
}

platform::Link* DoorLink() { return gLink; }

bool FossilDetect() { return OpenDoorLink() && gLink->Activate(); }

void FossilActivate() {
  if (OpenDoorLink()) gLink->Activate();
}

void FossilDeactivate() {
  if (!gLink) return;
  platform::FlushOutputs();
  gLink->Deactivate();
}

bool FossilCarrier() { return !Door().localMode && gLink && gLink->Carrier(); }

bool FossilCharWaiting() { return !Door().localMode && gLink && gLink->CharWaiting(); }

std::uint8_t FossilReceive() {
  if (!gLink) return 0;
  for (;;) {
    int c = gLink->Receive();
    if (c >= 0) return static_cast<std::uint8_t>(c);
    if (!gLink->Carrier()) return 0;
    platform::Waitable* sources[] = {gLink};
    if (!platform::WaitForInput(sources, 1000000) && platform::GetClock().IsVirtual() && !gLink->NextDueUs())
      return 0;  // a test link with nothing left to send
  }
}

void FossilSend(std::uint8_t ch) {
  if (gLink) gLink->Send(ch);
}

void FossilDrain() {
  if (!Door().localMode && gLink) gLink->Drain();
}

void FossilSetDtr(bool on) {
  if (gLink) gLink->SetDtr(on);
}

void FossilSysopEndsCall(bool ending) { gSysopEndsCall = ending; }

bool DoorHangUp() {
  FossilDrain();
  platform::LocalKeyboard().Flush();
  FossilSetDtr(false);
  DoorDelay(30);
  FossilSetDtr(true);
  // A modem that keeps the line after DTR dropped gets the escape and hang-up commands.
  for (int attempt = 0; attempt < 7 && FossilCarrier(); ++attempt) {
    FossilDrain();
    platform::LocalKeyboard().Flush();
    DoorDelay(50);
    DoorWrite("+++");
    DoorDelay(150);
    DoorWrite("ATH0\r\n");
    DoorDelay(150);
  }
  return !FossilCarrier();
}

}  // namespace doorkit
