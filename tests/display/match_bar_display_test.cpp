// The match bar in the default skin in a real SDL window on the X server:
// the title, the own character picture, the rank and remaining-player
// digits, the round-and-time line and ten ranking rows (the own one first,
// bold), with the popup open beside the fourth row.  The X server shows
// what the headless backend draws; the picture is kept under screenshots/
// for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/resource_pack_writer.h"
#include "engine/widgets/number_control.h"
#include "panels/match_list.h"
#include "panels/match_list_block.h"
#include "panels/system_match_list_bar.h"
#include "tests/display/display_check.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/panel_harness.h"
#include "tests/support/png_writer.h"
#include "tools/table_skin/table_skin.h"

namespace match_bar_display_test {

constexpr int kW = 270, kH = 350;
constexpr int kOwnId = 5001;
constexpr int kCharacter = 3;

const char* const kNames[] = {"我自己", "牌桌高手", "小李飞刀", "清风明月", "Tavrel王",
                              "大赢家",  "老张",     "快乐鸟",   "夜猫子",   "无名氏"};

class MatchBarScene {
 public:
  plat::Hwnd Draw() {
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      engine.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
    const std::vector<uint8_t> png = CharacterPicture(2);
    character_pack = CResourcePackWriter()
                         .add("Character" + std::to_string(kCharacter) + "Type2.imge", ".png",
                              std::string(png.begin(), png.end()))
                         .build();
    engine.root()->LoadPackMemory(character_pack.data(), uint32_t(character_pack.size()));
    engine.recorder()->SetName("SubSystem");

    CardTestAppFill();
    bar = engine.Add(new CSystemMatchListBar(&engine.app()));
    bar->MoveTo(10 + 125, 10 + 165);
    bar->Show();
    bar->Invalidate();
    bar->Layout();
    bar->ShowMatchTitle();
    bar->SetUserPicture();
    bar->RefreshRows();
    // The digits stand at their values at once, and the clock shows one
    // tick past an hour and two minutes without running on.
    for (auto [digits, value] : {std::pair{bar->GetRankDigits(), 4}, {bar->GetRestDigits(), 96}}) {
      digits->StopCounting();
      digits->SetValue(value);
    }
    bar->RestartTimer();
    bar->StopTimer();
    bar->ShowProgress();
    CMatchList* list = bar->GetMatchList();
    RichItem* item = list->ItemAt(3);
    auto* row = dynamic_cast<CMatchListBlock*>(list->FindObjectById(item->content.object_id));
    list->SelectBlock(row);
    list->ShowPopup(true);
    engine.Frames(3);
    return engine.window();
  }

  void CardTestAppFill() {
    engine.SeatSelf(1, kOwnId, kNames[0])->state = kCharacter;
    ChairRecord* chair = engine.app().GetChairRecord(1);
    chair->userId = kOwnId;
    chair->bouts = 2;
    std::strcpy(engine.app().GetMatchBlock().title, "周末积分赛");
    engine.app().matchStartTime = -3720;
    MatchRankingBlock& b = engine.app().GetMatchRankingBlock();
    b.entryCount = 10;
    b.leadingCount = 6;
    b.leadingFlag = 1;
    b.remainingCount = 96;
    const int ranks[] = {4, 1, 2, 3, 5, 6, 7, 8, 9, 10};
    for (int i = 0; i < 10; ++i) {
      MatchRankingRecord& r = b.entries[i];
      r.userId = kOwnId + i;
      r.rankValue = ranks[i];
      r.score = 3000 - 170 * ranks[i];
      r.outFlag = i >= 8;
      std::strncpy(r.nickname, kNames[i], sizeof r.nickname);
    }
  }

  std::vector<uint8_t> character_pack;  // read in place: outlives the engine
  test::PanelEngine engine{kW, kH};
  CSystemMatchListBar* bar = nullptr;  // owned by the object module
};

// Within a step of each channel (the blend onto the view may lose one), with
// the colour given as a COLORREF.
bool Near(uint32_t rgb, uint32_t colour) {
  const uint32_t want = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
  for (int shift : {0, 8, 16})
    if (std::abs(int(rgb >> shift & 0xFF) - int(want >> shift & 0xFF)) > 1) return false;
  return true;
}

TEST(MatchBarDisplay, XServerShowsTheMatchBarWithItsRowsAndPopupAsDrawnHeadless) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    MatchBarScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
    ASSERT_EQ(expected.size(), size_t(kW * kH));
    auto at = [&](int x, int y) { return expected[size_t(y) * kW + x]; };
    CMatchList* list = scene.bar->GetMatchList();
    ASSERT_EQ(list->GetItemCount(), 10);
    // The popup's border beside the selected row, the own picture's figure.
    CCanvasObject* popup = list->GetPopup();
    EXPECT_PRED2(Near, at(int(popup->GetLeft()), int(popup->GetY())), MATCHLIST_POPUP_BORDER);
    CCanvasObject* picture = scene.bar->GetPictureCanvas();
    EXPECT_NE(at(int(picture->GetX()), int(picture->GetY())),
              at(int(picture->GetLeft()) - 3, int(picture->GetY())));
    EXPECT_NE(scene.bar->GetLineText().find("01小时02分01秒"), std::string::npos);
  }
  const test::Rgb shown = test::ShowOnXServer<MatchBarScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("match_bar_display", shown, expected, kW, kH), 0)
      << "see render-failures/match_bar_display_{shown,expected}.png";
  test::KeepScreenshot("match_bar_display.png", shown.empty() ? expected : shown, kW, kH);
}

}  // namespace match_bar_display_test
