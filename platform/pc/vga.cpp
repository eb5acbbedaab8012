// vga.cpp - the software VGA: registers, memory, frame clock, latching and
// the composition of the 400 scan lines.
#include "platform/pc/vga.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

#include "platform/host/clock.h"
#include "platform/pc/keyboard.h"

namespace bbspack_data {
extern const std::uint8_t kStandardFont[];
extern const std::size_t kStandardFontSize;
}  // namespace bbspack_data

namespace platform {
namespace {

constexpr int kCrtcRegisters = 0x19;
constexpr int kTextCells = kTextMemoryBytes / 2;

// Mode 3: 80x25 text, 9-dot cells, 16 scan lines a row, 400 lines.
constexpr std::array<std::uint8_t, kCrtcRegisters> kCrtcMode3 = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                                                 0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                                 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
// Mode 13h: 320x200, each line scanned twice.
constexpr std::array<std::uint8_t, kCrtcRegisters> kCrtcMode13 = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                                                  0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                                                  0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
// The attribute controller's palette registers in mode 3: text colour -> DAC entry.
constexpr std::array<std::uint8_t, 16> kTextColourToDac = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The 64-colour EGA table the BIOS loads for text modes (bits: 0 b, 1 g, 2 r
// at 2/3, 3 b, 4 g, 5 r at 1/3).
std::array<std::uint8_t, kDacBytes> TextModePalette() {
  std::array<std::uint8_t, kDacBytes> dac{};
  for (int i = 0; i < 64; ++i) {
    dac[i * 3 + 0] = static_cast<std::uint8_t>(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21);
    dac[i * 3 + 1] = static_cast<std::uint8_t>(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21);
    dac[i * 3 + 2] = static_cast<std::uint8_t>((i & 1) * 42 + ((i >> 3) & 1) * 21);
  }
  return dac;
}

// The mode 13h start-up palette: the 16 text colours, 16 greys, then nine
// rings of 24 hues (three brightnesses by three saturations), then black.
std::array<std::uint8_t, kDacBytes> Mode13Palette() {
  std::array<std::uint8_t, kDacBytes> dac{};
  auto ega = TextModePalette();
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) dac[i * 3 + c] = ega[kTextColourToDac[i] * 3 + c];
  constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) dac[(16 + i) * 3 + c] = kGreys[i];
  int entry = 32;
  constexpr int kHigh[3] = {63, 28, 16};
  for (int hi : kHigh) {
    for (int sat = 0; sat < 3; ++sat) {
      int lo = hi * (sat == 0 ? 0 : sat == 1 ? 49 : 72) / 100;
      // 24 steps around the colour ring: blue, magenta, red, yellow, green, cyan.
      for (int h = 0; h < 24; ++h) {
        int segment = h / 4, step = h % 4;
        int up = lo + (hi - lo) * step / 4, down = hi - (hi - lo) * step / 4;
        int r = lo, g = lo, b = lo;
        switch (segment) {
          case 0:
            b = hi;
            r = up;
            break;
          case 1:
            r = hi;
            b = down;
            break;
          case 2:
            r = hi;
            g = up;
            break;
          case 3:
            g = hi;
            r = down;
            break;
          case 4:
            g = hi;
            b = up;
            break;
          default:
            b = hi;
            g = down;
            break;
        }
        dac[entry * 3 + 0] = static_cast<std::uint8_t>(r);
        dac[entry * 3 + 1] = static_cast<std::uint8_t>(g);
        dac[entry * 3 + 2] = static_cast<std::uint8_t>(b);
        ++entry;
      }
    }
  }
  return dac;
}

enum class Presenter { kNone, kHeadless, kWindow };

struct Device {
  std::uint8_t mode = kTextMode;
  std::array<std::uint8_t, kTextMemoryBytes> text{};
  std::array<std::uint8_t, kFontBytes> font{};
  std::array<std::uint8_t, kMode13Bytes> mode13{};
  std::array<std::uint8_t, kDacBytes> dac{};
  int dacReadIndex = 0, dacWriteIndex = 0;  // component positions 0..767
  std::array<std::uint8_t, kCrtcRegisters> crtc{};
  std::uint8_t crtcIndex = 0;
  std::uint8_t cursorStart = 0x0D, cursorEnd = 0x0E;
  int cursorRow = 0, cursorColumn = 0;

  // Beam time: the model's own clock, in nanoseconds since it started. Only
  // the program moves it (port accesses, waits, sleeps through the model's
  // clock); frame f is displayed from f * frame on, its retrace starts at
  // line 412. retracesDone counts the retraces latched.
  std::uint64_t beamNs = 0;
  std::uint64_t retracesDone = 0;
  std::uint64_t framesShown = 0;  // frames whose display has started
  VgaFrameState latchedCrtc;      // the CRTC values latched at the last retrace
  // The clock outside the model (real, or a test's virtual one): frame f is
  // shown at originUs + f * frame on it. previousClock is what SetClock
  // replaced when the model's clock went in.
  Clock* outer = nullptr;
  Clock* previousClock = nullptr;
  std::uint64_t originUs = 0;
  // Status polling without register writes in between: after kQuietAfter
  // observations the program is idle; its status view drops the horizontal
  // blanking and repeated looks within one phase sleep to the next edge.
  int observationsSinceWrite = 0;
  std::int64_t quietPhase = -1;
  int quietPhaseLooks = 0;

  // Keyboard.
  std::uint8_t keyboardData = 0;
  std::uint8_t keyboardControl = 0x1C;
  std::deque<std::pair<std::uint64_t, std::uint8_t>> keyQueue;
  std::uint64_t keyHoldUntilUs = 0;  // model time before which no byte follows a make
  bool windowClosed = false;         // the user closed the window: Esc stays down
  KeyboardHandler keyboardVector;
  bool extendedPrefix = false;
  bool shiftLeft = false, shiftRight = false, ctrl = false, alt = false;

  // Presentation.
  Presenter presenter = Presenter::kNone;
  HeadlessOptions headless;
  VgaDumpFailures dumpFailures;
  std::vector<VgaFrame> frames;
  VgaFrameHook frameHook;
  bool syncing = false;
  std::uint64_t nextWindowPollUs = 0;  // on the outer clock
  bool haveLast = false;
  bool lastUsesBlink = false;
  VgaFrameState lastState;
  std::vector<std::uint8_t> lastMemory;
  int lastWidth = 0, lastHeight = 0;
  std::shared_ptr<const std::vector<std::uint32_t>> lastPixels;
  std::shared_ptr<std::vector<std::uint32_t>> windowPixels;  // composed text pictures for the window
};

Device& Dev() {
  static Device device;
  return device;
}

constexpr std::uint64_t kPortAccessNs = 500;        // one I/O bus cycle on the card
constexpr std::uint64_t kHorizontalBlankNs = 6000;  // the end of each displayed line
constexpr int kQuietAfter = 32;
constexpr int kQuietLooksPerPhase = 8;
// A key's make and the next byte come at least this far apart: the shortest
// press a keyboard reports (switch travel and debouncing), two frames.
constexpr std::uint64_t kShortestPressNs = 2 * kVgaFrameNs;
constexpr std::uint64_t kNever = ~std::uint64_t{0};

// The model's clock: the program's time while the model runs. It reads the
// beam time and sleeps by running the model forward; the time of day comes
// from the clock outside.
class ModelClock final : public Clock {
 public:
  TimeOfDay Now() override;
  CalendarDate Today() override;
  std::uint64_t MonotonicUs() override;
  void SleepUs(std::uint64_t us) override;
  bool IsVirtual() const override;
};

ModelClock gModelClock;

// The clock outside the model (the program's own once the model has stopped).
Clock& Outer(const Device& d) { return d.outer ? *d.outer : GetClock(); }

// Model time (ns since the start) of a time on the model's microsecond scale.
std::uint64_t ModelNsOfUs(const Device& d, std::uint64_t us) { return us > d.originUs ? (us - d.originUs) * 1000 : 0; }

std::uint64_t RetraceStartNs(std::uint64_t frame) {
  return frame * kVgaFrameNs + std::uint64_t{kVgaRetraceStartLine} * kVgaLineNs;
}

// The four phases of a frame: display, blanking, retrace, blanking.
constexpr int kPhaseStartLine[4] = {0, kVgaVisibleLines, kVgaRetraceStartLine, kVgaRetraceStartLine + kVgaRetraceLines};

int PhaseOf(std::uint64_t ns) {
  auto line = static_cast<int>((ns % kVgaFrameNs) / kVgaLineNs);
  int phase = 0;
  while (phase < 3 && line >= kPhaseStartLine[phase + 1]) ++phase;
  return phase;
}

std::int64_t PhaseId(std::uint64_t ns) {
  return static_cast<std::int64_t>((ns / kVgaFrameNs) * 4 + std::uint64_t(PhaseOf(ns)));
}

// Input status 1 at ns: bit 0 display disabled (blanking), bit 3 vertical retrace.
std::uint8_t StatusAt(std::uint64_t ns, bool horizontalBlanking) {
  std::uint64_t inFrame = ns % kVgaFrameNs;
  auto line = static_cast<int>(inFrame / kVgaLineNs);
  if (line >= kVgaRetraceStartLine && line < kVgaRetraceStartLine + kVgaRetraceLines) return 0x09;
  if (line >= kVgaVisibleLines) return 0x01;
  if (horizontalBlanking && inFrame % kVgaLineNs >= kVgaLineNs - kHorizontalBlankNs) return 0x01;
  return 0x00;
}

// The next time after ns at which the status may change.
std::uint64_t NextEdgeNs(std::uint64_t ns, bool horizontalBlanking) {
  std::uint64_t frameStart = ns - ns % kVgaFrameNs;
  std::uint64_t inFrame = ns % kVgaFrameNs;
  auto line = static_cast<int>(inFrame / kVgaLineNs);
  if (line < kVgaVisibleLines) {
    if (!horizontalBlanking) return frameStart + std::uint64_t{kVgaVisibleLines} * kVgaLineNs;
    std::uint64_t lineStart = frameStart + std::uint64_t(line) * kVgaLineNs;
    std::uint64_t blankStart = lineStart + kVgaLineNs - kHorizontalBlankNs;
    return ns < blankStart ? blankStart : lineStart + kVgaLineNs;
  }
  int phase = PhaseOf(ns);
  if (phase == 3) return frameStart + kVgaFrameNs;
  return frameStart + std::uint64_t(kPhaseStartLine[phase + 1]) * kVgaLineNs;
}

VgaFrameState LatchState(const Device& d, std::uint64_t frameNumber) {
  VgaFrameState s;
  s.mode = d.mode;
  s.startAddress = static_cast<std::uint16_t>((d.crtc[0x0C] << 8) | d.crtc[0x0D]);
  s.presetRowScan = d.crtc[0x08] & 0x1F;
  // Line compare: 0x18 bits 0-7, 0x07 bit 4 -> bit 8, 0x09 bit 6 -> bit 9.
  s.lineCompare =
      static_cast<std::uint16_t>(d.crtc[0x18] | (((d.crtc[0x07] >> 4) & 1) << 8) | (((d.crtc[0x09] >> 6) & 1) << 9));
  s.cellHeight = static_cast<std::uint8_t>((d.crtc[0x09] & 0x1F) + 1);
  s.blinkOn = ((frameNumber >> 4) & 1) == 0;  // 16 frames on, 16 off
  s.dac = d.dac;
  return s;
}

// blinkMatters: the last picture had a cell with the blink bit.
bool SameState(const VgaFrameState& a, const VgaFrameState& b, bool blinkMatters) {
  return a.mode == b.mode && a.startAddress == b.startAddress && a.presetRowScan == b.presetRowScan &&
         a.lineCompare == b.lineCompare && a.cellHeight == b.cellHeight && (a.blinkOn == b.blinkOn || !blinkMatters) &&
         a.dac == b.dac;
}

// Whether any cell on the screen of state has the blink bit (attribute bit 7).
bool ShowsBlinkingCell(const VgaFrameState& state, std::span<const std::uint8_t> text) {
  if (state.mode == kMode13) return false;
  for (int row = 0; row <= 26; ++row) {
    int base = row < 26 ? state.startAddress + row * 80 : 0;
    for (int column = 0; column < 80 * (row == 26 ? 2 : 1); ++column)
      if (text[((base + column) % (kTextMemoryBytes / 2)) * 2 + 1] & 0x80) return true;
  }
  return false;
}

// Whether the memory the mode shows equals the snapshot (without copying it).
bool SameMemory(const Device& d, const std::vector<std::uint8_t>& snapshot) {
  if (d.mode == kMode13)
    return snapshot.size() == d.mode13.size() && std::memcmp(snapshot.data(), d.mode13.data(), d.mode13.size()) == 0;
  return snapshot.size() == d.text.size() + d.font.size() &&
         std::memcmp(snapshot.data(), d.text.data(), d.text.size()) == 0 &&
         std::memcmp(snapshot.data() + d.text.size(), d.font.data(), d.font.size()) == 0;
}

void MemorySnapshot(const Device& d, std::vector<std::uint8_t>& out) {
  if (d.mode == kMode13) {
    out.assign(d.mode13.begin(), d.mode13.end());
  } else {
    out.assign(d.text.begin(), d.text.end());
    out.insert(out.end(), d.font.begin(), d.font.end());
  }
}

bool NeedPixels(const Device& d) {
  return d.presenter == Presenter::kWindow ||
         (d.presenter == Presenter::kHeadless && (d.headless.keepPixels || !d.headless.pngDirectory.empty()));
}

void QueueWindowBytes(Device& d, const std::vector<std::uint8_t>& bytes, bool closed);

// Shows frame frameNumber, whose display starts now in the model: composes
// it (when a presenter needs the picture), waits on the outer clock for its
// slot, and hands it to the window, the recorder and the hook. None of this
// takes model time, however long it takes on the outer clock.
void ShowFrame(Device& d, std::uint64_t frameNumber) {
  // The CRTC values come from the retrace before; the DAC and the memory
  // are read as the display starts.
  VgaFrame frame;
  frame.number = frameNumber;
  VgaFrameState& state = frame.state;
  state = d.latchedCrtc;
  state.blinkOn = ((frameNumber >> 4) & 1) == 0;  // 16 frames on, 16 off
  state.dac = d.dac;
  state.mode = d.mode;
  std::memcpy(frame.textRow0.data(), d.text.data(), frame.textRow0.size());
  bool windowMode13 = d.presenter == Presenter::kWindow && state.mode == kMode13;
  bool changed = true;
  if (windowMode13) {
    // The window draws mode 13h straight from the memory and finds what
    // changed itself; a later text picture is composed afresh.
    d.haveLast = false;
    d.lastPixels.reset();
  } else if (NeedPixels(d)) {
    changed = !d.haveLast || !SameState(state, d.lastState, d.lastUsesBlink) || !SameMemory(d, d.lastMemory);
    if (changed) {
      d.lastUsesBlink = ShowsBlinkingCell(state, d.text);
      // The window copies what it shows: its picture buffer is reused.
      std::shared_ptr<std::vector<std::uint32_t>> pixels;
      if (d.presenter == Presenter::kWindow) {
        if (!d.windowPixels) d.windowPixels = std::make_shared<std::vector<std::uint32_t>>();
        pixels = d.windowPixels;
      } else {
        pixels = std::make_shared<std::vector<std::uint32_t>>();
      }
      ComposeFrame(state, d.text, d.font, d.mode13, d.lastWidth, d.lastHeight, *pixels);
      d.lastPixels = std::move(pixels);
      MemorySnapshot(d, d.lastMemory);
      d.lastState = state;
      d.haveLast = true;
    }
    frame.width = d.lastWidth;
    frame.height = d.lastHeight;
    frame.pixels = d.lastPixels;
  }
  // The frame's slot: its display start on the outer clock, 70.09 times a second.
  Outer(d).SleepUntilUs(d.originUs + (frameNumber * kVgaFrameNs + 999) / 1000);
  frame.shownUs = Outer(d).MonotonicUs();
  if (d.presenter == Presenter::kWindow) {
    if (windowMode13) vga_detail::WindowPresentMode13(state, d.mode13);
    else if (changed && d.lastPixels) vga_detail::WindowPresent(d.lastWidth, d.lastHeight, *d.lastPixels);
  } else if (d.presenter == Presenter::kHeadless) {
    if (changed && !d.headless.pngDirectory.empty() && d.lastPixels) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frameNumber));
      const std::string path = d.headless.pngDirectory + name;
      if (!WritePng(path, d.lastWidth, d.lastHeight, *d.lastPixels)) {
        if (d.dumpFailures.count++ == 0) d.dumpFailures.firstPath = path;
      }
    }
  }
  if (d.frameHook) d.frameHook(frame);
  if (d.presenter == Presenter::kWindow) {
    // Keys that came while the frame waited for its slot enter at its start.
    std::vector<std::uint8_t> bytes;
    bool closed = false;
    vga_detail::WindowPoll(bytes, closed);
    QueueWindowBytes(d, bytes, closed);
    d.nextWindowPollUs = Outer(d).MonotonicUs() + 1000;
  }
  if (d.presenter == Presenter::kHeadless && d.headless.record) {
    if (!d.headless.keepPixels) frame.pixels.reset();
    d.frames.push_back(std::move(frame));
  }
}

// When the next key byte is due, in model time (kNever: none).
std::uint64_t NextKeyNs(const Device& d) {
  std::uint64_t holdNs = ModelNsOfUs(d, d.keyHoldUntilUs);
  if (!d.keyQueue.empty()) return std::max(ModelNsOfUs(d, d.keyQueue.front().first), holdNs);
  // A closed window holds Esc down: should the program overwrite the port,
  // the key repeats (as a held key's typematic does), so the program ends.
  if (d.windowClosed && d.keyboardData != 0x01) return holdNs;
  return kNever;
}

// Puts the next key byte at port 0x60 and runs the keyboard interrupt.
void DeliverKey(Device& d) {
  std::uint8_t byte = 0x01;
  if (!d.keyQueue.empty()) {
    byte = d.keyQueue.front().second;
    d.keyQueue.pop_front();
  }
  d.keyboardData = byte;
  if (byte < 0x80) d.keyHoldUntilUs = d.originUs + (d.beamNs + kShortestPressNs + 999) / 1000;
  if (d.keyboardVector) d.keyboardVector();
}

// Runs the model to model time ns: latches each retrace, shows each frame
// and delivers each key byte at its own time on the way.
void RunTo(Device& d, std::uint64_t ns) {
  bool nested = std::exchange(d.syncing, true);
  for (;;) {
    std::uint64_t retrace = RetraceStartNs(d.retracesDone);
    std::uint64_t display = (d.framesShown + 1) * kVgaFrameNs;
    std::uint64_t key = nested ? kNever : NextKeyNs(d);
    std::uint64_t at = std::min({retrace, display, key});
    if (at > ns) break;
    d.beamNs = std::max(d.beamNs, at);
    if (retrace == at) {
      d.latchedCrtc = LatchState(d, d.retracesDone + 1);
      ++d.retracesDone;
    } else if (display == at) {
      ++d.framesShown;
      ShowFrame(d, d.framesShown);
    } else {
      DeliverKey(d);  // the handler's port accesses take model time too
    }
  }
  d.beamNs = std::max(d.beamNs, ns);
  d.syncing = nested;
}

// Window key bytes enter the model at its present time: the frame they
// arrive in. A close presses Esc and holds it down.
void QueueWindowBytes(Device& d, const std::vector<std::uint8_t>& bytes, bool closed) {
  std::uint64_t now = d.originUs + d.beamNs / 1000;
  for (std::uint8_t b : bytes)
    d.keyQueue.emplace_back(std::max(now, d.keyQueue.empty() ? 0 : d.keyQueue.back().first), b);
  if (closed) {
    d.keyQueue.emplace_back(d.keyQueue.empty() ? now : std::max(now, d.keyQueue.back().first), std::uint8_t{0x01});
    d.windowClosed = true;
  }
}

// Brings the model up to its present time: window events (at most once a
// millisecond on the outer clock, besides those at each frame) and whatever
// falls due by now.
void CatchUp() {
  Device& d = Dev();
  if (d.syncing) return;
  if (d.presenter == Presenter::kWindow && Outer(d).MonotonicUs() >= d.nextWindowPollUs) {
    d.nextWindowPollUs = Outer(d).MonotonicUs() + 1000;
    std::vector<std::uint8_t> bytes;
    bool closed = false;
    vga_detail::WindowPoll(bytes, closed);
    QueueWindowBytes(d, bytes, closed);
  }
  RunTo(d, d.beamNs);
}

// One look at the status by a polling program, at the present beam time.
// Returns the status and whether the program counts as idle (see
// Device::observationsSinceWrite).
std::uint8_t ObserveStatus(Device& d, bool& quiet) {
  if (d.observationsSinceWrite < kQuietAfter) ++d.observationsSinceWrite;
  quiet = d.observationsSinceWrite >= kQuietAfter;
  if (quiet) {
    std::int64_t phase = PhaseId(d.beamNs);
    if (phase != d.quietPhase) {
      d.quietPhase = phase;
      d.quietPhaseLooks = 0;
    } else if (++d.quietPhaseLooks > kQuietLooksPerPhase) {
      // Spinning within one phase: nothing can change before the next edge,
      // so the model goes straight there.
      RunTo(d, NextEdgeNs(d.beamNs, false));
      d.quietPhase = PhaseId(d.beamNs);
      d.quietPhaseLooks = 0;
    }
  }
  return StatusAt(d.beamNs, !quiet);
}

// A register write: the program is busy, its polls are exact again.
void NoteRegisterWrite(Device& d) {
  d.observationsSinceWrite = 0;
  d.quietPhase = -1;
}

// The bus time of one port access.
void PortAccess(Device& d) { d.beamNs += kPortAccessNs; }

void WriteCrtc(Device& d, std::uint8_t index, std::uint8_t value) {
  if (index >= kCrtcRegisters) return;
  // 0x11 bit 7 protects registers 0-7, except the line compare bit 8 in 0x07.
  if ((d.crtc[0x11] & 0x80) && index <= 7) {
    if (index == 7) d.crtc[7] = static_cast<std::uint8_t>((d.crtc[7] & ~0x10) | (value & 0x10));
    return;
  }
  d.crtc[index] = value;
}

// Puts the model's clock in place of the program's clock (once), so the
// program's sleeps and readings of the time run on beam time.
void InstallModelClock(Device& d) {
  if (&GetClock() == &gModelClock) return;
  d.outer = &GetClock();
  d.previousClock = SetClock(&gModelClock);
}

// Gives the program its clock back, brought up to the model's time.
void RemoveModelClock(Device& d) {
  if (&GetClock() != &gModelClock) return;
  d.outer->SleepUntilUs(d.originUs + d.beamNs / 1000);
  SetClock(d.previousClock);
}

void ResetDevice(Device& d) {
  if (&GetClock() == &gModelClock) d.outer->SleepUntilUs(d.originUs + d.beamNs / 1000);
  InstallModelClock(d);
  d.keyQueue.clear();
  LocalKeyboard().Flush();
  d.keyboardVector = BiosKeyboardHandler;
  d.keyboardData = 0;
  d.keyHoldUntilUs = 0;
  d.windowClosed = false;
  d.extendedPrefix = d.shiftLeft = d.shiftRight = d.ctrl = d.alt = false;
  d.frames.clear();
  d.dumpFailures = {};
  d.haveLast = false;
  d.lastPixels.reset();
  d.originUs = d.outer->MonotonicUs();
  d.nextWindowPollUs = 0;
  d.beamNs = 0;
  d.retracesDone = 0;
  d.framesShown = 0;
  d.observationsSinceWrite = 0;
  d.quietPhase = -1;
  d.syncing = false;
  BiosSetMode(kTextMode);
  d.latchedCrtc = LatchState(d, 0);
}

TimeOfDay ModelClock::Now() { return Outer(Dev()).Now(); }
CalendarDate ModelClock::Today() { return Outer(Dev()).Today(); }
bool ModelClock::IsVirtual() const { return Outer(Dev()).IsVirtual(); }

std::uint64_t ModelClock::MonotonicUs() {
  CatchUp();
  const Device& d = Dev();
  return d.originUs + d.beamNs / 1000;
}

void ModelClock::SleepUs(std::uint64_t us) {
  CatchUp();
  Device& d = Dev();
  RunTo(d, d.beamNs + us * 1000);
}

}  // namespace

// ---- composition ----------------------------------------------------------------

void ComposeFrame(const VgaFrameState& state, std::span<const std::uint8_t> text, std::span<const std::uint8_t> font,
                  std::span<const std::uint8_t> mode13, int& width, int& height, std::vector<std::uint32_t>& pixels) {
  std::array<std::uint32_t, 256> rgb;
  for (int i = 0; i < 256; ++i) {
    rgb[i] = 0xFF000000u | (std::uint32_t{WidenDac(state.dac[i * 3] & 63)} << 16) |
             (std::uint32_t{WidenDac(state.dac[i * 3 + 1] & 63)} << 8) | WidenDac(state.dac[i * 3 + 2] & 63);
  }
  height = kVgaVisibleLines;
  if (state.mode == kMode13) {
    width = 640;
    pixels.resize(std::size_t(width) * height);  // every pixel is written below
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* src = mode13.data() + (y / 2) * 320;
      std::uint32_t* dst = pixels.data() + std::size_t(y) * width;
      for (int x = 0; x < 320; ++x) dst[2 * x] = dst[2 * x + 1] = rgb[src[x]];
    }
    return;
  }
  width = 720;
  pixels.resize(std::size_t(width) * height);  // every pixel is written below
  const int cellHeight = std::max<int>(1, state.cellHeight);
  for (int y = 0; y < height; ++y) {
    int cell, glyphRow;
    if (y <= state.lineCompare) {
      // Upper part: the preset row scan delays the first row.
      int line = y + state.presetRowScan;
      cell = state.startAddress + (line / cellHeight) * 80;
      glyphRow = line % cellHeight;
    } else {
      // Below the line compare the address and row counter restart at 0.
      int line = y - state.lineCompare - 1;
      cell = (line / cellHeight) * 80;
      glyphRow = line % cellHeight;
    }
    std::uint32_t* dst = pixels.data() + std::size_t(y) * width;
    for (int column = 0; column < 80; ++column, dst += 9) {
      int at = ((cell + column) % kTextCells) * 2;
      std::uint8_t ch = text[at], attribute = text[at + 1];
      std::uint32_t fg = rgb[kTextColourToDac[attribute & 0x0F]];
      std::uint32_t bg = rgb[kTextColourToDac[(attribute >> 4) & 0x07]];
      if ((attribute & 0x80) && !state.blinkOn) fg = bg;  // bit 7 blinks the foreground
      std::uint8_t bits = glyphRow < 32 ? font[ch * 32 + glyphRow] : 0;
      for (int x = 0; x < 8; ++x) dst[x] = (bits & (0x80 >> x)) ? fg : bg;
      // The ninth dot repeats the eighth for the line-drawing characters.
      dst[8] = (ch >= 0xC0 && ch <= 0xDF && (bits & 1)) ? fg : bg;
    }
  }
}

// ---- ports ----------------------------------------------------------------------

std::uint8_t PortIn(std::uint16_t port) {
  CatchUp();
  Device& d = Dev();
  if (port != port::kInputStatus) PortAccess(d);
  switch (port) {
    case port::kInputStatus: {
      PortAccess(d);
      bool quiet = false;
      return ObserveStatus(d, quiet);
    }
    case port::kDacData: {
      std::uint8_t v = d.dac[d.dacReadIndex];
      d.dacReadIndex = (d.dacReadIndex + 1) % kDacBytes;
      return v;
    }
    case port::kDacWriteIndex: return static_cast<std::uint8_t>(d.dacWriteIndex / 3);
    case port::kCrtcIndex: return d.crtcIndex;
    case port::kCrtcData: return d.crtcIndex < kCrtcRegisters ? d.crtc[d.crtcIndex] : 0xFF;
    case port::kKeyboardData: return d.keyboardData;
    case port::kKeyboardControl: return d.keyboardControl;
    default: return 0xFF;
  }
}

void PortOut(std::uint16_t port, std::uint8_t value) {
  CatchUp();
  Device& d = Dev();
  PortAccess(d);
  if (port >= 0x3C0 && port <= 0x3DF) NoteRegisterWrite(d);
  switch (port) {
    case port::kDacReadIndex: d.dacReadIndex = value * 3; break;
    case port::kDacWriteIndex: d.dacWriteIndex = value * 3; break;
    case port::kDacData:
      d.dac[d.dacWriteIndex] = value & 0x3F;
      d.dacWriteIndex = (d.dacWriteIndex + 1) % kDacBytes;
      break;
    case port::kCrtcIndex: d.crtcIndex = value; break;
    case port::kCrtcData: WriteCrtc(d, d.crtcIndex, value); break;
    case port::kKeyboardData: d.keyboardData = value; break;
    case port::kKeyboardControl: d.keyboardControl = value; break;
    default: break;  // 0x20 end of interrupt and the rest: nothing to model
  }
}

void PortOutW(std::uint16_t port, std::uint16_t value) {
  PortOut(port, static_cast<std::uint8_t>(value & 0xFF));
  PortOut(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

void WaitInputStatus(std::uint8_t mask, bool set) {
  CatchUp();
  Device& d = Dev();
  bool quiet = false;
  std::uint8_t status = ObserveStatus(d, quiet);
  if (((status & mask) != 0) == set) {
    PortAccess(d);
    return;
  }
  // The poll ends at the first edge at which the wanted state holds: the
  // model runs there, and the next look at the status sees that position.
  std::uint64_t at = d.beamNs;
  do at = NextEdgeNs(at, !quiet);
  while (((StatusAt(at, !quiet) & mask) != 0) != set);
  RunTo(d, at);
}

void VgaWaitFrame() {
  CatchUp();
  Device& d = Dev();
  RunTo(d, RetraceStartNs(d.retracesDone));
}

void VgaSync() { CatchUp(); }

std::uint64_t VgaCurrentFrame() {
  CatchUp();
  return Dev().framesShown;
}

std::uint64_t VgaBeamNs() {
  CatchUp();
  return Dev().beamNs;
}

void VgaSetFrameHook(VgaFrameHook hook) { Dev().frameHook = std::move(hook); }

// ---- memory and BIOS --------------------------------------------------------------

std::uint8_t* TextMemory() { return Dev().text.data(); }
std::uint8_t* Mode13Memory() { return Dev().mode13.data(); }

std::span<const std::uint8_t> StandardFont() { return {bbspack_data::kStandardFont, bbspack_data::kStandardFontSize}; }

void BiosSetMode(std::uint8_t mode) {
  CatchUp();
  Device& d = Dev();
  NoteRegisterWrite(d);
  if (mode == kMode13) {
    d.mode = kMode13;
    d.mode13.fill(0);
    d.crtc = kCrtcMode13;
    d.dac = Mode13Palette();
  } else if (mode == kTextMode) {
    d.mode = kTextMode;
    for (int i = 0; i < kTextMemoryBytes; i += 2) {
      d.text[i] = 0x20;
      d.text[i + 1] = 0x07;
    }
    d.crtc = kCrtcMode3;
    d.dac = TextModePalette();
    d.font.fill(0);
    auto standard = StandardFont();
    for (int ch = 0; ch < 256 && std::size_t(ch + 1) * 16 <= standard.size(); ++ch)
      std::memcpy(&d.font[ch * 32], &standard[ch * 16], 16);
    d.cursorStart = 0x0D;
    d.cursorEnd = 0x0E;
    d.cursorRow = d.cursorColumn = 0;
  } else {
    return;
  }
  d.dacReadIndex = d.dacWriteIndex = 0;
  d.crtcIndex = 0;
}

std::uint8_t BiosVideoMode() { return Dev().mode; }

void BiosLoadFont(std::span<const std::uint8_t> glyphs, int bytesPerChar, int first, int count, int block) {
  CatchUp();
  if (block != 0 || bytesPerChar <= 0 || bytesPerChar > 32) return;  // only block 0 is shown
  Device& d = Dev();
  for (int i = 0; i < count; ++i) {
    int ch = first + i;
    if (ch < 0 || ch > 255 || std::size_t(i + 1) * bytesPerChar > glyphs.size()) break;
    std::memcpy(&d.font[ch * 32], &glyphs[std::size_t(i) * bytesPerChar], std::size_t(bytesPerChar));
  }
}

void BiosSetCursorShape(std::uint8_t start, std::uint8_t end) {
  Device& d = Dev();
  d.cursorStart = start;
  d.cursorEnd = end;
  d.crtc[0x0A] = start;
  d.crtc[0x0B] = end;
}

void BiosSetCursorPosition(int row, int column) {
  Device& d = Dev();
  d.cursorRow = std::clamp(row, 0, 24);
  d.cursorColumn = std::clamp(column, 0, 79);
}

void TextClearScreen(std::uint8_t attribute) {
  CatchUp();
  Device& d = Dev();
  for (int i = 0; i < 80 * 25; ++i) {
    d.text[i * 2] = 0x20;
    d.text[i * 2 + 1] = attribute;
  }
  d.cursorRow = d.cursorColumn = 0;
}

void TextWriteAt(int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute) {
  CatchUp();
  Device& d = Dev();
  int cell = row * 80 + column;
  for (std::uint8_t ch : text) {
    if (cell < 0 || cell >= 80 * 25) break;
    d.text[cell * 2] = ch;
    d.text[cell * 2 + 1] = attribute;
    ++cell;
  }
  d.cursorRow = std::min(cell / 80, 24);
  d.cursorColumn = cell % 80;
}

// ---- keyboard ---------------------------------------------------------------------

KeyboardHandler GetKeyboardVector() { return Dev().keyboardVector; }
void SetKeyboardVector(KeyboardHandler handler) { Dev().keyboardVector = std::move(handler); }

std::uint8_t ReadKeyboardByte() {
  std::uint8_t byte = PortIn(port::kKeyboardData);
  std::uint8_t control = PortIn(port::kKeyboardControl);
  PortOut(port::kKeyboardControl, control | kKeyboardAcknowledge);
  PortOut(port::kKeyboardControl, control);
  PortOut(port::kPicCommand, kEndOfInterrupt);
  return byte;
}

void BiosKeyboardHandler() {
  Device& d = Dev();
  std::uint8_t byte = ReadKeyboardByte();
  if (byte == scan::kExtended) {
    d.extendedPrefix = true;
    return;
  }
  bool extended = std::exchange(d.extendedPrefix, false);
  bool release = byte & scan::kBreak;
  auto code = static_cast<std::uint8_t>(byte & ~scan::kBreak);
  switch (code) {
    case scan::kLeftShift: d.shiftLeft = !release; return;
    case scan::kRightShift: d.shiftRight = !release; return;
    case scan::kCtrl: d.ctrl = !release; return;
    case scan::kAlt: d.alt = !release; return;
    default: break;
  }
  if (release || code == scan::kCapsLock || code == scan::kNumLock || code == scan::kScrollLock) return;
  char ascii = 0;
  if (!extended && !d.alt) {
    MakeCodeChars chars = CharsOfMakeCode(code);
    ascii = (d.shiftLeft || d.shiftRight) ? chars.shifted : chars.plain;
    if (d.ctrl && ascii >= 'a' && ascii <= 'z') ascii = static_cast<char>(ascii - 'a' + 1);
  }
  if (extended && code == scan::kEnter) ascii = 13;  // keypad Enter
  if (extended && code == scan::kKeypadSlash) ascii = '/';
  // The BIOS buffer holds 15 keys; a key beyond them is lost.
  Keyboard& buffer = LocalKeyboard();
  if (buffer.buffered() < 15) buffer.Push({static_cast<std::uint8_t>(ascii), code});
}

bool BiosKeyAvailable() {
  CatchUp();
  Device& d = Dev();
  // A program that draws without waiting for the display polls the keys:
  // its time is the outer clock's, less one frame at most, or its frames
  // would never come.
  std::uint64_t outerNs = ModelNsOfUs(d, Outer(d).MonotonicUs());
  if (outerNs > d.beamNs + kVgaFrameNs) RunTo(d, outerNs - kVgaFrameNs);
  return LocalKeyboard().KeyPressed();
}

std::uint16_t BiosReadKey() {
  Device& d = Dev();
  for (;;) {
    CatchUp();
    if (LocalKeyboard().KeyPressed()) {
      BiosKey key = LocalKeyboard().ReadBiosKey();
      return static_cast<std::uint16_t>((key.scan << 8) | key.ascii);
    }
    // Headless on the virtual clock with nothing left to type: never wait forever.
    if (d.presenter != Presenter::kWindow && d.keyQueue.empty() && GetClock().IsVirtual()) return 0x011B;
    RunTo(d, NextEdgeNs(d.beamNs, false));
  }
}

void DosFlushKeyBuffer() {
  CatchUp();
  LocalKeyboard().Flush();
}

void VgaQueueScanCodes(std::uint64_t atUs, std::span<const std::uint8_t> bytes) {
  Device& d = Dev();
  for (auto b : bytes) {
    auto it = std::upper_bound(d.keyQueue.begin(), d.keyQueue.end(), atUs,
                               [](std::uint64_t t, const auto& e) { return t < e.first; });
    d.keyQueue.insert(it, {atUs, b});
  }
}

void VgaQueueScanCode(std::uint64_t atUs, std::uint8_t byte) { VgaQueueScanCodes(atUs, {&byte, 1}); }

// ---- presenters --------------------------------------------------------------------

void VgaStartHeadless(const HeadlessOptions& options) {
  Device& d = Dev();
  if (d.presenter == Presenter::kWindow) vga_detail::WindowClose();
  d.presenter = Presenter::kHeadless;
  d.headless = options;
  ResetDevice(d);
}

bool VgaStartWindow(const std::string& title, std::string& error) {
  Device& d = Dev();
  if (d.presenter != Presenter::kWindow && !vga_detail::WindowOpen(title, error)) return false;
  d.presenter = Presenter::kWindow;
  ResetDevice(d);
  return true;
}

void VgaShutdown() {
  Device& d = Dev();
  if (d.presenter == Presenter::kWindow) vga_detail::WindowClose();
  d.presenter = Presenter::kNone;
  d.frameHook = nullptr;
  RemoveModelClock(d);
  d.outer = nullptr;
}

const std::vector<VgaFrame>& VgaRecordedFrames() {
  CatchUp();
  return Dev().frames;
}

void VgaClearRecordedFrames() { Dev().frames.clear(); }

VgaDumpFailures VgaDumpFailuresSoFar() { return Dev().dumpFailures; }

std::string VgaFrameLogLine(const VgaFrame& frame) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (std::uint8_t c : frame.state.dac) hash = (hash ^ c) * 1099511628211ull;
  char line[160];
  std::snprintf(line, sizeof line, "frame %llu start %u scan %u compare %u dac %016llx shown %llu",
                static_cast<unsigned long long>(frame.number), unsigned{frame.state.startAddress},
                unsigned{frame.state.presetRowScan}, unsigned{frame.state.lineCompare},
                static_cast<unsigned long long>(hash), static_cast<unsigned long long>(frame.shownUs));
  return line;
}

}  // namespace platform
