// The scene every side panel is tested in: the widget test bed extended with
// a test skin (plain pictures of chosen sizes and frame counts under the
// names a panel loads, and named sounds), an engine object that records
// every event it receives, and a window that shows the engine's frames, so
// that the same scene drawn headless can be shown in a real SDL window by
// the display tests and compared pixel for pixel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "tests/support/recording_object.h"
#include "tests/support/widget_test_bed.h"

namespace test {

struct SkinPicture {
  std::string name;
  int width = 0;
  int height = 0;
  int frames = 1;
};

class PanelHarness : public WidgetTestBed, private plat::WindowProc {
 public:
  explicit PanelHarness(const BedOptions& options = {});
  ~PanelHarness();

  // Frame f of the picture named `name` is filled with SkinColour(name, f),
  // a colour made from the name, so a test can tell pictures and frames apart.
  void AddSkin(const std::vector<SkinPicture>& pictures,
               const std::vector<std::string>& sounds = {});
  static uint32_t SkinColour(std::string_view name, int frame);

  // Under the root view, from the start; panels under test notify it.
  RecordingObject* recorder() { return recorder_; }

  // A top-level window at the screen's corner, of the view's size, that
  // shows every frame the engine draws (made at the first call; it becomes
  // the main window).  Redraws the whole view and runs frames until the
  // window has been painted.
  plat::Hwnd Show();

 private:
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t w, uintptr_t l) override;

  RecordingObject* recorder_ = nullptr;  // owned by the object module
  plat::Hwnd window_ = 0;
};

}  // namespace test
