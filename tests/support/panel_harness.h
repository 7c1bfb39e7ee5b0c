// The scene every side panel is tested in: the widget bed extended with a
// test skin (plain pictures of chosen sizes and frame counts under the names
// a panel loads, and named sounds) and an engine object that records every
// event it receives.  `PanelHarness` runs on the headless platform with box
// glyphs, as the widget bed does; `PanelEngine` is the same scene on
// whatever backend the caller started, so a display test draws it once
// headless and once on the X server and compares the two pixel for pixel
// (tests/display/panel_harness_display_test.cpp).  The engine's window is
// the main window, as the game's frame is.  The card game's test application
// comes with it, for the test to fill (seats, onlookers, room
// flags, the own user), and the engine core's shared values as the table
// window sets them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_core.h"
#include "platform/gbk.h"
#include "platform/window.h"
#include "tests/support/card_test_app.h"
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

// One resource pack of the pictures, frame f of each filled with
// SkinColour(name, f): a skin a table window loads itself.
std::vector<uint8_t> SkinPack(const std::vector<SkinPicture>& pictures);

template <class Bed>
class PanelScene : public Bed {
 public:
  explicit PanelScene(int width = 320, int height = 240, CViewObject* root = nullptr)
      : Bed(width, height, root) {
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

  // The card game's test application (six chairs, a recording table window
  // and notification handler), its records filled by the test.
  CardTestApp& app() { return app_; }
  // A player on `chair` of the own table (an onlooker when `looker`, in the
  // next free onlooker record); the record, for the test to fill further.
  UserRecord* SeatUser(int chair, int32_t user_id, std::string_view nickname,
                       int32_t silver = 0, bool looker = false) {
    UserRecord* u = nullptr;
    for (int i = 0; looker && !u; ++i) {
      UserRecord* slot = app_.GetLookerUser(i);
      if (!slot) return nullptr;
      if (slot->userId == 0) u = slot;
    }
    if (!looker) u = app_.GetSeatUser(chair);
    if (!u) return nullptr;
    std::memset(u, 0, sizeof *u);
    u->userId = user_id;
    std::memcpy(u->nickname, nickname.data(), plat::gbk::cut(nickname, sizeof u->nickname - 1));
    u->silver = silver;
    u->tableNo = app_.GetMyTableNo();
    u->chair = chair;
    u->looker = looker;
    return u;
  }
  // The own user: seated on `chair` (or looking on at it).
  UserRecord* SeatSelf(int chair, int32_t user_id, std::string_view nickname,
                       int32_t silver = 0, bool looker = false) {
    app_.SetOwnUser(user_id, chair);
    app_.GetCommandLine().looker = looker;
    return SeatUser(chair, user_id, nickname, silver, looker);
  }

  // The engine core's shared integer values as the table window sets them:
  // the default font size 14, the tab row 28, list header 22, list row 26 and
  // table column 70, the pop-up box count from 1, the chat colours of the own
  // name, other names and other players' text; and the horizontal scroll
  // bar's back image thickness when given.
  void UseTableSettings(int32_t scroll_back_thickness = 0) {
    GameCore& c = this->core();
    c.SetIntSetting(5, 14);
    c.SetIntSetting(50007, 28);
    c.SetIntSetting(50008, 22);
    c.SetIntSetting(50009, 26);
    c.SetIntSetting(50010, 70);
    if (scroll_back_thickness > 0) c.SetIntSetting(50011, scroll_back_thickness);
    c.SetIntSetting(50012, 1);
    c.SetIntSetting(50013, 4227072);
    c.SetIntSetting(50014, 16150832);
    c.SetIntSetting(50015, 4210752);
  }

 private:
  RecordingObject* recorder_ = nullptr;  // owned by the object module
  CardTestApp app_;
};

using PanelHarness = PanelScene<WidgetTestBed>;
using PanelEngine = PanelScene<WidgetEngine>;

}  // namespace test
