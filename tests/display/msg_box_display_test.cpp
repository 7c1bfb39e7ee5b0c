// The system message boxes in a real SDL window on the X server, over a table
// background: a box with a face, two buttons and the number 5, and a look-on
// request box, drawn once headless and once on the interactive backend with
// the pinned fonts; the two pictures must match pixel for pixel.
#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "engine/core/image_object.h"
#include "engine/scene/view_object.h"
#include "panels/request_boxes.h"
#include "panels/system_msg_box.h"
#include "tests/display/display_check.h"
#include "tests/panels/msg_box_skin.h"
#include "tests/support/panel_harness.h"

namespace {

constexpr int kW = 600, kH = 420;

class MsgBoxScene {
 public:
  plat::Hwnd Draw() {
    engine.UseTableSettings();
    test::AddMsgBoxSkin(engine, packs);
    engine.AddSkin({{"bit_table", kW, kH}});
    const ImageFrameRecord table = engine.Picture("bit_table");
    CImageObject* back = engine.root()->CreateImage(&table);
    back->MoveTo(kW / 2, kH / 2);
    back->Show();
    back->Invalidate();

    const EngineEvent ok{engine.recorder()->GetId(), 1, 0, 0};
    const EngineEvent cancel{engine.recorder()->GetId(), 2, 0, 0};
    CSystemMsgBox* box = ShowSystemMsgBox(engine.root(), nullptr,
                                          "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？",
                                          &ok, &cancel, 5, 0x15, "wzf疑问");
    box->SetTitle("请求强退");
    box->MoveTo(kW / 2, 110);

    auto* look_on = engine.Add(new CLookOnRequestBox);
    look_on->SetText("旁观的小明", "wzf疑问", &ok, &cancel);
    look_on->Show();
    look_on->MoveTo(kW / 2, 320);
    look_on->SetZ(MSGBOX_BASE_DEPTH);
    look_on->Invalidate();
    engine.Frames(2);
    return engine.window();
  }

  std::list<std::vector<uint8_t>> packs;  // outlive the engine
  test::PanelEngine engine{kW, kH};
};

TEST(MsgBoxDisplay, TheBoxesOnTheXServerMatchTheirHeadlessRender) {
  const test::Rgb expected = test::DrawHeadless<MsgBoxScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<MsgBoxScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("msg_box", shown, expected, kW, kH), 0)
      << "see render-failures/msg_box_{shown,expected}.png";
}

}  // namespace
