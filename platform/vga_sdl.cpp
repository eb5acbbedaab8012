// vga_sdl.cpp - the VGA model's window: SDL2 with the software renderer;
// key events become set 1 scan codes.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/vga.h"

namespace platform::vga_detail {
namespace {

// Shows composed frames in an SDL window and turns its key events into set 1 bytes. WindowOpen
// fills the one global Window, WindowPresent stores a copy of each frame there and draws it, and
// WindowPoll drains the event queue, redrawing the stored frame when the window was exposed or
// resized. The textures are made on demand by Draw and depend on the renderer, so they go first
// when WindowClose takes everything down. Presenting or polling without an open window does
// nothing.
struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* picture = nullptr;   // the composed frame, 1:1
  SDL_Texture* scaled = nullptr;    // the frame at an integer scale
  int pictureWidth = 0, pictureHeight = 0, scale = 0;
  std::vector<std::uint32_t> lastPixels;
  int lastWidth = 0, lastHeight = 0;
};

Window gWindow;

// SDL scan code -> set 1 make code; 0x100 marks the grey keys sent after 0xE0.
int Set1Code(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    // SDL numbers the letters alphabetically while set 1 follows the keyboard rows, so the table
    // is indexed by the distance from A: B is entry 1, giving 0x30.
    static constexpr std::uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return kLetters[sc - SDL_SCANCODE_A];
  }
  // SDL places 0 after 9, as set 1 does, so one offset covers the row: 1 gives 0x02 and 0 gives
  // 0x0B.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return 0x02 + (sc - SDL_SCANCODE_1);
  // F1 gives 0x3B and F10 gives 0x44. F11 and F12 do not continue this run and have their own
  // cases below.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return 0x3B + (sc - SDL_SCANCODE_F1);
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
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
    case SDL_SCANCODE_KP_ENTER: return 0x11C;
    case SDL_SCANCODE_RCTRL: return 0x11D;
    case SDL_SCANCODE_KP_DIVIDE: return 0x135;
    case SDL_SCANCODE_RALT: return 0x138;
    case SDL_SCANCODE_HOME: return 0x147;
    case SDL_SCANCODE_UP: return 0x148;
    case SDL_SCANCODE_PAGEUP: return 0x149;
    case SDL_SCANCODE_LEFT: return 0x14B;
    case SDL_SCANCODE_RIGHT: return 0x14D;
    case SDL_SCANCODE_END: return 0x14F;
    case SDL_SCANCODE_DOWN: return 0x150;
    case SDL_SCANCODE_PAGEDOWN: return 0x151;
    case SDL_SCANCODE_INSERT: return 0x152;
    case SDL_SCANCODE_DELETE: return 0x153;
    // Zero means the key has no code here; WindowPoll then sends no byte at all.
    default: return 0;
  }
}

// Zeroing the sizes together with the pointers makes the next Draw build both textures anew.
void DestroyTextures() {
  if (gWindow.picture) SDL_DestroyTexture(gWindow.picture);
  if (gWindow.scaled) SDL_DestroyTexture(gWindow.scaled);
  gWindow.picture = gWindow.scaled = nullptr;
  gWindow.pictureWidth = gWindow.pictureHeight = gWindow.scale = 0;
}

// Draws the last picture: copied 1:1 into a texture, scaled by a whole
// number into a second one (every scan line the same height), which is then
// fitted smoothly into the largest 4:3 area of the window.
void Draw() {
  Window& w = gWindow;
  // An expose event can arrive before the first frame; there is nothing to draw yet.
  if (w.lastPixels.empty()) return;
  if (!w.picture || w.pictureWidth != w.lastWidth || w.pictureHeight != w.lastHeight) {
    // Both textures go, because the scaled one's size is a multiple of the picture's and would no
    // longer fit.
    DestroyTextures();
    w.picture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  w.lastWidth, w.lastHeight);
    if (!w.picture) return;
    // Nearest sampling keeps pixel edges sharp in the whole-number step; only the final fit is
    // smoothed.
    SDL_SetTextureScaleMode(w.picture, SDL_ScaleModeNearest);
    w.pictureWidth = w.lastWidth;
    w.pictureHeight = w.lastHeight;
  }
  // The pitch is in bytes: four for each ARGB pixel, with no padding between rows.
  SDL_UpdateTexture(w.picture, nullptr, w.lastPixels.data(), w.lastWidth * 4);
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(w.renderer, &outW, &outH);
  // The narrower of the window's width and 4/3 of its height wins, and the rest becomes equal
  // borders. A 1600 x 900 output gives a 1200 x 900 area starting at x = 200.
  int areaW = std::min(outW, outH * 4 / 3);
  int areaH = areaW * 3 / 4;
  SDL_Rect area{(outW - areaW) / 2, (outH - areaH) / 2, areaW, areaH};
  // Rounds up, so the final fit shrinks rather than enlarges, up to the limit of 4. For 400 lines
  // in an area 1080 high: (1080 + 399) / 400 = 3, a 1200-line texture.
  int scale = std::clamp((areaH + w.lastHeight - 1) / w.lastHeight, 1, 4);
  // For example, 640 x 480 in a 1280 x 960 area is exactly twice the size, so nearest sampling
  // straight to the window already gives even pixels and the second texture is not needed.
  if (areaH == w.lastHeight * scale && areaW == w.lastWidth * scale) scale = 0;  // exact already
  // Testing the pointer as well means a texture that could not be created is tried again on the
  // next draw.
  if (scale != w.scale || !w.scaled) {
    if (w.scaled) SDL_DestroyTexture(w.scaled);
    w.scaled = nullptr;
    if (scale > 0) {
      w.scaled = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   w.lastWidth * scale, w.lastHeight * scale);
      if (w.scaled) SDL_SetTextureScaleMode(w.scaled, SDL_ScaleModeLinear);
    }
    w.scale = scale;
  }
  SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
  // If there is no scaled texture, or the renderer refuses it as a target, the picture is drawn
  // straight into the area instead.
  if (w.scaled && SDL_SetRenderTarget(w.renderer, w.scaled) == 0) {
    SDL_RenderCopy(w.renderer, w.picture, nullptr, nullptr);
    // The target must be the window again before the clear and the final copy, or they would go
    // into the texture.
    SDL_SetRenderTarget(w.renderer, nullptr);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.scaled, nullptr, &area);
  } else {
    // The whole window is cleared, not just the area, so the borders are black after a resize too.
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.picture, nullptr, &area);
  }
  SDL_RenderPresent(w.renderer);
}

}  // namespace

// Returns false with a reason in error when no window can be had. Setting SDL_VIDEODRIVER skips
// the session check, which lets the offscreen and dummy drivers run without a display.
bool WindowOpen(const std::string& title, std::string& error) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  bool headlessDriver = driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
  if (!driver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    error = "no X or Wayland session (DISPLAY and WAYLAND_DISPLAY are not set)";
    return false;
  }
  // Hints are read when SDL creates things, so this one must be set before SDL_CreateRenderer
  // below.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  int width = 960, height = 720;
  SDL_Rect bounds;
  // Both window sizes are 4:3, so the picture starts without borders. The larger one needs a
  // usable desktop of at least 1600 x 1150; the headless drivers keep 960 x 720 whatever they
  // report.
  if (!headlessDriver && SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w >= 1600 && bounds.h >= 1150) {
    width = 1440;
    height = 1080;
  }
  gWindow.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (gWindow.window) gWindow.renderer = SDL_CreateRenderer(gWindow.window, -1, 0);
  if (!gWindow.window || !gWindow.renderer) {
    // The message is copied before WindowClose, whose own SDL calls could replace it. WindowClose
    // copes with a window that has no renderer.
    error = std::string("cannot open a window: ") + SDL_GetError();
    WindowClose();
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  // Paints the window black until the first frame arrives.
  SDL_SetRenderDrawColor(gWindow.renderer, 0, 0, 0, 255);
  SDL_RenderClear(gWindow.renderer);
  SDL_RenderPresent(gWindow.renderer);
  return true;
}

// Keeps its own copy of the pixels so that WindowPoll can redraw after an expose or resize without
// a new frame. The vector must hold width * height entries in rows from the top.
void WindowPresent(int width, int height, const std::vector<std::uint32_t>& pixels) {
  if (!gWindow.renderer) return;
  gWindow.lastPixels = pixels;
  gWindow.lastWidth = width;
  gWindow.lastHeight = height;
  Draw();
}

// Appends to bytes and only ever sets closed to true, so the caller clears both when it needs to.
void WindowPoll(std::vector<std::uint8_t>& bytes, bool& closed) {
  if (!gWindow.window) return;
  SDL_Event event;
  // Several expose and resize events in one poll lead to a single redraw after the queue is empty.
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
        // A press of Up (0x148) sends E0 48 and its release E0 C8. SDL's auto-repeat arrives as
        // further key-down events, so a held key repeats its make code.
        if (code & 0x100) bytes.push_back(0xE0);
        auto make = static_cast<std::uint8_t>(code & 0x7F);
        bytes.push_back(event.type == SDL_KEYUP ? static_cast<std::uint8_t>(make | 0x80) : make);
        break;
      }
      default: break;
    }
  }
  if (redraw) Draw();
}

// Goes from dependents to owners: textures, renderer, window, then the video subsystem. Each
// handle is tested and cleared, so a half-opened window or a second call is handled.
void WindowClose() {
  DestroyTextures();
  if (gWindow.renderer) SDL_DestroyRenderer(gWindow.renderer);
  if (gWindow.window) SDL_DestroyWindow(gWindow.window);
  gWindow.renderer = nullptr;
  gWindow.window = nullptr;
  // With no stored pixels, a reopened window does not show the previous run's last frame.
  gWindow.lastPixels.clear();
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The handle doubles as the open flag, since WindowClose resets it to null.
bool WindowIsOpen() { return gWindow.window != nullptr; }

}  // namespace platform::vga_detail
