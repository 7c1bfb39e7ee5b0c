/*
 * Wires one window to an engine core: a scene's records go to the paint module as one batch, and
 * the window's own paint messages, delivered by the pump, are forwarded to that same module.
 */
#include "tests/display/painted_window.h"

#include "engine/core/rect.h"
#include "platform/message_loop.h"
#include "platform/messages.h"

namespace test {

PaintedWindow::PaintedWindow(int width, int height, const char* title, uint32_t background)
    : width_(width), height_(height) {
  pool_.Init(sizeof(DrawRecord), 8);
  plat::WindowParams p;
  p.rect = {0, 0, width, height};
  p.visible = true;
  p.title = title;
  window_ = plat::create_window(plat::WindowClass{"host"}, p, this);
  core_.AttachWindow(window_);
  core_.LoadModule(new RecordingModule(ORVALIS_MODULE_RESOURCE, &journal_), 1, 0);
  paint_ = new CGdiPaintModule;
  core_.LoadModule(paint_, 1, 1);
  paint_->SetViewSize(width, height);
  paint_->ClearBackBuffer(background);
}

PaintedWindow::~PaintedWindow() {
  // Goes first, so the modules unload while their window still exists; `paint()` must not be used
  // afterwards.
  core_.UnloadAllModules();
  // The handle may already be dead by now, so it is checked before being destroyed.
  if (plat::is_window(window_)) plat::destroy_window(window_);
}

plat::Hwnd PaintedWindow::Show(DrawRecord* first) {
  auto* batch = new DrawBatch{width_ / 2, height_ / 2, &pool_,
                              new RECT[1]{{0, 0, width_, height_}}, 1, first};
  core_.SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_DRAW_BATCH,
                          reinterpret_cast<uintptr_t>(batch), 0);
  // A fixed number of rounds, with no check that a paint came.
  for (int i = 0; i < 5; ++i) plat::pump();
  return window_;
}

intptr_t PaintedWindow::on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) {
  if (id == plat::msg::paint) core_.SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_PAINT, 0, 0);
  return 0;
}

}  // namespace test
