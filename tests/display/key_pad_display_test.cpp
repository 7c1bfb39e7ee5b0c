// The key pad and a combo input in the default skin, in a real SDL window on
// the X server over the table's felt: the pad with its digits shuffled by a
// seeded generator and eight stars in its password box, and a combo input
// with its list of recent values open.  Drawn once headless and once on the
// interactive backend; the two pictures must match pixel for pixel, and the
// picture is kept under screenshots/ for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/core/image_object.h"
#include "engine/scene/view_object.h"
#include "engine/widgets/button_control.h"
#include "panels/combo_input.h"
#include "panels/input_box.h"
#include "panels/num_key_pad_dlg.h"
#include "platform/random.h"
#include "tests/display/display_check.h"
#include "tests/support/panel_harness.h"
#include "tests/support/png_writer.h"
#include "tools/table_skin/table_skin.h"

namespace key_pad_display_test {

constexpr int kW = 480, kH = 300;

class KeyPadScene {
 public:
  plat::Hwnd Draw() {
    test::ShowDefaultSkinTable(engine, kW, kH);

    // The same shuffle on both backends.
    plat::seed_random(20261212);
    pad = engine.Add(new CNumKeyPadDlg);
    pad->SetupTemplate(0);
    pad->SetZ(KEYPAD_DEPTH);
    pad->ClearDigits();
    pad->MoveTo(150, kH / 2);
    pad->Show();
    pad->Invalidate();
    for (int32_t key : {3, 1, 4, 1, 5, 9, 2, 6}) pad->AppendDigit(key);

    combo = engine.Add(new CComboInput);
    combo->MoveTo(380, 60);
    combo->SetWidth(150);
    for (const char* value : {"1000", "25000", "300000"}) combo->AddRecentValue(value);
    combo->SetText("25000");
    combo->Show();
    combo->Invalidate();
    combo->ToggleList();
    engine.Frames(3);
    return engine.window();
  }

  test::PanelEngine engine{kW, kH};
  CNumKeyPadDlg* pad = nullptr;  // owned by the object module
  CComboInput* combo = nullptr;
};

TEST(KeyPadDisplay, TheKeyPadAndAnOpenComboOnTheXServerMatchTheirHeadlessRender) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    KeyPadScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
    ASSERT_EQ(expected.size(), size_t(kW * kH));
    EXPECT_STREQ(scene.pad->GetPasswordBox()->GetText().c_str(), "********");
    ASSERT_NE(scene.combo->GetList(), nullptr);
    EXPECT_TRUE(scene.combo->GetList()->IsVisible());
    // The list under the button, its right edge on the button's.
    EXPECT_EQ(scene.combo->GetList()->GetRight(), scene.combo->GetButton()->GetRight());
  }
  const test::Rgb shown = test::ShowOnXServer<KeyPadScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("key_pad", shown, expected, kW, kH), 0)
      << "see render-failures/key_pad_{shown,expected}.png";
  test::KeepScreenshot("key_pad_display.png", shown.empty() ? expected : shown, kW, kH);
}

}  // namespace key_pad_display_test
