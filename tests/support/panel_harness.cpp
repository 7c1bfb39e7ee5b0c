#include "tests/support/panel_harness.h"

#include "engine/core/game_core.h"
#include "engine/core/module_message.h"
#include "engine/core/object_module.h"
#include "engine/render/paint_module.h"
#include "platform/message_loop.h"
#include "platform/messages.h"

namespace test {

PanelHarness::PanelHarness(const BedOptions& options) : WidgetTestBed(options) {
  recorder_ = Add(new RecordingObject);
}

PanelHarness::~PanelHarness() {
  // The engine goes first: its paint module must not present to a window
  // that has gone, nor the window paint an engine that has.
  core().AttachWindow(0);
  if (window_ && plat::is_window(window_)) plat::destroy_window(window_);
}

uint32_t PanelHarness::SkinColour(std::string_view name, int frame) {
  // FNV-1a of the name, frame mixed in; never the transparent key.
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  h = (h ^ uint32_t(frame)) * 16777619u;
  const uint32_t colour = (h ^ h >> 24) & 0xFFFFFF;
  return colour == 0xFF00FF ? 0xFE00FF : colour;
}

void PanelHarness::AddSkin(const std::vector<SkinPicture>& pictures,
                           const std::vector<std::string>& sounds) {
  for (const SkinPicture& p : pictures) {
    std::vector<uint32_t> colours;
    for (int f = 0; f < p.frames; ++f) colours.push_back(SkinColour(p.name, f));
    AddPicture(p.name, p.width, p.height, colours);
  }
  for (const std::string& s : sounds) AddSound(s);
}

plat::Hwnd PanelHarness::Show() {
  if (!window_) {
    plat::WindowParams p;
    p.rect = {0, 0, width(), height()};
    p.visible = true;
    p.title = "panel";
    window_ = plat::create_window(plat::WindowClass{"panel"}, p, this);
    core().AttachWindow(window_);
    plat::set_main_window(window_);
  }
  root()->InvalidateAll();
  Frames(2);
  for (int i = 0; i < 5; ++i) plat::pump();
  return window_;
}

intptr_t PanelHarness::on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t) {
  if (id == plat::msg::paint) core().SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_PAINT, 0, 0);
  return 0;
}

}  // namespace test
