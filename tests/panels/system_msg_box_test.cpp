// The system message boxes on the panel harness: opened as the table window
// opens them, answered by clicks on their buttons and by their countdowns
// (the manual clock moved a second a tick), with the results read from the
// recording object; their sizes, the request boxes' texts and the link.
#include "panels/system_msg_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/rich_edit.h"
#include "panels/exit_reason_box.h"
#include "panels/request_boxes.h"
#include "platform/journal.h"
#include "tests/panels/msg_box_skin.h"
#include "tests/support/panel_harness.h"
#include "tools/table_skin/table_skin.h"

namespace system_msg_box_test {

constexpr uint32_t kOk = 7001, kCancel = 7002;
constexpr int kFs = 14, kLh = 21;
constexpr int kViewW = 480, kViewH = 320;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

class MsgBoxTest : public ::testing::Test {
 protected:
  MsgBoxTest() {
    h.UseTableSettings();
    test::AddMsgBoxSkin(h, packs);
    std::strcpy(h.app().GetCommandLine().title, "掼蛋测试");
  }

  EngineEvent OkResult() { return {h.recorder()->GetId(), kOk, 11, 12}; }
  EngineEvent CancelResult() { return {h.recorder()->GetId(), kCancel, 21, 22}; }

  // The table window's way.
  CSystemMsgBox* Open(const char* text, int seconds, uint32_t style, const char* face = nullptr) {
    const EngineEvent ok = OkResult(), cancel = CancelResult();
    CSystemMsgBox* box =
        ShowSystemMsgBox(h.root(), &h.app(), text, &ok, &cancel, seconds, style, face);
    h.Frames(2);
    return box;
  }
  // The openers of the request boxes: added, filled, shown, centred.
  template <class Box>
  Box* Place(Box* box) {
    box->Show();
    box->SetDraggable(true);
    box->MoveTo(kViewW / 2, kViewH / 2);
    box->SetZ(MSGBOX_BASE_DEPTH);
    box->Invalidate();
    h.Frames(2);
    return box;
  }

  void ClickOn(CEngineObject* part) {
    ASSERT_NE(part, nullptr);
    const int x = int(part->GetX()), y = int(part->GetY());
    h.MouseMove(x, y);
    h.Click(x, y);
  }
  // One second of a box's countdown: the manual clock moves 1000 ms and one
  // frame more, since the engine runs a repeating action at the first frame
  // a whole period after its last run, a frame late at most.
  void Second() { h.RunFor(1000 + 15); }
  bool Gone(uint32_t id) { return h.root()->FindObjectById(id) == nullptr; }
  std::vector<uint32_t> Answers() { return h.recorder()->ids(); }

  std::list<std::vector<uint8_t>> packs;  // outlive the engine
  test::PanelHarness h{kViewW, kViewH};
};

struct CountdownCase {
  const char* name;
  int seconds;
  uint32_t style;
  std::vector<int> shown;  // after each tick, the opening value first
  uint32_t answer;         // on the tick after the last shown; 0: never by itself
};

TEST_F(MsgBoxTest, CountdownsShowEverySecondAndAnswerOnTheTickAfterZero) {
  const std::vector<CountdownCase> cases = {
      {"five seconds answer OK", 5, 0x00, {5, 4, 3, 2, 1, 0}, kOk},
      {"expiry answers Cancel", 5, 0x04, {5, 4, 3, 2, 1, 0}, kCancel},
      {"two buttons, expiry OK", 2, 0x11, {2, 1, 0}, kOk},
      {"zero seconds wait for a click", 0, 0x05, {}, 0},
      {"negative seconds wait too", -3, 0x00, {}, 0},
  };
  for (const CountdownCase& c : cases) {
    SCOPED_TRACE(c.name);
    h.recorder()->events.clear();
    CSystemMsgBox* box = Open("倒计时", c.seconds, c.style, "wzf疑问");
    ASSERT_NE(box, nullptr);
    const uint32_t id = box->GetId();
    EXPECT_EQ(box->GetCountdownCanvas() != nullptr, c.seconds > 0);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(box->GetCountdown(), c.shown[i]) << "tick " << i;
      EXPECT_TRUE(Answers().empty()) << "tick " << i;
      Second();
    }
    if (c.answer) {
      ASSERT_EQ(Answers(), std::vector<uint32_t>{c.answer});
      const test::ReceivedEvent& e = h.recorder()->events[0];
      EXPECT_EQ(e.p1, c.answer == kOk ? 11u : 21u);
      h.RunFor(5000);  // further ticks were cancelled with the answer
      EXPECT_TRUE(Gone(id));
      EXPECT_EQ(Answers().size(), 1u);
    } else {
      h.RunFor(12000);
      EXPECT_TRUE(Answers().empty());
      EXPECT_FALSE(Gone(id));
      EXPECT_EQ(box->GetCountdown(), c.seconds);
      ClickOn(box->GetOkButton());  // it waits for the player
      EXPECT_EQ(Answers(), std::vector<uint32_t>{kOk});
    }
  }
}

TEST_F(MsgBoxTest, ButtonsAnswerTheirResultsAndTheCloseButtonFollowsTheStyle) {
  struct Case {
    const char* name;
    uint32_t style;
    const char* button;  // "ok", "cancel" or "close"
    uint32_t answer;
  } cases[] = {
      {"OK", 0x01, "ok", kOk},
      {"Cancel", 0x01, "cancel", kCancel},
      {"close with one button answers OK", 0x00, "close", kOk},
      {"close with two buttons answers Cancel", 0x01, "close", kCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.recorder()->events.clear();
    CSystemMsgBox* box = Open("确定吗？", 0, c.style);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCancelButton() != nullptr, (c.style & 1) != 0);
    const uint32_t id = box->GetId();
    const std::string which = c.button;
    ClickOn(which == "ok"       ? box->GetOkButton()
            : which == "cancel" ? static_cast<CEngineObject*>(box->GetCancelButton())
                                : box->GetCloseButton());
    EXPECT_EQ(Answers(), std::vector<uint32_t>{c.answer});
    EXPECT_FALSE(box->IsVisible());  // hidden at once, removed on a later frame
    h.Frames(4);
    EXPECT_TRUE(Gone(id));
  }
  // Each box came with its sound, and each click pressed a button.
  const std::vector<std::string> sounds = h.TakeSounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Snd_msg"), 4);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "SndHitButton"), 4);
  EXPECT_NE(std::count(sounds.begin(), sounds.end(), "SndTouchButton"), 0);
}

TEST_F(MsgBoxTest, ABoxAnswersOnceWhateverArrivesInTheSameFrame) {
  CSystemMsgBox* box = Open("只答一次", 1, 0x01);
  const uint32_t id = box->GetId();
  Second();  // the number reaches 0: the next tick answers
  ASSERT_EQ(box->GetCountdown(), 0);
  // A click on OK, the close button's Cancel and the expiring tick, all
  // before the next frame removes the box.
  for (uint32_t event : {MSGBOX_EVENT_OK, MSGBOX_EVENT_CANCEL, MSGBOX_EVENT_TICK}) {
    EngineEvent e{id, event, 0, 0};
    box->OnEvent(&e);
  }
  EXPECT_EQ(Answers(), std::vector<uint32_t>{kOk});
  h.RunFor(6000);  // no tick reaches the removed box
  EXPECT_TRUE(Gone(id));
  EXPECT_EQ(Answers(), std::vector<uint32_t>{kOk});
}

TEST_F(MsgBoxTest, NullResultsCloseWithoutADelivery) {
  CSystemMsgBox* box = ShowSystemMsgBox(h.root(), &h.app(), "无结果", nullptr, nullptr, 1,
                                        0x01, nullptr);
  const uint32_t id = box->GetId();
  h.RunFor(3000);
  EXPECT_TRUE(Gone(id));
  EXPECT_TRUE(Answers().empty());
}

TEST_F(MsgBoxTest, TheOpenerCountsTheBoxCentresItAboveTheOthersAndTitlesIt) {
  CSystemMsgBox* first = Open("一", 0, 0);
  CSystemMsgBox* second = Open("二", 0, 0);
  EXPECT_EQ(h.root()->GetIntSetting(MSGBOX_POPUP_COUNT_SETTING), 3);
  EXPECT_DOUBLE_EQ(first->GetZ(), 90004.0);
  EXPECT_DOUBLE_EQ(second->GetZ(), 90006.0);
  EXPECT_DOUBLE_EQ(second->GetX(), kViewW / 2);
  EXPECT_DOUBLE_EQ(second->GetY(), kViewH / 2);
  EXPECT_EQ(second->GetTitle(), "掼蛋测试");
  EXPECT_GT(second->GetOkButton()->GetZ(), second->GetZ());
  // The box stands on the screen where the engine put it: its frame's
  // title band at the top, its OK button in the middle of its row.
  const RECT whole = second->GetDestRect(FRAME_WHOLE);
  const int left = kViewW / 2 - Width(whole) / 2, top = kViewH / 2 - Height(whole) / 2;
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2) return false;
    return true;
  };
  EXPECT_PRED2(near, h.ScreenPixel(left + 1, top + Height(whole) - 2), 0x806040u);
  EXPECT_PRED2(near, h.ScreenPixel(kViewW / 2, top + Height(whole) - 10), 0xF0E8E0u);
  EXPECT_EQ(h.ScreenPixel(int(second->GetOkButton()->GetX()), int(second->GetOkButton()->GetY())),
            test::SkinColour("系统信息框_确定", 0));
}

TEST_F(MsgBoxTest, TheFrameFitsTheTextTheFaceAndTheButtons) {
  struct Case {
    const char* name;
    uint32_t style;
    const char* face;
    int face_width;
  } cases[] = {
      {"without a face", 0x01, nullptr, 0},
      {"with a face", 0x11, "wzf疑问", test::kMsgFaceSide},
      {"a face named but not asked for", 0x01, "wzf疑问", 0},
      {"a missing face picture", 0x11, "wzf没有", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSystemMsgBox* box = Open("短句", 0, c.style, c.face);
    const RECT centre = box->GetDestRect(FRAME_CENTRE);
    const int pad = c.face_width ? kLh + kLh / 2 : 2 * kLh;
    EXPECT_EQ(Width(centre), c.face_width + 17 * kFs + pad);
    EXPECT_EQ(Height(centre), test::kMsgButtonH + 4 * kFs + 3 * kFs);
    EXPECT_EQ(Width(box->GetDestRect(FRAME_WHOLE)), Width(centre) + 2 * test::kMsgBorder);
    EXPECT_EQ(Height(box->GetDestRect(FRAME_WHOLE)),
              Height(centre) + test::kMsgTitleBand + test::kMsgBorder);
    EXPECT_EQ(box->GetFace() != nullptr, c.face_width > 0);
    EXPECT_EQ(box->GetTextCanvas()->GetWidth(), 17 * kFs);
    // The text stands right of the face.
    EXPECT_GE(box->GetTextCanvas()->GetLeft(),
              box->GetFrameCanvas()->GetLeft() + centre.left + c.face_width);
  }
  // A long text grows the box by its wrapped height.
  CSystemMsgBox* tall = Open(std::string(200, 'x').c_str(), 0, 0);
  const int text_h = tall->GetTextHeight();
  EXPECT_GT(text_h, 4 * kFs);
  EXPECT_EQ(Height(tall->GetDestRect(FRAME_CENTRE)), test::kMsgButtonH + text_h + 3 * kFs);
}

TEST_F(MsgBoxTest, AnAnimatedFaceLoopsItsFrames) {
  CSystemMsgBox* box = Open("动", 0, 0x30, "wzf疑问");
  ASSERT_NE(box->GetFace(), nullptr);
  std::vector<int32_t> frames;
  for (int i = 0; i < 8; ++i) {
    frames.push_back(box->GetFace()->GetFrame());
    h.RunFor(60);
  }
  EXPECT_NE(std::count(frames.begin(), frames.end(), 0), 0);
  EXPECT_NE(std::count(frames.begin(), frames.end(), 1), 0);
}

TEST_F(MsgBoxTest, MissingPicturesLeaveTheirPartsOutAndTheBoxStillAnswers) {
  h.root()->ReloadImage("系统信息框_确定", true);
  h.root()->ReloadImage("系统信息框_关闭", true);
  h.root()->ReloadImage("系统信息框模板", true);
  CSystemMsgBox* box = Open("残缺", 2, 0x00);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetOkButton(), nullptr);
  EXPECT_EQ(box->GetCloseButton(), nullptr);
  h.RunFor(3000);
  EXPECT_EQ(Answers(), std::vector<uint32_t>{kOk});
}

// A box that names button pictures the skin lacks still shows both buttons,
// with the box's plain pictures, and they answer as their own would.
TEST_F(MsgBoxTest, ButtonsWhosePicturesTheSkinLacksTakeThePlainOnes) {
  const EngineEvent ok = OkResult(), cancel = CancelResult();
  CSystemMsgBox* box = ShowSystemMsgBox(h.root(), &h.app(), "", &ok, &cancel, 60,
                                        MSGBOX_STYLE_TWO_BUTTONS, nullptr, "没有这张图", "也没有");
  h.Frames(2);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->GetOkButton(), nullptr);
  ASSERT_NE(box->GetCancelButton(), nullptr);
  EXPECT_TRUE(box->GetOkButton()->IsVisible());
  EXPECT_TRUE(box->GetCancelButton()->IsVisible());
  EXPECT_LT(box->GetOkButton()->GetX(), box->GetCancelButton()->GetX());
  ClickOn(box->GetCancelButton());
  h.Frames(2);
  EXPECT_EQ(Answers(), std::vector<uint32_t>{kCancel});
}

// ---- the link ----------------------------------------------------------------------------

// Records how many addresses had been opened when each event came.
class OpenCountingObject : public CGameObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    if (event && event->id == kOk) opened_at_ok.push_back(plat::Journal::entries(plat::JournalKind::open_url).size());
    return CGameObject::OnEvent(event);
  }
  std::vector<size_t> opened_at_ok;
};

TEST_F(MsgBoxTest, OkOpensTheSignedLinkBeforeTheAnswerAndARefusedAddressStillAnswers) {
  h.app().SetOwnUser(1001, 2);
  auto* opener = h.Add(new OpenCountingObject);
  struct Case {
    const char* link;
    int flag;
    std::vector<std::string> opened;
  } cases[] = {
      {"http://pay.example/charge", 1, {"http://pay.example/charge?uid=1001&sign="}},
      {"https://pay.example/a?b=1", 0, {"https://pay.example/a?b=1"}},
      {"file:///etc/passwd", 0, {}},
      {"", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    plat::Journal::clear();
    opener->opened_at_ok.clear();
    const EngineEvent ok{opener->GetId(), kOk, 0, 0};
    CSystemMsgBox* box = ShowSystemMsgBox(h.root(), &h.app(), "去充值", &ok, nullptr, 0, 0, nullptr);
    box->SetLink(c.link, c.flag);
    h.Frames(2);
    ClickOn(box->GetOkButton());
    std::vector<std::string> opened;
    for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::open_url))
      opened.push_back(e.text);
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(opener->opened_at_ok, std::vector<size_t>{c.opened.size()});
  }
}

// ---- the request boxes -------------------------------------------------------------------

TEST_F(MsgBoxTest, TheLookOnRequestIsAtLeastTwelveFontSizesWideAndAsksToAgree) {
  struct Case {
    const char* name;
    std::string nickname;
    int width;
  } cases[] = {
      {"4 bytes", "张三", 12 * kFs},
      {"20 bytes", std::string(20, 'n'), 15 * kFs},
      {"a 40-byte field without its NUL reads 32", std::string(40, 'm'), 21 * kFs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.recorder()->events.clear();
    auto* box = h.Add(new CLookOnRequestBox);
    box->SetApp(&h.app());
    const EngineEvent ok = OkResult(), cancel = CancelResult();
    box->SetText(c.nickname.c_str(), "wzf疑问", &ok, &cancel);
    Place(box);
    EXPECT_EQ(box->GetTextWidth(), c.width);
    EXPECT_EQ(box->GetTextHeight(), 2 * kFs);
    EXPECT_EQ(box->GetStyle(), 0x15u);
    EXPECT_EQ(box->GetTitle(), "");
    EXPECT_EQ(box->GetCloseButton(), nullptr);
    EXPECT_EQ(box->GetCountdownCanvas(), nullptr);
    ASSERT_NE(box->GetFace(), nullptr);
    // The buttons are "同意" and "拒绝", OK on the left.
    EXPECT_EQ(h.ScreenPixel(int(box->GetOkButton()->GetX()), int(box->GetOkButton()->GetY())),
              test::SkinColour("同意", 0));
    EXPECT_LT(box->GetOkButton()->GetX(), box->GetCancelButton()->GetX());
    h.RunFor(20000);  // no countdown
    EXPECT_TRUE(Answers().empty());
    ClickOn(box->GetCancelButton());
    EXPECT_EQ(Answers(), std::vector<uint32_t>{kCancel});
  }
}

TEST_F(MsgBoxTest, TheRequestLineIsBoldOverADoubleRuleBesideABackedFace) {
  auto* box = h.Add(new CLookOnRequestBox);
  box->SetText("李四", "wzf疑问", nullptr, nullptr);
  Place(box);
  CCanvasObject* text = box->GetTextCanvas();
  ASSERT_NE(text, nullptr);
  for (int x : {0, 80, 167}) {
    EXPECT_EQ(test::WidgetEngine::CanvasPixel(text, x, kFs + 5), 0xBDD0B4u);
    EXPECT_EQ(test::WidgetEngine::CanvasPixel(text, x, kFs + 6), 0xDEEED7u);
  }
  // The face's backing stands centred just behind it.
  const int fx = int(box->GetFace()->GetX()), fy = int(box->GetFace()->GetY());
  EXPECT_EQ(h.ScreenPixel(fx, fy), test::SkinColour("wzf疑问", 0));
  EXPECT_EQ(h.ScreenPixel(fx - test::kMsgFaceBackSide / 2 + 1, fy),
            test::SkinColour("系统通知框_头像背景", 0));
}

TEST_F(MsgBoxTest, TheExitRequestShowsTheCutReasonAndRefusesWhenItsTimeRunsOut) {
  auto* box = h.Add(new CExitRequestBox);
  const EngineEvent ok = OkResult(), cancel = CancelResult();
  // 71 bytes: a letter and 35 double-byte characters; 60 bytes would split one.
  std::string reason = "a";
  for (int i = 0; i < 35; ++i) reason += "急";
  box->SetText("王五", reason.c_str(), "wzf疑问", &ok, &cancel, 3);
  Place(box);
  EXPECT_EQ(box->GetReason().size(), 59u);
  EXPECT_EQ(box->GetCountdownCanvas(), nullptr);
  EXPECT_EQ(box->GetCloseButton(), nullptr);
  EXPECT_EQ(box->GetTextWidth(), 12 * kFs);
  EXPECT_GT(box->GetTextHeight(), 3 * kFs);  // the reason wraps under the rule
  for (int tick = 0; tick < 3; ++tick) {
    Second();
    EXPECT_TRUE(Answers().empty());
  }
  Second();
  ASSERT_EQ(Answers(), std::vector<uint32_t>{kCancel});
  EXPECT_EQ(h.recorder()->events[0].p1, 21u);
}

// ---- the exit reason ---------------------------------------------------------------------

// Takes the reason handed over with OK: copies it and frees it, as the table
// window does.
class ReasonReceiver : public CGameObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    if (event && event->id == kOk) {
      reasons.emplace_back(event->p1 ? reinterpret_cast<const char*>(event->p1) : "(null)");
      FreeEventText(event->p1);
      event->p1 = 0;
    }
    return CGameObject::OnEvent(event);
  }
  std::vector<std::string> reasons;
};

TEST_F(MsgBoxTest, TheExitReasonOkCarriesTheTypedReasonWhichIsFreedOnce) {
  auto* receiver = h.Add(new ReasonReceiver);
  struct Case {
    const char* name;
    const char* typed;  // null: nothing typed
    int32_t limit;
    bool has_target;
    std::vector<std::string> received;
  } cases[] = {
      {"a typed reason", "家里有事，先走了", 60, true, {"家里有事，先走了"}},
      {"nothing typed", nullptr, 60, true, {""}},
      {"the field's limit", "abcdefgh", 4, true, {"abcd"}},
      {"no receiver: the box frees it", "没人收", 60, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    receiver->reasons.clear();
    auto* box = h.Add(new CExitReasonBox);
    const EngineEvent ok{c.has_target ? receiver->GetId() : 0u, kOk, 0, 0};
    const EngineEvent cancel = CancelResult();
    box->SetText("游戏还没结束，强退操作将扣除大量银两。", &ok, &cancel, 3);
    box->SetMaxLength(c.limit);
    box->SetTitle("请求强退");
    Place(box);
    ASSERT_NE(box->GetReasonInput(), nullptr);
    EXPECT_EQ(box->GetReasonInput()->GetMaxLength(), c.limit);
    if (c.typed) box->GetReasonInput()->InsertMarkup(c.typed);
    ClickOn(box->GetOkButton());
    EXPECT_EQ(receiver->reasons, c.received);
    h.Frames(4);  // the field goes with the box
  }
}

TEST_F(MsgBoxTest, TheExitReasonBoxMakesRoomForItsFieldUnderTheText) {
  auto* box = h.Add(new CExitReasonBox);
  box->SetApp(&h.app());
  box->SetText("短", nullptr, nullptr, 3);
  Place(box);
  EXPECT_EQ(box->GetStyle(), 0x05u);
  EXPECT_EQ(box->GetTitle(), "掼蛋测试");  // the opener then sets its own
  EXPECT_EQ(box->GetTextWidth(), 17 * kFs);
  EXPECT_EQ(box->GetTextHeight(), 4 * kFs + 6 + 3 * kFs);
  EXPECT_EQ(Height(box->GetDestRect(FRAME_CENTRE)),
            test::kMsgButtonH + box->GetTextHeight() + 3 * kFs);
  ASSERT_NE(box->GetCloseButton(), nullptr);
  EXPECT_NE(box->GetCancelButton(), nullptr);
  CRichEdit* field = box->GetReasonInput();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetTextAreaWidth(), 17 * kFs);
  EXPECT_EQ(field->GetTextAreaHeight(), 3 * kFs);
  // The field fills the bottom of the text area, framed in its border colour.
  CCanvasObject* text = box->GetTextCanvas();
  EXPECT_NEAR(field->GetBottom(), text->GetBottom(), 1.0);
  EXPECT_GE(field->GetTop(), text->GetTop() + 4 * kFs);
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(field->GetBackgroundCanvas(), 0, 0), 0x5A5151u);
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(field->GetBackgroundCanvas(), 3, 3), 0xEAF2F2u);
  // Cancel through the close button: no text handed over.
  ClickOn(box->GetCloseButton());
  h.Frames(4);
}

// ---- the default skin --------------------------------------------------------------------

TEST(MsgBoxDefaultSkin, TheBoxesFindTheirFramesButtonsAndFacesInTheProjectsSkin) {
  std::vector<uint8_t> pack;  // read in place until the engine goes
  test::PanelHarness h(kViewW, kViewH);
  h.UseTableSettings();
  SkinPainter painter;
  pack = BuildSkinPack(painter, SkinPack::common);
  h.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));

  CSystemMsgBox* box =
      ShowSystemMsgBox(h.root(), &h.app(), "默认皮肤", nullptr, nullptr, 5, 0x11, "wzf疑问");
  auto* look_on = h.Add(new CLookOnRequestBox);
  look_on->SetText("小明", "wzf疑问", nullptr, nullptr);
  for (CSystemMsgBox* b : {box, static_cast<CSystemMsgBox*>(look_on)}) {
    // A title band over thin borders, round the content.
    EXPECT_EQ(Height(b->GetSourceRect(FRAME_TOP)), 24);
    EXPECT_EQ(Width(b->GetSourceRect(FRAME_LEFT)), 4);
    EXPECT_EQ(Height(b->GetSourceRect(FRAME_BOTTOM)), 4);
    EXPECT_NE(b->GetOkButton(), nullptr);
    EXPECT_NE(b->GetCancelButton(), nullptr);
    EXPECT_NE(b->GetFace(), nullptr);
  }
  EXPECT_NE(box->GetCloseButton(), nullptr);
  EXPECT_NE(box->GetCountdownCanvas(), nullptr);

  // The match result's box finds its own two buttons.
  CSystemMsgBox* result = ShowSystemMsgBox(h.root(), &h.app(), "本轮结束", nullptr, nullptr, 60,
                                           MSGBOX_STYLE_TWO_BUTTONS, nullptr, "查看成绩", "退出");
  ASSERT_NE(result->GetOkButton(), nullptr);
  ASSERT_NE(result->GetCancelButton(), nullptr);
  EXPECT_EQ(result->GetOkButton()->GetWidth(), 80.0) << "查看成绩, not the plain 确定";
}

}  // namespace system_msg_box_test
