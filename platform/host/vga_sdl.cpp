// vga_sdl.cpp - the VGA model's window: SDL2, drawn in software to the window surface;
// key events become set 1 scan codes.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/pc/keyboard.h"
#include "platform/pc/vga.h"

namespace platform::vga_detail {
namespace {

struct Window {
  SDL_Window* window = nullptr;
  std::vector<std::uint32_t> lastPixels;
  int lastWidth = 0, lastHeight = 0;
  // Scaling tables for the current area: per output column the left source
  // column and the right one's weight (0-256); per output row the source line.
  std::vector<int> columnSource, columnWeight, rowSource;
  int tableWidth = 0, tableHeight = 0, tableSourceWidth = 0, tableSourceHeight = 0;
  // The window's surface last drawn to (a resize makes a new one, which may
  // reuse the old one's address: its pixels and size are compared too).
  SDL_Surface* surface = nullptr;
  void* surfacePixels = nullptr;
  int surfaceWidth = 0, surfaceHeight = 0;
  std::vector<std::uint32_t> rowBuffer;  // one output row, for surfaces of another format
  int tableGeneration = 0;               // counts the rebuilds of the tables

  // Mode 13h, drawn straight from the memory: the last frame's bytes and
  // DAC, the DAC as 32-bit colours, and per output column the two mode 13h
  // columns it blends (the doubled 640-dot line's neighbours) and the weight
  // of the right one (0 when both are the same pixel).
  bool mode13 = false;
  std::array<std::uint8_t, kMode13Bytes> lastMode13{};
  std::array<std::uint8_t, kDacBytes> lastDac{};
  std::array<std::uint32_t, 256> palette{};
  std::vector<std::uint16_t> pixelLeft, pixelRight;
  std::vector<int> pixelWeight;
  // Per mode 13h column the first and the last output column it shows in.
  std::array<int, 320> outputFirst{}, outputLast{};
  int pixelGeneration = -1;
};

constexpr int kMode13Width = 320, kMode13Height = 200;

// The changed columns of one mode 13h line (first > last: unchanged).
struct LineChange {
  std::int16_t first = 1, last = 0;
};
using Mode13Changes = std::array<LineChange, kMode13Height>;

Window gWindow;

// SDL scan code -> set 1 make code; 0x100 marks the grey keys sent after 0xE0.
constexpr int kGrey = 0x100;  // sent after the 0xE0 prefix

int Set1Code(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    static constexpr std::uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return kLetters[sc - SDL_SCANCODE_A];
  }
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return 0x02 + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return 0x3B + (sc - SDL_SCANCODE_F1);
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return scan::kEsc;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    // The grey keys: the same codes after an 0xE0 prefix.
    case SDL_SCANCODE_KP_ENTER: return kGrey | scan::kEnter;
    case SDL_SCANCODE_RCTRL: return kGrey | scan::kCtrl;
    case SDL_SCANCODE_KP_DIVIDE: return kGrey | scan::kKeypadSlash;
    case SDL_SCANCODE_RALT: return kGrey | scan::kAlt;
    case SDL_SCANCODE_HOME: return kGrey | scan::kHome;
    case SDL_SCANCODE_UP: return kGrey | scan::kUp;
    case SDL_SCANCODE_PAGEUP: return kGrey | scan::kPgUp;
    case SDL_SCANCODE_LEFT: return kGrey | scan::kLeft;
    case SDL_SCANCODE_RIGHT: return kGrey | scan::kRight;
    case SDL_SCANCODE_END: return kGrey | scan::kEnd;
    case SDL_SCANCODE_DOWN: return kGrey | scan::kDown;
    case SDL_SCANCODE_PAGEDOWN: return kGrey | scan::kPgDn;
    case SDL_SCANCODE_INSERT: return kGrey | scan::kIns;
    case SDL_SCANCODE_DELETE: return kGrey | scan::kDel;
    default: return 0;
  }
}

// The 4:3 area for a window of outW x outH and a picture srcH lines high:
// the largest whose height is a whole multiple of the picture's, so every
// scan line is the same number of rows; else simply the largest.
SDL_Rect FitArea(int outW, int outH, int srcH) {
  int height = 0;
  for (int k = 8; k >= 1 && height == 0; --k)
    if (srcH * k <= outH && srcH * k * 4 / 3 <= outW) height = srcH * k;
  if (height == 0) height = std::min(outH, outW * 3 / 4);
  int width = height * 4 / 3;
  return {(outW - width) / 2, (outH - height) / 2, std::max(1, width), std::max(1, height)};
}

bool NewSurface(const Window& w, const SDL_Surface* surface) {
  return surface != w.surface || surface->pixels != w.surfacePixels || surface->w != w.surfaceWidth ||
         surface->h != w.surfaceHeight;
}

void NoteSurface(Window& w, SDL_Surface* surface) {
  w.surface = surface;
  w.surfacePixels = surface->pixels;
  w.surfaceWidth = surface->w;
  w.surfaceHeight = surface->h;
}

void BuildTables(Window& w, int outW, int outH) {
  if (w.tableWidth == outW && w.tableHeight == outH && w.tableSourceWidth == w.lastWidth &&
      w.tableSourceHeight == w.lastHeight)
    return;
  w.columnSource.resize(outW);
  w.columnWeight.resize(outW);
  for (int x = 0; x < outW; ++x) {
    // Centre of the output column in source columns; blend the two nearest.
    long long pos256 = ((2LL * x + 1) * w.lastWidth * 128) / outW - 128;
    if (pos256 < 0) pos256 = 0;
    int left = static_cast<int>(pos256 >> 8);
    int weight = static_cast<int>(pos256 & 255);
    if (left >= w.lastWidth - 1) {
      left = w.lastWidth - 1;
      weight = 0;
    }
    w.columnSource[x] = left;
    w.columnWeight[x] = weight;
  }
  w.rowSource.resize(outH);
  for (int y = 0; y < outH; ++y) w.rowSource[y] = static_cast<int>(static_cast<long long>(y) * w.lastHeight / outH);
  w.tableWidth = outW;
  w.tableHeight = outH;
  w.tableSourceWidth = w.lastWidth;
  w.tableSourceHeight = w.lastHeight;
  ++w.tableGeneration;
}

std::uint32_t Blend(std::uint32_t a, std::uint32_t b, int weight) {
  if (weight == 0 || a == b) return a;
  std::uint32_t rb = ((a & 0xFF00FF) * (256 - weight) + (b & 0xFF00FF) * weight) >> 8;
  std::uint32_t g = ((a & 0x00FF00) * (256 - weight) + (b & 0x00FF00) * weight) >> 8;
  return 0xFF000000u | (rb & 0xFF00FF) | (g & 0x00FF00);
}

// Scales the last picture into the window: each scan line to whole rows,
// the width to 4:3 with a light blend of neighbouring dots, written straight
// into the window's surface. Only the scan lines marked in changed (all when
// empty) are drawn again, and only their rows are sent to the display.
void Draw(const std::vector<char>& changed) {
  Window& w = gWindow;
  if (w.lastPixels.empty() || !w.window) return;
  SDL_Surface* surface = SDL_GetWindowSurface(w.window);
  if (!surface || surface->w <= 0 || surface->h <= 0) return;
  SDL_Rect area = FitArea(surface->w, surface->h, w.lastHeight);
  bool all = changed.empty() || NewSurface(w, surface) || w.tableWidth != area.w || w.tableHeight != area.h ||
             w.tableSourceWidth != w.lastWidth || w.tableSourceHeight != w.lastHeight;
  BuildTables(w, area.w, area.h);
  NoteSurface(w, surface);
  // The common window formats keep 0x00RRGGBB in 32 bits, as the picture does.
  bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                surface->format->Gmask == 0x00FF00 && surface->format->Bmask == 0x0000FF;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  w.rowBuffer.resize(std::size_t(area.w));
  int firstRow = area.h, lastRow = -1;
  int previousSource = -1;
  std::uint32_t* previousOut = nullptr;
  for (int y = 0; y < area.h; ++y) {
    int source = w.rowSource[y];
    if (!all && !changed[source]) continue;
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(area.y + y) * surface->pitch;
    std::uint32_t* out = direct ? reinterpret_cast<std::uint32_t*>(row) + area.x : w.rowBuffer.data();
    firstRow = std::min(firstRow, y);
    lastRow = y;
    if (source == previousSource && direct) {
      std::copy_n(previousOut, area.w, out);
    } else if (source != previousSource) {
      const std::uint32_t* in = w.lastPixels.data() + std::size_t(source) * w.lastWidth;
      for (int x = 0; x < area.w; ++x) {
        int left = w.columnSource[x];
        int right = std::min(left + 1, w.lastWidth - 1);
        out[x] = Blend(in[left], in[right], w.columnWeight[x]);
      }
    }
    if (!direct) {
      for (int x = 0; x < area.w; ++x) {
        Uint32 c = SDL_MapRGB(surface->format, static_cast<Uint8>(out[x] >> 16), static_cast<Uint8>(out[x] >> 8),
                              static_cast<Uint8>(out[x]));
        std::memcpy(row + std::size_t(area.x + x) * surface->format->BytesPerPixel, &c, surface->format->BytesPerPixel);
      }
    }
    previousSource = source;
    previousOut = out;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (all) {
    SDL_UpdateWindowSurface(w.window);
  } else if (lastRow >= firstRow) {
    SDL_Rect rows{area.x, area.y + firstRow, area.w, lastRow - firstRow + 1};
    SDL_UpdateWindowSurfaceRects(w.window, &rows, 1);
  }
}

// Draws mode 13h from the window's copy of the memory: the same picture as
// Draw makes of the composed 640 x 400 frame, computed from the palette
// indices. Only the changed columns of each line (all when all) are drawn,
// once a line and copied to its other rows; only their rows are sent.
void DrawMode13(bool all, const Mode13Changes& changes) {
  Window& w = gWindow;
  if (!w.window || !w.mode13) return;
  SDL_Surface* surface = SDL_GetWindowSurface(w.window);
  if (!surface || surface->w <= 0 || surface->h <= 0) return;
  w.lastWidth = 2 * kMode13Width;
  w.lastHeight = 2 * kMode13Height;
  SDL_Rect area = FitArea(surface->w, surface->h, w.lastHeight);
  all = all || NewSurface(w, surface) || w.tableWidth != area.w || w.tableHeight != area.h ||
        w.tableSourceWidth != w.lastWidth || w.tableSourceHeight != w.lastHeight;
  BuildTables(w, area.w, area.h);
  NoteSurface(w, surface);
  if (w.pixelGeneration != w.tableGeneration) {
    w.pixelLeft.resize(std::size_t(area.w));
    w.pixelRight.resize(std::size_t(area.w));
    w.pixelWeight.resize(std::size_t(area.w));
    for (int x = 0; x < area.w; ++x) {
      int left = w.columnSource[x];
      int right = std::min(left + 1, w.lastWidth - 1);
      w.pixelLeft[x] = static_cast<std::uint16_t>(left / 2);
      w.pixelRight[x] = static_cast<std::uint16_t>(right / 2);
      w.pixelWeight[x] = left / 2 == right / 2 ? 0 : w.columnWeight[x];
    }
    // Both run with the column (a column too narrow for an output column of
    // its own gets its neighbours' range: drawn a little wider, never less).
    for (int c = 0, x = 0; c < kMode13Width; ++c) {
      while (x < area.w - 1 && w.pixelRight[x] < c) ++x;
      w.outputFirst[c] = x;
    }
    for (int c = kMode13Width - 1, x = area.w - 1; c >= 0; --c) {
      while (x > 0 && w.pixelLeft[x] > c) --x;
      w.outputLast[c] = x;
    }
    w.pixelGeneration = w.tableGeneration;
  }
  bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                surface->format->Gmask == 0x00FF00 && surface->format->Bmask == 0x0000FF;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  w.rowBuffer.resize(std::size_t(area.w));
  int firstRow = area.h, lastRow = -1, firstX = area.w, lastX = -1;
  int previousLine = -1;
  std::uint32_t* previousOut = nullptr;
  int x0 = 0, x1 = area.w - 1;
  for (int y = 0; y < area.h; ++y) {
    int line = w.rowSource[y] / 2;
    if (line != previousLine) {
      if (all) {
        x0 = 0;
        x1 = area.w - 1;
      } else {
        const LineChange& change = changes[line];
        if (change.first > change.last) continue;
        x0 = w.outputFirst[change.first];
        x1 = w.outputLast[change.last];
      }
    }
    if (x1 < x0) continue;
    auto* row = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(area.y + y) * surface->pitch;
    std::uint32_t* out = direct ? reinterpret_cast<std::uint32_t*>(row) + area.x : w.rowBuffer.data();
    firstRow = std::min(firstRow, y);
    lastRow = y;
    firstX = std::min(firstX, x0);
    lastX = std::max(lastX, x1);
    if (line == previousLine && direct) {
      std::memcpy(out + x0, previousOut + x0, std::size_t(x1 - x0 + 1) * sizeof(std::uint32_t));
    } else if (line != previousLine) {
      const std::uint8_t* in = w.lastMode13.data() + std::size_t(line) * kMode13Width;
      for (int x = x0; x <= x1; ++x) {
        std::uint8_t a = in[w.pixelLeft[x]], b = in[w.pixelRight[x]];
        std::uint32_t colour = w.palette[a];
        if (a != b && w.pixelWeight[x] != 0) colour = Blend(colour, w.palette[b], w.pixelWeight[x]);
        out[x] = colour;
      }
    }
    if (!direct) {
      for (int x = x0; x <= x1; ++x) {
        Uint32 c = SDL_MapRGB(surface->format, static_cast<Uint8>(out[x] >> 16), static_cast<Uint8>(out[x] >> 8),
                              static_cast<Uint8>(out[x]));
        std::memcpy(row + std::size_t(area.x + x) * surface->format->BytesPerPixel, &c, surface->format->BytesPerPixel);
      }
    }
    previousLine = line;
    previousOut = out;
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (all) {
    SDL_UpdateWindowSurface(w.window);
  } else if (lastRow >= firstRow) {
    SDL_Rect rect{area.x + firstX, area.y + firstRow, lastX - firstX + 1, lastRow - firstRow + 1};
    SDL_UpdateWindowSurfaceRects(w.window, &rect, 1);
  }
}

}  // namespace

void InitialWindowSize(int usableWidth, int usableHeight, int& width, int& height) {
  constexpr int kTitleBar = 50;  // room for the window manager's frame
  int scale = 2;                 // twice the scan lines when the desktop is unknown
  if (usableWidth > 0 && usableHeight > 0) {
    int fits = std::min(usableHeight - kTitleBar, usableWidth * 3 / 4);
    scale = std::clamp(fits / kVgaVisibleLines, 1, 3);
  }
  height = kVgaVisibleLines * scale;  // whole rows a scan line, as Draw scales
  width = (height * 4 + 2) / 3;
}

bool WindowOpen(const std::string& title, std::string& error) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  bool headlessDriver = driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
  if (!driver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    error = "no X or Wayland session (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  // Draw in software straight to the window's surface: no OpenGL (under Xvfb
  // that would be a software GL driver costing far more than the drawing).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Without a Wayland session only X can serve (and SDL's Wayland probe
  // would complain on the terminal).
  if (!driver && !std::getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  std::string named;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name)) named += std::string(named.empty() ? "" : " or ") + name + "=" + value;
  const std::string deadDisplay = "no X or Wayland server answers at " + named;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = driver ? std::string("cannot open a window: ") + SDL_GetError() : deadDisplay;
    return false;
  }
  // A named display that no server answers (a stale ssh forwarding): SDL
  // may fall back to a driver without a screen, and the program would run
  // where nobody sees it.
  const char* current = SDL_GetCurrentVideoDriver();
  if (!driver && current && (std::string(current) == "offscreen" || std::string(current) == "dummy")) {
    error = deadDisplay;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  int width = 0, height = 0;
  SDL_Rect bounds{0, 0, 0, 0};
  if (headlessDriver || SDL_GetDisplayUsableBounds(0, &bounds) != 0) bounds.w = bounds.h = 0;
  InitialWindowSize(bounds.w, bounds.h, width, height);
  gWindow.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (gWindow.window && !SDL_GetWindowSurface(gWindow.window)) {
    SDL_DestroyWindow(gWindow.window);
    gWindow.window = nullptr;
  }
  if (!gWindow.window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    WindowClose();
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_Surface* surface = SDL_GetWindowSurface(gWindow.window);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(gWindow.window);
  return true;
}

void WindowPresent(int width, int height, const std::vector<std::uint32_t>& pixels) {
  if (!gWindow.window) return;
  Window& w = gWindow;
  if (w.mode13) {  // the picture before came from mode 13h memory: draw all
    w.mode13 = false;
    w.lastPixels.clear();
  }
  std::vector<char> changed;
  if (w.lastWidth == width && w.lastHeight == height && w.lastPixels.size() == pixels.size()) {
    // Only the scan lines that differ from the picture before are redrawn.
    changed.assign(std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* from = pixels.data() + std::size_t(y) * width;
      std::uint32_t* to = w.lastPixels.data() + std::size_t(y) * width;
      if (!std::equal(from, from + width, to)) {
        std::copy_n(from, width, to);
        changed[y] = 1;
      }
    }
  } else {
    w.lastPixels = pixels;
    w.lastWidth = width;
    w.lastHeight = height;
  }
  Draw(changed);
}

void WindowPresentMode13(const VgaFrameState& state, std::span<const std::uint8_t> mode13) {
  Window& w = gWindow;
  if (!w.window || mode13.size() < std::size_t(kMode13Bytes)) return;
  bool all = !w.mode13 || state.dac != w.lastDac;
  if (all) {
    for (int i = 0; i < 256; ++i) {
      w.palette[i] = 0xFF000000u | (std::uint32_t{WidenDac(state.dac[i * 3] & 63)} << 16) |
                     (std::uint32_t{WidenDac(state.dac[i * 3 + 1] & 63)} << 8) | WidenDac(state.dac[i * 3 + 2] & 63);
    }
    w.lastDac = state.dac;
    w.mode13 = true;
    w.lastPixels.clear();
  }
  // The lines that differ from the frame before, and the columns in them.
  Mode13Changes changes;
  bool any = false;
  for (int y = 0; y < kMode13Height; ++y) {
    const std::uint8_t* from = mode13.data() + std::size_t(y) * kMode13Width;
    std::uint8_t* to = w.lastMode13.data() + std::size_t(y) * kMode13Width;
    if (std::memcmp(from, to, kMode13Width) == 0) continue;
    int first = 0, last = kMode13Width - 1;
    while (from[first] == to[first]) ++first;
    while (from[last] == to[last]) --last;
    changes[y] = {static_cast<std::int16_t>(first), static_cast<std::int16_t>(last)};
    std::memcpy(to, from, kMode13Width);
    any = true;
  }
  if (!all && !any) return;  // nothing changed: nothing to draw or send
  DrawMode13(all, changes);
}

void WindowReadBack(int& width, int& height, std::vector<std::uint32_t>& pixels) {
  width = height = 0;
  pixels.clear();
  SDL_Surface* surface = gWindow.window ? SDL_GetWindowSurface(gWindow.window) : nullptr;
  if (!surface) return;
  width = surface->w;
  height = surface->h;
  pixels.resize(std::size_t(width) * std::size_t(height));
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  const int bytes = surface->format->BytesPerPixel;
  for (int y = 0; y < height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch;
    for (int x = 0; x < width; ++x) {
      Uint32 value = 0;
      std::memcpy(&value, row + std::size_t(x) * bytes, std::size_t(bytes));
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(value, surface->format, &r, &g, &b);
      pixels[std::size_t(y) * width + x] = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

void WindowPoll(std::vector<std::uint8_t>& bytes, bool& closed) {
  if (!gWindow.window) return;
  SDL_Event event;
  bool redraw = false;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT: closed = true; break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          redraw = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        int code = Set1Code(event.key.keysym.scancode);
        if (code == 0) break;
        if (code & kGrey) bytes.push_back(scan::kExtended);
        auto make = static_cast<std::uint8_t>(code & 0x7F);
        bytes.push_back(event.type == SDL_KEYUP ? static_cast<std::uint8_t>(make | scan::kBreak) : make);
        break;
      }
      default: break;
    }
  }
  if (redraw) {
    if (gWindow.mode13) DrawMode13(true, {});
    else Draw({});
  }
}

void WindowClose() {
  if (gWindow.window) SDL_DestroyWindow(gWindow.window);
  gWindow = Window{};
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace platform::vga_detail
