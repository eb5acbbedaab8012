// sdconfig.cpp - the configuration utility's program flow.
#include "sdconfig/sdconfig.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/textscreen.h"
#include "sdconfig/config.h"
#include "sdconfig/form.h"

namespace sdconfig {
namespace {

constexpr const char* kLabels[kConfigLines] = {
    " protocol path + name ",
    " door path            ",
    " upload path          ",
    " dck directory        ",
};
constexpr std::uint8_t kLabelColumn = 5, kFirstRow = 10, kValueColumn = 28, kMaxLength = 80, kWindowWidth = 50;

}  // namespace

bool RunSdconfig() {
  platform::TextScreen& screen = platform::LocalScreen();
  const std::uint16_t savedShape = screen.cursorShape();
  screen.SetCursorVisible(false);
  SavePalette();
  FadeOut();
  screen.SetTextAttr(0x07);
  screen.ClrScr();

  screen.LoadImage(kScreenPicture, sizeof kScreenPicture);
  screen.GotoXY(9, 8);
  screen.TextColor(15);
  screen.WriteGlyphs(kTitle);

  SiteDeckConfig config = LoadSiteDeckConfig();
  Form form;
  for (int i = 0; i < kConfigLines; ++i)
    DefineField(form, kLabelColumn, static_cast<std::uint8_t>(kFirstRow + i), kLabels[i], kValueColumn, kMaxLength,
                kWindowWidth, kTypeUpper);
  for (int i = 0; i < kConfigLines; ++i) form.values[static_cast<std::size_t>(i)] = config[static_cast<std::size_t>(i)];

  RunForm(form);
  screen.SetCursorShape(savedShape);

  for (int i = 0; i < kConfigLines; ++i) config[static_cast<std::size_t>(i)] = form.values[static_cast<std::size_t>(i)];
  const bool saved = SaveSiteDeckConfig(config);
  const int saveError = errno;
  platform::FlushOutputs();
  errno = saveError;
  return saved;
}

int SdconfigMain() {
  bool saved = false;
  int error = 0;
  {
    platform::LocalTerminal terminal;
    if (!terminal.attached()) {
      std::fprintf(stderr,
                   "sdconfig: needs a full-screen terminal (run it from a console or an SSH session, "
                   "with TERM set).\n");
      return 0;
    }
    saved = RunSdconfig();
    error = errno;
  }
  // Said once the terminal is back in its normal state, so it stays readable;
  // short enough to fit one 80-column line.
  if (!saved)
    std::fprintf(stderr, "sdconfig: %s not saved (%s); old file kept.\n", kConfigFileName, std::strerror(error));
  return 0;
}

}  // namespace sdconfig
