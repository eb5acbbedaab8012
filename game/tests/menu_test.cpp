// menu_test.cpp - the main menu: moving the bar, dispatch, help and goodbye.
#include <filesystem>

#include "game/tests/game_fixture.h"
#include "testing/case_name.h"

namespace game_test {
namespace {

using namespace doorkit;
using game::Game;

const std::string kUp = "\033[A", kDown = "\033[B", kLeft = "\033[D";

struct NavCase {
  const char* name;
  std::uint8_t start;
  std::string keys;  // from the caller, before the Enter
  std::uint8_t expected;
};

class MenuNavigation : public GameTest, public ::testing::WithParamInterface<NavCase> {};

TEST_P(MenuNavigation, BarEndsOnItem) {
  const NavCase& c = GetParam();
  StartCaller();
  Game().menuChoice = c.start;
  // Items 3 and 4 show a table and return after one key; item 6 ends the program.
  link.AddInput(c.keys + "\r" + "q");
  int code = ExitCodeOf([] { game::MenuLoop(); });
  EXPECT_EQ(Game().menuChoice, c.expected);
  EXPECT_EQ(code, c.expected == 6 ? 0 : -1);
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuNavigation,
                         ::testing::Values(NavCase{"UpOnOneGivesSix", 1, kUp, 6},
                                           NavCase{"DownOnSixWrapsToOne", 6, kDown + kDown + kDown, 3},
                                           NavCase{"UpWalksBack", 1, kUp + kUp + kUp, 4},
                                           NavCase{"DownWalksOn", 3, kDown, 4},
                                           NavCase{"OtherKeysChangeNothing", 3, "x7 " + kLeft + "\033[C" + "\010", 3}),
                         testing_support::CaseName());

TEST_F(GameTest, LocalFunctionKeyAndEscLeaveTheMenuAsItIs) {
  StartCaller();
  Game().menuChoice = 4;
  // Each key on its own: a key right behind a handled one reads as its scan code.
  keys.AddExtended(platform::scan::kF5);
  keys.AddText("\033", 1000 * kMs);
  keys.AddText("\r", 2000 * kMs);
  keys.AddText("q", 3000 * kMs);
  EXPECT_EQ(ExitCodeOf([] { game::MenuLoop(); }), -1);
  EXPECT_EQ(Game().menuChoice, 4);
}

TEST_F(GameTest, BarMovesWithOldItemPlainAndNewHighlighted) {
  StartCaller();
  game::DrawMenuItem(1, true);
  link.AddInput(kDown + "\r" + "q");
  Game().menuChoice = 1;
  // Row 10 (item 2) is highlighted, row 9 plain, just before the table is shown.
  std::string sent;
  ExitCodeOf([] { game::MenuLoop(); });
  sent = Sent();
  const std::string plain1 = "\033[0;37m\033[40m\033[9;26H" + std::string(game::MenuItemText(1));
  const std::string bright2 = "\033[1;37m\033[46m\033[10;26H" + std::string(game::MenuItemText(2));
  ASSERT_NE(sent.find(plain1), std::string::npos);
  EXPECT_LT(sent.find(plain1), sent.find(bright2));
}

// The whole program from its entry, as a board starts it.
class ProgramTest : public GameTest {
 protected:
  int RunProgram() {
    return ExitCodeOf([this] {
      doorkit::SetDoorArguments({dir.path() + "/keyfray", "/D:" + dir.path()});
      game::KeyfrayMain();
    });
  }
  void PrepareCaller() {
    ASSERT_NO_FATAL_FAILURE(Start({}));  // drop files written
    doorkit::ResetDoorSession();
  }
};

TEST_F(ProgramTest, HighlightedItemSurvivesARound) {
  PrepareCaller();
  dir.Write("KEYFRAY.ANS", "[backdrop]");
  // Item 3, its table, back to the menu; then up three times to 6 and leave.
  link.AddInput(kDown + kDown + "\r" + "q" + kUp + kUp + kUp + "\r");
  EXPECT_EQ(RunProgram(), 0);
  std::string sent = Sent();
  const std::string bright3 = "\033[1;37m\033[46m\033[11;26H" + std::string(game::MenuItemText(3));
  std::size_t table = sent.find("THE HiGHSCORES OF 'SINGLE GAME'");
  ASSERT_NE(table, std::string::npos);
  std::size_t redraw = sent.find("[backdrop]", table);
  ASSERT_NE(redraw, std::string::npos);
  EXPECT_NE(sent.find(bright3, redraw), std::string::npos);
}

TEST_F(ProgramTest, HelpTakesExactlyThreeKeys) {
  PrepareCaller();
  dir.Write("HELP1.ANS", "{page one}");
  dir.Write("HELP2.ANS", "{page two}\032hidden");
  dir.Write("KEYFRAY.ANS", "[backdrop]");
  // HELP3.ANS missing: shows nothing, still waits for its key. The third key
  // is a Down: a help that took fewer keys would move the bar with it, one
  // that took more would eat the next Down.
  link.AddInput(kDown + kDown + kDown + kDown + "\r" + "a" + "b" + kDown + kDown + "\r");
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Game().menuChoice, 6);
  std::string sent = Sent();
  EXPECT_LT(sent.find("{page one}"), sent.find("{page two}"));
  EXPECT_EQ(sent.find("hidden"), std::string::npos);
  EXPECT_EQ(Count(sent, "{page one}"), 1u);
  EXPECT_EQ(Count(sent, "[backdrop]"), 2u);  // the menu drawn afresh after the help
  EXPECT_LT(sent.find("{page two}"), sent.rfind("[backdrop]"));
}

TEST_F(ProgramTest, ItemSixSaysGoodbyeAndEndsWithCodeZeroAfterDoorDone) {
  PrepareCaller();
  link.AddInput(kUp + "\r");
  EXPECT_EQ(RunProgram(), 0);
  std::string sent = Sent();
  EXPECT_NE(sent.find("\033[1;3H"
                      "Thanx for using KEYFRAY, the new challenge."),
            std::string::npos);
  EXPECT_GE(link.deactivations, 1);  // DoorDone let go of the link
  EXPECT_FALSE(Game().wordSlotsObtained);
  doorkit::ExitInfoRecord back;
  ASSERT_TRUE(doorkit::ReadExitInfoFile(dir / "EXITINFO.BBS", back));
  EXPECT_EQ(back.userName().str(), "Jane Caller");
}

TEST_F(ProgramTest, LocalModeUsesPortThreeAndNoLink) {
  ASSERT_NO_FATAL_FAILURE(Start({"/P:0"}));
  doorkit::ResetDoorSession();
  keys.Add({0, platform::scan::kUp});
  keys.AddText("\r");
  EXPECT_EQ(ExitCodeOf([this] {
              doorkit::SetDoorArguments({dir.path() + "/keyfray", "/P:0", "/D:" + dir.path()});
              game::KeyfrayMain();
            }),
            0);
  EXPECT_EQ(Door().comPort, 3);
  EXPECT_EQ(link.activations, 0);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_NE(Row(1).find("Thanx for using KEYFRAY"), std::string::npos);
}

// A /GUEST caller names themself before the menu: blanks around the name go,
// Backspace takes a letter back, a name stops at 35 characters, Enter on
// nothing but blanks asks on; Esc ends the door with nothing written.
TEST_F(GameTest, GuestGivesANameOrLeavesWithEsc) {
  struct Case {
    std::string typed;
    int exitCode;
    std::string name;
  } cases[] = {
      {"  Bob Typx\ber  \r", -1, "Bob Typer"},
      {"   \r" + std::string(40, 'z') + "\r", -1, std::string(35, 'z')},
      {"Al\033", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ResetDoorSession();
    std::filesystem::remove(dir / "EXITINFO.BBS");
    doorkit::SetDoorArguments({dir.path() + "/keyfray", "/GUEST"});
    doorkit::DoorInit();
    doorkit::DoorOpenPort();
    link.AddInput(c.typed);
    EXPECT_EQ(ExitCodeOf([] { game::AskGuestName(); }), c.exitCode);
    EXPECT_EQ(Door().userName(), c.name);
    EXPECT_NE(Sent().find("Your name (Esc leaves): "), std::string::npos);
    EXPECT_FALSE(dir.Exists("EXITINFO.BBS"));
  }
}

}  // namespace
}  // namespace game_test
