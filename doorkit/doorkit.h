// doorkit.h - the door kit's operations: start-up, the caller's link, output,
// input and the session watch, the local ANSI screen, the status bar and the
// ends of the program. The game sees only these and the session record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/ansi.h"
#include "doorkit/dropfiles.h"
#include "doorkit/halt.h"
#include "doorkit/session.h"
#include "platform/host/process.h"

namespace platform {
class Link;
class TextScreen;
}  // namespace platform

namespace doorkit {

// ---- Key codes returned by the read operations (0: nothing, or a handled sysop key).
inline constexpr std::uint8_t KeyUp = 1, KeyDown = 2, KeyRight = 3, KeyLeft = 4, KeyHome = 5, KeyEnd = 6, KeyPgUp = 11,
                              KeyPgDn = 12, KeyDel = 127;

// ---- Start-up ---------------------------------------------------------------

// The command line the door was started with (argv[0] first). Mains call it
// before DoorInit; tests set their own.
void SetDoorArguments(std::vector<std::string> argv);
void SetDoorArguments(int argc, char** argv);
const std::vector<std::string>& DoorArguments();
// The program's own name, which the kit's messages on standard error begin
// with ("NAME: link ..."). The program sets it before DoorInit; unset, it is
// the file name of argv[0] ("door" without one).
void SetDoorProgramName(std::string name);
std::string DoorProgramName();

// Reads the command line, drop files and environment into Door(); ends the
// program through DoorHalt on a start-up failure, through ShowUsage on "?".
void DoorInit();
// Activates the caller's link unless localMode.
void DoorOpenPort();
// True when an argument, after one leading "-" or "/", equals word (any case).
bool OptionPresent(std::string_view word);
// The local usage screen; ends the program with code 0.
[[noreturn]] void ShowUsage();
// "--version": one line on standard output, then ends the program with code 0.
[[noreturn]] void ShowVersion();

// ---- The caller's link (the FOSSIL functions) ------------------------------

// The link description the door uses: /L:, else the socket DOOR32.SYS names,
// else $DOOR_LINK, else stdio (DOOR32.SYS, DOOR.SYS, /GUEST) or the COM port.
std::string DoorLinkDescription();
// Uses link as the caller's link (tests; not owned). nullptr forgets it.
void SetDoorLink(platform::Link* link);
platform::Link* DoorLink();

bool FossilDetect();  // opens the link and activates it; false when that fails
void FossilActivate();
void FossilDeactivate();       // stops using the link; the caller stays connected
bool FossilCarrier();          // false in localMode
bool FossilCharWaiting();      // false in localMode
std::uint8_t FossilReceive();  // waits for a byte (0 when the link is gone)
void FossilSend(std::uint8_t ch);
void FossilDrain();  // nothing in localMode
void FossilSetDtr(bool on);
// While the sysop ends the call (F9, F10), output to a caller who has
// stopped reading is dropped instead of waited for.
void FossilSysopEndsCall(bool ending);
// Drops DTR, then tries the modem's "+++" / "ATH0" up to 7 times. True when
// the carrier is gone afterwards.
bool DoorHangUp();

// ---- Output channel ---------------------------------------------------------

void DoorWrite(std::string_view text);    // SessionWatch, then DoorEmit
void DoorEmit(std::string_view text);     // to the local screen and the caller, no watch
void DoorWriteLn(std::string_view text);  // text, LF, CR
void DoorGotoXY(int col, int row);
void DoorTextColor(int color);
void DoorTextBackground(int color);
void DoorColorPair(int fg, int bg);
void DoorClrScr();
void DoorClrEol();
void DoorWipeScreen();
void DoorShowFile(const std::string& name);
void DoorSeparator();
// The sequences the colour operations send (empty when they send nothing).
std::string TextColorSequence(int color);
std::string TextBackgroundSequence(int color);
std::string ColorPairSequence(int fg, int bg);
// The three separator lines.
const std::array<std::string_view, 3>& SeparatorLines();

// ---- Input and session watch ---------------------------------------------

// Blocks (without spinning) until a key may be there or the session watch is due.
void DoorWaitForKeys();
bool LocalKeyPressed();
bool RemoteKeyPressed();
bool DoorKeyPressed();
std::uint8_t LocalReadKey();
std::uint8_t RemoteReadKey();
std::uint8_t DoorReadKey();
void SessionWatch();
// A key from the caller: the inactivity limit starts again.
void NoteCallerActivity();
void ChargeElapsedTime();
[[noreturn]] void DoorEndSession();
void DoorDelay(int hundredths);
// Multitasker kind: 0 on Linux (the scheduler needs no hint from an idle door).
int DetectMultitasker();
void ReleaseTimeSlice();

// ---- Status bar, saved screens, notices, chat and shell -----------------

void StatusBarDraw();
void StatusBarClear();
void StatusBarPut(int col, std::string_view text);

// Rows 1 to screenLines - 1 of the local screen, the cursor and the text attribute.
struct SavedScreen {
  std::array<std::uint8_t, 50 * 80 * 2> cells{};  // (character, attribute) pairs, row-major
  std::uint8_t cursorColumn = 1, cursorRow = 1, textAttr = 0x07;
};
void ScreenSave(SavedScreen& saved);
// Redraws a saved screen on both sides, through the output channel.
void ScreenRestore(const SavedScreen& saved);
// The saved screens of notices and the shell, and of the chat.
SavedScreen& NoticeScreen();
SavedScreen& ChatScreen();
// A full-screen notice for two seconds; the screen comes back afterwards.
void DoorNotice(std::string_view text);
// The split-screen chat with the caller (doorkit/chat.cpp); returns on the sysop's Esc.
void SysopChat();
// Runs command (empty: the command interpreter) on the sysop's terminal (doorkit/shell.cpp).
void DoorShell(std::string_view command);
// The command interpreter the shell runs: $COMSPEC, else $SHELL, else /bin/sh.
std::string ShellProgram();

// ---- Exit and error report --------------------------------------------------

// Status row cleared, link deactivated, EXITINFO.BBS written back, colour 7.
void DoorDone();
// Installs ExitReport as the exit hook (the previous hook is kept).
void ExitReportInit();
// The exit hook: reports a run-time error on the local screen, then gives
// the exit code that reaches the board.
int ExitReport(int requestedCode, const platform::RunError* error);
// Run-time error texts and their categories ("" when the code has none).
std::string_view RunErrorText(int code);
std::string_view RunErrorCategory(int code);
// Clears the local screen as DoorHalt and the exit report do (80x50 blank, attribute 07h).
void ClearLocalScreen();

// ---- The sysop's terminal ---------------------------------------------------

// Starts the local screen and keyboard on the controlling terminal; false
// (headless) when there is none, or when the caller's link runs on it (a
// board's pseudo-terminal with "stdio"). Call it after DoorInit and DoorOpenPort.
bool StartLocalTerminal();
// The rows of the final screen printed on the terminal when the door lets go
// of it, so its last message (a halt, the exit report) stays readable.
inline constexpr int kExitScreenRows = 8;
// The last block of non-blank rows of a screen (at most maxRows), as UTF-8
// lines without trailing blanks, each ending in "\n".
std::string FinalScreenText(const platform::TextScreen& screen, int maxRows);
// True when the local screen is shown somewhere (not headless).
bool LocalScreenShown();
// True when standard error is a terminal (messages of a headless door may be in colour).
bool StandardErrorIsTerminal();
// The line end for messages on standard error: CR LF on a terminal (which may
// be the caller's, in raw mode, where a bare LF does not return the carriage), else LF.
const char* StandardErrorLineEnd();

}  // namespace doorkit
