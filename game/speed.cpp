// speed.cpp - how fast the words fly, and the sysop's excuses.
#include "game/game.h"
#include "platform/host/random.h"

namespace game {

namespace {

struct SoloStep {
  std::uint16_t above, delayMs;
};
// Rows must stay in ascending order of their bound, because SoloDelayFor lets the last row that
// holds win.
constexpr SoloStep kSoloSteps[] = {
    {25, 450},  {50, 425},  {75, 400},  {100, 375}, {125, 350}, {150, 325}, {160, 300}, {170, 275},
    {180, 250}, {190, 225}, {200, 200}, {210, 190}, {220, 180}, {230, 170}, {240, 160}, {250, 150},
    {260, 140}, {270, 130}, {280, 120}, {290, 110}, {325, 100}, {350, 90},  {375, 80},  {400, 70},
    {425, 60},  {450, 50},  {475, 40},  {500, 30},  {550, 20},  {600, 10},  {700, 5},
};

// A row holds when the sysop's score is above sysopAbove or the caller's
// above callerAbove. One row has the caller's bound at 185, not 180.
struct DuelStep {
  std::uint16_t sysopAbove, callerAbove, delayMs;
};
constexpr DuelStep kDuelSteps[] = {
    {20, 20, 240},   {30, 30, 230},   {40, 40, 220},   {50, 50, 210},   {60, 60, 200},   {70, 70, 190},
    {80, 80, 180},   {90, 90, 170},   {100, 100, 160}, {110, 110, 150}, {120, 120, 140}, {130, 130, 130},
    {140, 140, 120}, {150, 150, 110}, {160, 160, 100}, {170, 170, 90},  {180, 185, 80},  {190, 190, 70},
    {200, 200, 60},  {225, 225, 50},  {250, 250, 40},  {275, 275, 30},  {300, 300, 20},  {350, 350, 10},
};

// ExcuseMessage and PickExcuse both rely on there being exactly ten entries, numbered from 1.
constexpr std::string_view kExcuses[] = {
    "Sorry, sysop is not here or does not want to type right now",
    "He's busy with his girlfriend right now...",
    "Fuck them, i'm NOT coming!",
    "I don't wanna play with YOU",
    "He's playing pool fool!  (R.J. Malvick)",
    "He's playing russian roulette right now!",
    "Type with yourself, punk",
    "Return to zork dork",
    "He's JUST beamed up by vedrix",
    "He's spying hard ... ",
};
// Rewording this entry to another length stops the build.
static_assert(kExcuses[6].size() == 24);

}  // namespace

const char* const kSoloTitle = " KEYFRAY - type each word before it burns";
const char* const kDuelTitle = " KEYFRAY - sysop vs caller, type or die ";

// Bounds are exclusive: 205 passes the row for 200 but not the one for 210, giving 200 ms. At 25
// or less no row holds and current is kept. Above that the result depends on the score alone, so a
// score that misses pull from 51 to 50 slows the words from 425 back to 450 ms.
std::uint16_t SoloDelayFor(std::uint16_t score, std::uint16_t current) {
  std::uint16_t delay = current;
  for (const SoloStep& step : kSoloSteps) {
    if (score > step.above) delay = step.delayMs;
  }
  return delay;
}

// Works from the stored score, so RunWord calls ShowSoloScore first to bring it up to date.
void SoloSpeed() { Game().soloDelay = SoloDelayFor(Game().soloScore, Game().soloDelay); }

// The player further up the table sets the pace for both: sysop 45 and caller 10 pass the rows up
// to 40, giving 220 ms. With the other side at 0, a score of 183 gives 80 ms for the sysop but 90
// for the caller.
std::uint16_t DuelDelayFor(std::uint16_t sysopScore, std::uint16_t callerScore, std::uint16_t current) {
  std::uint16_t delay = current;
  for (const DuelStep& step : kDuelSteps) {
    if (sysopScore > step.sysopAbove || callerScore > step.callerAbove) delay = step.delayMs;
  }
  return delay;
}

void DuelSpeed() {
  GameState& g = Game();
  g.duelDelay = DuelDelayFor(g.sysopScore, g.callerScore, g.duelDelay);
}

// A number outside 1 to 10 gives an empty text instead of reading past the table.
std::string_view ExcuseMessage(int r) {
  if (r < 1 || r > 10) return {};
  return kExcuses[r - 1];
}

void PickExcuse() {
  platform::GetRandom().Randomize();
  // 0..10 with 0 folded onto 1: the polite message comes twice as often.
  int r = static_cast<int>(platform::GetRandom().Next(11));
  if (r < 1) r = 1;
  Game().excuseText = ShortString(ExcuseMessage(r));
}

}  // namespace game
