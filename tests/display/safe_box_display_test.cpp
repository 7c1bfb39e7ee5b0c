// The safe box, its save dialog with the list of recent amounts open, and
// the input bar with its quick-deposit menu open, in the default skin, in a
// real SDL window on the X server over the table's felt.  Drawn once
// headless and once on the interactive backend; the two pictures must match
// pixel for pixel, and the picture is kept under screenshots/ for a person
// to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/image_object.h"
#include "engine/scene/view_object.h"
#include "engine/widgets/button_control.h"
#include "panels/combo_input.h"
#include "panels/deposit_dlg.h"
#include "panels/popup_menu.h"
#include "panels/safe_box_dlg.h"
#include "panels/system_input_bar.h"
#include "tests/display/display_check.h"
#include "tests/support/panel_harness.h"
#include "tests/support/png_writer.h"
#include "tools/table_skin/table_skin.h"

namespace safe_box_display_test {

constexpr int kW = 640, kH = 480;

class SafeBoxScene {
 public:
  plat::Hwnd Draw() {
    test::ShowDefaultSkinTable(engine, kW, kH);

    // A player in a silver room that allows transfers.
    test::CardTestApp& app = engine.app();
    engine.SeatSelf(1, 5000, "Me", 800);
    app.GetRoomInfo().roomFlags = int32_t(kRoomFlagSilver);
    app.GetRoomInfo().roomOptions = 0x1000000;
    std::snprintf(app.GetCommandLine().title, sizeof app.GetCommandLine().title, "%s", "六人牌");

    box = engine.Add(new CSafeBoxDlg);
    box->SetApp(&app);
    box->SetZ(SAFEBOX_DEPTH);
    box->SetupTemplate(123456);
    box->MoveTo(190, 150);
    box->Show();
    box->Invalidate();

    box->OpenSaveDialog();
    save = box->GetSaveDialog();
    save->MoveTo(505, 110);
    for (const char* value : {"500", "20000"}) save->GetAmountEntry()->AddRecentValue(value);
    save->GetAmountEntry()->SetText("300");

    bar = engine.Add(new CSystemInputBar);
    bar->SetApp(&app);
    bar->Build();
    bar->MoveTo(kW - 120, kH - 31);
    bar->Layout();
    bar->ReadFixedAmounts();
    bar->CreateDepositPopup(100, 20);
    bar->InsertText("hello");
    // The list and the menu each hide when the other takes the focus: the
    // list opens with it, and the menu is shown over the bar as it opens.
    save->GetAmountEntry()->ToggleList();
    bar->ToggleDepositPopup(true);
    engine.Frames(3);
    save->GetAmountEntry()->GetList()->Show();
    save->GetAmountEntry()->GetList()->Invalidate();
    engine.Frames(2);
    return engine.window();
  }

  test::PanelEngine engine{kW, kH};
  CSafeBoxDlg* box = nullptr;  // owned by the object module
  CSaveDepositDlg* save = nullptr;
  CSystemInputBar* bar = nullptr;
};

TEST(SafeBoxDisplay, TheSafeBoxItsSaveDialogAndTheDepositMenuMatchTheirHeadlessRender) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    SafeBoxScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
    ASSERT_EQ(expected.size(), size_t(kW * kH));
    EXPECT_TRUE(scene.box->IsVisible());
    EXPECT_TRUE(scene.save->IsVisible());
    ASSERT_NE(scene.save->GetAmountEntry()->GetList(), nullptr);
    EXPECT_TRUE(scene.save->GetAmountEntry()->GetList()->IsVisible());
    ASSERT_NE(scene.bar->GetDepositPopup(), nullptr);
    EXPECT_TRUE(scene.bar->GetDepositPopup()->IsVisible());
    EXPECT_TRUE(scene.box->GetTakeButton()->IsInputEnabled());
  }
  const test::Rgb shown = test::ShowOnXServer<SafeBoxScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("safe_box", shown, expected, kW, kH), 0)
      << "see render-failures/safe_box_{shown,expected}.png";
  test::KeepScreenshot("safe_box_display.png", shown.empty() ? expected : shown, kW, kH);
}

}  // namespace safe_box_display_test
