// vga.h - the software VGA: text and mode 13h memory, font, DAC, CRT
// controller, input status with a 70 Hz frame clock, the keyboard data port
// and the BIOS keyboard handler (keys go to the BIOS buffer of
// platform/pc/keyboard.h); presented in an SDL2 window or recorded headless.
//
// The model is one global device, like the card in a PC, used from one
// thread. Programs talk to it through port reads and writes, the memory
// windows and a few BIOS calls.
//
// Beam time. The model runs on its own clock, not on the host's: only the
// program moves it. Each port access takes 0.5 us of bus time (384 DAC
// writes do not fit into one retrace, as on a real card); a wait for a
// status bit (WaitInputStatus, or a loop polling 0x3DA) ends at the exact
// scan line where the bit changes, and the next look at the status sees that
// position; a sleep through the program's clock runs the model on by its
// length. While the model runs, the program's clock (platform::GetClock())
// is the model's: it reads the beam time and sleeps on it. So the frames a
// program makes never depend on how fast or how loaded the host is.
//
// Frame timing (modes 03h and 13h alike): 449 scan lines of 31.778 us a
// frame (70.09 Hz). Lines 0-399 are displayed; 400-448 are vertical blanking
// (status bit 0 set), 412-413 the vertical retrace (status bit 3 set). Bit 0
// is also set in the horizontal blanking at the end of each displayed line.
// At the start of each vertical retrace the model latches the CRTC values
// (start address, preset row scan, line compare, cell height); when the
// display starts again it reads the DAC and the memory and composes the
// frame. So a CRTC value written during frame n shows in frame n + 1, one
// written at or after the retrace start one frame later; a DAC write during
// the blanking shows in the next frame.
//
// Presenting. At the display start of frame n the presenter waits on the
// clock outside the model (real, or a test's virtual one) for the frame's
// slot, origin + n frames, and shows it: the window draws it, the recorder
// keeps it or writes it as PNG, the frame hook sees it. Drawing and writing
// take no model time, so the window, the dump and the record show one and
// the same frame sequence. The model runs at most a frame ahead of its
// slots; when the host falls behind, frames are shown late, none is lost.
//
// Memory written through TextMemory()/Mode13Memory() is seen by the next
// frame whose display starts after the next call of this interface.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/host/png.h"

namespace platform {

// ---- geometry and timing -------------------------------------------------
inline constexpr int kVgaLinesPerFrame = 449;
inline constexpr int kVgaVisibleLines = 400;
inline constexpr int kVgaRetraceStartLine = 412;
inline constexpr int kVgaRetraceLines = 2;
inline constexpr std::uint64_t kVgaLineNs = 31778;
inline constexpr std::uint64_t kVgaFrameNs = kVgaLineNs * kVgaLinesPerFrame;  // 14.268 ms

inline constexpr int kTextMemoryBytes = 32768;  // the colour text window at segment 0xB800
inline constexpr int kMode13Bytes = 64000;      // 320 x 200 bytes at segment 0xA000
inline constexpr int kFontBytes = 256 * 32;     // character block 0: 32 bytes a glyph slot
inline constexpr int kDacBytes = 768;

// ---- ports -----------------------------------------------------------------
// Ports the model answers:
//   0x3C7 DAC read index (write), 0x3C8 DAC write index, 0x3C9 DAC data
//         (three 6-bit components per entry; the index steps after blue).
//   0x3D4 CRTC index, 0x3D5 CRTC data (registers 0x00-0x18, read and write).
//   0x3DA input status 1 (read): bit 0 display disabled, bit 3 vertical retrace.
//   0x60  keyboard data: the last scan code byte; a write replaces it.
//   0x61  keyboard control (read and write back; bit 7 acknowledges).
//   0x20  interrupt controller command (end of interrupt, accepted).
// Other ports read 0xFF and ignore writes.
// Polling 0x3DA is cheap: a program that keeps looking at the status (32
// looks, by PortIn or WaitInputStatus) without writing a VGA register counts
// as idle; until its next register write it sees no horizontal blanking, and
// more than 8 looks within one phase of the frame take the model straight to
// the next edge. So an idle poll loop costs a few reads a phase; a busy one
// stays exact. Either way the result depends only on the program's accesses.
namespace port {
inline constexpr std::uint16_t kPicCommand = 0x20;
inline constexpr std::uint16_t kKeyboardData = 0x60;
inline constexpr std::uint16_t kKeyboardControl = 0x61;
inline constexpr std::uint16_t kDacReadIndex = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kDacData = 0x3C9;
inline constexpr std::uint16_t kCrtcIndex = 0x3D4;
inline constexpr std::uint16_t kCrtcData = 0x3D5;
inline constexpr std::uint16_t kInputStatus = 0x3DA;
}  // namespace port
// Bit 7 of port 0x61 acknowledges a keyboard byte; 0x20 to port 0x20 ends
// the interrupt.
inline constexpr std::uint8_t kKeyboardAcknowledge = 0x80;
inline constexpr std::uint8_t kEndOfInterrupt = 0x20;
// BIOS video modes.
inline constexpr std::uint8_t kTextMode = 0x03;
inline constexpr std::uint8_t kMode13 = 0x13;

std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);
// A 16-bit OUT: the low byte to port, the high byte to port + 1
// (0x3D4: index, then data, as one write).
void PortOutW(std::uint16_t port, std::uint16_t value);

// Input status 1 bits.
inline constexpr std::uint8_t kStatusDisplayDisabled = 0x01;
inline constexpr std::uint8_t kStatusRetrace = 0x08;
// Polls port 0x3DA until (status & mask) != 0 equals set: returns at once if
// it holds (one read), else runs the model to the first edge where it does
// and returns at exactly that beam time.
void WaitInputStatus(std::uint8_t mask, bool set);
// Runs the model to the next start of a vertical retrace (paces a frame
// loop; what was drawn before it shows in the frame after it).
void VgaWaitFrame();
// Delivers what is due at the present beam time (keys, window events).
void VgaSync();
// The model's time since it started, in nanoseconds (frame n starts at
// n * kVgaFrameNs).
std::uint64_t VgaBeamNs();

// ---- memory ----------------------------------------------------------------
// The 32 KB colour text window: cell i is character byte 2i, attribute 2i+1.
std::uint8_t* TextMemory();
// The 64000-byte mode 13h frame buffer: pixel (x, y) at y * 320 + x.
std::uint8_t* Mode13Memory();

// ---- BIOS video --------------------------------------------------------------
// INT 10h AH=00h: 0x03 (80x25 colour text, 720x400) or 0x13 (320x200x256).
// Mode 3 clears text memory to light grey spaces, loads the standard font,
// the standard palette and the CRTC values; mode 13h clears the frame buffer
// and loads the standard 256-colour palette. Other modes are ignored.
void BiosSetMode(std::uint8_t mode);
std::uint8_t BiosVideoMode();
// INT 10h AX=1100h: load count glyphs of bytesPerChar rows (MSB leftmost)
// from first on into font block (0-7) without recomputing the mode.
void BiosLoadFont(std::span<const std::uint8_t> glyphs, int bytesPerChar, int first, int count, int block);
// INT 10h AH=01h: cursor start and end line; bit 5 of start (or 0xFF) hides it.
void BiosSetCursorShape(std::uint8_t start, std::uint8_t end);
// INT 10h AH=02h (page 0).
void BiosSetCursorPosition(int row, int column);
// The text unit's screen calls over page 0 (80 x 25): clear with spaces in
// attribute (cursor to the top left), and write text from row, column on.
void TextClearScreen(std::uint8_t attribute);
void TextWriteAt(int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute);

// The standard 8x16 font the mode set loads (the same glyphs the pack ships).
std::span<const std::uint8_t> StandardFont();

// ---- keyboard ------------------------------------------------------------------
// Bytes from the keyboard (set 1 scan codes: make below 0x80, break = make |
// 0x80, 0xE0 before the grey keys) arrive one at a time at port 0x60; for
// each the keyboard interrupt handler runs. The default handler (the BIOS)
// acknowledges the byte and puts make codes into the BIOS key buffer, which
// is the PC's one key buffer, LocalKeyboard() of platform/keyboard.h.
using KeyboardHandler = std::function<void()>;
// Interrupt vector 9: read it (to restore it later) and install a handler.
// A handler reads the byte from port 0x60 itself; it runs from inside the
// model's catch-up (never nested), not on another thread.
KeyboardHandler GetKeyboardVector();
void SetKeyboardVector(KeyboardHandler handler);
// The BIOS handler, for chaining or restoring.
void BiosKeyboardHandler();
// What every keyboard handler does first: reads the byte at port 0x60 and
// acknowledges it (bit 7 of port 0x61 pulsed, end of interrupt to port 0x20);
// returns the byte.
std::uint8_t ReadKeyboardByte();

// INT 16h AH=01h / 00h: is a key waiting; read one (waiting for it):
// scan code in the high byte, ASCII (0 for extended keys) in the low byte.
// Headless on a virtual clock with no queued bytes left, BiosReadKey returns
// Esc (0x011B) instead of waiting forever. BiosKeyAvailable is also where a
// program that draws without waiting for the display (intro3d unpaced) has
// its time: the model is kept within a frame of the outer clock there.
bool BiosKeyAvailable();
std::uint16_t BiosReadKey();
// INT 21h AH=0Ch: empty the type-ahead buffer.
void DosFlushKeyBuffer();

// Queues scan code bytes as if typed at time atUs of the program's clock
// (headless runs and tests). A byte after a make code arrives at least two
// frames after it, the shortest press a keyboard reports. Key events from
// the window enter the model at the frame they arrive in (it polls them as
// it shows each frame), releases too: no longer hold than that.
void VgaQueueScanCodes(std::uint64_t atUs, std::span<const std::uint8_t> bytes);
void VgaQueueScanCode(std::uint64_t atUs, std::uint8_t byte);

// ---- latched frames and presenters ---------------------------------------------
// What the model latched for one frame.
struct VgaFrameState {
  std::uint8_t mode = kTextMode;
  std::uint16_t startAddress = 0;     // CRTC 0x0C/0x0D, in cells
  std::uint8_t presetRowScan = 0;     // CRTC 0x08 bits 0-4
  std::uint16_t lineCompare = 0x3FF;  // CRTC 0x18 + 0x07 bit 4 + 0x09 bit 6
  std::uint8_t cellHeight = 16;       // CRTC 0x09 bits 0-4, plus 1
  bool blinkOn = true;                // phase of the attribute blink (bit 7)
  std::array<std::uint8_t, kDacBytes> dac{};
};

// One recorded frame: the frame number (frames since the model started),
// the latched state, the first text row (the reader's bottom line) and the
// composed picture when pixels are kept (0xAARRGGBB, width x height).
struct VgaFrame {
  std::uint64_t number = 0;
  VgaFrameState state;
  std::array<std::uint8_t, 160> textRow0{};
  int width = 0, height = 0;
  std::shared_ptr<const std::vector<std::uint32_t>> pixels;
  std::uint64_t shownUs = 0;  // when it was shown, on the clock outside the model
};

// Called with every frame as its presenter shows it (the window, the
// recorder), after the frame's slot has come. The picture is there when the
// presenter composed one (a window's mode 13h frames have none). The hook
// runs inside the model: it may push SDL events, not call the model.
// VgaShutdown removes it.
using VgaFrameHook = std::function<void(const VgaFrame&)>;
void VgaSetFrameHook(VgaFrameHook hook);

// Composes one picture from a state, text memory (at least 32 KB), a font
// block (kFontBytes) and the mode 13h buffer: 720 x 400 for text (9-dot
// cells, the ninth column repeating the eighth for 0xC0-0xDF), 640 x 400 for
// mode 13h (each pixel doubled).
void ComposeFrame(const VgaFrameState& state, std::span<const std::uint8_t> text, std::span<const std::uint8_t> font,
                  std::span<const std::uint8_t> mode13, int& width, int& height, std::vector<std::uint32_t>& pixels);
// A 6-bit DAC component widened to 8 bits.
constexpr std::uint8_t WidenDac(std::uint8_t c) { return static_cast<std::uint8_t>((c * 255 + 31) / 63); }

struct HeadlessOptions {
  bool record = true;        // keep every frame in VgaRecordedFrames()
  bool keepPixels = false;   // compose and keep the picture of each frame
  std::string pngDirectory;  // if set, write each changed picture as frame-NNNNNN.png
};
// Resets the model (mode 3, standard font, palette, CRTC, empty key queue,
// frame 0 starting now on the current clock) and presents headless.
void VgaStartHeadless(const HeadlessOptions& options = {});
// Resets the model and opens an SDL2 window (integer-scaled picture in a 4:3
// area; closing the window presses Esc and holds it down). Returns false,
// with a message in error, when there is no display to open a window on:
// none named, or one no server answers (SDL would fall back to its
// offscreen driver; asked for by SDL_VIDEODRIVER, that driver is used).
bool VgaStartWindow(const std::string& title, std::string& error);
// Closes the window (if any) and stops presenting.
void VgaShutdown();
// Opens a VGA session for its scope and closes it on every way out (an
// exit by ExitProgram included): a window titled title, or headless with
// options. started() is false when no window could be opened (error() says
// why); the model then stays closed.
class VgaSession {
 public:
  explicit VgaSession(const HeadlessOptions& options) {
    VgaStartHeadless(options);
    started_ = true;
  }
  explicit VgaSession(const std::string& title) { started_ = VgaStartWindow(title, error_); }
  ~VgaSession() {
    if (started_) VgaShutdown();
  }
  VgaSession(const VgaSession&) = delete;
  VgaSession& operator=(const VgaSession&) = delete;
  bool started() const { return started_; }
  const std::string& error() const { return error_; }

 private:
  bool started_ = false;
  std::string error_;
};

// A frame as one line of text: "frame N start S scan P compare C dac HASH
// shown US" (HASH: FNV-1a of the 768 DAC bytes, hexadecimal; US: the outer
// clock's time in microseconds), without a newline.
std::string VgaFrameLogLine(const VgaFrame& frame);

const std::vector<VgaFrame>& VgaRecordedFrames();
// The changed pictures the headless presenter could not write as PNG since
// the model was last started, and the path of the first.
struct VgaDumpFailures {
  std::uint64_t count = 0;
  std::string firstPath;
};
VgaDumpFailures VgaDumpFailuresSoFar();
void VgaClearRecordedFrames();
// The number of the frame being displayed now.
std::uint64_t VgaCurrentFrame();

// Used between the model's own source files (not part of the interface).
namespace vga_detail {
bool WindowOpen(const std::string& title, std::string& error);
// The window's first size for a desktop whose usable area is usableWidth x
// usableHeight (0 x 0: unknown): a 4:3 area of two rows a scan line, three
// on a large desktop, one on a desktop too small for two, so the whole
// picture (the bottom scan lines too) is on the screen.
void InitialWindowSize(int usableWidth, int usableHeight, int& width, int& height);
void WindowPresent(int width, int height, const std::vector<std::uint32_t>& pixels);
// Presents a mode 13h frame straight from its memory (the picture
// ComposeFrame would make, scaled as WindowPresent scales it); only the
// lines and columns that changed since the last one are drawn and sent.
void WindowPresentMode13(const VgaFrameState& state, std::span<const std::uint8_t> mode13);
// What the window's surface shows now, as 0x00RRGGBB (for tests).
void WindowReadBack(int& width, int& height, std::vector<std::uint32_t>& pixels);
// Turns pending window events into scan code bytes; closed is set when the
// user closes the window.
void WindowPoll(std::vector<std::uint8_t>& bytes, bool& closed);
void WindowClose();
}  // namespace vga_detail

}  // namespace platform
