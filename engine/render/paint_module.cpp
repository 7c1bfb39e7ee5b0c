/*
 * Init binds the image cache to the resource module and fails without that module. Each Frame
 * first drains the queued messages, which may draw batches through the subclass's DrawBatch or
 * free images, then adds its rate to the average that GetFps reads. Uninit empties the cache.
 */
#include "engine/render/paint_module.h"

#include "engine/core/game_core.h"
#include "engine/core/resource_module.h"
#include "platform/screen.h"

CPaintModule::CPaintModule() = default;

CPaintModule::~CPaintModule() = default;

int CPaintModule::Init() {
  screen_depth_ = uint32_t(plat::screen_depth());
  resource_module_ = GetModule(ORVALIS_MODULE_RESOURCE);
  if (!resource_module_) return 0;
  images_.Bind(dynamic_cast<CResourceModule*>(resource_module_), GetCore());
  return 1;
}

int CPaintModule::Uninit() {
  images_.Clear();
  return 1;
}

int CPaintModule::Frame() {
  DispatchQueuedMessages();
  const uint32_t now = GetCore() ? GetCore()->GetTime() : 0;
  const uint32_t elapsed = now - last_frame_time_;
  frame_count_ += 1;
  const double rate = elapsed != 0 ? 1000.0 / elapsed : 999.99;
  // From the 100th frame the sum sheds a hundredth before each addition, so at a steady 50 it
  // settles near 5000, losing 50 and gaining 50.
  if (frame_count_ >= 100) fps_sum_ -= fps_sum_ / 100;
  fps_sum_ += rate;
  last_frame_time_ = now;
  return 1;
}

double CPaintModule::GetFps() {
  if (frame_count_ == 0) return 0.0;
  return frame_count_ < 100 ? fps_sum_ / frame_count_ : fps_sum_ / 100;
}

int CPaintModule::OnMessage(uint32_t message, uintptr_t wparam, uintptr_t) {
  switch (message) {
    case ORVALIS_MSG_DRAW_BATCH:
      DrawBatch(reinterpret_cast<::DrawBatch*>(wparam));
      break;
    case ORVALIS_MSG_FREE_IMAGE:
      if (auto* record = reinterpret_cast<ImageRecord*>(wparam)) {
        FreeImage(record);
        delete record;
      }
      break;
  }
  return 0;
}

