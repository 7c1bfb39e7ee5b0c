// A nickname typed as markup on a seat plate, in the project's default skin,
// in a real SDL window on the X server: the plate shows the name as typed,
// equal pixel for pixel to a plate whose name was drawn as plain text (on
// both backends), and the X server shows what the headless backend drew.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/canvas_object.h"
#include "engine/scene/view_object.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/player_board.h"
#include "tests/display/display_check.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/panel_harness.h"

namespace hostile_name_display_test {

constexpr int kW = 640, kH = 480;
constexpr const char* kHostile = "<c=255>大";

// The board with the x of its name, for the reference plate.
class ReferenceBoard : public CPlayerBoard {
 public:
  int32_t NameX() const { return name_x_; }
};

// The name's part of a plate (from the name's x to the plate's end; the
// character picture left of it is mirrored on some seats), as drawn.
test::Rgb NamePart(CCanvasObject* plate, int from_x) {
  test::Rgb out;
  for (int y = 0; y < plate->GetPixelHeight(); ++y)
    for (int x = from_x; x < plate->GetPixelWidth(); ++x)
      out.push_back(test::WidgetTestBed::CanvasPixel(plate, x, y));
  return out;
}
test::Rgb g_hostile, g_reference;

class HostilePlateScene {
 public:
  plat::Hwnd Draw() {
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      engine.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
    auto* view = engine.Add(new CViewObject);
    view->SetName(kGameViewName);
    const RECT area{0, 0, kW, kH};
    view->SetViewRect(&area);
    engine.app().player_count = 4;
    engine.SeatUser(1, 11, kHostile);
    engine.SeatUser(3, 13, "");
    auto* hostile = engine.Add(new CPlayerBoard);
    auto* reference = engine.Add(new ReferenceBoard);
    for (auto [board, chair] : {std::pair<CPlayerBoard*, int>{hostile, 1}, {reference, 3}}) {
      board->SetApp(&engine.app());
      board->Create(chair);
      board->Layout();
      board->SetChair(chair);
    }
    // The same name drawn as plain text where the plate puts its name, in
    // the plate's name format (still the canvas's after its empty name).
    CCanvasObject* plate = reference->GetPlate();
    TextStyle format{};
    plate->GetTextFormat(&format);
    plate->DrawPlainText(reference->NameX(), (plate->GetPixelHeight() - format.size) / 2, kHostile);
    plate->Invalidate();
    engine.Frames(3);
    g_hostile = NamePart(hostile->GetPlate(), reference->NameX());
    g_reference = NamePart(plate, reference->NameX());
    return engine.window();
  }

  test::PanelEngine engine{kW, kH};
};

TEST(HostileNameDisplay, ThePlateShowsTheNameAsPlainTextOnTheXServer) {
  const test::Rgb expected = test::DrawHeadless<HostilePlateScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  ASSERT_FALSE(g_hostile.empty());
  EXPECT_TRUE(g_hostile == g_reference) << "headless";

  const test::Rgb shown = test::ShowOnXServer<HostilePlateScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("hostile_plate", shown, expected, kW, kH), 0)
      << "see render-failures/hostile_plate_{shown,expected}.png";
  EXPECT_TRUE(g_hostile == g_reference) << "on the interactive backend";
}

}  // namespace hostile_name_display_test
