// The bed on which widgets are tested: the engine in its host window with
// its five real modules (resources, objects, paint, music, input), ticked by
// the host's 5 ms timer, a root view covering the whole view with the
// scene's origin at the view's top-left corner, pictures and sounds written
// into resource packs, mouse and keys injected into the window at view
// coordinates, and what was drawn, played and shown as the cursor read back.
// `WidgetTestBed` runs it on the headless platform and its manual clock, with
// box glyphs for exact text pixels; `WidgetEngine` alone runs on whatever
// backend the caller started (the display tests' X server).
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/render/image_record.h"
#include "engine/scene/view_object.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "tests/support/headless_platform.h"

class CCanvasObject;
class CGdiPaintModule;
class CInputModule;
class CMusicModule;
class CObjectModule;
class CResourceModule;

namespace test {

// A GIF of `width` x `height` whose frame i is filled with colours[i]
// (COLORREF).
std::string SolidGif(int width, int height, const std::vector<uint32_t>& colours);

// Colours (COLORREF) of the four frames of the bed's button pictures.
constexpr uint32_t kFrameColours[4] = {0x0000C0, 0x00C000, 0xC00000, 0x808080};

class WidgetEngine {
 public:
  // A visible window of that client size at the screen's corner.  `root`,
  // when given, is the engine's root view in place of a plain one (a table
  // window); the engine owns it.
  explicit WidgetEngine(int width = 320, int height = 240, CViewObject* root = nullptr);
  virtual ~WidgetEngine();
  WidgetEngine(const WidgetEngine&) = delete;
  WidgetEngine& operator=(const WidgetEngine&) = delete;

  COrvalisWnd& host() { return host_; }
  plat::Hwnd window() const { return host_.GetSafeHwnd(); }
  GameCore& core() { return *host_.GetCore(); }
  CResourceModule* resources() { return resources_; }
  CObjectModule* objects() { return objects_; }
  CGdiPaintModule* paint() { return paint_; }
  CMusicModule* music() { return music_; }
  CInputModule* input() { return input_; }
  CViewObject* root() { return root_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Registers a new object with the object module under the root view and
  // answers it, for the widget's Create to follow.
  template <class T>
  T* Add(T* object) {
    root_->AddObject(object);
    return object;
  }

  // Engine time: `count` ticks of 5 ms, each one pass of the message loop
  // (input, paint, the engine timer); the object module runs every third.
  void Tick(int count = 1);
  // Ticks until the object module has run `count` more frames.
  void Frames(int count = 1);
  void RunFor(uint32_t ms);

  // A picture of `width` x `height` whose frame i is filled with colours[i]
  // (COLORREF), added to the resources under `name`.
  void AddPicture(std::string_view name, int width, int height,
                  const std::vector<uint32_t>& colours);
  // Four frames in kFrameColours: normal, hover, pressed, disabled.
  void AddButtonPicture(std::string_view name, int width, int height);
  // A short tone played by name as a ".sound" resource; each sound of the
  // bed lasts a different time, which is how TakeSounds tells them apart.
  void AddSound(std::string_view name);
  ImageFrameRecord Picture(const char* name, int32_t frame = 0);

  // Mouse and keys at view coordinates; each is followed by the frames that
  // deliver the events it raised.
  void MouseMove(int x, int y);
  void MouseDown(int x, int y);
  void MouseUp(int x, int y);
  void Click(int x, int y);  // down and up
  // A physical key by HID usage (plat::usage), as the keyboard gives it.
  void KeyDown(uint16_t usage);
  void KeyUp(uint16_t usage);

  // Names of the sounds started since the last call, in order (read from
  // the platform's journal, which a test should then leave alone).
  std::vector<std::string> TakeSounds();
  // Cursors set since the last call, in order.
  std::vector<plat::Cursor> TakeCursors();

  // A canvas pixel as a COLORREF, and its alpha byte.
  static uint32_t CanvasPixel(CCanvasObject* canvas, int x, int y);
  static uint8_t CanvasAlpha(CCanvasObject* canvas, int x, int y);
  // The finished picture of the last frame drawn, as a COLORREF.
  uint32_t ScreenPixel(int x, int y) const;
  // The whole finished picture, 0xRRGGBB a pixel, rows top down.
  std::vector<uint32_t> ScreenRgb() const;

 protected:
  // Lets `ms` of time pass; on the headless platform the manual clock moves.
  virtual void AdvanceTime(uint32_t ms);

 private:
  void LoadPack(std::vector<uint8_t> pack);
  void AfterInput();
  void Inject(plat::MouseAction action, int x, int y);

  int width_, height_;
  COrvalisWnd host_;
  CResourceModule* resources_ = nullptr;  // the modules are owned by the core
  CObjectModule* objects_ = nullptr;
  CGdiPaintModule* paint_ = nullptr;
  CMusicModule* music_ = nullptr;
  CInputModule* input_ = nullptr;
  CViewObject* root_ = nullptr;  // owned by the object module
  std::list<std::vector<uint8_t>> packs_;
  std::vector<std::pair<uint32_t, std::string>> sound_lengths_;  // ms, name
  uint32_t next_sound_ms_ = 100;
  size_t sounds_taken_ = 0;
  size_t cursors_taken_ = 0;
};

// Holds the headless platform so that it is up before the engine's window.
class HeadlessPlatformHolder {
 protected:
  HeadlessPlatform platform_;
};

class WidgetTestBed : private HeadlessPlatformHolder, public WidgetEngine {
 public:
  explicit WidgetTestBed(int width = 320, int height = 240, CViewObject* root = nullptr);

  HeadlessPlatform& platform() { return platform_; }

 protected:
  void AdvanceTime(uint32_t ms) override { platform_.clock().advance(ms); }
};

}  // namespace test
