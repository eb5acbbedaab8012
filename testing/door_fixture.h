// door_fixture.h - a headless door for the tests of the door kit and of the
// doors built on it: a virtual clock, scripted local keys, the caller on an
// in-memory link, a scratch directory, and no board variable set.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "doorkit/doorkit.h"
#include "platform/host/clock.h"
#include "platform/host/link.h"
#include "platform/host/process.h"
#include "platform/host/random.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/textscreen.h"
#include "testing/exit_code.h"
#include "testing/temp_dir.h"

namespace testing_support {

class HeadlessDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnsetBoardVariables();
    doorkit::ResetDoorSession();
    doorkit::AnsiInit();
    platform::LocalScreen().SetMode(25);
    platform::LocalKeyboard().ClearSources();
    platform::LocalKeyboard().Flush();
    platform::LocalKeyboard().AddSource(&keys);
    doorkit::SetDoorLink(&link);
    platform::GetRandom().Seed(1);
  }
  void TearDown() override {
    doorkit::SetDoorLink(nullptr);
    platform::LocalKeyboard().ClearSources();
    platform::LocalKeyboard().Flush();
    UnsetBoardVariables();
  }

  template <typename Fn>
  int ExitCodeOf(Fn fn) {
    return testing_support::ExitCodeOf(fn);
  }

  // What the caller has been sent so far (the output flushed first).
  std::string Sent() {
    platform::FlushOutputs();
    return link.sent;
  }
  std::string Row(int row) { return platform::LocalScreen().RowText(row); }

  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  platform::ScriptedKeys keys;
  platform::MemoryLink link;
  TempDir dir;

 private:
  static void UnsetBoardVariables() {
    for (const char* name : {"RA", "PB", "PROBOARD", "IMPACT", "DOOR_LINK"}) unsetenv(name);
  }
};

}  // namespace testing_support
