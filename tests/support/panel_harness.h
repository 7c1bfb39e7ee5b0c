// The scene every side panel is tested in: the widget bed extended with a
// test skin (plain pictures of chosen sizes and frame counts under the names
// a panel loads, and named sounds) and an engine object that records every
// event it receives.  `PanelHarness` runs on the headless platform with box
// glyphs, as the widget bed does; `PanelEngine` is the same scene on
// whatever backend the caller started, so a display test draws it once
// headless and once on the X server and compares the two pixel for pixel
// (tests/display/panel_harness_display_test.cpp).  The engine's window is
// the main window, as the game's frame is.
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

// The colour (COLORREF) of frame `frame` of the skin picture `name`: made
// from the name, so a test can tell pictures and frames apart on screen.
uint32_t SkinColour(std::string_view name, int frame = 0);

template <class Bed>
class PanelScene : public Bed {
 public:
  explicit PanelScene(int width = 320, int height = 240) : Bed(width, height) {
    plat::set_main_window(this->window());
    recorder_ = this->Add(new RecordingObject);
  }

  // Frame f of each picture is filled with SkinColour(name, f).
  void AddSkin(const std::vector<SkinPicture>& pictures,
               const std::vector<std::string>& sounds = {}) {
    for (const SkinPicture& p : pictures) {
      std::vector<uint32_t> colours;
      for (int f = 0; f < p.frames; ++f) colours.push_back(SkinColour(p.name, f));
      this->AddPicture(p.name, p.width, p.height, colours);
    }
    for (const std::string& s : sounds) this->AddSound(s);
  }

  // Under the root view from the start; panels under test notify it.
  RecordingObject* recorder() { return recorder_; }

 private:
  RecordingObject* recorder_ = nullptr;  // owned by the object module
};

using PanelHarness = PanelScene<WidgetTestBed>;
using PanelEngine = PanelScene<WidgetEngine>;

}  // namespace test
