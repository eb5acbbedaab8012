// sdconfig.cpp - the configuration utility's program flow.
#include "sdconfig/sdconfig.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/host/process.h"
#include "platform/host/terminal.h"
#include "platform/pc/textscreen.h"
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

SdconfigOutcome RunSdconfig() {
  // Read first: a file that is there but cannot be read is left alone, or
  // leaving the form would replace it with empty values.
  auto loaded = LoadSiteDeckConfig();
  if (!loaded) return {SdconfigResult::kNotRead, loaded.error()};
  SiteDeckConfig& config = *loaded;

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

  Form form;
  for (int i = 0; i < kConfigLines; ++i)
    DefineField(form, kLabelColumn, static_cast<std::uint8_t>(kFirstRow + i), kLabels[i], kValueColumn, kMaxLength,
                kWindowWidth, kTypeUpper);
  for (int i = 0; i < kConfigLines; ++i) form.values[static_cast<std::size_t>(i)] = config[static_cast<std::size_t>(i)];

  RunForm(form);
  screen.SetCursorShape(savedShape);

  for (int i = 0; i < kConfigLines; ++i) config[static_cast<std::size_t>(i)] = form.values[static_cast<std::size_t>(i)];
  if (SiteDeckConfigIsReadOnly()) {
    platform::FlushOutputs();
    return {SdconfigResult::kReadOnly};
  }
  const common::Status saved = SaveSiteDeckConfig(config);
  platform::FlushOutputs();
  if (!saved) return {SdconfigResult::kNotSaved, saved.error()};
  return {SdconfigResult::kSaved};
}

std::string SdconfigReport(SdconfigResult result, int error) {
  const std::string name = kConfigFileName;
  switch (result) {
    case SdconfigResult::kSaved: return "";
    case SdconfigResult::kNotSaved:
      return "sdconfig: " + name + " not saved (" + std::strerror(error) + "); old file kept.";
    case SdconfigResult::kReadOnly: return "sdconfig: " + name + " is read-only: not saved, old file kept.";
    case SdconfigResult::kNotRead:
      return "sdconfig: cannot read " + name + " (" + std::strerror(error) + "); nothing changed.";
  }
  return "";
}

namespace {

// One line on standard error, short enough for an 80-column screen; said
// when the terminal is in its normal state, so it stays readable.
void Report(SdconfigResult result, int error) {
  const std::string line = SdconfigReport(result, error);
  if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

int SdconfigMain() {
  if (auto loaded = LoadSiteDeckConfig(); !loaded) {  // said before the screen is taken over
    Report(SdconfigResult::kNotRead, loaded.error().code);
    return 0;
  }
  SdconfigOutcome outcome;
  {
    platform::LocalTerminal terminal;
    if (!terminal.attached()) {
      std::fprintf(stderr,
                   "sdconfig: needs a full-screen terminal (run it from a console or an SSH session, "
                   "with TERM set).\n");
      return 0;
    }
    outcome = RunSdconfig();
  }
  Report(outcome.result, outcome.reason.code);
  return 0;
}

}  // namespace sdconfig
