// The system message boxes in the default skin, in a real SDL window on the X
// server over the table's felt: a box with a face, two buttons and the number
// 5, and a look-on request box, drawn once headless and once on the
// interactive backend with the pinned fonts; the two pictures must match
// pixel for pixel.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/image_object.h"
#include "engine/scene/view_object.h"
#include "engine/widgets/rich_edit.h"
#include "panels/exit_reason_box.h"
#include "panels/request_boxes.h"
#include "panels/system_msg_box.h"
#include "tests/display/display_check.h"
#include "tests/support/panel_harness.h"
#include "tools/table_skin/table_skin.h"

namespace msg_box_display_test {

constexpr int kW = 600, kH = 420;

class MsgBoxScene {
 public:
  plat::Hwnd Draw() {
    DrawTable();
    const EngineEvent ok{engine.recorder()->GetId(), 1, 0, 0};
    const EngineEvent cancel{engine.recorder()->GetId(), 2, 0, 0};
    CSystemMsgBox* box = ShowSystemMsgBox(engine.root(), nullptr,
                                          "游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？",
                                          &ok, &cancel, 5, 0x15, "wzf疑问");
    box->SetTitle("请求强退");
    box->MoveTo(kW / 2, 110);

    auto* look_on = engine.Add(new CLookOnRequestBox);
    look_on->SetText("旁观的小明", "wzf疑问", &ok, &cancel);
    Open(look_on, 320);
    engine.Frames(2);
    return engine.window();
  }

 protected:
  // The default skin and the table's felt over the whole view.
  void DrawTable() {
    test::ShowDefaultSkinTable(engine, kW, kH);
  }
  // Shown centred across the view at height y.
  void Open(CSystemMsgBox* box, int y) {
    box->Show();
    box->MoveTo(kW / 2, y);
    box->SetZ(MSGBOX_BASE_DEPTH);
    box->Invalidate();
  }

  test::PanelEngine engine{kW, kH};
};

// The boxes about leaving: the exit reason with a typed reason, and another
// player's exit request.
class LeaveBoxScene : public MsgBoxScene {
 public:
  plat::Hwnd Draw() {
    DrawTable();
    auto* reason = engine.Add(new CExitReasonBox);
    reason->SetText("游戏还没结束，强退操作将扣除大量银两。输入理由请求其他玩家同意。（最多30个汉字，最多请求2次）",
                    nullptr, nullptr, 3);
    reason->SetMaxLength(60);
    reason->SetTitle("请求强退");
    reason->GetReasonInput()->InsertMarkup("家里有事，先走一步");
    Open(reason, 130);
    auto* request = engine.Add(new CExitRequestBox);
    request->SetText("小红", "家里有事，先走一步，请大家同意", "wzf疑问", nullptr, nullptr, 30);
    Open(request, 340);
    engine.Frames(2);
    return engine.window();
  }
};

TEST(MsgBoxDisplay, TheLeaveBoxesOnTheXServerMatchTheirHeadlessRender) {
  const test::Rgb expected = test::DrawHeadless<LeaveBoxScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<LeaveBoxScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("leave_boxes", shown, expected, kW, kH), 0)
      << "see render-failures/leave_boxes_{shown,expected}.png";
}

TEST(MsgBoxDisplay, TheBoxesOnTheXServerMatchTheirHeadlessRender) {
  const test::Rgb expected = test::DrawHeadless<MsgBoxScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  const test::Rgb shown = test::ShowOnXServer<MsgBoxScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("msg_box", shown, expected, kW, kH), 0)
      << "see render-failures/msg_box_{shown,expected}.png";
}

}  // namespace msg_box_display_test
