// The display tests' scene host: a top-level window at the screen's corner
// whose engine holds a recording resource module and the real paint module
// with a view of the window's size; its paint message presents the back
// buffer.  A scene draws into `paint()` and then calls `Show`.
#pragma once

#include <cstdint>

#include "engine/core/draw_batch.h"
#include "engine/core/game_core.h"
#include "engine/core/mem_pool.h"
#include "engine/render/gdi_paint_module.h"
#include "platform/window.h"
#include "tests/engine/core/recording_module.h"

namespace test {

class PaintedWindow : public plat::WindowProc {
 public:
  // The back buffer starts cleared to `background` (COLORREF).
  PaintedWindow(int width, int height, const char* title, uint32_t background);
  ~PaintedWindow() override;
  PaintedWindow(const PaintedWindow&) = delete;
  PaintedWindow& operator=(const PaintedWindow&) = delete;

  CGdiPaintModule& paint() { return *paint_; }
  // Draw records for `Show` come from here.
  CMemPool& pool() { return pool_; }
  // Sends the records from `first` on in one batch over the whole view,
  // pumps until it has been painted, and answers the window.
  plat::Hwnd Show(DrawRecord* first = nullptr);

  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) override;

 private:
  int width_, height_;
  CMemPool pool_;
  ModuleJournal journal_;
  GameCore core_;
  CGdiPaintModule* paint_ = nullptr;  // owned by the core
  plat::Hwnd window_ = 0;
};

}  // namespace test
